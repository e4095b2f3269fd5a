#include "ProgressXml.h"

#include "XTag.h"

#include <initializer_list>
#include <utility>

namespace {

// A "P" element with the kind and then the given children, rendered compact.
std::string buildProgress(char kind, std::initializer_list<std::pair<const char*, std::string_view>> children)
{
    CXTag tree;
    tree.insertElementAt("P", "", "", true);
    tree.insertElementAt("K", std::string_view(&kind, 1), "P", true);
    for (const auto& [name, text] : children)
        tree.insertElementAt(name, text, "P", true);
    std::string xml;
    tree.toText(xml, false);
    return xml;
}

}  // namespace

std::string BuildScanProgressXml(int done, int toDo, int level)
{
    return buildProgress('1', {{"D", std::to_string(done)}, {"T", std::to_string(toDo)}, {"L", std::to_string(level)}});
}

std::string BuildThreadStatusXml(int state, std::string_view url, int threadId)
{
    return buildProgress('2', {{"I", std::to_string(threadId)}, {"U", url}, {"S", std::to_string(state)}});
}

std::string BuildSerializeProgressXml(std::string_view message, int startMark, int percent)
{
    return buildProgress('3', {{"S", message}, {"R", std::to_string(startMark)}, {"I", std::to_string(percent)}});
}

std::string BuildStatusTextXml(std::string_view text)
{
    return buildProgress('4', {{"T", text}});
}
