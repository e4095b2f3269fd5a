#pragma once

// What the Dial-Up Connection dialog shows and stores, without its window: the connection
// list (sorted), the connection chosen at the start, the credentials shown for a chosen
// connection, the rule that the box stays checked only with a connection to use, and the
// settings that OK writes.

#include "Dialup.h"

#include <string>
#include <vector>

class DialupDialogLogic {
public:
    struct Credentials {
        std::string user;
        std::string password;
        std::string domain;
    };

    // connections: the names nmcli lists (any order).
    DialupDialogLogic(DialupSettings settings, std::vector<std::string> connections);

    const std::vector<std::string>& Connections() const { return m_connections; }
    // The configured connection (listed or not), else the first listed one, else empty.
    std::string InitialConnection() const;
    bool InitialChecked() const { return m_settings.useDialup != 0 && CanCheck(InitialConnection()); }
    // The box stays checked only while a connection is listed or typed.
    bool CanCheck(const std::string& connection) const;
    // The credentials to show for a chosen connection: the configured ones for the configured
    // connection; for another the password is not known and the user and domain typed stay.
    Credentials CredentialsFor(const std::string& connection, const Credentials& typed) const;
    // The settings after OK: unchecked leaves the name and credentials as they were.
    DialupSettings Result(bool checked, const std::string& connection, const Credentials& typed) const;

private:
    DialupSettings m_settings;
    std::vector<std::string> m_connections;
};
