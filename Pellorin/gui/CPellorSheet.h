#pragma once

// The window in which the user creates or edits one event: three pages (what and where,
// when, whom to notify) on one working copy of the event, with Back, Next, Finish on every
// page and Cancel. Leaving a page (Back, Next or Finish) stores its fields through the page's
// logic; a refusal shows its message and keeps the page. The caller takes the copy over only
// when the run ends with kFinished.

#include "EditStartupParms.h"
#include "ScheduleInfo.h"
#include "SchedulePageLogic.h"
#include "WizardMessage.h"

#include <wx/dialog.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxButton;
class wxPanel;
class wxRadioButton;
class wxCheckBox;
class wxComboBox;
class wxChoice;
class wxDatePickerCtrl;
class wxTimePickerCtrl;
class wxSimplebook;
class wxSpinCtrl;
class wxTextCtrl;

struct PellorSheetOptions {
    // Opened to set up the log-file analysis event: its type is chosen.
    bool logFileMode = false;
    // Cleared when another event already analyses log files.
    bool logFileTypeAllowed = true;
};

class CPellorSheet : public wxDialog {
public:
    enum : int { kBack = 12323, kNext = 12324, kFinish = 1998, kExtraNext = 1999, kFinished = 12325 };
    enum Page : int { kTypePage, kSchedulePage, kMailPage, kPageCount };

    enum : int {
        kSelectId = 5558,
        kBandId = 909,
        kBrowseBaselineId = 5559,
        kBrowseComparisonId = 5442,
        kBrowseReportFolderId = 5444,
        kBrowseProgramId = 5561,
    };

    using Options = PellorSheetOptions;

    // others: the names and ids of the other events, for the name's uniqueness check;
    // predecessors: the events after which this one may run.
    CPellorSheet(wxWindow* parent, CScheduleInfo& event, const CScheduleList& others,
                 std::vector<SchedulePageLogic::Predecessor> predecessors = {}, Options options = {});

    // Stores the shown page's fields; false (message shown, page kept) on a refusal.
    bool SavePage();
    void ShowPage(int page);
    int CurrentPage() const;

    wxChoice* TypeChoice() const { return m_type; }
    wxTextCtrl* NameField() const { return m_name; }
    // The server check's address, or the log-file event's log location.
    wxComboBox* SiteField() const { return m_site; }
    wxTextCtrl* AnalyzeSiteField() const { return m_analyzeSite; }
    // The site area shown for the chosen type (nullptr when none).
    wxWindow* ShownArea() const;
    wxTextCtrl* BaselineField() const { return m_baseline; }
    wxTextCtrl* ComparisonField() const { return m_comparison; }
    wxTextCtrl* ReportFolderField() const { return m_reportFolder; }
    wxTextCtrl* ProgramField() const { return m_program; }
    wxTextCtrl* ParametersField() const { return m_parameters; }
    wxChoice* KindChoice() const { return m_kind; }
    wxSpinCtrl* IntervalField() const { return m_interval; }
    wxDatePickerCtrl* StartDateField() const { return m_startDate; }
    wxTimePickerCtrl* StartTimeField() const { return m_startTime; }
    wxTimePickerCtrl* WeeklyTimeField() const { return m_weeklyTime; }
    wxCheckBox* WeekdayBox(int day) const { return m_weekdays[static_cast<std::size_t>(day)]; }
    wxChoice* PredecessorChoice() const { return m_predecessor; }
    wxCheckBox* LimitDurationBox() const { return m_limitDuration; }
    wxSpinCtrl* DurationField() const { return m_duration; }
    wxChoice* DurationUnitChoice() const { return m_durationUnit; }
    wxChoice* MailRuleChoice() const { return m_mailRule; }
    wxTextCtrl* RecipientsField() const { return m_recipients; }
    wxTextCtrl* ReportUrlField() const { return m_reportUrl; }
    wxRadioButton* UseMapiButton() const { return m_useMapi; }
    wxRadioButton* UseSmtpButton() const { return m_useSmtp; }
    wxTextCtrl* SmtpServerField() const { return m_smtpServer; }
    wxTextCtrl* FromField() const { return m_from; }

    // The scan-parameter editor behind Select; the scanplan component unless replaced.
    ScanSettingsEditorCall m_editor;

    // Shows a page's refusal; a test replaces it.
    std::function<void(const std::string& text)> m_show;
    // Asks a page's Yes/No question (true for Yes); a test replaces it.
    std::function<bool(const WizardMessage& question)> m_ask;

private:
    wxWindow* BuildTypePage(wxWindow* parent, const Options& options);
    wxWindow* BuildSchedulePage(wxWindow* parent);
    wxWindow* BuildMailPage(wxWindow* parent);
    void UpdateButtons();
    void OnSelect(wxCommandEvent&);
    // Browse: a chosen file or folder goes into its field; what the other fields hold stays.
    void OnBrowseSiteMap(wxCommandEvent& event);
    void OnBrowseReportFolder(wxCommandEvent&);
    void OnBrowseProgram(wxCommandEvent&);
    // An existing file chosen in the file chooser, which starts at the field's path.
    void ChooseFile(wxTextCtrl* field, const wxString& title, const wxString& wildcard);
    // Offers the history's web addresses, or its log locations, in the site field; until the
    // user types there, it shows the event's own site or location (the history's first when
    // it has none).
    void OfferSites(bool logLocations);
    // Tests the server while the band shows and the windows keep painting; false when it did
    // not greet within the time limit.
    bool VerifyWithBand(const std::string& server);
    bool Refused(const WizardRefusal& refusal);
    bool Asked(const WizardMessage& question);
    int ChosenType() const;
    int ChosenKind() const;
    void SetStart(std::int64_t time);
    void OnBack(wxCommandEvent&);
    void OnNext(wxCommandEvent&);
    void OnFinish(wxCommandEvent&);

    CScheduleInfo& m_event;
    const CScheduleList& m_others;
    std::vector<int> m_types;  // the event type of each entry of m_type
    std::vector<int> m_kinds;  // the schedule kind of each entry of m_kind
    std::vector<SchedulePageLogic::Predecessor> m_predecessors;  // one per entry of m_predecessor
    wxSimplebook* m_book = nullptr;
    wxButton* m_back = nullptr;
    wxButton* m_next = nullptr;
    wxButton* m_finish = nullptr;
    wxChoice* m_type = nullptr;
    wxTextCtrl* m_name = nullptr;
    std::array<wxPanel*, 4> m_areas {};  // site, analyze, compare, launch
    wxComboBox* m_site = nullptr;
    std::optional<bool> m_sitesOffered;  // log locations (true) or web addresses offered
    bool m_siteTyped = false;
    wxTextCtrl* m_analyzeSite = nullptr;
    wxTextCtrl* m_baseline = nullptr;
    wxTextCtrl* m_comparison = nullptr;
    wxTextCtrl* m_reportFolder = nullptr;
    wxTextCtrl* m_program = nullptr;
    wxTextCtrl* m_parameters = nullptr;
    wxChoice* m_kind = nullptr;
    wxSpinCtrl* m_interval = nullptr;
    wxChoice* m_intervalUnit = nullptr;
    wxDatePickerCtrl* m_startDate = nullptr;
    wxTimePickerCtrl* m_startTime = nullptr;
    wxTimePickerCtrl* m_weeklyTime = nullptr;
    std::array<wxCheckBox*, 7> m_weekdays {};
    wxChoice* m_predecessor = nullptr;
    wxCheckBox* m_limitDuration = nullptr;
    wxSpinCtrl* m_duration = nullptr;
    wxChoice* m_durationUnit = nullptr;
    wxChoice* m_mailRule = nullptr;
    wxTextCtrl* m_recipients = nullptr;
    wxTextCtrl* m_reportUrl = nullptr;
    wxRadioButton* m_useMapi = nullptr;
    wxRadioButton* m_useSmtp = nullptr;
    wxTextCtrl* m_smtpServer = nullptr;
    wxTextCtrl* m_from = nullptr;
};
