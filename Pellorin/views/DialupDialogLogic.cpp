/*
 * Supplies the dial-up dialog's values and turns its answers into new settings. The constructor
 * puts the listed names in order, and the other methods only read the members. Result therefore
 * starts from the original settings each time, and the caller has to store what it returns.
 */
#include "DialupDialogLogic.h"

#include <algorithm>

DialupDialogLogic::DialupDialogLogic(DialupSettings settings, std::vector<std::string> connections)
    : m_settings(std::move(settings)), m_connections(std::move(connections))
{
    // unique drops only adjacent duplicates, so the sort must come first: b, a, b becomes a, b, b
    // and then a, b.
    std::sort(m_connections.begin(), m_connections.end());
    m_connections.erase(std::unique(m_connections.begin(), m_connections.end()), m_connections.end());
}

std::string DialupDialogLogic::InitialConnection() const
{
    // A configured name that nmcli does not list (one a configured command knows) stays.
    if (!m_settings.connectionName.empty())
        return m_settings.connectionName;
    return m_connections.empty() ? std::string() : m_connections.front();
}

bool DialupDialogLogic::CanCheck(const std::string& connection) const
{
    return !m_connections.empty() || !connection.empty();
}

DialupDialogLogic::Credentials DialupDialogLogic::CredentialsFor(const std::string& connection,
                                                                 const Credentials& typed) const
{
    if (connection == m_settings.connectionName)
        return {m_settings.userName, m_settings.password, m_settings.domain};
    // The typed password is dropped here, so one entered for another connection is not carried
    // over.
    return {typed.user, std::string(), typed.domain};
}

DialupSettings DialupDialogLogic::Result(bool checked, const std::string& connection, const Credentials& typed) const
{
    DialupSettings result = m_settings;
    // The condition groups as (checked && CanCheck(connection)) ? 1 : 0. Zero leaves the copied
    // name and credentials untouched.
    result.useDialup = checked && CanCheck(connection) ? 1 : 0;
    if (result.useDialup) {
        result.connectionName = connection;
        result.userName = typed.user;
        result.password = typed.password;
        result.domain = typed.domain;
    }
    return result;
}
