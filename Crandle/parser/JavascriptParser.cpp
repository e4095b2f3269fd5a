#include "JavascriptParser.h"

#include <cstring>
#include <vector>

#include <boost/regex.hpp>

#include "VarloRunTime.h"

namespace {

constexpr const char* kScriptElementExpression = "<\\s*script[^>]*>(.*?)<\\s*/script\\s*>";
constexpr const char* kScriptSourceExpression = "<\\s*script[^>]* src\\s*=\\s*['\"]([^'\">]*)['\"][^>]*>";
// A line comment yields nothing; group 1 is a string given to one of the properties or
// methods and not continued with "+"; group 2 is the first argument of window.open.
constexpr const char* kScriptLinksExpression =
    "(?://[^\\n]*)"
    "|(?:\\.(?:href|location|src|hash|anchor|link|load|replace)\\s*[=\\(]\\s*[\"']([^\"'\\n]*)[\"'][^+\\n;]*[\\n;])"
    "|(?:window\\.open\\s*\\(\\s*[\"']([^\"'\\n]*)[\"'])";

constexpr auto kFlags = boost::regex::perl | boost::regex::icase;

}  // namespace

TJavascriptParser::TJavascriptParser(const char* text)
{
    if (text)
        parseBuffer(text, true);
}

void TJavascriptParser::parseBuffer(const char* text, bool clear)
{
    if (!text)
        return;
    if (clear && !empty())
        this->clear();
    try {
        const boost::regex elementExpression(kScriptElementExpression, kFlags);
        const boost::regex linksExpression(kScriptLinksExpression, kFlags);
        const boost::regex sourceExpression(kScriptSourceExpression, kFlags);

        std::vector<std::string> scripts;
        bool foundElement = false;
        boost::regex_grep(
            [&](const boost::match_results<const char*>& element) {
                foundElement = true;
                boost::match_results<const char*> source;
                if (boost::regex_search(element[0].first, element[0].second, source, sourceExpression) &&
                    source.length(1) > 0)
                    insert(source.str(1));
                if (element.length(1) > 0)
                    scripts.push_back(element.str(1));
                return true;
            },
            text, text + std::strlen(text), elementExpression);
        if (!foundElement)
            return;

        for (const std::string& script : scripts) {
            boost::regex_grep(
                [&](const boost::match_results<std::string::const_iterator>& link) {
                    if (link.length(1) > 0)
                        insert(link.str(1));
                    else if (link.length(2) > 0)
                        insert(link.str(2));
                    return true;
                },
                script.cbegin(), script.cend(), linksExpression);
        }
    } catch (...) {
        RuntimeError("Unknown exception thrown in TJavascriptParser::parseBuffer()");
    }
}
