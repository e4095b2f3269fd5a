#include "ExternalCommands.h"

#include "ScheduleInfo.h"

#include <cctype>
#include <cstdio>

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool IsOpenableLink(std::string_view address)
{
    for (std::string_view scheme : {"http://", "https://", "mailto:"}) {
        if (StartsWithNoCase(address, scheme) && address.size() > scheme.size())
            return true;
    }
    return false;
}

std::vector<std::string> OpenDocumentCommand(const std::string& pathOrAddress)
{
    return {"xdg-open", pathOrAddress};
}

std::vector<std::string> AnalyzeCommand(const std::string& desktopProgram, const std::string& siteMap)
{
    return {desktopProgram, "-nodialog", "-showproblems", siteMap};
}

std::vector<std::string> ViewLogReportCommand(const std::string& desktopProgram)
{
    return {desktopProgram, "-viewlogreport"};
}

std::string SpawnFailureLogText(std::int64_t now, int error)
{
    char code[32];
    std::snprintf(code, sizeof code, "%x", static_cast<unsigned>(error));
    return FormatEventTime(now) + ",Unable to spawn process. Error code is " + code + ", ";
}
