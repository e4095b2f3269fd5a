#pragma once

// Runs the FTP component's dialogs as wx dialogs, modally and without a parent, over the
// component's browse support. Without a running wx application no window can be made: the
// runs then answer kNoWindow.

#include "FtpDialogHost.h"

class CFtpBrowseSupport;

class CWxFtpDialogHost : public IFtpDialogHost {
public:
    explicit CWxFtpDialogHost(CFtpBrowseSupport& support);

    int RunFtpInfoDialog(FtpInfoFields& fields) override;
    int RunBrowseDialog(const std::string& server, const std::string& userName, const std::string& password,
                        const std::string& startFolder, std::string& chosenFolder) override;

private:
    CFtpBrowseSupport& m_support;
};
