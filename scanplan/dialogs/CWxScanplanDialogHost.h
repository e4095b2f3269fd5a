#pragma once

// Runs the "Scan Parameters" dialog as a wx dialog, modally and without a parent. Without a
// running wx GUI application, or off its main thread, no window can be made: the run then
// answers -1.

#include "ScanplanDialogHost.h"

class CWxScanplanDialogHost : public IScanplanDialogHost {
public:
    int RunSheet(CScanplanSheet& sheet) override;

    // Whether this thread can show windows: the process runs a wx GUI application (the
    // host's, when the component is loaded into a wx program) and this is its main thread.
    static bool CanShowWindows();

    // What the component loaded as its own library installs at its start: this host, and in
    // its own message-box router the wx message box whenever windows can be shown (silent
    // otherwise).
    static void InstallInComponent();
};
