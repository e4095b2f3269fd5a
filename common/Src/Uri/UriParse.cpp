#include "UriUtils.h"

#include "RuntimeScope.h"
#include "UriText.h"
#include "VarloRunTime.h"

int parseUri(std::string_view text, UriPartList& parts)
{
    CRuntimeScope scope(crG21, "parseUri()");
    try {
        uri_text::Spans spans;
        const int count = uri_text::split(text, spans);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (spans.found[i]) {
                parts[i].assign(spans.part[i]);
            }
        }
        return count;
    } catch (...) {
        RuntimeError("Unknown exception thrown in parseUri()");
        return -2;
    }
}

int parseUriText(const TextOrResource& text, UriPartList& parts)
{
    return parseUri(text.text(), parts);
}
