#pragma once

// Where the scan-parameter sheet is shown. The component's window toolkit installs a host
// that runs the sheet dialog; without one (or where no window can be made) the sheet
// cannot open, which the caller learns as the end value -1.

#include <memory>

class CScanplanSheet;

class IScanplanDialogHost {
public:
    virtual ~IScanplanDialogHost() = default;
    // Runs the sheet dialog modally on the opened sheet; its end value (CScanplanSheet).
    virtual int RunSheet(CScanplanSheet& sheet) = 0;
};

// The host of the component; nullptr when none is installed.
std::shared_ptr<IScanplanDialogHost> ScanplanDialogHost();
void SetScanplanDialogHost(std::shared_ptr<IScanplanDialogHost> host);
