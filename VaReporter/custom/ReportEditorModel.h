#pragma once

// The Report Editor's state and commands without a window: the column table a report shows
// (which fields, in which order, which meta tags become extra fields) and, for a custom
// report, its name, description and base report. It works on a copy of the caller's table
// and hands the copy, the report type and any new or changed custom report back only at
// OK; Cancel leaves the caller's table, report type, custom reports and Reports.ini as
// they were. The window binds its controls to this class and shows what it holds.

#include "ColumnInfoArray.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CustomReportArray;

enum class ReportEditorMode { New = 0, Edit = 1 };

// What the Report Editor is opened on, and what it hands back.
struct ReportEditorRequest {
    ColumnInfoArray* columns = nullptr;     // the caller's table; the edited copy on OK
    CustomReportArray* customs = nullptr;   // none for the HTML Reports dialog
    int* reportType = nullptr;              // read at start, changed on OK
    ReportEditorMode mode = ReportEditorMode::Edit;
    std::string iniFile;                    // Reports.ini with the stored layouts
    bool alsoApplyToHtml = false;           // out: "Also apply to HTML report" was ticked at OK
};

class ReportEditorModel {
public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    // A message box with an information icon: text and caption.
    using Inform = std::function<void(const std::string& text, const std::string& caption)>;

    struct ListEntry {
        std::string text;  // the title, "<title>" for a meta tag, "*" after a required one
        std::int32_t id;
    };
    enum class Focus { None, Available, Selected };
    enum class InitialFocus { Resource, AvailableList, Description };

    // Builds the start state from the request (which must outlive the model).
    ReportEditorModel(ReportEditorRequest& request, Inform inform);

    // The base-report list: index i stands for report type i + 1 (types 1-38 for a new
    // report, 1-44 when editing, the HTML report layouts included).
    const std::vector<std::string>& baseReports() const { return m_baseReports; }

    const std::vector<ListEntry>& available() const { return m_available; }
    const std::vector<ListEntry>& selected() const { return m_selected; }
    const std::vector<int>& availableSelection() const { return m_availableSelection; }
    const std::vector<int>& selectedSelection() const { return m_selectedSelection; }

    const std::string& name() const { return m_name; }
    const std::string& description() const { return m_description; }
    const std::string& metaTag() const { return m_metaTag; }
    int baseIndex() const { return m_baseIndex; }
    bool alsoApplyToHtml() const { return m_alsoApplyToHtml; }
    int reportType() const { return m_type; }
    const ColumnInfoArray& workingColumns() const { return m_working; }

    bool nameEnabled() const { return m_nameEnabled; }
    bool descriptionEnabled() const { return m_descriptionEnabled; }
    bool baseEnabled() const { return m_baseEnabled; }
    bool alsoApplyToHtmlEnabled() const { return m_alsoApplyToHtmlEnabled; }
    bool upEnabled() const { return m_upEnabled; }
    bool downEnabled() const { return m_downEnabled; }
    // The window's caption: "Report Editor", or "Editing <report>" in edit mode.
    const std::string& caption() const { return m_caption; }
    InitialFocus initialFocus() const { return m_initialFocus; }
    // "Se&lect >>" while the available list acts, "<< Dese&lect" for the selected list.
    std::string moveButtonText() const;

    // The controls' values as the user typed or ticked them.
    void SetName(std::string name) { m_name = std::move(name); }
    void SetDescription(std::string description) { m_description = std::move(description); }
    void SetMetaTag(std::string tag) { m_metaTag = std::move(tag); }
    void SetAlsoApplyToHtml(bool on) { m_alsoApplyToHtml = on && m_alsoApplyToHtmlEnabled; }

    // A field list got the focus: the move button acts on it.
    void SetFocus(Focus focus) { m_focus = focus; }
    // The entries chosen in a list: a single meta tag entry shows its name in the tag field;
    // the selected list also sets Up and Down.
    void SetAvailableSelection(std::vector<int> indexes);
    void SetSelectedSelection(std::vector<int> indexes);

    // Select or Deselect (the move button, or a double click): the chosen fields of the
    // focused list change lists; required fields stay selected.
    void MoveChosenFields();
    void MoveUp();
    void MoveDown();
    // The default columns of the report (a custom report's base report).
    void ResetDefaults();
    // Another base report: the report type follows it and its stored layout (or its default
    // columns) is shown.
    void ChangeBaseReport(int index);
    // Adds the tag as a new available field; refused with a message when it is empty or
    // already in the available list, silently when all 40 meta tag fields are in use.
    void AddMetaTag();
    // Removes the tag's field; its entries leave the stored layouts at OK.
    void RemoveMetaTag();

    // OK: false, with a message, when the dialog has to stay open (no free custom report id,
    // a name that cannot be stored or that another report has, no base report); true when
    // the caller's table, report type and custom reports received the edit. Editing a
    // custom report under a new name renames it (its id and layout stay).
    bool Ok();
    // Cancel: nothing of the caller's changes.
    void Cancel();

private:
    void FillLists();
    void SetUpDown();
    ListEntry EntryOf(const ColumnInfo& column) const;
    // The report whose defaults and rules apply: a custom report's base report.
    int RuleReport() const;
    bool AnyMetaTagIn(const std::vector<ListEntry>& entries, const std::string& tag) const;

    ReportEditorRequest& m_request;
    Inform m_inform;
    ColumnInfoArray m_working;
    std::vector<std::string> m_baseReports;
    std::vector<ListEntry> m_available;
    std::vector<ListEntry> m_selected;
    std::vector<int> m_availableSelection;
    std::vector<int> m_selectedSelection;
    std::vector<std::string> m_removedTags;  // leave the stored layouts at OK

    std::string m_name;
    std::string m_originalName;  // of the custom report being edited, which a new name renames
    std::string m_description;
    std::string m_metaTag;
    int m_baseIndex = -1;
    int m_type = 0;
    bool m_alsoApplyToHtml = false;
    bool m_nameEnabled = true;
    bool m_descriptionEnabled = true;
    bool m_baseEnabled = true;
    bool m_alsoApplyToHtmlEnabled = false;
    bool m_upEnabled = false;
    bool m_downEnabled = false;
    std::string m_caption = "Report Editor";
    InitialFocus m_initialFocus = InitialFocus::Resource;
    Focus m_focus = Focus::None;
};

// The texts the Report Editor and the Custom Reports dialog show.
namespace report_editor_text {
inline constexpr const char* kNoFreeCustomId =
    "There are no more custom report identifiers available.  Please delete one or more custom report definitions "
    "before creating a new one.";
inline constexpr const char* kChooseAnotherTag = "Please choose another tag name.";
inline constexpr const char* kTagExists = "This tag already exists in the list. Please choose another name.";
inline constexpr const char* kChooseBaseReport = "Please choose a base report.";
inline constexpr const char* kNameTaken = "Another custom report has this name. Please choose another name.";
inline constexpr const char* kInformation = "Information";
inline constexpr const char* kSelect = "Se&lect >>";
inline constexpr const char* kDeselect = "<< Dese&lect";
}  // namespace report_editor_text
