/*
 * Edits a private copy of the caller's column table and shows it as two lists, the available and
 * the selected fields. The table is the source and the lists are derived from it: a command
 * changes the table by column id and then calls FillLists, which rebuilds both lists and drops the
 * chosen rows. Row indexes therefore hold only until the next rebuild. Ok checks the name and base
 * report, updates the custom reports and copies the result into the request, while the other
 * commands leave the caller's data alone.
 */
#include "ReportEditorModel.h"

#include "CustomReportArray.h"
#include "ReportCatalogue.h"
#include "StoredLayoutColumns.h"

#include "RuntimeScope.h"
#include "VarloRunTime.h"

#include <algorithm>
#include <cctype>

namespace {

// The base reports in type order: 1-38 for a new report, 1-44 when editing.
constexpr const char* kBaseReportTexts[] = {
    "All Files and Links", "All Files", "HTML Pages", "Flash Files", "Image Files", "Video Files", "Sound Files",
    "CGI Scripts", "Java Applets", "ActiveX Controls", "Adobe Acrobat Documents", "Image Maps",
    "Cascading Style Sheets", "Links to External Sites", "Mailto Links", "(Domino) Documents", "(Domino) Databases",
    "(Domino) Forms", "(Domino) Views", "(Domino) Navigators", "(Domino) Searches", "(Domino) Agents",
    "All Problems", "Pages with Broken Links", "Links Not Found", "Broken Links - Details", "Failed Vettics",
    "Permanently Moved Pages", "Slow Downloading Pages", "Orphan Files", "Pages with Vettics",
    "Pages with Active Content", "Pages with Java", "Pages With Java Script", "Pages With ActiveX",
    "Pages With VB Script", "Pages With Frames", "Pages With Forms", "(HTML) Broken Links",
    "(HTML) Pages with Broken Links", "(HTML) Slow Downloading Pages", "(HTML) Failed Vettics",
    "(HTML) Permanently Moved Pages", "(HTML) Orphan Files",
};
// The first 38 texts leave out the "(HTML)" ones. The constructor copies this many entries from
// the start of the table, so neither count may exceed its 44 entries.
constexpr int kNewModeReports = 38;
constexpr int kEditModeReports = 44;

std::string Lower(std::string text)
{
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes of 128 and above.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsProblemReportWithHtmlLayout(int type)
{
    // These are the six reports that the HTML layouts 39-44 correspond to.
    return type >= 25 && type <= 30;
}

}  // namespace

ReportEditorModel::ReportEditorModel(ReportEditorRequest& request, Inform inform)
    : m_request(request), m_inform(std::move(inform))
{
    CRuntimeScope scope(crGeneral2, "BOOL CReportEditorDlg::OnInitDialog()");
    if (m_request.columns)
        m_working = *m_request.columns;
    FillLists();

    const int count = m_request.mode == ReportEditorMode::New ? kNewModeReports : kEditModeReports;
    m_baseReports.assign(std::begin(kBaseReportTexts), std::begin(kBaseReportTexts) + count);

    m_type = m_request.reportType ? *m_request.reportType : reporter::kDefaultReport;
    int base = m_type;
    // A custom report brings its texts and base report from its definition. An id without one gets
    // the empty definition, whose base report 86 lies outside the list and so leaves no base
    // chosen.
    if (m_type > 45) {
        const CustomReportDefinition& definition =
            m_request.customs ? m_request.customs->GetDefinition(m_type) : CustomReportDefinition::Empty();
        m_name = definition.name;
        m_description = definition.description;
        base = definition.baseReport;
    }
    // Type 24 gives index 23. A type beyond the list gives -1, as 40 does for a new report, where
    // the list ends at 38.
    m_baseIndex = base >= 1 && base <= count ? base - 1 : -1;
    m_alsoApplyToHtmlEnabled = IsProblemReportWithHtmlLayout(m_type);

    m_originalName = m_name;
    if (m_request.mode == ReportEditorMode::Edit) {
        // A custom report's name stays editable: a new name renames it.
        m_nameEnabled = m_type > 45 && !m_name.empty();
        // For a built-in report only the columns can be edited, so the description and base report
        // are locked and the focus goes to the field list.
        if (m_type <= 45) {
            m_descriptionEnabled = false;
            m_baseEnabled = false;
            m_initialFocus = InitialFocus::AvailableList;
        } else {
            m_initialFocus = InitialFocus::Description;
        }
        // The caption takes the custom report's name, else the text of the base report, and stays
        // without a report when neither is known.
        const std::string shown = !m_name.empty() ? m_name
                                  : m_baseIndex >= 0 ? m_baseReports[static_cast<std::size_t>(m_baseIndex)]
                                                     : std::string();
        m_caption = "Editing " + shown;
    }
}

std::string ReportEditorModel::moveButtonText() const
{
    return m_focus == Focus::Selected ? report_editor_text::kDeselect : report_editor_text::kSelect;
}

ReportEditorModel::ListEntry ReportEditorModel::EntryOf(const ColumnInfo& column) const
{
    // The marks are for display: a required meta tag field "author" reads "<author>*". The id goes
    // along so that commands find the column without parsing the text.
    std::string text = ColumnInfoArray::is_custom_id(column.id) ? "<" + column.title + ">" : column.title;
    if (column.required)
        text += '*';
    return {std::move(text), column.id};
}

void ReportEditorModel::FillLists()
{
    m_available.clear();
    m_selected.clear();
    // The chosen rows refer to the old lists, so they are dropped with them. A command that wants
    // to keep a choice has to set it again after this call.
    m_availableSelection.clear();
    m_selectedSelection.clear();
    // Hidden columns come last: the lists end at the first one.
    for (std::int32_t position = 0; position < static_cast<std::int32_t>(m_working.count()); ++position) {
        const ColumnInfo& column = m_working.column_at_position(position);
        if (column.id == ColumnInfo::kNoColumn || column.hidden)
            break;
        (column.selected ? m_selected : m_available).push_back(EntryOf(column));
    }
    SetUpDown();
}

void ReportEditorModel::SetUpDown()
{
    const std::size_t chosen = m_selectedSelection.size();
    // Several chosen rows enable both buttons, as the moves skip a row already at the edge. With
    // one row chosen out of four, row 0 turns Up off and row 3 turns Down off.
    m_upEnabled = chosen > 1 || (chosen == 1 && m_selectedSelection.front() != 0);
    m_downEnabled =
        chosen > 1 || (chosen == 1 && m_selectedSelection.front() != static_cast<int>(m_selected.size()) - 1);
}

namespace {

// The valid indexes of a list's chosen entries, ascending and without repeats.
std::vector<int> ValidIndexes(std::vector<int> indexes, std::size_t size)
{
    std::erase_if(indexes, [size](int i) { return i < 0 || static_cast<std::size_t>(i) >= size; });
    // Sorting has to come before unique, which drops only neighbouring repeats: {3, 1, 1, 9} for a
    // list of four becomes {1, 3}. MoveUp and MoveDown rely on the ascending order.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

}  // namespace

void ReportEditorModel::SetAvailableSelection(std::vector<int> indexes)
{
    m_availableSelection = ValidIndexes(std::move(indexes), m_available.size());
    // Cleared first, so that several chosen rows or an ordinary field leave the tag empty. The
    // title is then read from the table, as the list text carries the marks.
    m_metaTag.clear();
    if (m_availableSelection.size() == 1) {
        const ListEntry& entry = m_available[static_cast<std::size_t>(m_availableSelection.front())];
        if (ColumnInfoArray::is_custom_id(entry.id))
            m_metaTag = m_working.column_of_id(entry.id).title;
    }
}

void ReportEditorModel::SetSelectedSelection(std::vector<int> indexes)
{
    m_selectedSelection = ValidIndexes(std::move(indexes), m_selected.size());
    m_metaTag.clear();
    if (m_selectedSelection.size() == 1) {
        const ListEntry& entry = m_selected[static_cast<std::size_t>(m_selectedSelection.front())];
        if (ColumnInfoArray::is_custom_id(entry.id))
            m_metaTag = m_working.column_of_id(entry.id).title;
    }
    SetUpDown();
}

void ReportEditorModel::MoveChosenFields()
{
    // The loops change the table but not the lists, so the row indexes stay right until FillLists
    // runs at the end. Without a focused list no field changes.
    if (m_focus == Focus::Available) {
        for (int index : m_availableSelection)
            m_working.set_selected(m_available[static_cast<std::size_t>(index)].id, true);
    } else if (m_focus == Focus::Selected) {
        for (int index : m_selectedSelection) {
            const std::int32_t id = m_selected[static_cast<std::size_t>(index)].id;
            if (!m_working.is_required(id))
                m_working.set_selected(id, false);
        }
    }
    FillLists();
}

void ReportEditorModel::MoveUp()
{
    std::vector<int> moved;
    // Goes from the top row down, so that neighbours move as a block: with B and C chosen in A, B,
    // C, moving B gives B, A, C and moving C gives B, C, A. From the bottom up the two moves would
    // cancel out.
    for (int index : m_selectedSelection) {
        if (index == 0)
            continue;
        // Looked up by id for each row, as the moves before it may have shifted the column.
        const std::int32_t position = m_working.position_of(m_selected[static_cast<std::size_t>(index)].id);
        m_working.move_column(position, position - 1);
        moved.push_back(index - 1);
    }
    FillLists();
    m_selectedSelection = ValidIndexes(std::move(moved), m_selected.size());
    // FillLists set the buttons for an empty choice, so they are set again for the restored one.
    SetUpDown();
}

void ReportEditorModel::MoveDown()
{
    std::vector<int> moved;
    const int last = static_cast<int>(m_selected.size()) - 1;
    // Runs from the bottom row up, the mirror of MoveUp: with A and B chosen in A, B, C, moving B
    // gives A, C, B and moving A gives C, A, B.
    for (auto it = m_selectedSelection.rbegin(); it != m_selectedSelection.rend(); ++it) {
        if (*it == last)
            continue;
        const std::int32_t position = m_working.position_of(m_selected[static_cast<std::size_t>(*it)].id);
        m_working.move_column(position, position + 1);
        moved.push_back(*it + 1);
    }
    FillLists();
    // The new rows were gathered from bottom to top; ValidIndexes puts them back in ascending
    // order for the next move.
    m_selectedSelection = ValidIndexes(std::move(moved), m_selected.size());
    SetUpDown();
}

int ReportEditorModel::RuleReport() const
{
    // A built-in type is its own rule report. A custom one without an array to look it up in
    // answers 86.
    if (!reporter::IsCustomReport(m_type))
        return m_type;
    return m_request.customs ? m_request.customs->GetDefinition(m_type).baseReport : reporter::kNoReport;
}

void ReportEditorModel::ResetDefaults()
{
    // Changes the working copy alone, so the defaults reach the caller only through Ok.
    m_working.unselect_all();
    reporter::SetDefaultColumns(m_working, RuleReport(), true);
    FillLists();
}

void ReportEditorModel::ChangeBaseReport(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_baseReports.size())
        return;
    m_baseIndex = index;
    // The type becomes a built-in one even while a custom report is edited. Ok finds the custom id
    // again through the report's name.
    m_type = index + 1;
    // A stored layout is preferred and gets the required fields of this type set on it; the
    // default columns are used when the merge answers false.
    if (m_working.merge_from_ini(reporter::ReportSectionName(m_type), m_request.iniFile, false))
        reporter::SetRequiredFieldsForReport(m_working, m_type);
    else
        reporter::SetDefaultColumns(m_working, m_type, true);
    m_alsoApplyToHtmlEnabled = IsProblemReportWithHtmlLayout(m_type);
    // Drops a tick made for an earlier base report, so that Ok does not pass it on for a report
    // without an HTML layout.
    if (!m_alsoApplyToHtmlEnabled)
        m_alsoApplyToHtml = false;
    FillLists();
}

bool ReportEditorModel::AnyMetaTagIn(const std::vector<ListEntry>& entries, const std::string& tag) const
{
    // Looks for the tag inside the entry's text, ignoring case, because the text has marks around
    // the title: "author" is found in "<Author>*". An empty tag would match every entry, so
    // AddMetaTag turns it away beforehand.
    const std::string wanted = Lower(tag);
    return std::any_of(entries.begin(), entries.end(),
                       [&](const ListEntry& entry) { return Lower(entry.text).find(wanted) != std::string::npos; });
}

void ReportEditorModel::AddMetaTag()
{
    using namespace report_editor_text;
    // A name the stored layouts cannot hold ("~" separates their fields) is refused as an
    // empty one is.
    const bool unusable = m_metaTag.empty() || m_metaTag.find_first_of("~\r\n") != std::string::npos;
    if (!m_available.empty() && unusable) {
        m_inform(kChooseAnotherTag, kInformation);
        return;
    }
    if (!m_available.empty() && AnyMetaTagIn(m_available, m_metaTag)) {
        m_inform(kTagExists, kInformation);
        return;
    }
    // An empty tag gets this far only when the available list is empty, and the command then ends
    // without a message.
    if (m_metaTag.empty())
        return;
    if (unusable) {
        m_inform(kChooseAnotherTag, kInformation);
        return;
    }
    // A selected field of that very title is the same tag too.
    if (m_working.id_of_title(m_metaTag) != ColumnInfo::kNoColumn) {
        m_inform(kTagExists, kInformation);
        return;
    }
    // With all 40 meta tag fields in use nothing is added.
    m_working.add_custom_column(ColumnInfo(m_metaTag, false, ColumnInfo::kNoColumn, false, false, 0, -1));
    m_working.dump();
    FillLists();
}

void ReportEditorModel::RemoveMetaTag()
{
    // The id test keeps ordinary columns from being removed when their title is typed as a tag.
    if (m_metaTag.empty() || !ColumnInfoArray::is_custom_id(m_working.id_of_title(m_metaTag)))
        return;
    if (!m_working.remove_title(m_metaTag))
        return;
    // The stored layouts are left alone here and changed in Ok, so that Cancel has nothing to undo
    // in the file.
    m_removedTags.push_back(m_metaTag);
    m_working.dump();
    FillLists();
}

bool ReportEditorModel::Ok()
{
    using namespace report_editor_text;
    CRuntimeScope scope(crGeneral2, "void CReportEditorDlg::OnOK()");
    const bool baseChosen = m_baseIndex >= 0 && static_cast<std::size_t>(m_baseIndex) < m_baseReports.size();
    int type = m_type;
    CustomReportArray* customs = m_request.customs;
    // With a name the edit belongs to a custom report, otherwise to the chosen built-in report.
    // Each refusal below returns before a definition or the request is changed, so the dialog can
    // stay open and Ok be called again.
    if (!m_name.empty() && customs) {
        CustomReportDefinition* existing = customs->FindByName(m_name);
        if (!baseChosen) {
            m_inform(kChooseBaseReport, kInformation);
            return false;
        }
        const bool renaming =
            m_request.mode == ReportEditorMode::Edit && !m_originalName.empty() && m_name != m_originalName;
        if (renaming) {
            // On a rename, a report found under the new name is another one, so the name is taken.
            const std::string problem = existing ? kNameTaken : customs->NameProblem(m_name);
            if (!problem.empty()) {
                m_inform(problem, kInformation);
                return false;
            }
            // The first search was for the new name and found nothing, so the definition is
            // fetched by its old name. It keeps its id and with it its layout section.
            existing = customs->FindByName(m_originalName);
            if (existing)
                existing->name = m_name;
        }
        if (!existing) {
            const std::string problem = customs->NameProblem(m_name);
            if (!problem.empty()) {
                m_inform(problem, kInformation);
                return false;
            }
            const int id = customs->GetNewCustomID();
            if (id == reporter::kNoReport) {
                m_inform(kNoFreeCustomId, kInformation);
                return false;
            }
            // The list index counts from 0 and the report types from 1, so index 23 is stored as
            // base report 24.
            customs->Append({m_name, m_description, m_baseIndex + 1, id});
            type = id;
        } else {
            // A new report given the name of an existing one also ends here: that definition is
            // updated and keeps its id.
            existing->baseReport = m_baseIndex + 1;
            existing->description = m_description;
            type = existing->reportId;
        }
    } else if (baseChosen) {
        type = m_baseIndex + 1;
    }

    // The tags removed in the dialog leave the stored layouts (unless added again).
    for (const std::string& tag : m_removedTags)
        if (m_working.id_of_title(tag) == ColumnInfo::kNoColumn)
            RemoveCustomColumnFromStoredLayouts(tag, m_request.iniFile);
    if (m_request.columns)
        *m_request.columns = m_working;
    // The caller picks the section for the layout from this type, so for a custom report it has to
    // be its own id rather than the base report's.
    if (m_request.reportType)
        *m_request.reportType = type;
    m_type = type;
    m_request.alsoApplyToHtml = m_alsoApplyToHtml;
    return true;
}

void ReportEditorModel::Cancel()
{
    // Empties the lists only; the working table is simply never copied into the request.
    m_available.clear();
    m_selected.clear();
    m_availableSelection.clear();
    m_selectedSelection.clear();
}
