// The text operations of report templates on any site text: line breaks and word breaks
// that give the text back and never split a UTF-8 character, escaping that leaves no markup,
// links whose href stays inside its attribute and runs no script, and tag replacement that
// ends and puts each value in exactly once per tag.

#include "FuzzSupport.h"
#include "TemplateText.h"

#include <string>

namespace {

// UTF-8 marks each byte after a character's first with the top bits 10: 0xBC masks to 0x80 and
// counts, while the lead byte 0xC3 masks to 0xC0 and does not.
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The search goes on from the place of the cut, so a marker that the cut itself joins up stays:
// taking "ab" out of "aabb" leaves "ab". The marker must not be empty, or the loop would not end.
std::string WithoutAll(std::string text, std::string_view what)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

// One pass from left to right that never reads its own output again, so "&#38;#60;" gives "&#60;"
// and not a bare bracket. A text that itself held such a reference needs this to come back
// unchanged.
std::string Unescaped(std::string text)
{
    const std::pair<std::string_view, char> references[] = {
        {"&#60;", '<'}, {"&#62;", '>'}, {"&#34;", '"'}, {"&#39;", '\''}, {"&#38;", '&'}};
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [reference, character] : references) {
            if (text.compare(at, reference.size(), reference) == 0) {
                out += character;
                at += reference.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[at++];
    }
    return out;
}

void CheckLineBreaks(const std::string& text)
{
    const auto pieces = CTemplateText::LineBreakPieces(text, 55);
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // The first piece is exempt because the input may itself begin with a continuation byte;
        // an empty piece has no first byte to test.
        fuzz::check(i == 0 || pieces[i].empty() || !IsContinuationByte(pieces[i].front()),
                    "a line break never splits a UTF-8 character", text);
        joined += pieces[i];
    }
    fuzz::check(joined == text, "the pieces of the line breaks give the text back", text, joined);
    // The division rounds down: 54 characters need one piece, 55 need two, and an empty text still
    // needs one.
    fuzz::check(pieces.size() == CTemplateText::CharacterCount(text) / 55 + 1, "one break per 55 characters", text);

    const std::string cell = CTemplateText::EscapedWithLineBreaks(text, 55);
    const std::string bare = WithoutAll(cell, "<br>");
    fuzz::check(bare.find_first_of("<>\"'") == std::string::npos, "an escaped cell holds no markup", text, cell);
    fuzz::check(Unescaped(bare) == text, "an escaped cell reads back as the text", text, cell);

    // A text with a word-break tag of its own would lose that one too and never compare equal, so
    // it is left out.
    if (text.find("<wbr>") == std::string::npos)
        fuzz::check(WithoutAll(CTemplateText::AddWordBreaks(text), "<wbr>") == text,
                    "the word breaks give the text back", text);
}

void CheckLink(const std::string& target)
{
    const std::string link = CTemplateText::MakeLink(target, "", "");
    constexpr std::string_view open = "<a href = \"";
    fuzz::check(link.rfind(open, 0) == 0, "a link opens as a link", target, link);
    const std::size_t quote = link.find('"', open.size());
    fuzz::check(quote != std::string::npos && link.compare(quote, 2, "\">") == 0,
                "the href ends at its closing quote", target, link);
    std::string href = link.substr(open.size(), quote - open.size());
    fuzz::check(href.find_first_of("<>'`") == std::string::npos, "the href holds no markup", target, link);
    // The search resumes one past the restored ampersand, so "&amp;amp;" becomes "&amp;": only one
    // level is undone, as a browser does before it looks at the scheme.
    for (std::size_t at = href.find("&amp;"); at != std::string::npos; at = href.find("&amp;", at + 1))
        href.replace(at, 5, "&");
    fuzz::check(!HasActiveScheme(href), "a link runs no script", target, link);
    // Skips the two characters that end the opening tag and drops the last four, which the next
    // check requires to be the closing tag.
    const std::string caption = link.substr(quote + 2, link.size() - quote - 2 - 4);
    fuzz::check(link.compare(link.size() - 4, 4, "</a>") == 0 && caption.find_first_of("<>\"") == std::string::npos,
                "the link text holds no markup", target, link);
}

void CheckReplacement(const std::string& value)
{
    std::string text = "<A>|<B>|<A>";
    // The value may hold these tags itself; the count must still be 3, so inserted text must not
    // be searched again.
    fuzz::check(CTemplateText::ReplaceTags(text, {{"<A>", value, true}, {"<B>", value, false}}) == 3,
                "every tag of the template is replaced once", value);
    fuzz::check(text == value + "|" + value + "|" + value, "the values stand where the tags stood", value, text);

    std::string again = value;
    std::size_t tags = 0;
    // Counts before replacing, in steps of the tag's three bytes. The value is also the
    // replacement, so a replacer that read its own insertions again could find new tags without
    // end.
    for (std::size_t at = value.find("<T>"); at != std::string::npos; at = value.find("<T>", at + 3))
        ++tags;
    fuzz::check(CTemplateText::ReplaceAllTags(again, "<T>", value) == static_cast<int>(tags),
                "replacing all tags ends after the tags the text held", value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::isolateSettings();
    const std::string text(fuzz::textOf(data, size));
    CheckLineBreaks(text);
    CheckLink(text);
    CheckReplacement(text);
    return 0;
}
