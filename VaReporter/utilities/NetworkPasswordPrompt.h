#pragma once

// What the network-password dialog knows without its window: the three texts it exchanges
// with its controls (a message, the user name, the password) and what happens when it
// starts. The dialog itself (template 9042, "Enter Network Password") is drawn by the
// desktop program's window toolkit, which binds these controls to this object.

#include <string>

class CNetworkPasswordPrompt {
public:
    static constexpr unsigned kDialogTemplate = 9042;
    static constexpr unsigned kMessageControl = 35;
    static constexpr unsigned kUserNameControl = 48;
    static constexpr unsigned kPasswordControl = 31;
    // The message, a printf-style format with the product name as its argument.
    static constexpr unsigned IDS_NETWORK_PASSWORD_MESSAGE = 9004;

    CNetworkPasswordPrompt() = default;
    ~CNetworkPasswordPrompt();
    CNetworkPasswordPrompt(const CNetworkPasswordPrompt&) = delete;
    CNetworkPasswordPrompt& operator=(const CNetworkPasswordPrompt&) = delete;

    // The dialog starts: the message is made from string 9004 and the product name; the
    // control that gets the focus is returned (the user name's).
    unsigned OnInitDialog();

    const std::string& Message() const { return m_sMessage; }
    std::string m_sUserName;
    // Never traced or shown; wiped when the prompt goes.
    std::string m_sPassword;

private:
    std::string m_sMessage;
};
