#pragma once

// Where FTPInfo's dialogs are shown. The desktop's window toolkit installs a host that runs
// the FTP Information and FTP Browse for Folder dialogs over the dialog models; without a
// host no dialog window can be made, which the operations report as such.

#include <memory>
#include <string>

struct FtpInfoFields {
    std::string server;
    std::string userName;
    std::string password;
    std::string startingPath;
};

class IFtpDialogHost {
public:
    // End values of a dialog.
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;
    static constexpr int kNoWindow = -1;

    virtual ~IFtpDialogHost() = default;
    // Runs the information dialog modally on the fields; after kOk they hold the result.
    virtual int RunFtpInfoDialog(FtpInfoFields& fields) = 0;
    // Runs the browser modally; after kOk chosenFolder holds the folder (ending in "/").
    virtual int RunBrowseDialog(const std::string& server, const std::string& userName, const std::string& password,
                                const std::string& startFolder, std::string& chosenFolder) = 0;
};

// The host of the component; nullptr when none is installed.
std::shared_ptr<IFtpDialogHost> FtpDialogHost();
void SetFtpDialogHost(std::shared_ptr<IFtpDialogHost> host);
