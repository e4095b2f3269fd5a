#pragma once

// The proxy the fetch layer goes through: address, exceptions, user name and password,
// with their form in the product profile (section "Settings\Http"; the password scrambled).

#include <string>

class CProxySettings {
public:
    static constexpr const char* kSection = "Settings\\Http";

    CProxySettings() = default;
    // Copies address, exceptions, user name and password; the scrambling key is not copied.
    CProxySettings(const CProxySettings& other);
    CProxySettings& operator=(const CProxySettings& other);
    ~CProxySettings() = default;

    // Empties address, exceptions, user name and password.
    void Clear();

    // Writes "Proxy Address", "Proxy Exceptions" and "Proxy User Name" as texts and the
    // password scrambled as the binary "Proxy Password". False when any of them was not
    // stored (the failure is traced).
    bool SaveToRegistry();
    // Reads the three texts (empty when absent) and the password (empty when absent or
    // unreadable). When the section cannot be opened the password keeps its value. True.
    bool LoadFromRegistry();

    bool operator==(const CProxySettings& other) const;

    std::string m_sProxyAddress;
    std::string m_sProxyExceptions;
    std::string m_sProxyUserName;
    std::string m_sProxyPassword;  // clear text in memory
    // The password scrambling key, loaded when the profile is read or written.
    std::string m_sScrambleKey;
};
