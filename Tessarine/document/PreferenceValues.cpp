/*
 * Carries the preference pages between their structs and the profile. Read() replaces every field
 * of its struct, with a default for a value that is not stored, and Write() stores the fields
 * under the same names, so a name must be changed in both. ProgramPreferences::Check() looks only
 * at the values in memory and Write() does not call it, so the caller has to check before writing.
 * The Lotus boxes do not touch the profile here; they are converted to and from a flag word.
 */
#include "PreferenceValues.h"

#include "MailSending.h"
#include "PasswordScrambling.h"
#include "PathHelpers.h"
#include "ProfileSection.h"
#include "mail/SmtpMail.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three pages share this section, so a value name has to be unique across all of them, not just
// within its own struct.
constexpr const char* kSettings = "Settings";
constexpr const char* kReportOptions = "Report Options";

// A switch is stored as 1 or 0, but any other number than 0 also reads as true.
bool ReadSwitch(const ProfileSection& section, const char* name, bool fallback)
{
    return section.GetInt(name, fallback ? 1 : 0) != 0;
}

void WriteSwitch(ProfileSection& section, const char* name, bool value)
{
    section.WriteInt(name, value ? 1 : 0);
}

// Empty when the path names an executable regular file, else why not.
std::string ProgramProblem(const std::string& path)
{
    // stat() follows symbolic links, so a link to a program passes and a dangling link counts as
    // not existing.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return "does not exist.";
    // The regular-file test is needed beside access(), because a directory usually has its execute
    // bit set too.
    if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return "is not a program that can be run.";
    return {};
}

}  // namespace

void GeneralPreferences::Read()
{
    const ProfileSection section = ProfileSection::ForReading(kSettings);
    showWelcome = ReadSwitch(section, "ShowWelcome", true);
    useIntegratedBrowser = ReadSwitch(section, "UseIntegratedBrowser", true);
    useIntegratedBrowserForReports = ReadSwitch(section, "UseIntegratedBrowserForReports", true);
}

void GeneralPreferences::Write() const
{
    ProfileSection section = ProfileSection::ForWriting(kSettings);
    WriteSwitch(section, "ShowWelcome", showWelcome);
    WriteSwitch(section, "UseIntegratedBrowser", useIntegratedBrowser);
    WriteSwitch(section, "UseIntegratedBrowserForReports", useIntegratedBrowserForReports);
}

void ProgramPreferences::Read()
{
    const ProfileSection section = ProfileSection::ForReading(kSettings);
    useDefaultHtmlEditor = ReadSwitch(section, "UseDefaultHtmlEditor", true);
    useDefaultImageEditor = ReadSwitch(section, "UseDefaultImageEditor", true);
    htmlEditor = section.GetString("HtmlEditor");
    imageEditor = section.GetString("ImageEditor");
    mailReader = section.GetString("MailReader");
    useMapi = ReadSwitch(section, "UseMapi", true);
    smtpServer = section.GetString("SmtpServer");
    mailSender = section.GetString("MailSender");
    mailRecipient = section.GetString("MailRecipient");
    // The fallback is worked out from the three fields read just above, so they must be read
    // first. With a server and a sender stored but no recipient, and no stored "UseSmtp", it is
    // false; a stored value wins over it.
    useSmtp = ReadSwitch(section, "UseSmtp", !smtpServer.empty() && !mailSender.empty() && !mailRecipient.empty());
    smtpUser = section.GetString("SmtpUser");
    // Write() has to scramble with this same key, or the stored password could not be read back.
    smtpPassword = section.GetPassword("SmtpPassword", PasswordScrambleKey());
}

// Stops at the first field at fault: program paths first, then the SMTP values in the order
// server, sender, recipient, user name. The message is set only together with a field other than
// kNoField; otherwise the caller's text is left as it was.
ProgramPreferences::Field ProgramPreferences::Check(std::string& message) const
{
    // The table's order decides which fault is reported first. Its path members are references to
    // this object's strings, so nothing is copied and the table must not outlive the call.
    const struct {
        Field field;
        bool inUse;
        const std::string& path;
        const char* name;
    } programs[] = {{kHtmlEditor, !useDefaultHtmlEditor, htmlEditor, "The HTML editor"},
                    {kImageEditor, !useDefaultImageEditor, imageEditor, "The image editor"},
                    {kMailReader, !useMapi, mailReader, "The e-mail program"}};
    for (const auto& program : programs) {
        // An empty path is skipped even when its switch says that it is in use, so a user may
        // leave a program unset.
        if (!program.inUse || program.path.empty())
            continue;
        const std::string problem = ProgramProblem(program.path);
        if (!problem.empty()) {
            message = std::string(program.name) + " '" + program.path + "' " + problem;
            return program.field;
        }
    }
    // With SMTP off, unfinished server or address fields do not keep the user from confirming the
    // page.
    if (!useSmtp)
        return kNoField;
    // The colon is not among the refused characters, so the search lets "host:587" through, while
    // a URL fails at its "/" and a "user@host" form at its "@". The port number itself is not
    // examined here.
    if (smtpServer.empty() || !platform::mail::isSafeHeaderText(smtpServer) ||
        smtpServer.find_first_of(" \t/@") != std::string::npos) {
        message = "Give the SMTP server as its name or address, with \":port\" when it is not port 25.";
        return kSmtpServer;
    }
    const struct {
        Field field;
        const std::string& address;
        const char* name;
    } addresses[] = {{kMailSender, mailSender, "sender"}, {kMailRecipient, mailRecipient, "recipient"}};
    for (const auto& address : addresses) {
        if (!IsPlainMailAddress(address.address)) {
            message = std::string("The ") + address.name + " '" + address.address + "' is not a plain mail address.";
            return address.field;
        }
    }
    if (!platform::mail::isSafeHeaderText(smtpUser)) {
        message = "The SMTP user name may not hold a line break.";
        return kSmtpUser;
    }
    return kNoField;
}

// Values not in use are stored as well: a chosen editor's path survives while the default editor
// is switched on and is there again when it is switched off.
void ProgramPreferences::Write() const
{
    ProfileSection section = ProfileSection::ForWriting(kSettings);
    WriteSwitch(section, "UseDefaultHtmlEditor", useDefaultHtmlEditor);
    WriteSwitch(section, "UseDefaultImageEditor", useDefaultImageEditor);
    section.WriteString("HtmlEditor", htmlEditor);
    section.WriteString("ImageEditor", imageEditor);
    section.WriteString("MailReader", mailReader);
    WriteSwitch(section, "UseMapi", useMapi);
    section.WriteString("SmtpServer", smtpServer);
    section.WriteString("MailSender", mailSender);
    section.WriteString("MailRecipient", mailRecipient);
    WriteSwitch(section, "UseSmtp", useSmtp);
    section.WriteString("SmtpUser", smtpUser);
    section.WritePassword("SmtpPassword", smtpPassword, PasswordScrambleKey());
}

void MessagePreferences::Read()
{
    const ProfileSection section = ProfileSection::ForReading(kSettings);
    stopWarning = ReadSwitch(section, "StopWarning", true);
    stopQuintorWarning = ReadSwitch(section, "StopQuintorWarning", true);
    showQuintorTip = ReadSwitch(section, "ShowQuintorTip", true);
    stopActiveLinkExistsWarning = ReadSwitch(section, "StopActiveLinkExistsWarning", true);
    stopGenerateReportAfterStopWarning = ReadSwitch(section, "StopGenerateReportAfterStopWarning", true);
}

void MessagePreferences::Write() const
{
    ProfileSection section = ProfileSection::ForWriting(kSettings);
    WriteSwitch(section, "StopWarning", stopWarning);
    WriteSwitch(section, "StopQuintorWarning", stopQuintorWarning);
    WriteSwitch(section, "ShowQuintorTip", showQuintorTip);
    WriteSwitch(section, "StopActiveLinkExistsWarning", stopActiveLinkExistsWarning);
    WriteSwitch(section, "StopGenerateReportAfterStopWarning", stopGenerateReportAfterStopWarning);
}

// The index of a name is its bit number, so the order is part of the flag format: "ReadForm" at
// index 2 belongs to flag value 4. The array is static, which keeps the returned reference valid
// after the call.
const std::array<const char*, LotusPreferences::kBoxes>& LotusPreferences::CommandNames()
{
    static const std::array<const char*, kBoxes> names = {"OpenView",       "OpenForm",     "ReadForm",
                                                          "CreateDocument", "EditDocument", "SaveDocument",
                                                          "OpenDatabase",   "OpenNavigator", "OpenDocument"};
    return names;
}

// Sets all nine boxes, clearing those whose bit is 0. Bits from 9 up have no box and are lost on
// the way back: 0x205 checks boxes 0 and 2, and ToFlags() then gives 0x005.
void LotusPreferences::FromFlags(std::uint32_t flags)
{
    for (int bit = 0; bit < kBoxes; ++bit)
        boxes[static_cast<std::size_t>(bit)] = (flags & (1u << bit)) != 0;
}

// Box n adds 1 << n, so boxes 1 and 8 alone give 2 + 256 = 258.
std::uint32_t LotusPreferences::ToFlags() const
{
    std::uint32_t flags = 0;
    for (int bit = 0; bit < kBoxes; ++bit)
        if (boxes[static_cast<std::size_t>(bit)])
            flags |= 1u << bit;
    return flags;
}

// The folders and style sheets default to paths in the program's data folder, whereas the report's
// default is a bare file name without a folder.
void ReportOptionValues::Read()
{
    const ProfileSection section = ProfileSection::ForReading(kReportOptions);
    templateFolder = section.GetString("Template", GetProgramDataPath("template"));
    imagesFolder = section.GetString("Images", GetProgramDataPath("template/images"));
    reportPathAndName = section.GetString("Path and Name", "summary.html");
    settingsStyleSheet = section.GetString("Settings Style Sheet", GetProgramDataPath("template/Settings.xsl"));
    propertiesStyleSheet = section.GetString("Properties Style Sheet", GetProgramDataPath("template/Properties.xsl"));
}

// Defaults that Read() filled in are stored like chosen values, so after a Write() the profile
// holds fixed paths and the defaults no longer apply.
void ReportOptionValues::Write() const
{
    ProfileSection section = ProfileSection::ForWriting(kReportOptions);
    section.WriteString("Template", templateFolder);
    section.WriteString("Images", imagesFolder);
    section.WriteString("Path and Name", reportPathAndName);
    section.WriteString("Settings Style Sheet", settingsStyleSheet);
    section.WriteString("Properties Style Sheet", propertiesStyleSheet);
}
