#pragma once

// The anchor names of one page: the places a link "page#name" can jump to. Every page
// offers "top" in three spellings from the start. Nearly every page keeps those three at the
// end of its list, so they are a mark rather than texts of their own; the other names lie
// in one array, or, for the many pages that offer one name of their own, in the array's
// place. A page with many names (a generated manual gives every member and every line an
// id) gets a hash index over its array, so that adding a name and finding one take the
// same time on any page.

#include "CompactVector.h"
#include "ShortText.h"

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <vector>

class CArchive;

// A plain value without the object base, so that the node that holds it takes 16 bytes
// for it.
class CAnchorTargetCollection {
public:
    using Names = std::list<std::string>;

    // Holds "Top", "TOP" and "top", in that order from the front.
    CAnchorTargetCollection();
    CAnchorTargetCollection(const CAnchorTargetCollection& other);
    CAnchorTargetCollection& operator=(const CAnchorTargetCollection& other);
    ~CAnchorTargetCollection();

    // Adds name at the front unless it is there already: 1 when added, 0 otherwise. sameText,
    // when given, holds the same text: the name shares its heap block.
    int add(const std::string& name, const ShortText* sameText = nullptr);
    // Exact comparison; letter case and blanks matter.
    bool contains(std::string_view name) const;
    // Removes every name, the three defaults included.
    void clear();

    // The names from the front.
    Names names() const;
    std::size_t GetCount() const { return static_cast<std::size_t>(added_end() - added_begin()) + (m_bEndsWithDefaults ? 3 : 0); }

    // A 32-bit count, then each name from the front. Reading replaces the list by the
    // stored names in stored order, repeats included, so a collection loads exactly as it
    // was stored and storing and loading it again never grows it.
    void Serialize(CArchive& ar);

private:
    using Added = CompactVector<ShortText>;
    class Indexed;

    // The names before the three defaults, the front of the list last.
    const ShortText* added_begin() const;
    const ShortText* added_end() const;
    bool contains_added(const ShortText::Needle& name) const;
    Added copy_added() const;
    // Replaces the names before the defaults by added.
    void set_added(Added added);
    void destroy_added() noexcept;

    // The names before the three defaults: one name alone, an array, or an array with its
    // index.
    union {
        Added m_Added;
        ShortText m_One;
        Indexed* m_pIndexed;
    };
    // The list ends with "Top", "TOP" and "top".
    bool m_bEndsWithDefaults : 1 = true;
    // m_One holds the one name before the defaults.
    bool m_bOne : 1 = false;
    // m_pIndexed holds the names before the defaults.
    bool m_bIndexed : 1 = false;
};
