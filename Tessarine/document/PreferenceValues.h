#pragma once

// The values of the "Preferences" sheet's pages, without their windows: each page's values
// read from the user's profile with their defaults and written back, the checks of the
// External programs page, the Lotus page's boxes as the flags of the scan parameters, and
// the report options that the document uses.

#include <array>
#include <cstdint>
#include <string>

// General page ("Settings").
struct GeneralPreferences {
    bool showWelcome = true;
    bool useIntegratedBrowser = true;
    bool useIntegratedBrowserForReports = true;

    void Read();
    void Write() const;
};

// External programs page ("Settings").
struct ProgramPreferences {
    // The fields a check can find at fault.
    enum Field : int { kNoField = 0, kHtmlEditor, kImageEditor, kMailReader, kSmtpServer, kMailSender, kMailRecipient,
                       kSmtpUser };

    bool useDefaultHtmlEditor = true;
    std::string htmlEditor;
    bool useDefaultImageEditor = true;
    std::string imageEditor;
    bool useMapi = true;  // the desktop's own mail forms rather than a mail program
    std::string mailReader;
    // Mail sent straight to an SMTP server ("host[:port]") when it is chosen ("UseSmtp"; when
    // not stored, chosen when server, sender and recipient are all set); with a user name the
    // server is asked for a login over STARTTLS. The password is stored scrambled with the
    // programs' password key, never in clear.
    bool useSmtp = false;
    std::string smtpServer;
    std::string mailSender;
    std::string mailRecipient;
    std::string smtpUser;
    std::string smtpPassword;

    void Read();
    // The first program path in use (HTML editor, image editor, mail program) that names no
    // executable regular file, and the message for the user; kNoField when all are good.
    // Paths not in use (empty, the associated program chosen, or the mail forms) are not
    // tested. With the SMTP server chosen, the server, the sender and the recipient must be
    // given and may hold nothing that changes a command or a header line.
    Field Check(std::string& message) const;
    void Write() const;
};

// Messages page ("Settings"): the warnings and tips that may be suppressed.
struct MessagePreferences {
    bool stopWarning = true;
    bool stopQuintorWarning = true;
    bool showQuintorTip = true;
    bool stopActiveLinkExistsWarning = true;
    bool stopGenerateReportAfterStopWarning = true;

    void Read();
    void Write() const;
};

// Lotus page: one box for each bit of the scan parameters' Lotus Notes flags.
struct LotusPreferences {
    static constexpr int kBoxes = 9;
    // The URL command of each bit.
    static const std::array<const char*, kBoxes>& CommandNames();

    std::array<bool, kBoxes> boxes {};

    void FromFlags(std::uint32_t flags);
    // The flags of the checked boxes; every other bit is 0.
    std::uint32_t ToFlags() const;
};

// Report options page ("Report Options"), also read by the document when it is made.
struct ReportOptionValues {
    std::string templateFolder;
    std::string imagesFolder;
    std::string reportPathAndName;
    std::string settingsStyleSheet;
    std::string propertiesStyleSheet;

    // The stored values, each with its default in the program's folder.
    void Read();
    // All five, empty texts too.
    void Write() const;
};
