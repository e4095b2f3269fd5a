#pragma once

// Control ids of the FTP Information and FTP Browse for Folder dialogs (their OK and Cancel
// buttons are wxID_OK and wxID_CANCEL).

enum FtpDialogId : int {
    IDD_FTP_BROWSE = 12019,
    IDC_FTP_SERVER = 12020,
    IDC_FTP_USER_NAME = 12021,
    IDC_FTP_PASSWORD = 12023,
    IDC_FTP_STARTING_PATH = 12024,
    IDD_FTP_INFORMATION = 12025,
    IDC_FTP_MIRROR_NOTE = 12026,
    IDC_FTP_BROWSE = 12027,
    IDC_FTP_CLEAR = 12028,
    IDC_FTP_HELP = 12030,
    IDC_FTP_FOLDER_TREE = 12031,
    IDC_FTP_HOME = 12032,
};

// The sections of the help pages that "&Help" opens.
inline constexpr const char* kFtpInformationHelpSection = "ftp-information";
inline constexpr const char* kFtpBrowseHelpSection = "ftp-browse-for-folder";
