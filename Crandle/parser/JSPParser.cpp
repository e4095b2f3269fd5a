#include "JSPParser.h"

#include <cstring>

#include "JSPTagPredicate.h"
#include "RuntimeScope.h"
#include "VarloRunTime.h"

namespace {

constexpr std::uint32_t kJspTrace = 0x40000000;

// A self-closing action (group 1) or a directive (group 4).
constexpr const char* kJspTagExpression = "<(jsp:[a-zA-Z]*)[^>)]*/>|(<%@)( *)([a-zA-Z]*)([^%>]*)%>";

}  // namespace

void CJSPParser::ParserBuffer(const char* text)
{
    if (!text)
        return;
    CRuntimeScope scope(kJspTrace, "CJSPParser::ParserBuffer");
    try {
        const boost::regex expression(kJspTagExpression, boost::regex::perl | boost::regex::icase);
        JSPTagPredicate predicate(m_candidates);
        boost::regex_grep(predicate, text, text + std::strlen(text), expression);
    } catch (...) {
        RuntimeWarning(kJspTrace, "CJSPParser::ParserBuffer() An exception has been thrown");
    }
}
