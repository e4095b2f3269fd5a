// The .docx hyperlink reader on any bytes. Data that begins as a zip archive is read as a
// Word document from a file, with small entry limits; any other data is the document part
// and the relationship part, split at the first NUL byte. A read answers one of its formats,
// gives no address for a document it could not read, and the same addresses each time.

#include "FuzzSupport.h"
#include "WordHyperlinkReader.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The file the archive is read from, one per process, removed when the process ends.
struct TemporaryDocument {
    std::string path =
        (std::filesystem::temp_directory_path() / ("varlo-fuzz-" + std::to_string(::getpid()) + ".docx")).string();
    ~TemporaryDocument() { std::filesystem::remove(path); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::textOf(data, size);
    if (!input.starts_with("PK")) {
        const std::size_t nul = input.find('\0');
        const std::string documentXml(input.substr(0, nul));
        const std::string rels(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));
        const auto first = CWordHyperlinkReader::hyperlinks_of(documentXml, rels);
        fuzz::check(CWordHyperlinkReader::hyperlinks_of(documentXml, rels) == first,
                    "the XML parts give the same addresses each time", input);
        return 0;
    }

    static const TemporaryDocument document;
    {
        std::ofstream out(document.path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    CWordHyperlinkReader::Limits limits;
    limits.maxEntryBytes = 1u << 20;
    limits.maxEntries = 64;
    CWordHyperlinkReader reader(limits);
    const CWordHyperlinkReader::Format format = reader.read(document.path);
    fuzz::check(format == CWordHyperlinkReader::Format::ZippedXml || reader.addresses().empty(),
                "a document that was not read gives no address", input);
    const auto first = reader.addresses();
    fuzz::check(reader.read(document.path) == format && reader.addresses() == first,
                "a document gives the same addresses each time", input);
    return 0;
}
