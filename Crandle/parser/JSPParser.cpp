#include "JSPParser.h"

#include <cstring>
#include <exception>

#include "JSPTagPredicate.h"
#include "RuntimeScope.h"
#include "TagText.h"
#include "VarloRunTime.h"

namespace {

constexpr std::uint32_t kJspTrace = 0x40000000;

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::size_t skipLetters(std::string_view text, std::size_t i)
{
    while (i < text.size() && isAsciiLetter(text[i]))
        ++i;
    return i;
}

// The first position at or after from that holds one of the stop characters. Starts only
// grow, so a remembered answer that still lies ahead is the answer again: the whole page is
// searched at most once per kind of stop, however many tags are left open.
class NextStop {
public:
    NextStop(std::string_view text, const char* stops) : m_text(text), m_stops(stops) {}

    std::size_t from(std::size_t start)
    {
        if (!m_known || (m_found != std::string_view::npos && m_found < start)) {
            m_found = m_text.find_first_of(m_stops, start);
            m_known = true;
        }
        return m_found;
    }

private:
    std::string_view m_text;
    const char* m_stops;
    std::size_t m_found = std::string_view::npos;
    bool m_known = false;
};

}  // namespace

void CJSPParser::ParserBuffer(const char* text, std::string_view pageAddress)
{
    if (!text)
        return;
    CRuntimeScope scope(kJspTrace, "CJSPParser::ParserBuffer");
    const std::string page(pageAddress.empty() ? std::string_view("(no address)") : pageAddress);
    const std::string_view whole(text, std::strlen(text));
    try {
        JSPTagPredicate predicate(m_candidates);
        // An action ends at the first ">" or ")" after its name and must be closed by "/>";
        // a directive ends at the first "%" or ">" after its name and must be closed by "%>".
        NextStop actionEnd(whole, ">)");
        NextStop directiveEnd(whole, "%>");
        std::size_t pos = 0;
        for (std::size_t lt = whole.find('<', pos); lt != std::string_view::npos; lt = whole.find('<', pos)) {
            pos = lt + 1;
            std::string_view name;
            std::size_t end = std::string_view::npos;
            if (whole.size() - lt >= 5 && tag_text::EqualsNoCase(whole.substr(lt + 1, 4), "jsp:")) {
                const std::size_t nameEnd = skipLetters(whole, lt + 5);
                const std::size_t stop = actionEnd.from(nameEnd);
                if (stop != std::string_view::npos && whole[stop] == '>' && stop > nameEnd && whole[stop - 1] == '/') {
                    name = whole.substr(lt + 1, nameEnd - lt - 1);
                    end = stop + 1;
                }
            } else if (whole.compare(lt, 3, "<%@") == 0) {
                std::size_t nameStart = lt + 3;
                while (nameStart < whole.size() && whole[nameStart] == ' ')
                    ++nameStart;
                const std::size_t nameEnd = skipLetters(whole, nameStart);
                const std::size_t stop = directiveEnd.from(nameEnd);
                if (stop != std::string_view::npos && whole[stop] == '%' && stop + 1 < whole.size() &&
                    whole[stop + 1] == '>') {
                    name = whole.substr(nameStart, nameEnd - nameStart);
                    end = stop + 2;
                }
            }
            if (end == std::string_view::npos)
                continue;
            pos = end;
            try {
                predicate.found(whole.substr(lt, end - lt), name);
            } catch (const std::exception& e) {
                RuntimeError("CJSPParser::ParserBuffer() failed on the tag at offset %zu of %s (%s)", lt,
                               page.c_str(), e.what());
            }
        }
    } catch (const std::exception& e) {
        RuntimeError("CJSPParser::ParserBuffer() An exception has been thrown on %s (%s)", page.c_str(),
                       e.what());
    }
}
