#pragma once

// One META tag of a page (CMetaData) and the list of them an element keeps
// (CMetaDataList). The list holds copies; new tags go to the front, loaded ones to the back.

#include "framework/Object.h"

#include <list>
#include <memory>
#include <optional>
#include <string>

class CMetaData : public CObject {
    FW_DECLARE_SERIAL(CMetaData)

public:
    CMetaData() = default;
    CMetaData(std::string name, std::string content);
    CMetaData(const CMetaData& other);
    CMetaData& operator=(const CMetaData& other);
    ~CMetaData() override = default;

    std::string GetName() const { return m_sName; }
    std::string GetContent() const { return m_sContent; }

    // The name, then the content, as archived texts; no key.
    void Serialize(CArchive& ar) override;

    std::string m_sName;     // the tag's NAME or HTTP-EQUIV value
    std::string m_sContent;  // its CONTENT value
};

class CMetaDataList {
public:
    using Items = std::list<CMetaData>;
    // A place in the list; empty after the last datum.
    using Position = std::optional<Items::const_iterator>;

    CMetaDataList() = default;
    CMetaDataList(const CMetaDataList& other);
    CMetaDataList& operator=(const CMetaDataList& other);
    CMetaDataList(CMetaDataList&&) noexcept = default;
    CMetaDataList& operator=(CMetaDataList&&) noexcept = default;
    ~CMetaDataList() = default;

    void AddHead(const CMetaData& datum) { edit().push_front(datum); }
    void AddTail(const CMetaData& datum) { edit().push_back(datum); }
    void RemoveAll() { m_items.reset(); }
    bool IsEmpty() const { return !m_items || m_items->empty(); }
    std::size_t GetCount() const { return m_items ? m_items->size() : 0; }
    const Items& items() const;

    Position GetHeadPosition() const;
    // The datum at position; moves position to the next one.
    const CMetaData& GetNext(Position& position) const;

    // The count in the collection form (16 bits, or 0xFFFF and 32 bits), then each datum
    // from head to tail. Loading appends in archive order.
    void Serialize(CArchive& ar);

    bool operator==(const CMetaDataList& other) const;

private:
    Items& edit();

    // Made with the first datum: most pages have no META tag, and every node of a site map
    // holds a list.
    std::unique_ptr<Items> m_items;
};
