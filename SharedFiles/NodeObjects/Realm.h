#pragma once

// Credentials for one authentication realm. The password is clear text in memory; its
// archive form is scrambled with the password scrambling key.

#include "framework/Object.h"

#include <string>

class CRealm : public CObject {
    FW_DECLARE_SERIAL(CRealm)

public:
    CRealm() = default;
    CRealm(std::string realm, std::string userName, std::string password);
    CRealm(const CRealm& other);
    CRealm& operator=(const CRealm& other);
    ~CRealm() override = default;

    // The realm name and the user name as framework texts, then the password's length as a
    // 32-bit value and its scrambled bytes without terminator. A negative length raises
    // CArchiveException(generic), one beyond the data CArchiveException(endOfFile).
    void Serialize(CArchive& ar) override;

    bool operator==(const CRealm& other) const;

    std::string m_sRealm;
    std::string m_sUserName;
    std::string m_sPassword;
};
