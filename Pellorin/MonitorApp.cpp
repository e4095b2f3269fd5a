/*
 * Covers the parts of the monitor's start and end that need no window: switches, preferences,
 * history lists and the datagrams between processes. The defaults behind SetEventMailDefaults are
 * the state shared here: MonitorPreferences::Read fills them from the profile,
 * RememberFinishedEvent replaces them, and Write stores what they hold by then. Read therefore has
 * to run before Write, or the stored mail settings would be overwritten with defaults that were
 * never loaded. The histories do not wait for Write; they are saved as soon as an event is
 * finished.
 */
#include "MonitorApp.h"

#include "MonitorSettings.h"
#include "ScheduleInfo.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

constexpr const char* kHistorySection = "Settings";

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

}  // namespace

// Problems are collected and parsing goes on, so one pass reports them all; the caller has to look
// at them. The arguments must come without the program's own name, which would be reported as a
// problem. A repeated switch with a value keeps the last one, and combinations of switches are not
// judged here.
MonitorCommandLine MonitorCommandLine::Parse(const std::vector<std::string>& args)
{
    MonitorCommandLine line;
    for (const std::string& arg : args) {
        // A lone "-" or "/" and an empty argument end here too, so reading arg[1] below is within
        // the text.
        if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) {
            line.problems.push_back("\"" + arg + "\" is no switch");
            continue;
        }
        // "-hide", "--hide" and "/hide" all give "hide". In "/-hide" only the slash is removed, so
        // it ends as an unknown switch.
        const std::string body = arg.substr(arg[1] == '-' && arg[0] == '-' ? 2 : 1);
        if (strcasecmp(body.c_str(), "nogui") == 0) {
            line.noGui = true;
        } else if (StartsWithNoCase(body, "run:")) {
            // Four is the length of "run:"; the name after it keeps its case. "runlogevent" has no
            // colon and so is not caught here. An empty name is still stored, together with a
            // problem.
            line.runEvent = body.substr(4);
            if (line.runEvent->empty())
                line.problems.push_back("-run: needs the name of an event");
        } else if (StartsWithNoCase(body, "importold:")) {
            line.importOld = body.substr(10);
            if (line.importOld->empty())
                line.problems.push_back("-importold: needs the registry export file");
        } else if (StartsWithNoCase(body, "hide")) {
            // Matched by prefix, so "-hidden" counts as well; "nogui" and "runlogevent" must match
            // in full.
            line.hide = true;
        } else if (StartsWithNoCase(body, "setuplogevent")) {
            line.setupLogEvent = true;
        } else if (strcasecmp(body.c_str(), "runlogevent") == 0) {
            line.runLogEvent = true;
        } else if (strcasecmp(body.c_str(), "help") == 0 || body == "?" || strcasecmp(body.c_str(), "h") == 0) {
            line.usage = true;
        } else {
            line.problems.push_back("unknown switch \"" + arg + "\"");
        }
    }
    return line;
}

std::string MonitorCommandLine::UsageText()
{
    return "usage: varlo-monitor [-hide] [-setuplogevent | -runlogevent]\n"
           "       varlo-monitor -nogui [-runlogevent]\n"
           "       varlo-monitor -run:NAME\n"
           "       varlo-monitor -importold:FILE.reg\n"
           "Runs the scheduled events of the site monitor.\n"
           "  (no switch)   show the window: the list of events, their commands (Add, Edit, Start\n"
           "                Now, Details, ...), the event history and the preferences; closing the\n"
           "                window keeps the monitor running in the tray\n"
           "  -hide         start with the window hidden in the tray; with a monitor running, do\n"
           "                nothing\n"
           "  -setuplogevent  open the event sheet on the log-analysis event, creating it when\n"
           "                there is none (a running monitor is asked to)\n"
           "  -runlogevent  run the log-analysis event now (a running monitor is asked to)\n"
           "  -nogui        run the schedule without a window, no display needed, until stopped\n"
           "                (SIGTERM or SIGINT: the event list is saved and running events end)\n"
           "  -run:NAME     run the event NAME once and end: exit 0 success, 1 warning or timeout,\n"
           "                2 failure, not completed, or no such event\n"
           "  -importold:FILE.reg  take over the older product's events from a registry export\n"
           "                of its key (made on Windows); the monitor must not be running\n"
           "Switches begin with '-' or '/'. Only one monitor runs for a user: a second start\n"
           "hands its request to the first one and ends.\n";
}

// Besides returning the values it replaces the shared mail defaults, so a later call discards what
// RememberFinishedEvent put there.
MonitorPreferences MonitorPreferences::Read()
{
    MonitorPreferences prefs;
    prefs.useSmtp = MonitorProfileInt(kMailPrefsSection, "UseSMTP", 0);
    prefs.smtpServer = MonitorProfileString(kMailPrefsSection, "SMTPServer", "");
    prefs.fromAddress = MonitorProfileString(kMailPrefsSection, "FromAddress", "");
    prefs.recipient = MonitorProfileString(kMailPrefsSection, "Recipient", "");
    // Needs the recipient read just before: without one, a stored rule is ignored, so new events
    // do not start with a mail rule that has nobody to write to.
    prefs.mode = prefs.recipient.empty() ? 0 : MonitorProfileInt(kMailPrefsSection, "Mode", 0);
    prefs.sendHighPriority = MonitorProfileInt(kMailPrefsSection, "SendHighPriority", 0);
    prefs.daysForReports = MonitorProfileInt(kMonitorSettingsSection, "DaysForReports", 10);
    if (prefs.daysForReports < 1)
        prefs.daysForReports = 10;
    prefs.playSound = MonitorProfileInt(kMonitorSettingsSection, "PlaySound", 1);
    prefs.playDefault = MonitorProfileInt(kMonitorSettingsSection, "PlayDefault", 1);
    EventMailDefaults defaults;
    defaults.nMailRule = prefs.mode;
    defaults.strRecipients = prefs.recipient;
    defaults.bUseSmtp = prefs.useSmtp;
    defaults.strSmtpServer = prefs.smtpServer;
    defaults.strFromAddress = prefs.fromAddress;
    SetEventMailDefaults(defaults);
    return prefs;
}

// The mail values come from the shared defaults, not from this object's members, which still hold
// what was read at the start. The && chain stops at the first failed write, so the values after it
// keep their stored state and one error covers them all.
void MonitorPreferences::Write() const
{
    const EventMailDefaults mail = GetEventMailDefaults();
    const bool written = WriteMonitorProfileInt(kMailPrefsSection, "UseSMTP", mail.bUseSmtp) &&
                         WriteMonitorProfileString(kMailPrefsSection, "SMTPServer", mail.strSmtpServer) &&
                         WriteMonitorProfileString(kMailPrefsSection, "FromAddress", mail.strFromAddress) &&
                         WriteMonitorProfileInt(kMailPrefsSection, "Mode", mail.nMailRule) &&
                         WriteMonitorProfileString(kMailPrefsSection, "Recipient", mail.strRecipients) &&
                         WriteMonitorProfileInt(kMonitorSettingsSection, "DaysForReports", daysForReports);
    if (!written)
        RuntimeError("The monitor's preferences could not be written\n");
}

int RunExitCode(int result)
{
    switch (result) {
    case kResultSuccess:
        return 0;
    case kResultWarning:
    case kResultTimeout:
        return 1;
    default:
        return 2;
    }
}

void RememberFinishedEvent(const CScheduleInfo& event)
{
    SetEventMailDefaults({.nMailRule = event.m_nMailRule,
                          .strRecipients = event.m_strRecipients,
                          .bUseSmtp = event.m_bUseSmtp,
                          .strSmtpServer = event.m_strSmtpServer,
                          .strFromAddress = event.m_strFromAddress});

    std::vector<std::string> sites;
    const char* list = "History";
    switch (event.m_nEventType) {
    case kEventLaunch:
        // A launch event has no site to remember; its mail settings have already been taken over
        // above.
        return;
    case kEventAnalyzeLogs:
        list = "StatsHistory";
        sites = {event.m_ftp.m_strServer};
        break;
    case kEventCompareSites:
        // Each site is put at the front in turn, so the second one ends up first in the list.
        sites = {event.m_strSite, event.m_strSite2};
        break;
    default:
        sites = {event.m_strSite};
        break;
    }
    // Loading comes first because Save writes from slot 0 on: an unloaded list would overwrite the
    // most recent entries with the new site alone.
    CMonitorHistory history(list);
    history.Load();
    for (const std::string& site : sites)
        if (!site.empty())
            history.Add(site);
    if (!history.Save())
        RuntimeError("The history %s could not be written\n", list);
}

// Reads slots in order and stops at the first empty one, so entries stored behind a gap are not
// seen.
void CMonitorHistory::Load()
{
    m_entries.clear();
    for (std::size_t i = 0; i < kStored; ++i) {
        const std::string text = MonitorProfileString(kHistorySection, (m_prefix + "-" + std::to_string(i)).c_str(), "");
        if (text.empty())
            break;
        m_entries.push_back(text);
    }
}

// Moves a known text to the front instead of repeating it: adding "c" to a, b, c gives c, a, b.
// The comparison is exact, case included. The list may grow past kStored here; Save leaves out the
// oldest.
void CMonitorHistory::Add(const std::string& text)
{
    if (!m_entries.empty() && m_entries.front() == text)
        return;
    if (const auto found = std::find(m_entries.begin(), m_entries.end(), text); found != m_entries.end())
        m_entries.erase(found);
    m_entries.insert(m_entries.begin(), text);
}

// Slots beyond the end of the list stay as stored. Add never shortens a list, so one that was
// loaded first covers the slots it came from. A failed write ends the loop with the earlier slots
// already changed.
bool CMonitorHistory::Save() const
{
    for (std::size_t i = 0; i < m_entries.size() && i < kStored; ++i) {
        std::string stored = m_entries[i];
        // Only the copy is changed; Entries() shows the text as added until the next Load.
        std::replace(stored.begin(), stored.end(), '\\', '/');
        if (!WriteMonitorProfileString(kHistorySection, (m_prefix + "-" + std::to_string(i)).c_str(), stored))
            return false;
    }
    return true;
}

// The numbers lie at offsets 0, 4 and 8 in the machine's own byte order, so sender and receiver
// must share it. Decode relies on the same offsets.
std::string MonitorMessage::Encode() const
{
    std::string bytes(12, '\0');
    std::memcpy(bytes.data(), &message, 4);
    std::memcpy(bytes.data() + 4, &wParam, 4);
    std::memcpy(bytes.data() + 8, &lParam, 4);
    return bytes;
}

// The size test makes the three copies stay within the datagram. The message number itself is not
// checked, so the receiver has to sort out unknown ones.
std::optional<MonitorMessage> MonitorMessage::Decode(const std::string& datagram)
{
    if (datagram.size() != 12)
        return std::nullopt;
    MonitorMessage decoded;
    std::memcpy(&decoded.message, datagram.data(), 4);
    std::memcpy(&decoded.wParam, datagram.data() + 4, 4);
    std::memcpy(&decoded.lParam, datagram.data() + 8, 4);
    return decoded;
}
