#pragma once

// The ALT texts of a page's images: an ordered list of entries, each an image node of the
// graph and the text the page gives it. Archived inside the page's node under the block
// "ImgAttr1".

#include "CompactVector.h"
#include "ShortText.h"

#include <cstdint>
#include <vector>

class CArchive;
class CGraphNode;

// 16 bytes: a page's two entries and the list's size fit one 48-byte block. The identity an
// archive gave the image waits beside the node (its stored links) until the graph's rebuild
// turns it into image.
struct ImgAttr {
    CGraphNode* image = nullptr;  // not owned
    // ALT texts are mostly a word: short ones lie in the entry itself.
    ShortText text;
};

class CImgAttrList {
public:
    using Entries = CompactVector<ImgAttr>;  // a page has a handful
    using iterator = Entries::iterator;
    using const_iterator = Entries::const_iterator;

    void clear() { m_entries.clear(); }
    // Removes [first, last); the position after them (later positions move).
    iterator erase(const_iterator first, const_iterator last) { return m_entries.erase(first, last); }
    iterator insert(const_iterator position, ImgAttr entry) { return m_entries.insert(position, std::move(entry)); }
    void push_back(ImgAttr entry) { m_entries.push_back(std::move(entry)); }

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

    // A 20-byte block: "ImgAttr1" and zero fill. Then the entry count and, per entry, the
    // image's 32-bit identity and the text, all in list order. Loading raises the runtime's
    // exception "Deserializing data that is not from CImgAttrList" when the block does not
    // start with "ImgAttr1"; otherwise it replaces the entries, keeping their stored order,
    // with null images, and replaces storedIds by the identities read, in entry order. An
    // entry whose image is not resolved yet is written with its identity in storedIds (0
    // when there is none).
    void Serialize(CArchive& ar, std::vector<std::uint32_t>& storedIds);

private:
    Entries m_entries;
};
