/*
 * Writes progress messages as XML by appending pieces straight to a caller's string, with no tree
 * in between. Each Append function opens the message with its kind, adds the children in a fixed
 * order and closes it, while the Build functions run the matching Append on a fresh string.
 * Existing content of the output is kept, so a caller reusing a buffer has to empty it between
 * messages.
 */
#include "ProgressXml.h"

#include <charconv>

namespace {

// Copies unreserved characters in runs, with from marking the first one not yet written. For "a&b"
// the loop writes "a" and "&amp;" at i = 1, sets from to 2, and the last append writes "b".
void appendEscaped(std::string& out, std::string_view text)
{
    std::size_t from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view entity;
        switch (text[i]) {
        case '&': entity = "&amp;"; break;
        case '"': entity = "&quot;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        // This continues the for loop, skipping the flush below, so the character stays in the
        // pending run.
        default: continue;
        }
        out.append(text, from, i - from);
        out.append(entity);
        from = i + 1;
    }
    // When the text ends in a reserved character, from equals its size, which append accepts and
    // adds nothing.
    out.append(text, from, std::string_view::npos);
}

void appendChild(std::string& out, char name, std::string_view text)
{
    out.push_back('<');
    out.push_back(name);
    if (text.empty()) {
        out.append("/>");
        return;
    }
    out.push_back('>');
    appendEscaped(out, text);
    out.append("</");
    out.push_back(name);
    out.push_back('>');
}

void appendChild(std::string& out, char name, int value)
{
    // A 32-bit int takes at most 11 characters, as in -2147483648, so the conversion cannot run
    // out of room. No terminator is written; the length comes from the end pointer.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    appendChild(out, name, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void openProgress(std::string& out, char kind)
{
    out.append("<P><K>");
    out.push_back(kind);
    out.append("</K>");
}

void closeProgress(std::string& out)
{
    out.append("</P>");
}

}  // namespace

void AppendScanProgressXml(std::string& out, int done, int toDo, int level)
{
    openProgress(out, '1');
    appendChild(out, 'D', done);
    appendChild(out, 'T', toDo);
    appendChild(out, 'L', level);
    closeProgress(out);
}

void AppendThreadStatusXml(std::string& out, int state, std::string_view url, int threadId)
{
    openProgress(out, '2');
    appendChild(out, 'I', threadId);
    appendChild(out, 'U', url);
    appendChild(out, 'S', state);
    closeProgress(out);
}

void AppendSerializeProgressXml(std::string& out, std::string_view message, int startMark, int percent)
{
    openProgress(out, '3');
    appendChild(out, 'S', message);
    appendChild(out, 'R', startMark);
    appendChild(out, 'I', percent);
    closeProgress(out);
}

void AppendStatusTextXml(std::string& out, std::string_view text)
{
    openProgress(out, '4');
    appendChild(out, 'T', text);
    closeProgress(out);
}

std::string BuildScanProgressXml(int done, int toDo, int level)
{
    std::string xml;
    AppendScanProgressXml(xml, done, toDo, level);
    return xml;
}

std::string BuildThreadStatusXml(int state, std::string_view url, int threadId)
{
    std::string xml;
    AppendThreadStatusXml(xml, state, url, threadId);
    return xml;
}

std::string BuildSerializeProgressXml(std::string_view message, int startMark, int percent)
{
    std::string xml;
    AppendSerializeProgressXml(xml, message, startMark, percent);
    return xml;
}

std::string BuildStatusTextXml(std::string_view text)
{
    std::string xml;
    AppendStatusTextXml(xml, text);
    return xml;
}
