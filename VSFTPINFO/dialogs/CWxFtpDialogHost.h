#pragma once

// Runs the FTP component's dialogs as wx dialogs, modally and without a parent, over the
// component's browse support. Without a running wx GUI application, or off its main thread,
// no window can be made: the runs then answer kNoWindow.

#include "FtpDialogHost.h"

class CFtpBrowseSupport;

class CWxFtpDialogHost : public IFtpDialogHost {
public:
    explicit CWxFtpDialogHost(CFtpBrowseSupport& support);

    int RunFtpInfoDialog(FtpInfoFields& fields) override;
    int RunBrowseDialog(const std::string& server, const std::string& userName, const std::string& password,
                        const std::string& startFolder, std::string& chosenFolder) override;

    // Whether this thread can show windows: the process runs a wx GUI application (the
    // host's, when the component is loaded into a wx program) and this is its main thread.
    static bool CanShowWindows();

    // What the component loaded as its own library installs at its start: this host over
    // the component's browse support, and in its own message-box router the wx message box
    // whenever windows can be shown (silent, as before, otherwise).
    static void InstallInComponent();

private:
    CFtpBrowseSupport& m_support;
};
