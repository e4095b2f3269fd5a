#pragma once

// The aliases of a scan, in order, held by value.

#include "Alias.h"

#include <cstddef>
#include <string>
#include <vector>

class CAliasArray : public CObject {
    FW_DECLARE_SERIAL(CAliasArray)

public:
    using Elements = std::vector<CAlias>;

    CAliasArray() = default;
    CAliasArray(const CAliasArray& other) : CObject(other), m_elements(other.m_elements) {}
    CAliasArray& operator=(const CAliasArray& other);
    ~CAliasArray() override = default;

    std::size_t GetSize() const { return m_elements.size(); }
    bool IsEmpty() const { return m_elements.empty(); }
    // Grows with empty aliases or drops the surplus at the end.
    void SetSize(std::size_t size) { m_elements.resize(size); }
    void Add(const CAlias& alias) { m_elements.push_back(alias); }
    void RemoveAll() { m_elements.clear(); }
    CAlias& operator[](std::size_t index) { return m_elements.at(index); }
    const CAlias& operator[](std::size_t index) const { return m_elements.at(index); }
    Elements::iterator begin() { return m_elements.begin(); }
    Elements::iterator end() { return m_elements.end(); }
    Elements::const_iterator begin() const { return m_elements.begin(); }
    Elements::const_iterator end() const { return m_elements.end(); }

    bool operator==(const CAliasArray& other) const { return m_elements == other.m_elements; }

    // A 32-bit count, then each alias. Loading resizes the array to the count and reads
    // every alias into it; a negative count raises CArchiveException(generic), a count the
    // data left cannot hold CArchiveException(endOfFile).
    void Serialize(CArchive& ar) override;

    // The profile key of section followed by "\aliases": one text value per alias, named by
    // the alias text and holding the reference text. Saving replaces the key; two aliases
    // with the same alias text leave the later one. False when the key cannot be made.
    bool SaveToRegistry(const std::string& section) const;
    // Empties the array and appends one alias per value in the key's value order; a missing
    // key leaves the array empty.
    void LoadFromRegistry(const std::string& section);

private:
    Elements m_elements;
};
