// The light XML tree on any text. A text it accepts (with element names its writer can
// write), written back compact, reads back into a tree that writes the same text again; a
// tree built by the writers from the input's pieces (names, texts and attribute values of
// any bytes) reads back as written.

#include "FuzzSupport.h"
#include "XTag.h"

#include <cctype>
#include <string>

namespace {

std::string compactText(CXTag& tree)
{
    std::string text;
    tree.toText(text, false);
    return text;
}

// An element name the writers would use: letters, digits, "_", "-" and "." taken from the
// piece, led by a letter.
std::string nameOf(const std::string& piece)
{
    std::string name = "e";
    for (const char c : piece) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')
            name += c;
    }
    return name;
}

// The reader keeps no white space around an element's text.
std::string textOf(std::string piece)
{
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!piece.empty() && blank(piece.back()))
        piece.pop_back();
    std::size_t start = 0;
    while (start < piece.size() && blank(piece[start]))
        ++start;
    return piece.substr(start);
}

// The reader's tolerances give element names its writer cannot write back: an empty one
// (from a blank before "/>"), one that holds a "<", and one that starts with "?" or "!"
// (the tag's last word is its name: "<a ?>"), which would read back as a processing
// instruction or a declaration.
bool writesBackEveryName(const CXTag& tree)
{
    for (CXTagIterator node = tree.begin(); node != tree.end(); ++node) {
        const std::string& name = node->getName();
        if (name.empty() || name.find('<') != std::string::npos || name.front() == '?' || name.front() == '!')
            return false;
    }
    return true;
}

void checkReadBack(CXTag& tree, std::string_view input)
{
    const std::string written = compactText(tree);
    CXTag again;
    fuzz::check(again.parse(written), "the reader accepts what the writer wrote", input, written);
    fuzz::check(compactText(again) == written, "what the writer wrote reads back equal", written, compactText(again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::textOf(data, size);

    CXTag parsed;
    if (parsed.parse(input) && writesBackEveryName(parsed))
        checkReadBack(parsed, input);

    // One element per line: its name, text and attribute name and value pairs separated by
    // "|"; a line "^" climbs back to the previous element's parent. An element with children
    // gets no text: the reader drops text before a child.
    struct Line {
        std::size_t depth;
        std::string name, text;
        XTagAttributes attributes;
    };
    std::vector<Line> lines;
    std::size_t depth = 0;
    for (const std::string& line : fuzz::splitAt(input, '\n')) {
        if (line == "^") {
            depth -= depth > 0 ? 1 : 0;
            continue;
        }
        const std::vector<std::string> pieces = fuzz::splitAt(line, '|');
        Line element{depth++, nameOf(pieces[0]), pieces.size() > 1 ? textOf(pieces[1]) : std::string(), {}};
        for (std::size_t i = 2; i + 1 < pieces.size(); i += 2)
            element.attributes.emplace_back(nameOf(pieces[i]), pieces[i + 1]);
        lines.push_back(std::move(element));
    }
    CXTag built;
    std::vector<CXTagIterator> open;  // the element last added at each depth
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const bool hasChildren = i + 1 < lines.size() && lines[i + 1].depth > line.depth;
        const std::string text = hasChildren ? std::string() : line.text;
        open.resize(line.depth + 1);
        CXTagIterator added = line.depth == 0 ? built.insertElementAt(line.name, text, "", true, line.attributes)
                                              : built.insertElement(line.name, text, open[line.depth - 1], true,
                                                                    line.attributes);
        fuzz::check(added != built.end(), "the writer adds every element", line.name);
        open[line.depth] = added;
    }
    checkReadBack(built, input);
    return 0;
}
