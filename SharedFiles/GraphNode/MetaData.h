#pragma once

// One META tag of a page (CMetaData, the record of one tag) and the list of them an element
// keeps (CMetaDataList). New tags go to the front, loaded ones to the back.
//
// A site map holds the tags of every page (a dozen on many generated manuals' pages), so the
// list keeps them packed in one heap block: each tag's name and content back to back with
// their two lengths (one byte each below 255), no block for a page without tags. Reading
// gives views of the texts in list order, valid until the list changes.

#include "framework/Object.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
    struct Block;

public:
    // A tag as the list holds it.
    struct Tag {
        std::string_view name;
        std::string_view content;
        bool operator==(const Tag&) const = default;
    };

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Tag;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Tag;

        const_iterator() = default;
        Tag operator*() const;
        const_iterator& operator++();
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const
        {
            return m_at == other.m_at && m_inFront == other.m_inFront;
        }

    private:
        friend class CMetaDataList;
        const_iterator(const Block* block, bool atEnd);
        const Block* m_block = nullptr;
        std::size_t m_at = 0;  // in the front part the end of the tag, in the back part its start
        bool m_inFront = false;
    };
    // A place in the list; empty after the last tag.
    using Position = std::optional<const_iterator>;

    CMetaDataList() = default;
    CMetaDataList(const CMetaDataList& other);
    CMetaDataList& operator=(const CMetaDataList& other);
    CMetaDataList(CMetaDataList&&) noexcept = default;
    CMetaDataList& operator=(CMetaDataList&&) noexcept = default;
    ~CMetaDataList() = default;

    void AddHead(std::string_view name, std::string_view content);
    void AddTail(std::string_view name, std::string_view content);
    void RemoveAll() { m_block.reset(); }
    bool IsEmpty() const { return GetCount() == 0; }
    std::size_t GetCount() const;

    // The tags from head to tail.
    const_iterator begin() const { return const_iterator(m_block.get(), false); }
    const_iterator end() const { return const_iterator(m_block.get(), true); }

    Position GetHeadPosition() const;
    // The tag at position; moves position to the next one.
    Tag GetNext(Position& position) const;

    // The count in the collection form (16 bits, or 0xFFFF and 32 bits), then each tag from
    // head to tail as a CMetaData record. Loading appends in archive order.
    void Serialize(CArchive& ar);

    bool operator==(const CMetaDataList& other) const;

private:
    // The block: a header, then the tags added at the front (each one's texts, then its
    // lengths, in the order they were added, so read from the end), then the tags added at
    // the back (each one's lengths, then its texts, in list order).
    struct Block {
        std::uint32_t used;        // bytes of tags
        std::uint32_t capacity;    // bytes of room for them
        std::uint32_t frontBytes;  // bytes of the tags added at the front
        std::uint32_t count;
        std::byte* bytes() { return reinterpret_cast<std::byte*>(this + 1); }
        const std::byte* bytes() const { return reinterpret_cast<const std::byte*>(this + 1); }
    };
    struct FreeBlock {
        void operator()(Block* block) const;
    };
    using BlockPtr = std::unique_ptr<Block, FreeBlock>;

    // Room for extra more bytes of tags; the block made when there is none.
    Block& room_for(std::size_t extra);
    static BlockPtr copy_of(const Block* block);

    BlockPtr m_block;
};
