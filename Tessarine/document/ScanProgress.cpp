/*
 * Turns an engine progress text into a checked kind with its fields, and a connection's stage code
 * into display words.
 */
#include "ScanProgress.h"

#include "XTag.h"

#include <array>

bool ParseScanProgress(std::string_view xml, TScanProgress& progress, std::string& why)
{
    CXTag tree;
    if (!tree.parse(xml)) {
        why = "not an XML text";
        return false;
    }
    double kind = 0;
    if (!tree.getTagDouble("K", kind)) {
        why = "no numeric kind \"K\"";
        return false;
    }
    // Compared as a double before the cast, so 2.5 is refused instead of being cut to 2.
    if (kind != 1 && kind != 2 && kind != 3 && kind != 4) {
        std::string text;
        tree.getTagText("K", text);
        why = "unknown kind \"" + text + "\"";
        return false;
    }
    // Reached only after every check, so a refused message leaves the caller's progress unchanged.
    progress = TScanProgress{};
    progress.kind = static_cast<int>(kind);
    progress.details.readXml(xml);
    return true;
}

const char* ConnectionStageText(std::string_view code)
{
    static constexpr std::array<const char*, 7> texts{
        "Processing", "Fetching", "Parsing", "Verifying external", "Complete", "Checking if modified?",
        "Connection dropped."};
    // The size test also protects code[0] from an empty code. "3" gives index 2, "Parsing".
    if (code.size() != 1 || code[0] < '1' || code[0] > '7')
        return "";
    return texts[static_cast<std::size_t>(code[0] - '1')];
}
