#pragma once

// What the HTML Reports dialog does, without the window: its fields started from an options
// record, the checks at OK, "Browse...", and "Customize Selected Reports". Messages go
// through the message-box router, the folder browser through its handler, and the Report
// Editor through the function the dialog hands in. The options record changes only at OK;
// Cancel puts the column table back as the dialog found it.

#include "ColumnInfoArray.h"
#include "HTMLReportOptions.h"

#include <array>
#include <functional>
#include <string>

class HtmlReportsDialogModel {
public:
    // The six report switches in the order of the dialog's check boxes.
    enum Report { BrokenLinks, PagesWithBrokenLinks, FailedVettics, SlowPages, MovedPages, Orphans, kReports };
    // The field a refused OK puts the focus on.
    enum class Field { None, Folder, ProblemsPerPage };
    // Shows the Report Editor on the table for the report type; true when it ended with OK.
    using ReportEditor = std::function<bool(ColumnInfoArray& table, int reportType)>;

    static constexpr const char* kCaption = "HTML Reports";
    static constexpr std::size_t kMaxProblemsDigits = 4;

    HtmlReportsDialogModel(HTMLReportOptions& options, bool httpSite, ColumnInfoArray& columns);

    // The HTML report type of a switch (39-44) and the profile section of its layout.
    static int ReportTypeOf(Report report);
    static std::string LayoutSectionOf(Report report);

    // The fields as the controls show them.
    std::string folder;
    std::array<bool, kReports> checked{};
    std::array<bool, kReports> enabled{};
    std::string problemsPerPage;

    // OK: checks the fields (showing the refusal's message) and, when they pass, copies the
    // tidied folder, the switches and the problems per page into the options record. The
    // field to focus after a refusal, Field::None after success.
    Field Ok();
    // Cancel: the column table as it was when the dialog started.
    void Cancel();
    // "Browse...": the chosen folder replaces the folder field; false when none was chosen.
    bool Browse();
    // "Customize Selected Reports": the editor on each ticked report's stored layout (or its
    // default one), the layout written back at the editor's OK. The number of layouts written.
    int CustomizeSelectedReports(const ReportEditor& editor);

    // The folder text tidied: blanks at both ends removed and, when it holds a separator
    // but does not end with one, the last separator of the text appended.
    static std::string TidyFolder(const std::string& text);

private:
    HTMLReportOptions& m_options;
    ColumnInfoArray& m_columns;
    std::string m_columnsAtStart;
};
