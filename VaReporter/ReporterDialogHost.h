#pragma once

// Where the reporter's dialogs are shown: the HTML Reports dialog, the Custom Reports dialog
// and the Report Editor all go through one host. The reporter component installs its wx host
// when it starts inside a wx program (dialogs/CWxReporterDialogHost); without a host, or
// when the host cannot make a window, a dialog ends as a cancelled one.

#include <memory>

class ColumnInfoArray;
struct CustomReportsRequest;
struct HTMLReportOptions;
struct ReportEditorRequest;

class IReporterDialogHost {
public:
    // End values of a dialog.
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kNoWindow = -1;

    virtual ~IReporterDialogHost() = default;
    // Runs the HTML Reports dialog modally on the options; after kOk they hold the user's
    // values. httpSite disables the orphans report, a local site the moved-pages report;
    // columns is the reporter's column table, used when the user customises the selected
    // reports.
    virtual int RunHtmlReportsDialog(HTMLReportOptions& options, bool httpSite, ColumnInfoArray& columns) = 0;
    // Runs the Report Editor modally; after kOk the request holds the edit.
    virtual int RunReportEditor(ReportEditorRequest&) { return kNoWindow; }
    // Runs the Custom Reports dialog modally: kOk after View, kCancel after Close.
    virtual int RunCustomReportsDialog(CustomReportsRequest&) { return kNoWindow; }
};

// The host of the component; nullptr when none is installed.
std::shared_ptr<IReporterDialogHost> ReporterDialogHost();
void SetReporterDialogHost(std::shared_ptr<IReporterDialogHost> host);
