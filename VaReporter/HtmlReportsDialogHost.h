#pragma once

// Where the reporter's HTML Reports dialog is shown. The desktop's window toolkit installs a
// host that runs the dialog on an options record; without a host no dialog window can be
// made, and a run that asks for the dialog ends as a cancelled dialog does.

#include <memory>

class ColumnInfoArray;
struct HTMLReportOptions;

class IHtmlReportsDialogHost {
public:
    // End values of the dialog.
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    virtual ~IHtmlReportsDialogHost() = default;
    // Runs the dialog modally on the options; after kOk they hold the user's values.
    // httpSite disables the orphans report, a local site the moved-pages report; columns is
    // the reporter's column table, used when the user customises the selected reports.
    virtual int RunHtmlReportsDialog(HTMLReportOptions& options, bool httpSite, ColumnInfoArray& columns) = 0;
};

// The host of the component; nullptr when none is installed.
std::shared_ptr<IHtmlReportsDialogHost> HtmlReportsDialogHost();
void SetHtmlReportsDialogHost(std::shared_ptr<IHtmlReportsDialogHost> host);
