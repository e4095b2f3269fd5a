/*
 * Edits one scheduled event as a wizard of three pages: type and sites, schedule, mail. The
 * constructor builds all pages from the event, and UpdateButtons then decides what is visible and
 * enabled. Back, Next and Finish go through SavePage, which hands the values of the current page
 * to its logic class; a refusal from there keeps the page in front. Order matters, because the
 * enabling on the later pages also reads the event type from m_event and not only from the
 * controls.
 */
#include "CPellorSheet.h"

#include "AnalyzePageLogic.h"
#include "CSmtpServerDialog.h"
#include "CStatusBand.h"
#include "ComparePageLogic.h"
#include "EventSitePageLogic.h"
#include "EventTypePageLogic.h"
#include "LaunchPageLogic.h"
#include "MailNotice.h"
#include "MailPageLogic.h"
#include "MonitorSettings.h"
#include "SchedulePageLogic.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/datectrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <future>
#include <thread>
#include <utility>

namespace {

// The event types this sheet's first page sets up, in the order the choice lists them.
struct TypeEntry {
    // This value goes to the page logic; the label is only what the choice shows.
    int type;
    const char* label;
};
// The order here affects only the display, because BuildTypePage records each offered type in
// m_types at the index of its label.
constexpr TypeEntry kTypes[] = {
    {kEventCheckServer, "Check server response"},
    {kEventAnalyzeSite, "Analyze site"},
    {kEventCompareSites, "Compare site maps"},
    {kEventLaunch, "Launch application"},
};
// Offered only to the log-file event itself.
constexpr TypeEntry kLogFileType = {kEventAnalyzeLogs, "Analyze log files"};

// Schedule kinds as the logic numbers them.
constexpr const char* kKindLabels[] = {"", "Every", "Weekly", "Once", "After another event"};
// The position in this and the next table is the unit's value in the schedule fields, since
// selections are loaded and saved without translation. Hours is therefore interval unit 1 but
// duration unit 0, and reordering a table would change what existing values mean.
constexpr const char* kIntervalUnits[] = {"minutes", "hours", "days", "weeks"};
constexpr const char* kDurationUnits[] = {"hours", "minutes", "seconds"};
// Index 0 is Monday; the same index picks the check box and the flag in the schedule fields.
constexpr const char* kWeekdays[] = {"&Mon", "&Tue", "&Wed", "T&hu", "F&ri", "S&at", "S&un"};
// The index is the mail rule itself, from 0 for no mail to 3 for mail after each check.
constexpr const char* kMailRules[] = {"Do not send any e-mail notifications",
                                     "Send e-mail notification after each unsuccessful check",
                                     "Send e-mail if the result differs from the result of the previous check",
                                     "Send e-mail notification after each check"};
constexpr const char* kMailInfo = "After the Web site check is completed, VARLO Pellorin can generate an e-mail "
                                  "message and send it to a specified destination.";
// Seconds the SMTP server test waits for the server's greeting (MailPrefs\SmtpTestTimeout).
constexpr int kSmtpTestSeconds = 10;

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// A time of day as the pickers hold it: today at that local time.
wxDateTime TimeOfDay(int seconds)
{
    return wxDateTime::Today().SetHour(static_cast<unsigned short>(seconds / 3600))
        .SetMinute(static_cast<unsigned short>(seconds / 60 % 60))
        .SetSecond(static_cast<unsigned short>(seconds % 60));
}

// The inverse of TimeOfDay, so a weekly time survives loading and saving. 7:30:15 gives 7 * 3600 +
// 30 * 60 + 15 = 27015; TimeOfDay gets back 27015 / 3600 = 7, 450 % 60 = 30 and 27015 % 60 = 15.
int SecondsOfDay(const wxDateTime& time)
{
    return time.GetHour() * 3600 + time.GetMinute() * 60 + time.GetSecond();
}

wxArrayString Labels(std::initializer_list<const char*> labels)
{
    wxArrayString strings;
    for (const char* label : labels)
        strings.Add(label);
    return strings;
}

// A labelled field, with the button beside it that fills it (Browse), when there is one.
struct Field {
    const char* label;
    // Field and button must be children of the window given to FieldGrid, which creates only the
    // labels itself.
    wxWindow* field;
    wxWindow* button = nullptr;
};
using Fields = std::vector<Field>;

// A column of labels beside their fields (a null field: the label spans the row). The labels
// are also added to labels, when given, so that grids of one page can share a label width.
wxFlexGridSizer* FieldGrid(wxWindow* parent, const Fields& fields, std::vector<wxWindow*>* labels = nullptr)
{
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    // The second column takes all extra width, so the fields stretch with the sheet while the
    // labels keep their size.
    grid->AddGrowableCol(1);
    for (const Field& row : fields) {
        auto* text = new wxStaticText(parent, wxID_ANY, row.label);
        if (labels)
            labels->push_back(text);
        grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        if (row.field && row.button) {
            auto* line = new wxBoxSizer(wxHORIZONTAL);
            line->Add(row.field, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
            line->Add(row.button);
            grid->Add(line, 1, wxEXPAND);
        } else if (row.field) {
            grid->Add(row.field, 1, wxEXPAND);
        } else {
            // The grid fills its cells in order, so the empty cell is needed: without it the next
            // row's label would land in the field column.
            grid->AddSpacer(0);
        }
    }
    return grid;
}

// Gives the labels the width of the widest, so that the fields of several grids line up.
void AlignLabels(const std::vector<wxWindow*>& labels)
{
    // Call this once the last label of the page is in the list; one added later would keep its own
    // width. Two passes are needed because the widest is known only after all have been measured.
    int widest = 0;
    for (wxWindow* label : labels)
        widest = std::max(widest, label->GetBestSize().x);
    for (wxWindow* label : labels)
        label->SetMinSize(wxSize(widest, -1));
}

// One site area of the first page: its fields in a panel of their own.
wxPanel* Area(wxWindow* page, const std::function<Fields(wxPanel*)>& fieldsOf, std::vector<wxWindow*>& labels)
{
    // fieldsOf runs at once with the new panel as parent, so the members it assigns are set when
    // Area returns. Hiding the panel later hides its labels, fields and buttons together.
    auto* area = new wxPanel(page);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(FieldGrid(area, fieldsOf(area), &labels), 0, wxEXPAND);
    area->SetSizer(sizer);
    return area;
}

// The area of a type: 0 site, 1 analyze, 2 compare, 3 launch; -1 none.
int AreaIndex(int type)
{
    // The result is an index into m_areas. The -1 of a type without an area equals no index, so
    // UpdateButtons then hides every panel.
    switch (EventTypePageLogic::AreaOf(type)) {
    case EventTypePageLogic::kSiteArea:
        return 0;
    case EventTypePageLogic::kAnalyzeArea:
        return 1;
    case EventTypePageLogic::kCompareArea:
        return 2;
    case EventTypePageLogic::kLaunchArea:
        return 3;
    default:
        return -1;
    }
}

}  // namespace

CPellorSheet::CPellorSheet(wxWindow* parent, CScheduleInfo& event, const CScheduleList& others,
                           std::vector<SchedulePageLogic::Predecessor> predecessors, Options options)
    : wxDialog(parent, wxID_ANY, event.m_strName.empty() ? wxString("New Event") : "Event \"" + wxString::FromUTF8(event.m_strName) + "\""),
      m_event(event), m_others(others), m_predecessors(std::move(predecessors))
{
    m_editor = ScanplanComponentEditor();
    m_book = new wxSimplebook(this);
    m_book->AddPage(BuildTypePage(m_book, options), "");
    m_book->AddPage(BuildSchedulePage(m_book), "");
    m_book->AddPage(BuildMailPage(m_book), "");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_back = new wxButton(this, kBack, "< &Back");
    m_next = new wxButton(this, kNext, "&Next >");
    m_finish = new wxButton(this, kFinish, "&Finish");
    buttons->AddStretchSpacer();
    buttons->Add(m_back);
    buttons->Add(m_next, 0, wxRIGHT, 8);
    buttons->Add(m_finish, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_book, 1, wxEXPAND | wxALL, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // The sheet is as large as its largest page with every site area shown.
    SetSizerAndFit(sizer);

    // Button events are command events and climb from the nested panels to the dialog, so the
    // Select and Browse buttons inside the pages can be handled here by their ids.
    Bind(wxEVT_BUTTON, &CPellorSheet::OnBack, this, kBack);
    Bind(wxEVT_BUTTON, &CPellorSheet::OnNext, this, kNext);
    Bind(wxEVT_BUTTON, &CPellorSheet::OnFinish, this, kFinish);
    Bind(wxEVT_BUTTON, &CPellorSheet::OnSelect, this, kSelectId);
    Bind(wxEVT_BUTTON, &CPellorSheet::OnBrowseSiteMap, this, kBrowseBaselineId);
    Bind(wxEVT_BUTTON, &CPellorSheet::OnBrowseSiteMap, this, kBrowseComparisonId);
    Bind(wxEVT_BUTTON, &CPellorSheet::OnBrowseReportFolder, this, kBrowseReportFolderId);
    Bind(wxEVT_BUTTON, &CPellorSheet::OnBrowseProgram, this, kBrowseProgramId);
    // Marks text entered by the user, which OfferSites keeps when it refills the list. The sheet's
    // own updates use ChangeValue, which sends no text event and so leaves the mark alone. Skip
    // lets the combo box process the event as usual.
    m_site->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        m_siteTyped = true;
        event.Skip();
    });
    m_type->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateButtons(); });
    m_kind->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateButtons(); });
    m_limitDuration->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_mailRule->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateButtons(); });
    m_useMapi->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateButtons(); });
    m_useSmtp->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateButtons(); });
    // This stands last because UpdateButtons reads controls of all three pages and sets the
    // buttons. It also hides the unused site areas, which must not happen before the sheet has
    // been fitted to its largest size.
    ShowPage(kTypePage);
}

wxWindow* CPellorSheet::BuildTypePage(wxWindow* parent, const Options& options)
{
    auto* page = new wxPanel(parent);
    const int shown = EventTypePageLogic::ShownType(m_event, options.logFileMode);
    m_type = new wxChoice(page, wxID_ANY);
    // Extends m_types and the choice together so that their indices agree, which ChosenType relies
    // on. If no offered entry equals the shown type, nothing is selected and ChosenType returns
    // kEventNotSet.
    auto offer = [&](const TypeEntry& entry) {
        m_types.push_back(entry.type);
        m_type->Append(entry.label);
        if (entry.type == shown)
            m_type->SetSelection(static_cast<int>(m_types.size()) - 1);
    };
    for (const TypeEntry& entry : kTypes)
        offer(entry);
    // The log-file type is never offered to other events: only the log-file event set up as
    // such, or the one already of that type while no other event holds it, shows it.
    if (options.logFileMode || (shown == kEventAnalyzeLogs && options.logFileTypeAllowed))
        offer(kLogFileType);
    m_name = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(m_event.m_strName), wxDefaultPosition, wxSize(320, -1));

    std::vector<wxWindow*> labels;  // of the page and every area, one width for all
    m_areas[0] = Area(page, [&](wxPanel* area) -> Fields {
        // Filled with the addresses or the log locations of the history as the type asks.
        m_site = new wxComboBox(area, wxID_ANY);
        return {{"&Site address:", m_site}};
    }, labels);
    // This area is one row built by hand instead of through Area, but its label still joins the
    // shared list so that its field starts in line with the others.
    m_areas[1] = new wxPanel(page);
    m_analyzeSite = new wxTextCtrl(m_areas[1], wxID_ANY, wxString::FromUTF8(m_event.m_strSite));
    auto* analyzeRow = new wxBoxSizer(wxHORIZONTAL);
    labels.push_back(new wxStaticText(m_areas[1], wxID_ANY, "Site URL"));
    analyzeRow->Add(labels.back(), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    analyzeRow->Add(m_analyzeSite, 1, wxRIGHT, 8);
    analyzeRow->Add(new wxButton(m_areas[1], kSelectId, "Se&lect..."));
    m_areas[1]->SetSizer(analyzeRow);
    // The default report folder goes into the event only when it is saved as a comparison.
    CScheduleInfo probe;
    probe = m_event;
    const ComparePageLogic::Fields compare = ComparePageLogic::Load(probe);
    m_areas[2] = Area(page, [&](wxPanel* area) -> Fields {
        m_baseline = new wxTextCtrl(area, wxID_ANY, wxString::FromUTF8(compare.baseline));
        m_comparison = new wxTextCtrl(area, wxID_ANY, wxString::FromUTF8(compare.comparison));
        m_reportFolder = new wxTextCtrl(area, wxID_ANY, wxString::FromUTF8(compare.reportFolder));
        return {{"Base&line site map:", m_baseline, new wxButton(area, kBrowseBaselineId, "B&rowse...")},
                {"Co&mparison site map:", m_comparison, new wxButton(area, kBrowseComparisonId, "Br&owse...")},
                {"&HTML report location:", m_reportFolder, new wxButton(area, kBrowseReportFolderId, "Bro&wse...")}};
    }, labels);
    m_areas[3] = Area(page, [&](wxPanel* area) -> Fields {
        m_program = new wxTextCtrl(area, wxID_ANY, wxString::FromUTF8(m_event.m_launch.m_strProgramPath));
        m_parameters = new wxTextCtrl(area, wxID_ANY, wxString::FromUTF8(m_event.m_launch.m_strProgramParams));
        return {{"Application pa&th:", m_program, new wxButton(area, kBrowseProgramId, "B&rowse...")},
                {"Comman&d line parameters:", m_parameters}};
    }, labels);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY, "Select Sites and Event Type"), 0, wxBOTTOM, 10);
    sizer->Add(FieldGrid(page, {{"Event &type:", m_type}, {"&Event name:", m_name}}, &labels), 0, wxEXPAND | wxBOTTOM, 10);
    AlignLabels(labels);
    // The areas lie one below another in the sizer. UpdateButtons leaves at most one visible, and
    // a sizer gives hidden windows no room, so the visible one moves up under the name.
    for (wxPanel* area : m_areas)
        sizer->Add(area, 0, wxEXPAND);
    page->SetSizer(sizer);
    return page;
}

wxWindow* CPellorSheet::BuildSchedulePage(wxWindow* parent)
{
    auto* page = new wxPanel(parent);
    const SchedulePageLogic::Fields fields = SchedulePageLogic::Load(m_event, Now());
    m_kind = new wxChoice(page, wxID_ANY);
    // A run after another event needs an event to follow.
    for (int kind = 1; kind <= 4; ++kind) {
        // Kind 4 is left out when there is nothing to follow, unless the event already has that
        // kind, which must still be shown. Without predecessors an event of kind 1 is offered
        // kinds 1, 2 and 3.
        if (kind == 4 && m_predecessors.empty() && kind != fields.kind)
            continue;
        m_kinds.push_back(kind);
        m_kind->Append(kKindLabels[kind]);
        if (kind == fields.kind)
            m_kind->SetSelection(static_cast<int>(m_kinds.size()) - 1);
    }
    // A stored kind that is not listed falls back to the second entry, Weekly. ChosenKind uses the
    // selection as an index without a test, so there must be one from here on.
    if (m_kind->GetSelection() == wxNOT_FOUND)
        m_kind->SetSelection(1);
    // The control itself holds the number between 1 and 100, whatever the unit.
    m_interval = new wxSpinCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 100,
                                fields.interval);
    m_intervalUnit = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  Labels({kIntervalUnits[0], kIntervalUnits[1], kIntervalUnits[2], kIntervalUnits[3]}));
    m_intervalUnit->SetSelection(fields.intervalUnit);
    m_startDate = new wxDatePickerCtrl(page, wxID_ANY);
    m_startTime = new wxTimePickerCtrl(page, wxID_ANY);
    // One pair of pickers serves two times of the event: the start of repeated runs for kind 1 and
    // the single run for the other kinds. SavePage writes the picked time to both.
    SetStart(fields.kind == 1 ? fields.start : fields.runOnce);
    m_weeklyTime = new wxTimePickerCtrl(page, wxID_ANY, TimeOfDay(fields.weeklyTime));
    for (std::size_t day = 0; day < m_weekdays.size(); ++day) {
        m_weekdays[day] = new wxCheckBox(page, wxID_ANY, kWeekdays[day]);
        m_weekdays[day]->SetValue(fields.weekdays[day]);
    }
    m_predecessor = new wxChoice(page, wxID_ANY);
    for (const auto& predecessor : m_predecessors) {
        m_predecessor->Append(wxString::FromUTF8(predecessor.name));
        if (predecessor.id == fields.predecessor)
            m_predecessor->SetSelection(static_cast<int>(m_predecessor->GetCount()) - 1);
    }
    // When the stored predecessor is not in the list, the first one is preselected. With an empty
    // list nothing is selected, and SavePage then keeps the loaded predecessor.
    if (m_predecessor->GetSelection() == wxNOT_FOUND && !m_predecessors.empty())
        m_predecessor->SetSelection(0);
    m_limitDuration = new wxCheckBox(page, wxID_ANY, "&Stop the event after");
    m_limitDuration->SetValue(fields.limitDuration);
    // The range is the same for all units, so a limit that depends on the unit has to be checked
    // when the page is saved.
    m_duration = new wxSpinCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 120,
                                fields.durationValue);
    m_durationUnit = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  Labels({kDurationUnits[0], kDurationUnits[1], kDurationUnits[2]}));
    m_durationUnit->SetSelection(fields.durationUnit);

    // The rows' labels share one width, so that their first fields line up.
    std::vector<wxWindow*> labels;
    auto label = [&](const char* text) {
        labels.push_back(new wxStaticText(page, wxID_ANY, text));
        return labels.back();
    };
    auto* every = new wxBoxSizer(wxHORIZONTAL);
    every->Add(label("&Run:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    every->Add(m_kind, 0, wxRIGHT, 8);
    every->Add(m_interval, 0, wxRIGHT, 8);
    every->Add(m_intervalUnit);
    auto* start = new wxBoxSizer(wxHORIZONTAL);
    start->Add(label("Startin&g:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    start->Add(m_startDate, 0, wxRIGHT, 8);
    start->Add(m_startTime);
    auto* weekly = new wxBoxSizer(wxHORIZONTAL);
    weekly->Add(label("Weekly a&t:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    weekly->Add(m_weeklyTime, 0, wxRIGHT, 8);
    for (wxCheckBox* day : m_weekdays)
        weekly->Add(day, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    auto* after = new wxBoxSizer(wxHORIZONTAL);
    after->Add(label("After e&vent:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // All four labels exist by now; the duration row starts with its check box instead and is not
    // aligned.
    AlignLabels(labels);
    after->Add(m_predecessor, 1);
    auto* limit = new wxBoxSizer(wxHORIZONTAL);
    limit->Add(m_limitDuration, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    limit->Add(m_duration, 0, wxRIGHT, 8);
    limit->Add(m_durationUnit);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY, "Enter Scheduling Information"), 0, wxBOTTOM, 10);
    sizer->Add(every, 0, wxBOTTOM, 10);
    sizer->Add(start, 0, wxBOTTOM, 10);
    sizer->Add(weekly, 0, wxBOTTOM, 10);
    sizer->Add(after, 0, wxEXPAND | wxBOTTOM, 10);
    sizer->Add(limit);
    page->SetSizer(sizer);
    return page;
}

wxWindow* CPellorSheet::BuildMailPage(wxWindow* parent)
{
    auto* page = new wxPanel(parent);
    const MailPageLogic::Fields fields = MailPageLogic::Load(m_event);
    m_mailRule = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              Labels({kMailRules[0], kMailRules[1], kMailRules[2], kMailRules[3]}));
    m_mailRule->SetSelection(fields.mailRule);
    m_recipients = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(fields.recipients), wxDefaultPosition,
                                  wxSize(360, -1));
    m_reportUrl = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(fields.reportUrl));
    // wxRB_GROUP opens a group that the next radio button joins, so m_useSmtp must be created
    // directly after this one for the two to exclude each other.
    m_useMapi = new wxRadioButton(page, wxID_ANY, "Use local &mail program", wxDefaultPosition, wxDefaultSize,
                                  wxRB_GROUP);
    m_useSmtp = new wxRadioButton(page, wxID_ANY, "Use Internet mail (&SMTP)");
    (fields.useSmtp ? m_useSmtp : m_useMapi)->SetValue(true);
    m_smtpServer = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(fields.smtpServer));
    m_from = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(fields.fromAddress));
    auto* method = new wxBoxSizer(wxHORIZONTAL);
    method->Add(m_useMapi, 0, wxRIGHT, 16);
    method->Add(m_useSmtp);
    auto* info = new wxStaticText(page, wxID_ANY, kMailInfo);
    // Unwrapped, the text would ask for the width of one long line and widen the whole sheet.
    info->Wrap(520);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY, "E-mail Notification"), 0, wxBOTTOM, 10);
    std::vector<wxWindow*> labels;  // of both grids, one width, so that their fields line up
    sizer->Add(FieldGrid(page,
                         {{"Sending &rules:", m_mailRule},
                          {"R&ecipient's e-mail address:", m_recipients},
                          {"Re&ports at the following URL:", m_reportUrl},
                          {"Sending method:", nullptr}},
                         &labels),
               0, wxEXPAND | wxBOTTOM, 8);
    sizer->Add(method, 0, wxLEFT | wxBOTTOM, 8);
    sizer->Add(FieldGrid(page, {{"SMTP server &address:", m_smtpServer}, {"\"Fr&om\" address:", m_from}}, &labels), 0,
               wxEXPAND | wxBOTTOM, 12);
    AlignLabels(labels);
    sizer->Add(info);
    page->SetSizer(sizer);
    return page;
}

wxWindow* CPellorSheet::ShownArea() const
{
    // IsShown reports the panel's own flag and not whether its page is in front, so the answer
    // also holds on the later pages. Null means that the chosen type has no area.
    for (wxPanel* area : m_areas)
        if (area->IsShown())
            return area;
    return nullptr;
}

int CPellorSheet::CurrentPage() const
{
    return m_book->GetSelection();
}

int CPellorSheet::ChosenKind() const
{
    // List positions start at 0 and kinds at 1, so position 0 stands for kind 1. A selection is
    // required, which BuildSchedulePage makes sure of.
    return m_kinds[static_cast<std::size_t>(m_kind->GetSelection())];
}

void CPellorSheet::SetStart(std::int64_t time)
{
    // Both pickers get the same moment; one shows its local date and the other its local time, and
    // SavePage joins the two again.
    const wxDateTime value(static_cast<time_t>(time));
    m_startDate->SetValue(value);
    m_startTime->SetValue(value);
}

int CPellorSheet::ChosenType() const
{
    const int selection = m_type->GetSelection();
    return selection == wxNOT_FOUND ? kEventNotSet : m_types[static_cast<std::size_t>(selection)];
}

void CPellorSheet::ShowPage(int page)
{
    // ChangeSelection switches the page without sending page events. Back and Next depend on the
    // page number, so the update has to follow the switch.
    m_book->ChangeSelection(static_cast<std::size_t>(page));
    UpdateButtons();
}

void CPellorSheet::UpdateButtons()
{
    // The state is worked out afresh from the controls and the event, so the handlers that call
    // this need not tell what changed.
    const int page = CurrentPage();
    const bool typeChosen = EventTypePageLogic::TypeChosen(ChosenType());
    m_back->Enable(page != kTypePage);
    m_next->Enable(page != kMailPage && typeChosen);
    m_finish->Enable(typeChosen);
    const int type = ChosenType();
    const int area = AreaIndex(type);
    bool resized = false;
    // Show returns true only if the visibility changed, and |= still calls it for each area. The
    // page is thus laid out again only after a real change, for example when the type moves from a
    // site check to a launch.
    for (std::size_t index = 0; index < m_areas.size(); ++index)
        resized |= m_areas[index]->Show(static_cast<int>(index) == area);
    if (resized)
        m_book->GetPage(kTypePage)->Layout();
    m_name->Enable(typeChosen);
    OfferSites(type == kEventAnalyzeLogs);
    // The interval belongs to repeated runs only.
    const int kind = ChosenKind();
    // Kind 1 uses the interval and the start, kind 2 the weekly time and days, kind 3 the start
    // alone and kind 4 the predecessor. Disabled controls keep their values, so switching back
    // brings them up again.
    m_interval->Enable(kind == 1);
    m_intervalUnit->Enable(kind == 1);
    m_startDate->Enable(kind == 1 || kind == 3);
    m_startTime->Enable(kind == 1 || kind == 3);
    m_weeklyTime->Enable(kind == 2);
    for (wxCheckBox* day : m_weekdays)
        day->Enable(kind == 2);
    m_predecessor->Enable(kind == 4 && !m_predecessors.empty());
    // A launched program is not stopped by the monitor.
    m_limitDuration->Enable(m_event.m_nEventType != kEventLaunch);
    m_duration->Enable(m_limitDuration->GetValue());
    m_durationUnit->Enable(m_limitDuration->GetValue());
    MailPageLogic::Fields mail;
    // Rule and sending method come from the controls, so the page reacts before anything is saved;
    // the text fields of mail are not filled in for this.
    mail.mailRule = m_mailRule->GetSelection();
    mail.useSmtp = m_useSmtp->GetValue();
    const MailPageLogic::Enabling enabling =
        MailPageLogic::EnablingOf(mail, m_event.m_nEventType, m_event.m_bReportToFolder != 0);
    for (wxWindow* control : {static_cast<wxWindow*>(m_recipients), static_cast<wxWindow*>(m_useMapi),
                              static_cast<wxWindow*>(m_useSmtp)})
        control->Enable(enabling.recipients);
    m_reportUrl->Enable(enabling.reportUrl);
    m_smtpServer->Enable(enabling.smtpFields);
    m_from->Enable(enabling.smtpFields);
}

bool CPellorSheet::Refused(const WizardRefusal& refusal)
{
    // True tells the caller to stay on the page. A refusal with empty text still refuses, but
    // silently. When m_show is set it receives the text in place of a message box.
    if (!refusal)
        return false;
    if (!refusal->text.empty()) {
        if (m_show)
            m_show(refusal->text);
        else
            wxMessageBox(wxString::FromUTF8(refusal->text), GetTitle(), wxOK | wxICON_EXCLAMATION, this);
    }
    return true;
}

bool CPellorSheet::Asked(const WizardMessage& question)
{
    // When m_ask is set it answers instead of the user; otherwise any end of the box but Yes
    // counts as no.
    if (m_ask)
        return m_ask(question);
    return wxMessageBox(wxString::FromUTF8(question.text), GetTitle(), wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

bool CPellorSheet::SavePage()
{
    // Returns true when the page may be left. Only the page in front is read, and any message has
    // already been shown when false is returned.
    switch (CurrentPage()) {
    case kTypePage: {
        const int type = ChosenType();
        // Type and name are checked first; when they are refused, the fields that belong to the
        // type are not passed on at all.
        if (Refused(EventTypePageLogic::Save(m_event, type, m_name->GetValue().utf8_string(), m_others)))
            return false;
        if (type == kEventCompareSites) {
            const ComparePageLogic::Fields fields{m_baseline->GetValue().utf8_string(),
                                                  m_comparison->GetValue().utf8_string(),
                                                  m_reportFolder->GetValue().utf8_string()};
            // Save can put a question to the user in the middle of its work through this callback,
            // which ends in Asked.
            return !Refused(ComparePageLogic::Save(m_event, fields, [this](const WizardMessage& q) { return Asked(q); }));
        }
        if (type == kEventLaunch)
            return !Refused(LaunchPageLogic::Save(m_event.m_launch, m_program->GetValue().utf8_string(),
                                                  m_parameters->GetValue().utf8_string()));
        if (type == kEventAnalyzeSite) {
            const bool refused = Refused(AnalyzePageLogic::Save(m_event, m_analyzeSite->GetValue().utf8_string()));
            // This happens after a refusal too, so the field shows the site as the event holds it
            // after Save.
            m_analyzeSite->ChangeValue(wxString::FromUTF8(m_event.m_strSite));
            return !refused;
        }
        if (type == kEventAnalyzeLogs)
            return !Refused(EventSitePageLogic::SaveLogLocation(m_site->GetValue().utf8_string(), m_event.m_ftp.m_strServer));
        // Types without an area have no further fields to save.
        if (type != kEventCheckServer)
            return true;
        return !Refused(EventSitePageLogic::Save(m_site->GetValue().utf8_string(), m_event.m_strSite));
    }
    case kSchedulePage: {
        // Loading first gives each field a value from the event, so one that is not overwritten
        // below, such as the predecessor when none is selected, is kept.
        SchedulePageLogic::Fields fields = SchedulePageLogic::Load(m_event, Now());
        fields.kind = ChosenKind();
        fields.interval = m_interval->GetValue();
        fields.intervalUnit = m_intervalUnit->GetSelection();
        // The day comes from one picker and the time of day from the other. Milliseconds are
        // cleared before the division, so the result is the exact second picked.
        const wxDateTime time = m_startTime->GetValue();
        wxDateTime start = m_startDate->GetValue();
        start.SetHour(static_cast<unsigned short>(time.GetHour()))
            .SetMinute(static_cast<unsigned short>(time.GetMinute()))
            .SetSecond(static_cast<unsigned short>(time.GetSecond()));
        // Milliseconds since 1970 (UTC): unlike the ticks, not limited to 32-bit times.
        fields.start = fields.runOnce = start.SetMillisecond(0).GetValue().GetValue() / 1000;
        fields.weeklyTime = SecondsOfDay(m_weeklyTime->GetValue());
        for (std::size_t day = 0; day < m_weekdays.size(); ++day)
            fields.weekdays[day] = m_weekdays[day]->GetValue();
        const int chosen = m_predecessor->GetSelection();
        if (chosen != wxNOT_FOUND)
            fields.predecessor = m_predecessors[static_cast<std::size_t>(chosen)].id;
        fields.limitDuration = m_limitDuration->GetValue();
        fields.durationUnit = m_durationUnit->GetSelection();
        // Checked, not cut: 49 hours is refused rather than stored as 48.
        fields.durationValue = m_duration->GetValue();
        SchedulePageLogic::ResetPicker reset = SchedulePageLogic::kNoReset;
        // The refusal is held back until the pickers have been reset, so its message appears over
        // a page that already shows the new start.
        const WizardRefusal refusal = SchedulePageLogic::Save(m_event, fields, &reset);
        // A start outside the years the store holds puts the pickers back to now.
        if (reset != SchedulePageLogic::kNoReset)
            SetStart(Now());
        return !Refused(refusal);
    }
    case kMailPage: {
        MailPageLogic::Fields fields;
        fields.mailRule = m_mailRule->GetSelection();
        fields.recipients = m_recipients->GetValue().utf8_string();
        fields.useSmtp = m_useSmtp->GetValue();
        fields.smtpServer = m_smtpServer->GetValue().utf8_string();
        fields.fromAddress = m_from->GetValue().utf8_string();
        fields.reportUrl = m_reportUrl->GetValue().utf8_string();
        // Save reaches the user interface through these hooks: verify runs the server test behind
        // the waiting band, and askServer lets the user decide about a server.
        MailPageLogic::SmtpHooks hooks;
        hooks.verify = [this](const std::string& server) { return VerifyWithBand(server); };
        hooks.askServer = [this](const std::string& server) {
            CSmtpServerDialog dialog(this, server);
            // Only OK means that another server is wanted; cancelling or closing the dialog counts
            // as ignoring.
            return dialog.ShowModal() == wxID_OK ? MailPageLogic::kChooseAnother : MailPageLogic::kIgnore;
        };
        const bool refused = Refused(MailPageLogic::Save(m_event, fields, hooks));
        // After success the fields show the texts as the event now holds them. After a refusal
        // they are left as typed, so the user can correct them.
        if (!refused) {
            m_recipients->ChangeValue(wxString::FromUTF8(m_event.m_strRecipients));
            m_smtpServer->ChangeValue(wxString::FromUTF8(m_event.m_strSmtpServer));
            m_reportUrl->ChangeValue(wxString::FromUTF8(m_event.m_strReportUrl));
        }
        return !refused;
    }
    default:
        return true;
    }
}

void CPellorSheet::OfferSites(bool logLocations)
{
    // UpdateButtons calls this on each change, but the history is read only the first time, when
    // m_sitesOffered is still empty, and when the choice moves between log files and the other
    // types.
    if (m_sitesOffered && *m_sitesOffered == logLocations)
        return;
    m_sitesOffered = logLocations;
    // The log-file event keeps its log location in the FTP record, the others their site.
    const std::vector<std::string> offered =
        logLocations ? EventSitePageLogic::ReadHistory(true)
                     : EventSitePageLogic::OfferedAddresses(EventSitePageLogic::ReadHistory());
    // Text and mark are taken before Set, since replacing the entries may empty the text.
    const wxString typed = m_site->GetValue();
    const bool wasTyped = m_siteTyped;
    wxArrayString entries;
    for (const std::string& entry : offered)
        entries.Add(wxString::FromUTF8(entry));
    m_site->Set(entries);
    m_siteTyped = wasTyped;  // the toolkit may report the emptied text as typed
    if (m_siteTyped) {
        m_site->ChangeValue(typed);
        return;
    }
    // Without typed text the field follows the type: it shows the value stored for the new kind of
    // location, passed through ShownAddress together with the new list.
    const std::string& stored = logLocations ? m_event.m_ftp.m_strServer : m_event.m_strSite;
    m_site->ChangeValue(wxString::FromUTF8(EventSitePageLogic::ShownAddress(stored, offered)));
}

void CPellorSheet::OnBrowseSiteMap(wxCommandEvent& event)
{
    // Both site map buttons share this handler, and the button's id decides which field is filled.
    ChooseFile(event.GetId() == kBrowseBaselineId ? m_baseline : m_comparison, "Choose a site map",
               "Site maps (*.vts)|*.vts");
}

void CPellorSheet::ChooseFile(wxTextCtrl* field, const wxString& title, const wxString& wildcard)
{
    wxFileDialog dialog(this, title, wxEmptyString, wxEmptyString, wildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The dialog opens at the path already entered, if there is one. Cancelling leaves the field
    // as it was.
    if (!field->IsEmpty())
        dialog.SetPath(field->GetValue());
    if (dialog.ShowModal() == wxID_OK)
        field->ChangeValue(dialog.GetPath());
}

void CPellorSheet::OnBrowseReportFolder(wxCommandEvent&)
{
    wxDirDialog dialog(this, "Please choose the folder where your comparison HTML reports will be placed.",
                       m_reportFolder->GetValue(), wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() == wxID_OK)
        m_reportFolder->ChangeValue(dialog.GetPath());
}

void CPellorSheet::OnBrowseProgram(wxCommandEvent&)
{
    ChooseFile(m_program, "Choose the application", "All files (*)|*");
}

void CPellorSheet::OnSelect(wxCommandEvent&)
{
    // Select works on m_event itself with the editor obtained in the constructor; the field is
    // refreshed only when it reports success.
    if (AnalyzePageLogic::Select(m_event, m_editor))
        m_analyzeSite->ChangeValue(wxString::FromUTF8(m_event.m_strSite));
}

bool CPellorSheet::VerifyWithBand(const std::string& server)
{
    // The limit is at least one second: a stored 0 or -5 becomes 1, and 10 is the default passed
    // for a missing setting.
    const auto limit = std::chrono::seconds(
        std::max(1, MonitorProfileInt(kMailPrefsSection, "SmtpTestTimeout", kSmtpTestSeconds)));
    wxWindow* page = m_book->GetPage(kMailPage);
    auto* band = new CStatusBand(page, "Verifying the SMTP Server, please wait...");
    band->Raise();
    page->Refresh();
    // Update paints at once instead of waiting for the event loop, so the band is on screen before
    // the test starts.
    page->Update();
    // The test runs beside the window, which keeps painting; input waits until it ends. The
    // thread owns what it uses, so a server that outlasts the limit holds nothing of ours.
    std::packaged_task<bool()> test([server, limit] { return VerifySmtpServer(server, limit); });
    // The future has to be taken before the task is moved into the thread. Unlike a future from
    // std::async it does not wait in its destructor, so this function can return while the thread
    // is still busy.
    std::future<bool> answered = test.get_future();
    std::thread(std::move(test)).detach();
    bool greeted = false;
    {
        // The block ends the disabling before the band is removed and before the caller can open a
        // message or the server dialog, which need an enabled window.
        wxWindowDisabler disabler;
        // The two extra seconds let the test report its own timeout: with a limit of 10 the loop
        // gives up after about 12.
        const auto end = std::chrono::steady_clock::now() + limit + std::chrono::seconds(2);
        // Each turn waits up to 20 ms for the answer and then handles pending events, which keeps
        // the window painted without a busy loop.
        while (answered.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < end)
            wxTheApp->Yield(true);
        // get would block on an unfinished test, so readiness is checked first. A test that is
        // still running at this point counts as a server that did not answer.
        greeted = answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready && answered.get();
    }
    band->Destroy();
    page->Refresh();
    return greeted;
}

void CPellorSheet::OnBack(wxCommandEvent&)
{
    // Going back saves as well, so a refused value keeps the user on the page instead of being
    // dropped unnoticed.
    if (CurrentPage() > kTypePage && SavePage())
        ShowPage(CurrentPage() - 1);
}

void CPellorSheet::OnNext(wxCommandEvent&)
{
    // The page number is tested first, so nothing is saved when there is no next page.
    if (CurrentPage() + 1 < kPageCount && SavePage())
        ShowPage(CurrentPage() + 1);
}

void CPellorSheet::OnFinish(wxCommandEvent&)
{
    // Saves just the page in front. Earlier pages were saved when they were left, and pages not
    // yet reached leave the event's values as they are. The caller recognises completion by
    // kFinished; Cancel ends the dialog through wxDialog's own handling.
    if (SavePage())
        EndModal(kFinished);
}
