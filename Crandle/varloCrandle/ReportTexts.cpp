/*
 * Maps numbers to the texts of report columns and rows. The first ReportText call hands the table
 * to the program's string table, and every call then looks its number up there. Some texts are
 * printf formats and come back unfilled, so the caller has to supply the arguments.
 */
#include "ReportTexts.h"

#include "framework/StringTable.h"

namespace reportfields {

namespace {

// Format marks bind the callers: 8074 and 8081 take a string, 8057 and 8083 an int, 8104 a
// floating-point value. The blanks that end 8058 and 8059 and begin 8068 and 8086 belong to the
// text.
const platform::framework::StringRow kTexts[] = {
    {8023, "Path"}, {8025, "File Name"}, {8026, "Extension"}, {8027, "HTTP Code"}, {8028, "Title"},
    {8029, "Author"}, {8030, "Background"}, {8031, "Size"}, {8032, "Last Modified"}, {8033, "Created"},
    {8034, "Total Size"}, {8035, "Inbound Links"}, {8036, "Outbound Links"}, {8037, "External Links"},
    {8038, "Actual Speed"}, {8039, "28.8 bps Speed"}, {8040, "ISDN Speed"}, {8041, "T1 Speed"},
    {8043, "Inbound Anchors"}, {8044, "Outbound Anchors"}, {8045, "Width"}, {8046, "Height"},
    {8050, "Vettic Type"}, {8051, "Vettic Value"}, {8052, "Defect"}, {8053, "Defect Info"},
    {8116, "Status"}, {8117, "Location"}, {8118, "Robot Text Excluded"}, {8119, "Content Type"},
    {8120, "CGI Uses Post"}, {8121, "Redirection Location"}, {8122, "Level Found"}, {8123, "Request Time"},
    {8124, "Read Time"}, {8125, "Tries"}, {8126, "Unable To Connect Reason"}, {8127, "Generator"},
    {8128, "File Attributes"},
    {8054, "Request timed out"}, {8055, "Unable to connect to server"}, {8069, "Data read timed out"},
    {8105, "n/a"},
    {8074, "Failed %ss"}, {8075, "Internal Link Not Found"}, {8076, "External Link Not Found"},
    {8077, "Page Has Broken Link"}, {8078, "Virus Detected"}, {8079, "Orphan File"}, {8080, "Broken Anchor"},
    {8081, "Owner: %s"}, {8082, "Page Has Broken Anchor"}, {8083, "Http Return Code: %d"},
    {8084, "Slow Downloading Page"}, {8085, "Permanently Moved Page"}, {8104, "%.2f Second(s) to Load"},
    {8057, "%d broken links."}, {8086, " (Global)"},
    {8058, "Presence Of "}, {8059, "Absence Of "}, {8060, "Display Text"}, {8061, "Tag Text"},
    {8062, "Form"}, {8063, "Frame"}, {8064, "Java Applet"}, {8065, "ActiveX Control"}, {8066, "JavaScript"},
    {8067, "VB Script"}, {8068, " (Case Sensitive)"}, {8070, "Custom Vettic"}, {8071, "Link"},
    {8129, "Regular Expression"},
};

}  // namespace

std::string ReportText(unsigned id)
{
    // A local static is initialised once, and threads arriving meanwhile wait for it, so no lookup
    // here runs ahead of the registration.
    static const bool registered = platform::framework::RegisterStrings(kTexts);
    (void)registered;
    std::string text;
    platform::framework::LoadStringResource(id, text);
    return text;
}

}  // namespace reportfields
