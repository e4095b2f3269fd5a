#pragma once

// The FTP location of a site for deployment and remote editing: server, user name and
// password. The password is plain in memory and scrambled wherever it is stored, with the
// password scrambling key of the settings store, which every record reads when it is made.
// The archive form is also the form in which other programs exchange the record.

#include "framework/Object.h"

#include <string>

class CFtpInfo : public CObject {
    FW_DECLARE_SERIAL(CFtpInfo)

public:
    CFtpInfo();
    // Copies server, user name and password.
    CFtpInfo(const CFtpInfo& other);
    CFtpInfo& operator=(const CFtpInfo& other);
    ~CFtpInfo() override = default;

    // Empties server, user name and password.
    void Clear();

    // Server and user name as texts, the password's length as 4 bytes little-endian, then the
    // password scrambled, as many bytes as it has. Storing leaves the record's own password
    // as it is.
    void Serialize(CArchive& ar) override;

    // The record under the current user's profile key
    // "Software\Varlo Software Inc.\VARLO Tessarine\6.0\" and the section: "FtpServer" and
    // "FtpUsername" as texts, "FtpPassword" as the scrambled bytes. A store that cannot be
    // opened or written is traced without the values; both answer 1.
    int SaveToRegistry(const std::string& section);
    // Reads the three values back; a missing "FtpPassword" gives an empty password. When the
    // section's key cannot be opened, server and user name become empty and the password
    // stays as it was.
    int LoadFromRegistry(const std::string& section);

    std::string m_strServer;    // host, optionally ":" and the port
    std::string m_strUserName;
    std::string m_strPassword;  // plain; never traced

private:
    std::string m_strKey;  // scrambling key
};
