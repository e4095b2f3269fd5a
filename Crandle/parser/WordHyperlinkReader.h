#pragma once

// Reads the hyperlink addresses of a Word document without a word processor. A document
// in the zipped XML form (.docx) gives the external targets of its hyperlinks, in document
// order: each w:hyperlink whose r:id names a relationship of word/_rels/document.xml.rels
// with TargetMode "External", and each HYPERLINK field code (simple or complex fields) with
// a quoted address and no \l switch. A binary document (.doc) is recognised and gives none.
//
// The archive comes from anywhere, so reading is bounded: an archive with too many entries
// is refused before any entry is read, and an entry is read only up to the entry-size
// limit (whatever size the archive claims), so a hostile archive never exhausts memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CWordHyperlinkReader {
public:
    enum class Format {
        Missing,    // no such file
        ZippedXml,  // a .docx document; its hyperlinks were read
        Binary,     // a binary Word document (compound file); no hyperlinks are read
        Unreadable, // neither, or a damaged or oversized archive (see problem())
    };

    struct Limits {
        std::uint64_t maxEntryBytes = 64u << 20;  // per XML part, uncompressed
        std::int64_t maxEntries = 10000;
    };

    CWordHyperlinkReader() = default;
    explicit CWordHyperlinkReader(Limits limits) : m_limits(limits) {}

    // Reads the document at path; the addresses are those of the last read.
    Format read(const std::string& path);
    const std::vector<std::string>& addresses() const { return m_addresses; }
    // Why the last read gave Unreadable.
    const std::string& problem() const { return m_problem; }

    // The hyperlink addresses of the two XML parts (exposed for the tests of the scanner).
    static std::vector<std::string> hyperlinks_of(const std::string& documentXml, const std::string& relsXml);

private:
    Format read_zipped(const std::string& path);

    Limits m_limits;
    std::vector<std::string> m_addresses;
    std::string m_problem;
};
