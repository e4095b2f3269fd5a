#include "CPellorSheet.h"

#include "AnalyzePageLogic.h"
#include "ComparePageLogic.h"
#include "EventSitePageLogic.h"
#include "EventTypePageLogic.h"
#include "LaunchPageLogic.h"
#include "MailPageLogic.h"
#include "SchedulePageLogic.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include <ctime>
#include <utility>

namespace {

// The event types this sheet's first page sets up, in the order the choice lists them.
struct TypeEntry {
    int type;
    const char* label;
};
constexpr TypeEntry kTypes[] = {
    {kEventCheckServer, "Check server response"},
    {kEventAnalyzeSite, "Analyze site"},
    {kEventCompareSites, "Compare site maps"},
    {kEventLaunch, "Launch application"},
};
// The types whose site area the first page shows (a site address).
bool HasSiteArea(int type)
{
    return type == kEventCheckServer || type == kEventAnalyzeSite;
}

// Schedule kinds as the logic numbers them.
constexpr const char* kKindLabels[] = {"", "Every", "Weekly", "Once", "After another event"};
constexpr const char* kIntervalUnits[] = {"minutes", "hours", "days", "weeks"};
constexpr const char* kDurationUnits[] = {"hours", "minutes", "seconds"};
constexpr const char* kWeekdays[] = {"&Mon", "&Tue", "&Wed", "T&hu", "F&ri", "S&at", "S&un"};
constexpr const char* kMailRules[] = {"Never", "After a failure", "When the result changes", "Always"};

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

// The page's title above a column of labels beside their fields.
void LayOutFields(wxWindow* page, const char* title, std::initializer_list<std::pair<const char*, wxWindow*>> fields)
{
    auto* grid = new wxFlexGridSizer(2, 8, 8);
    grid->AddGrowableCol(1);
    for (const auto& [label, field] : fields) {
        grid->Add(new wxStaticText(page, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY, title), 0, wxBOTTOM, 10);
    sizer->Add(grid, 0, wxEXPAND);
    page->SetSizer(sizer);
}

}  // namespace

CPellorSheet::CPellorSheet(wxWindow* parent, CScheduleInfo& event, const CScheduleList& others,
                           std::vector<SchedulePageLogic::Predecessor> predecessors)
    : wxDialog(parent, wxID_ANY, "Preferences"), m_event(event), m_others(others), m_predecessors(std::move(predecessors))
{
    m_book = new wxSimplebook(this);
    m_book->AddPage(BuildTypePage(m_book), "");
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
    SetSizerAndFit(sizer);

    Bind(wxEVT_BUTTON, &CPellorSheet::OnBack, this, kBack);
    Bind(wxEVT_BUTTON, &CPellorSheet::OnNext, this, kNext);
    Bind(wxEVT_BUTTON, &CPellorSheet::OnFinish, this, kFinish);
    m_type->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateButtons(); });
    m_kind->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateButtons(); });
    m_limitDuration->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_mailRule->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateButtons(); });
    ShowPage(kTypePage);
}

wxWindow* CPellorSheet::BuildTypePage(wxWindow* parent)
{
    auto* page = new wxPanel(parent);
    const int shown = EventTypePageLogic::ShownType(m_event, false);
    m_type = new wxChoice(page, wxID_ANY);
    for (const TypeEntry& entry : kTypes) {
        m_types.push_back(entry.type);
        m_type->Append(entry.label);
        if (entry.type == shown)
            m_type->SetSelection(static_cast<int>(m_types.size()) - 1);
    }
    m_name = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(m_event.m_strName), wxDefaultPosition, wxSize(320, -1));
    const auto offered = EventSitePageLogic::OfferedAddresses(EventSitePageLogic::ReadHistory());
    m_site = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(EventSitePageLogic::ShownAddress(m_event.m_strSite, offered)));
    // The default report folder goes into the event only when it is saved as a comparison.
    CScheduleInfo probe;
    probe = m_event;
    const ComparePageLogic::Fields compare = ComparePageLogic::Load(probe);
    m_baseline = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(compare.baseline));
    m_comparison = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(compare.comparison));
    m_reportFolder = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(compare.reportFolder));
    m_program = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(m_event.m_launch.m_strProgramPath));
    m_parameters = new wxTextCtrl(page, wxID_ANY, wxString::FromUTF8(m_event.m_launch.m_strProgramParams));

    LayOutFields(page, "Select Sites and Event Type",
                 {{"Event &type:", m_type},
                  {"Event &name:", m_name},
                  {"&Site address:", m_site},
                  {"&Baseline site map:", m_baseline},
                  {"&Comparison site map:", m_comparison},
                  {"&Report folder:", m_reportFolder},
                  {"Application &path:", m_program},
                  {"P&arameters:", m_parameters}});
    return page;
}

wxWindow* CPellorSheet::BuildSchedulePage(wxWindow* parent)
{
    auto* page = new wxPanel(parent);
    const SchedulePageLogic::Fields fields = SchedulePageLogic::Load(m_event, Now());
    m_kind = new wxChoice(page, wxID_ANY);
    // A run after another event needs an event to follow.
    for (int kind = 1; kind <= 4; ++kind) {
        if (kind == 4 && m_predecessors.empty() && kind != fields.kind)
            continue;
        m_kinds.push_back(kind);
        m_kind->Append(kKindLabels[kind]);
        if (kind == fields.kind)
            m_kind->SetSelection(static_cast<int>(m_kinds.size()) - 1);
    }
    if (m_kind->GetSelection() == wxNOT_FOUND)
        m_kind->SetSelection(1);
    m_interval = new wxSpinCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 100,
                                fields.interval);
    m_intervalUnit = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  Labels({kIntervalUnits[0], kIntervalUnits[1], kIntervalUnits[2], kIntervalUnits[3]}));
    m_intervalUnit->SetSelection(fields.intervalUnit);
    m_startDate = new wxDatePickerCtrl(page, wxID_ANY);
    m_startTime = new wxTimePickerCtrl(page, wxID_ANY);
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
    if (m_predecessor->GetSelection() == wxNOT_FOUND && !m_predecessors.empty())
        m_predecessor->SetSelection(0);
    m_limitDuration = new wxCheckBox(page, wxID_ANY, "&Stop the event after");
    m_limitDuration->SetValue(fields.limitDuration);
    m_duration = new wxSpinCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 120,
                                fields.durationValue);
    m_durationUnit = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  Labels({kDurationUnits[0], kDurationUnits[1], kDurationUnits[2]}));
    m_durationUnit->SetSelection(fields.durationUnit);

    auto* every = new wxBoxSizer(wxHORIZONTAL);
    every->Add(new wxStaticText(page, wxID_ANY, "&Run:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    every->Add(m_kind, 0, wxRIGHT, 8);
    every->Add(m_interval, 0, wxRIGHT, 8);
    every->Add(m_intervalUnit);
    auto* start = new wxBoxSizer(wxHORIZONTAL);
    start->Add(new wxStaticText(page, wxID_ANY, "Startin&g:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    start->Add(m_startDate, 0, wxRIGHT, 8);
    start->Add(m_startTime);
    auto* weekly = new wxBoxSizer(wxHORIZONTAL);
    weekly->Add(new wxStaticText(page, wxID_ANY, "Weekly a&t:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    weekly->Add(m_weeklyTime, 0, wxRIGHT, 8);
    for (wxCheckBox* day : m_weekdays)
        weekly->Add(day, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    auto* after = new wxBoxSizer(wxHORIZONTAL);
    after->Add(new wxStaticText(page, wxID_ANY, "After e&vent:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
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
                                  wxSize(320, -1));
    LayOutFields(page, "E-mail Notification", {{"Send &e-mail:", m_mailRule}, {"&Recipients:", m_recipients}});
    return page;
}

int CPellorSheet::CurrentPage() const
{
    return m_book->GetSelection();
}

int CPellorSheet::ChosenKind() const
{
    return m_kinds[static_cast<std::size_t>(m_kind->GetSelection())];
}

void CPellorSheet::SetStart(std::int64_t time)
{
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
    m_book->ChangeSelection(static_cast<std::size_t>(page));
    UpdateButtons();
}

void CPellorSheet::UpdateButtons()
{
    const int page = CurrentPage();
    const bool typeChosen = EventTypePageLogic::TypeChosen(ChosenType());
    m_back->Enable(page != kTypePage);
    m_next->Enable(page != kMailPage && typeChosen);
    m_finish->Enable(typeChosen);
    const int type = ChosenType();
    m_site->Enable(HasSiteArea(type));
    for (wxTextCtrl* field : {m_baseline, m_comparison, m_reportFolder})
        field->Enable(type == kEventCompareSites);
    m_program->Enable(type == kEventLaunch);
    m_parameters->Enable(type == kEventLaunch);
    // The interval belongs to repeated runs only.
    const int kind = ChosenKind();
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
    mail.mailRule = m_mailRule->GetSelection();
    m_recipients->Enable(MailPageLogic::EnablingOf(mail, m_event.m_nEventType, m_event.m_bReportToFolder != 0).recipients);
}

bool CPellorSheet::Refused(const WizardRefusal& refusal)
{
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
    if (m_ask)
        return m_ask(question);
    return wxMessageBox(wxString::FromUTF8(question.text), GetTitle(), wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

bool CPellorSheet::SavePage()
{
    switch (CurrentPage()) {
    case kTypePage: {
        const int type = ChosenType();
        if (Refused(EventTypePageLogic::Save(m_event, type, m_name->GetValue().utf8_string(), m_others)))
            return false;
        if (type == kEventCompareSites) {
            const ComparePageLogic::Fields fields{m_baseline->GetValue().utf8_string(),
                                                  m_comparison->GetValue().utf8_string(),
                                                  m_reportFolder->GetValue().utf8_string()};
            return !Refused(ComparePageLogic::Save(m_event, fields, [this](const WizardMessage& q) { return Asked(q); }));
        }
        if (type == kEventLaunch)
            return !Refused(LaunchPageLogic::Save(m_event.m_launch, m_program->GetValue().utf8_string(),
                                                  m_parameters->GetValue().utf8_string()));
        if (!HasSiteArea(type))
            return true;
        if (Refused(EventSitePageLogic::Save(m_site->GetValue().utf8_string(), m_event.m_strSite)))
            return false;
        return type != kEventAnalyzeSite || !Refused(AnalyzePageLogic::Save(m_event, m_event.m_strSite));
    }
    case kSchedulePage: {
        SchedulePageLogic::Fields fields = SchedulePageLogic::Load(m_event, Now());
        fields.kind = ChosenKind();
        fields.interval = m_interval->GetValue();
        fields.intervalUnit = m_intervalUnit->GetSelection();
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
        fields.durationValue = SchedulePageLogic::ClampDuration(m_duration->GetValue(), fields.durationUnit);
        SchedulePageLogic::ResetPicker reset = SchedulePageLogic::kNoReset;
        const WizardRefusal refusal = SchedulePageLogic::Save(m_event, fields, &reset);
        // A start outside the years the store holds puts the pickers back to now.
        if (reset != SchedulePageLogic::kNoReset)
            SetStart(Now());
        return !Refused(refusal);
    }
    case kMailPage: {
        MailPageLogic::Fields fields = MailPageLogic::Load(m_event);
        fields.mailRule = m_mailRule->GetSelection();
        fields.recipients = m_recipients->GetValue().utf8_string();
        // The server is not edited here, so the stored one is kept as it is.
        MailPageLogic::SmtpHooks hooks;
        hooks.verify = [](const std::string&) { return true; };
        hooks.askServer = [](const std::string&) { return MailPageLogic::kIgnore; };
        return !Refused(MailPageLogic::Save(m_event, fields, hooks));
    }
    default:
        return true;
    }
}

void CPellorSheet::OnBack(wxCommandEvent&)
{
    if (CurrentPage() > kTypePage && SavePage())
        ShowPage(CurrentPage() - 1);
}

void CPellorSheet::OnNext(wxCommandEvent&)
{
    if (CurrentPage() + 1 < kPageCount && SavePage())
        ShowPage(CurrentPage() + 1);
}

void CPellorSheet::OnFinish(wxCommandEvent&)
{
    if (SavePage())
        EndModal(kFinished);
}
