#pragma once

// The Custom Reports dialog's state and commands without a window: the list of custom
// reports with New, Edit, Remove and View. New and Edit open the Report Editor through the
// runner the window gives (so the logic is tested with a scripted editor); the layouts the
// editor hands back are written to Reports.ini, the custom reports stored with them.

#include "ColumnInfoArray.h"
#include "ReportEditorModel.h"

#include <functional>
#include <string>
#include <vector>

class CustomReportArray;

// What the Custom Reports dialog is opened on: the reporter's custom reports and column
// table, and a copy of the current report type that View changes.
struct CustomReportsRequest {
    CustomReportArray* customs = nullptr;
    ColumnInfoArray* columns = nullptr;
    int* reportType = nullptr;
    std::string iniFile;
};

class CustomReportsModel {
public:
    // Runs the Report Editor on the request; ReportEditorModel::kOk or kCancel.
    using EditorRunner = std::function<int(ReportEditorRequest& request)>;
    // A question with OK and Cancel: true for OK.
    using Confirm = std::function<bool(const std::string& text, const std::string& caption)>;

    struct Row {
        std::string name;
        std::string description;
    };

    // customs and columns are the reporter's; reportType is the dialog's copy of the
    // current report type, which View changes.
    CustomReportsModel(CustomReportArray& customs, ColumnInfoArray& columns, int& reportType, std::string iniFile,
                       EditorRunner runEditor, ReportEditorModel::Inform inform, Confirm confirm);

    // The reports in array order, name and description.
    std::vector<Row> Rows() const;
    // The chosen row, -1 for none; Edit, Remove and View act only on a chosen row.
    int selection() const { return m_selection; }
    void Select(int row);
    bool actionsEnabled() const { return m_selection >= 0; }

    // Each command answers whether the list changed (the window then refills it).
    bool New();
    bool Edit();
    bool Remove();
    // Makes the chosen report the current one with its stored layout; false (the dialog
    // stays) without a chosen row.
    bool View();

private:
    // Runs the editor on a working copy; on OK writes the copy as the layout of the type the
    // editor set, stores the custom reports and gives the copy to the reporter's table.
    bool RunEditor(ColumnInfoArray& working, ReportEditorMode mode);

    CustomReportArray& m_customs;
    ColumnInfoArray& m_columns;
    int& m_type;
    std::string m_iniFile;
    EditorRunner m_runEditor;
    ReportEditorModel::Inform m_inform;
    Confirm m_confirm;
    int m_selection = -1;
};

namespace custom_reports_text {
inline constexpr const char* kRemoveQuestion = "Remove \"%s\" ?";
inline constexpr const char* kRemoveCaption = "Delete custom report?";
inline constexpr const char* kCaption = "Custom Reports";
}  // namespace custom_reports_text
