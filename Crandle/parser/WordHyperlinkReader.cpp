/*
 * Turns a file path into the hyperlink addresses of a Word document. read looks at the leading
 * bytes to choose a format and passes a zip file to read_zipped, which copies two XML parts into
 * memory within m_limits. hyperlinks_of then scans both as plain text with ForEachTag, without
 * building an XML tree: relationships first, because the document refers to them by id. The
 * results and the problem text are members that read clears at its start, so after a failed read
 * the address list is empty.
 */
#include "WordHyperlinkReader.h"

#include <zip.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string_view>

namespace {

constexpr std::array<unsigned char, 4> kZipMagic {0x50, 0x4B, 0x03, 0x04};
constexpr std::array<unsigned char, 8> kCompoundFileMagic {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// zip_discard closes the archive without writing anything back, which suits one opened with
// ZIP_RDONLY.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
// Must run before the archive is closed. read_zipped ensures this by keeping the file handle local
// to readPart, while the archive handle lives in the enclosing function.
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Appends one code point as one to four UTF-8 bytes: a lead byte carrying the top bits, then six
// bits in each following byte. For 0xE9 the second branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
// 0xA9. Values from 0x110000 up append nothing.
void AppendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x110000) {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// XML attribute or text content with its entities decoded; a reference to NUL, or one
// that cannot be read, is dropped.
std::string DecodeXml(std::string_view text)
{
    std::string out;
    // The decoded text is never longer than its source, since the shortest reference has four
    // characters and yields one byte, so one reservation is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out.push_back(text[i++]);
            continue;
        }
        const std::size_t semicolon = text.find(';', i);
        // Without a semicolon in the rest of the text the ampersand cannot start a reference, so
        // it is kept as an ordinary character.
        if (semicolon == std::string_view::npos) {
            out.push_back(text[i++]);
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        if (name == "amp")
            out.push_back('&');
        else if (name == "lt")
            out.push_back('<');
        else if (name == "gt")
            out.push_back('>');
        else if (name == "quot")
            out.push_back('"');
        else if (name == "apos")
            out.push_back('\'');
        else if (name.size() > 1 && name[0] == '#') {
            // Both "#x41" and "#65" give 65, the letter A: the first is cut after the x and read
            // in base 16, the second is cut after the # and read in base 10.
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string digits(name.substr(hex ? 2 : 1));
            unsigned long code = 0;
            // std::stoul throws when it finds no digits or the number overflows. Either way the
            // code becomes 0, which marks a reference to drop.
            try {
                code = digits.empty() ? 0 : std::stoul(digits, nullptr, hex ? 16 : 10);
            } catch (const std::exception&) {
                code = 0;
            }
            if (code != 0)
                AppendUtf8(out, code);
        } else {
            // An unknown name is copied with its ampersand and semicolon, so "&nbsp;" stays as
            // written.
            out.append(text.substr(i, semicolon - i + 1));
        }
        i = semicolon + 1;
    }
    return out;
}

// The value of an attribute of a tag's text (between "<" and ">"); empty when absent.
std::string AttributeOf(std::string_view tag, std::string_view name)
{
    // A hit counts when whitespace stands before it and an equals sign follows, with blanks
    // allowed between. Looking for "Target" in a tag that has TargetMode first, the first hit is
    // followed by "M", so the search goes on to the real Target.
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1])))
            continue;
        std::size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            continue;
        const std::size_t end = tag.find(tag[i], i + 1);
        // A value whose opening quote is never matched counts as absent.
        if (end == std::string_view::npos)
            return {};
        return DecodeXml(tag.substr(i + 1, end - i - 1));
    }
    return {};
}

// Calls visit(name, tag text, position after the tag) for every element tag of the text.
template <class Visit>
void ForEachTag(std::string_view xml, Visit visit)
{
    std::size_t i = 0;
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        const std::size_t close = xml.find('>', i);
        if (close == std::string_view::npos)
            return;
        const std::string_view tag = xml.substr(i + 1, close - i - 1);
        // The name ends at whitespace or a slash. A closing tag such as "</w:p>" starts with the
        // slash and so gets an empty name, which keeps it from matching any element name a visitor
        // compares with. The tag text itself keeps its slash, and hyperlinks_of relies on that to
        // recognise a self-closed element.
        std::size_t nameEnd = 0;
        while (nameEnd < tag.size() && !std::isspace(static_cast<unsigned char>(tag[nameEnd])) && tag[nameEnd] != '/')
            ++nameEnd;
        visit(tag.substr(0, nameEnd), tag, close + 1);
        i = close + 1;
    }
}

// The address of a HYPERLINK field code, or empty: the first argument that is neither a
// switch nor the argument of one. A code with only a bookmark (\l) names no address.
std::string FieldAddress(std::string_view code)
{
    // Splits the code into words first, so that a quoted argument with blanks stays whole.
    // HYPERLINK "a b.html" \o "Tip" becomes four words, and the second is returned.
    std::vector<std::string> words;
    for (std::size_t i = 0; i < code.size();) {
        if (std::isspace(static_cast<unsigned char>(code[i]))) {
            ++i;
            continue;
        }
        if (code[i] == '"') {
            const std::size_t end = code.find('"', i + 1);
            // A quote that is never closed takes the rest of the code as its word; i then lies
            // past the end and the loop stops.
            const std::size_t stop = end == std::string_view::npos ? code.size() : end;
            words.emplace_back(code.substr(i + 1, stop - i - 1));
            // With the mark in front, a quoted argument that begins with a backslash is not
            // mistaken for a switch, and an empty quoted argument still has a first character to
            // test.
            words.back().insert(0, 1, '"');  // marks a quoted word
            i = stop + 1;
            continue;
        }
        std::size_t end = i;
        while (end < code.size() && !std::isspace(static_cast<unsigned char>(code[end])))
            ++end;
        words.emplace_back(code.substr(i, end - i));
        i = end;
    }
    if (words.empty())
        return {};
    // The keyword is compared in capitals, so its case does not matter. Codes of other fields give
    // an empty address.
    std::string keyword = words[0];
    for (char& c : keyword)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (keyword != "HYPERLINK")
        return {};
    for (std::size_t w = 1; w < words.size(); ++w) {
        const std::string& word = words[w];
        if (word.size() >= 2 && word[0] == '\\') {
            const char option = static_cast<char>(std::tolower(static_cast<unsigned char>(word[1])));
            // These three switches are followed by an argument, which must not be taken for the
            // address. In HYPERLINK \l "top" the step passes "top", the loop ends and the result
            // is empty. Any other switch skips itself alone.
            if (option == 'l' || option == 'o' || option == 't')
                ++w;  // its argument
            continue;
        }
        return word[0] == '"' ? word.substr(1) : word;
    }
    return {};
}

}  // namespace

std::vector<std::string> CWordHyperlinkReader::hyperlinks_of(const std::string& documentXml,
                                                             const std::string& relsXml)
{
    // Maps relationship id to target for external relationships only, so a w:hyperlink with an
    // internal or unknown id adds no link. If an id occurs twice, the later target replaces the
    // earlier one.
    std::map<std::string, std::string> external;
    ForEachTag(relsXml, [&](std::string_view name, std::string_view tag, std::size_t) {
        if (name == "Relationship" && AttributeOf(tag, "TargetMode") == "External")
            external[AttributeOf(tag, "Id")] = AttributeOf(tag, "Target");
    });

    std::vector<std::string> links;
    const auto addField = [&links](const std::string& code) {
        std::string address = FieldAddress(code);
        if (!address.empty())
            links.push_back(std::move(address));
    };
    // State of a complex field, whose code may be split over several w:instrText elements: "begin"
    // empties fieldCode, each piece is appended, and "separate" or "end" evaluates the joined
    // text.
    bool inField = false;
    std::string fieldCode;
    ForEachTag(documentXml, [&](std::string_view name, std::string_view tag, std::size_t after) {
        if (name == "w:hyperlink") {
            const auto found = external.find(AttributeOf(tag, "r:id"));
            if (found != external.end() && !found->second.empty())
                links.push_back(found->second);
        } else if (name == "w:fldSimple") {
            addField(AttributeOf(tag, "w:instr"));
        } else if (name == "w:fldChar") {
            const std::string type = AttributeOf(tag, "w:fldCharType");
            if (type == "begin") {
                inField = true;
                fieldCode.clear();
            } else if (inField && (type == "separate" || type == "end")) {
                // Leaving the field here means that the "end" following a "separate" does not add
                // the same address again.
                inField = false;
                addField(fieldCode);
            }
        } else if (name == "w:instrText" && inField && !tag.ends_with('/')) {
            // The position after the tag counts from the start of documentXml, the text being
            // scanned, so it can be used here directly. The content runs to the next "<".
            const std::size_t end = documentXml.find('<', after);
            const std::size_t stop = end == std::string::npos ? documentXml.size() : end;
            // Decoding comes before FieldAddress because quotes in the code may be written as
            // &quot;, and that function splits at real quote characters.
            fieldCode += DecodeXml(std::string_view(documentXml).substr(after, stop - after));
        }
    });
    return links;
}

CWordHyperlinkReader::Format CWordHyperlinkReader::read(const std::string& path)
{
    m_addresses.clear();
    m_problem.clear();
    std::error_code failure;
    // With the error_code argument a file system failure does not throw; it gives false, and the
    // result is Missing.
    if (!std::filesystem::is_regular_file(path, failure))
        return Format::Missing;
    // Zero-filled, so a file of four to seven bytes leaves zeros at the end and cannot match the
    // eight-byte signature.
    std::array<unsigned char, 8> head {};
    {
        std::ifstream in(path, std::ios::binary);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        // gcount is also 0 when the stream could not be opened, so such a file ends here too.
        if (in.gcount() < static_cast<std::streamsize>(kZipMagic.size())) {
            m_problem = "too short for a Word document";
            return Format::Unreadable;
        }
    }
    if (std::equal(kCompoundFileMagic.begin(), kCompoundFileMagic.end(), head.begin()))
        return Format::Binary;
    if (!std::equal(kZipMagic.begin(), kZipMagic.end(), head.begin())) {
        m_problem = "not a Word document";
        return Format::Unreadable;
    }
    return read_zipped(path);
}

CWordHyperlinkReader::Format CWordHyperlinkReader::read_zipped(const std::string& path)
{
    int code = 0;
    const std::unique_ptr<zip_t, ZipCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!archive) {
        // The message belongs to the error object, so it is copied into m_problem before
        // zip_error_fini releases it.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        m_problem = std::string("cannot open the archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return Format::Unreadable;
    }
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    // Exactly maxEntries entries are still accepted.
    if (entries < 0 || entries > m_limits.maxEntries) {
        m_problem = "the archive holds too many entries (" + std::to_string(entries) + ")";
        return Format::Unreadable;
    }
    // Reads one part, never more than the limit; false with the problem set on failure.
    const auto readPart = [&](const char* name, std::string& text, bool required) {
        const zip_int64_t index = zip_name_locate(archive.get(), name, 0);
        if (index < 0) {
            if (required)
                m_problem = std::string("the archive has no ") + name;
            // An absent optional part counts as success and leaves its text empty. A document
            // without relationships can thus still give the addresses of its field codes.
            return !required;
        }
        const std::unique_ptr<zip_file_t, ZipFileCloser> file(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
        if (!file) {
            m_problem = std::string("cannot read ") + name + ": " + zip_strerror(archive.get());
            return false;
        }
        std::array<char, 65536> chunk {};
        while (true) {
            const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
            if (got < 0) {
                m_problem = std::string("cannot read ") + name + ": " + zip_file_strerror(file.get());
                return false;
            }
            if (got == 0)
                return true;
            // Tested before appending, so the text never grows past the limit. At the default of
            // 67108864 bytes, 1024 full chunks of 65536 fit exactly and one more byte fails.
            if (text.size() + static_cast<std::uint64_t>(got) > m_limits.maxEntryBytes) {
                m_problem = std::string(name) + " is larger than " + std::to_string(m_limits.maxEntryBytes) + " bytes";
                return false;
            }
            text.append(chunk.data(), static_cast<std::size_t>(got));
        }
    };
    std::string document;
    std::string rels;
    // The document is read first, and if that fails the relationships are not tried, so m_problem
    // keeps the first cause.
    if (!readPart("word/document.xml", document, true) || !readPart("word/_rels/document.xml.rels", rels, false))
        return Format::Unreadable;
    m_addresses = hyperlinks_of(document, rels);
    return Format::ZippedXml;
}
