#pragma once

// Runs the reporter's dialogs as wx dialogs, modally and without a parent. Without a running
// wx GUI application, or off its main thread, no window can be made: the runs then answer
// kNoWindow.

#include "ReporterDialogHost.h"

class CWxReporterDialogHost : public IReporterDialogHost {
public:
    int RunHtmlReportsDialog(HTMLReportOptions& options, bool httpSite, ColumnInfoArray& columns) override;
    int RunReportEditor(ReportEditorRequest& request) override;
    int RunCustomReportsDialog(CustomReportsRequest& request) override;

    // What the component loaded as its own library installs at its start: this host, and in
    // its own message-box router and folder browser the wx forms whenever windows can be
    // shown (silent, as before, otherwise).
    static void InstallInComponent();
};
