#pragma once

// The light XML tree: the reader and writer of every XML text the system itself produces
// (scan parameters, the cookie store, progress messages, the site map as XML, string
// lists). It reads the subset its own writer produces (elements, attributes in double
// quotes, text-only and empty elements) with a few tolerances, keeps the document under an
// invisible root named "CXTag", indexes every node by element name and writes the tree back
// compact or indented.
//
// Texts and attribute values are plain characters everywhere in the API; a rendering
// writes "&", the double quote, "<" and ">" as "&amp;", "&quot;", "&lt;" and "&gt;", and
// parsing decodes them once. No operation throws; failures are reported through the
// run-time reporter and returned as false, null or the end position.

#include "XTagElement.h"
#include "XTagIterator.h"
#include "XTagNode.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

// Element name (byte order, case-sensitive) to node; equal names keep the order in which
// they were indexed.
using XTagShadow = std::multimap<std::string, CXTagNode*, std::less<>>;

class CXTag {
public:
    CXTag() = default;
    ~CXTag();
    CXTag(const CXTag& other);
    CXTag& operator=(const CXTag& other);

    // Deletes every node and empties the index; the header text stays.
    void clear();

    // Rebuilds the tree from an XML text. False for a text that is not a complete document
    // (ends inside a tag, an attribute value or an open element; text outside the elements;
    // an end tag above the root); the nodes read before the fault stay in the tree.
    bool parse(std::string_view text);
    // Reads a whole file (CR LF read as LF) and parses it.
    bool parseFile(const std::string& path);

    // The lines written ahead of the document (such as the XML declaration), kept as given.
    void setHeader(std::string header) { m_header = std::move(header); }

    // Replaces the text with the header lines and the document, indented when pretty.
    void toText(std::string& text, bool pretty);
    // Writes the header lines and the compact document to a file, each line break of the
    // header stored as CR LF; false when the file cannot be opened or written.
    bool SaveXTagsToFile(const std::string& path);

    // Lookups by exact element name through the index (document order for a parsed tree,
    // insertion order for a built one). findFirstTag sets the find cursor that findNextTag
    // advances; findLastTag leaves it alone. The start nodes of findFirst and findLast are
    // not used.
    CXTagNode* findFirstTag(std::string_view name);
    CXTagNode* findNextTag();
    CXTagNode* findFirst(std::string_view name, CXTagNode* start);
    CXTagNode* findLastTag(std::string_view name) const;
    CXTagNode* findLast(std::string_view name, CXTagNode* start) const;

    // Adds an element as child (or sibling) of the node indexed last under parentName, or of
    // the root when parentName is empty; the end position when no node has that name.
    CXTagIterator addElement(std::string_view name, std::string_view text, std::string_view parentName,
                             bool asChild, const XTagAttributes& attributes = {});
    // As addElement, but with an empty parentName the element always goes under the root.
    // Writers build documents top-down with it: each element goes under the most recently
    // added element of the named parent.
    CXTagIterator insertElementAt(std::string_view name, std::string_view text, std::string_view parentName,
                                  bool asChild, const XTagAttributes& attributes = {});
    // Adds an element as child or sibling of the node at a position; the new position.
    CXTagIterator insertElement(std::string_view name, std::string_view text, CXTagIterator position,
                                bool asChild, const XTagAttributes& attributes = {});
    // Grafts copies of all elements of another tree next to the first node of a name; the
    // position of the first copy, or the end when either tree is empty or no node has it.
    CXTagIterator insertXTag(const CXTag& other, std::string_view name, bool asChild);
    // Clears the target and copies the subtree of the node at a position into it.
    void extractSubtree(CXTagIterator position, CXTag& target) const;
    // extractSubtree of findFirstTag(name).
    void extractTag(std::string_view name, CXTag& target);

    // The text of the node at a position, as text or converted as by atoi, atol, strtod;
    // false (output untouched) at the end position.
    bool getText(CXTagIterator position, std::string& text) const;
    bool getInt(CXTagIterator position, int& value) const;
    bool getLong(CXTagIterator position, long& value) const;
    bool getDouble(CXTagIterator position, double& value) const;
    // The same for findFirstTag(name); false (output untouched) when there is none.
    bool getTagText(std::string_view name, std::string& text);
    bool getTagInt(std::string_view name, int& value);
    bool getTagLong(std::string_view name, long& value);
    bool getTagDouble(std::string_view name, double& value);

    // The document's first node in document order, and the end.
    CXTagIterator begin() const;
    CXTagIterator end() const { return {}; }

    // Nodes created since the last clear.
    std::int32_t nodeCount() const { return m_count; }

private:
    class Parser;

    CXTagNode* ensureRoot();
    CXTagNode* addIndexed(CXTagNode& anchor, const CXTagElement& element, bool asChild);
    // Copies the descendants of source as descendants of dest, each indexed.
    void copyChildren(const CXTagNode& source, CXTagNode& dest);
    void resetCursor();
    // Renders the header and the document into a text, or into a file in text mode.
    void render(std::string* text, std::FILE* file, bool pretty);

    std::string m_header;
    std::unique_ptr<CXTagNode> m_root;
    XTagShadow m_xtagShadow;
    std::int32_t m_count = 0;
    bool m_cursorValid = false;
    XTagShadow::iterator m_cursor;
    std::string m_cursorName;
};
