/*
 * Carries out the Custom Reports dialog's commands on the reporter's definitions, column table and
 * report type, which the model holds by reference. New and Edit first set the report type and load
 * a layout into a working copy, then go through RunEditor, which stores and hands over the result
 * when the editor answers OK. Edit, Remove and View work on the row last given to Select, so a row
 * has to be chosen before they do anything.
 */
#include "CustomReportsModel.h"

#include "CustomReportArray.h"
#include "ReportCatalogue.h"

#include "RuntimeScope.h"
#include "VarloRunTime.h"

namespace {

// A new report started while an HTML report layout (39-45) is current starts from the
// problem report that layout shows.
int ProblemReportOfHtmlLayout(int type)
{
    // The pairs follow no fixed offset: 40 gives 26, but 41 gives 29 and 42 gives 27. Type 45 has
    // no case and takes the default report.
    switch (type) {
    case 39: return 25;
    case 40: return 26;
    case 41: return 29;
    case 42: return 27;
    case 43: return 28;
    case 44: return 30;
    default: return reporter::kDefaultReport;
    }
}

}  // namespace

CustomReportsModel::CustomReportsModel(CustomReportArray& customs, ColumnInfoArray& columns, int& reportType,
                                       std::string iniFile, EditorRunner runEditor, ReportEditorModel::Inform inform,
                                       Confirm confirm)
    : m_customs(customs), m_columns(columns), m_type(reportType), m_iniFile(std::move(iniFile)),
      m_runEditor(std::move(runEditor)), m_inform(std::move(inform)), m_confirm(std::move(confirm))
{
}

std::vector<CustomReportsModel::Row> CustomReportsModel::Rows() const
{
    std::vector<Row> rows;
    for (const CustomReportDefinition& definition : m_customs.definitions())
        rows.push_back({definition.name, definition.description});
    return rows;
}

void CustomReportsModel::Select(int row)
{
    // A row outside the list becomes -1, so the commands need only test for a value below 0 before
    // indexing.
    m_selection = row >= 0 && static_cast<std::size_t>(row) < m_customs.size() ? row : -1;
}

bool CustomReportsModel::RunEditor(ColumnInfoArray& working, ReportEditorMode mode)
{
    ReportEditorRequest request;
    request.columns = &working;
    request.customs = &m_customs;
    request.reportType = &m_type;
    request.mode = mode;
    request.iniFile = m_iniFile;
    if (m_runEditor(request) != ReportEditorModel::kOk)
        return false;
    // The editor changes m_type through the request: a new report that got id 46 has its layout
    // written under the section of 46, not of its base report.
    working.save_to_ini(reporter::ReportSectionName(m_type), m_iniFile);
    m_customs.Store(m_iniFile);
    m_columns = working;
    return true;
}

bool CustomReportsModel::New()
{
    CRuntimeScope scope(crGeneral2, "void CCustomReportsDlg::OnNew()");
    if (m_customs.GetNewCustomID() == reporter::kNoReport) {
        m_inform(report_editor_text::kNoFreeCustomId, custom_reports_text::kCaption);
        return false;
    }
    ColumnInfoArray working(m_columns);
    // The editor's list for a new report ends at type 38, so a custom or HTML type is replaced
    // first: with 42 current the editor starts from 27.
    if (reporter::IsCustomReport(m_type))
        m_type = m_customs.GetDefinition(m_type).baseReport;
    else if (m_type >= 39 && m_type <= 45)
        m_type = ProblemReportOfHtmlLayout(m_type);
    // Without a stored layout the editor starts from the reporter's present columns.
    const std::string title = reporter::ReportSectionName(m_type);
    if (!title.empty())
        working.merge_from_ini(title, m_iniFile, false);
    const bool changed = RunEditor(working, ReportEditorMode::New);
    m_selection = -1;
    return changed;
}

bool CustomReportsModel::Edit()
{
    CRuntimeScope scope(crGeneral2, "void CCustomReportsDlg::OnEdit()");
    if (m_selection < 0)
        return false;
    const CustomReportDefinition definition = m_customs.at(static_cast<std::size_t>(m_selection));
    // The editor looks up the name, description and base report by this type, so it is set before
    // RunEditor.
    m_type = definition.reportId;
    ColumnInfoArray working(m_columns);
    // Without a layout of its own the report starts from its base report's; the edit is
    // written into the report's own section, so the base report keeps its columns.
    if (!working.merge_from_ini(reporter::ReportSectionName(definition.reportId), m_iniFile, false))
        working.merge_from_ini(reporter::ReportSectionName(definition.baseReport), m_iniFile, false);
    const bool changed = RunEditor(working, ReportEditorMode::Edit);
    m_selection = -1;
    return changed;
}

bool CustomReportsModel::Remove()
{
    CRuntimeScope scope(crGeneral2, "void CCustomReportsDlg::OnRemove()");
    if (m_selection < 0)
        return false;
    // This refers into the array, so the question is built before RemoveAt shifts the definitions.
    const std::string& name = m_customs.at(static_cast<std::size_t>(m_selection)).name;
    std::string question = custom_reports_text::kRemoveQuestion;
    question.replace(question.find("%s"), 2, name);
    if (!m_confirm(question, custom_reports_text::kRemoveCaption))
        return false;
    m_customs.RemoveAt(static_cast<std::size_t>(m_selection));
    m_customs.Store(m_iniFile);
    m_selection = -1;
    return true;
}

bool CustomReportsModel::View()
{
    CRuntimeScope scope(crGeneral2, "void CCustomReportsDlg::OnOK()");
    if (m_selection < 0)
        return false;
    m_type = m_customs.at(static_cast<std::size_t>(m_selection)).reportId;
    // The layout goes straight into the reporter's table, as View has no editor step that could be
    // cancelled.
    m_columns.merge_from_ini(reporter::ReportSectionName(m_type), m_iniFile);
    return true;
}
