// URI parsing and resolution on any texts. The input is a base address, a link and a
// further link, one per line. Every object the factory makes keys as its clone does and
// equals it, and a valid one keys alike when made again from its texts; a plain absolute
// text is its own key; an absolute address resolves alike against any base and, once
// resolved, to itself; percent decoding undoes percent encoding.

#include "FuzzSupport.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"

#include <memory>
#include <string>
#include <vector>

namespace {

void checkObject(const std::string& text, const std::string& fullText, bool lowerCase, bool cleanUp)
{
    const std::unique_ptr<CUri> uri = createURIObject(TextOrResource(text), fullText, lowerCase, cleanUp);
    if (!uri)
        return;
    const std::unique_ptr<CUri> copy = uri->clone();
    fuzz::check(copy != nullptr && copy->normalized() == uri->normalized(), "a clone has the key of its original", text,
                fullText);
    fuzz::check(uri->equals(*copy, 0), "an address equals its clone", text, fullText);
    // An address made again from the texts it keeps (as a stored element is) keys alike; one
    // that did not parse keeps no absolute text to make it from.
    if (uri->validity != 0) {
        std::string again(uri->original());
        std::string fullAgain = uri->fullOriginal();
        if (!uri->fragment().empty()) {
            if (again.find('#') == std::string::npos)
                again.append("#").append(uri->fragment());
            fullAgain.append("#").append(uri->fragment());
        }
        const std::unique_ptr<CUri> remade = createURIObject(TextOrResource(again), fullAgain, uri->lowerCase, false);
        fuzz::check(remade != nullptr, "a valid address is made again from its texts", text, fullText);
        fuzz::check(remade->normalized() == uri->normalized(), "an address made again has the key of its original",
                    uri->normalized(), remade->normalized());
    }
    // A text taken for its own key is the key the factory gives.
    const std::string& absolute = fullText.empty() ? text : fullText;
    if (!cleanUp && isOwnHttpKey(absolute, lowerCase))
        fuzz::check(uri->normalized() == absolute, "a plain address is its own key", absolute, uri->normalized());
    // The key kept without building it (an address that is its own key) is the one the
    // parts build.
    if (uri->kind == kUriKindHttp)
        fuzz::check(uri->buildText(uri->lowerCase ? unsigned{kUriLowerPath} : 0u) == uri->normalized(),
                    "the key is the text its parts build", text, uri->normalized());
    for (const unsigned flags : {0u, unsigned(kUriNoQuery | kUriWithFragment), unsigned(kUriLowerPath | kUriNoScheme)})
        uri->buildText(flags);
    uri->text_of(0);
    uri->text_of(2);
    uri->textOfParts(0x3F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Links reach the URI classes from documents and headers, which end at a NUL byte: the
    // texts hold none.
    std::string input(fuzz::textOf(data, size));
    std::erase(input, '\0');
    const std::vector<std::string> lines = fuzz::splitAt(input, '\n');
    const std::string& base = lines[0];
    const std::string relative = lines.size() > 1 ? lines[1] : std::string();
    const std::string other = lines.size() > 2 ? lines[2] : std::string();
    const bool lowerCase = size > 0 && (data[size - 1] & 1);

    UriPartList parts;
    const int found = parseUri(base, parts);
    fuzz::check(found >= -2 && found <= 5, "parseUri answers a part count", base);

    for (const std::string& text : {base, relative})
        for (const bool cleanUp : {false, true})
            checkObject(text, {}, lowerCase, cleanUp);

    std::string resolved;
    const unsigned flags = uriUtils::resolveRelativePath(base, relative, resolved, std::string());
    if (!(flags & (kResolveFailed | kResolveNoScheme)) && !resolved.empty()) {
        checkObject(relative, resolved, lowerCase, false);
        // Resolved once more, the address loses any dot segments it kept from the base, the
        // same whatever the base; after that it resolves to itself.
        std::string again;
        if (!(uriUtils::resolveRelativePath(base, resolved, again, std::string()) & kResolveFailed)) {
            std::string againElsewhere;
            if (!(uriUtils::resolveRelativePath(other, resolved, againElsewhere, std::string()) & kResolveFailed))
                fuzz::check(againElsewhere == again, "an absolute address resolves alike against any base", again,
                            againElsewhere);
            std::string third;
            uriUtils::resolveRelativePath(base, again, third, std::string());
            fuzz::check(third == again, "a resolved absolute address resolves to itself", again, third);
        }
    }

    std::string relativeLink;
    makeRelativePath(other.empty() ? resolved : other, base, std::string(), relativeLink);

    std::string cleaned = relative;
    cleanupUri(cleaned);
    if (!cleanupMayChange(relative))
        fuzz::check(cleaned == relative, "clean-up leaves a text without a byte it acts on as it is", relative, cleaned);
    std::string coded = other;
    percentEncode(coded);
    percentDecode(coded);
    fuzz::check(coded == other, "percent decoding gives back the encoded text", other, coded);
    return 0;
}
