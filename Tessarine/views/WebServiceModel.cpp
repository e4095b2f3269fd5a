/*
 * Tells HTTP GET methods from other messages by name alone, and finds a method's answer by
 * rebuilding the expected name in lower case.
 */
#include "WebServiceModel.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Lowered(std::string_view text)
{
    std::string lower(text);
    // std::tolower is undefined for negative values other than EOF, so bytes above 127 pass as
    // unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

}  // namespace

std::size_t MethodMarkerPosition(std::string_view messageName)
{
    return Lowered(messageName).find("httpgetin");
}

bool IsMethodMessage(std::string_view messageName)
{
    return MethodMarkerPosition(messageName) != std::string::npos;
}

std::string MethodNameOf(std::string_view messageName)
{
    return std::string(messageName.substr(0, MethodMarkerPosition(messageName)));
}

WsdlMessage* FindOutputMessage(const WsdlMessage& method)
{
    if (!method.m_pService)
        return nullptr;
    std::string wanted = Lowered(method.m_sName);
    // AddHttpGetIn is lowered to "addhttpgetin", cut to "add" and becomes "addhttpgetout".
    wanted = wanted.substr(0, wanted.find("http")) + "httpgetout";
    for (const auto& message : method.m_pService->m_messages)
        if (Lowered(message->m_sName) == wanted)
            return message.get();
    return nullptr;
}
