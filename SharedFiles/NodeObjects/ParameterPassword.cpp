/*
 * Turns a password into marked, encrypted element text and back, passing unmarked text through as
 * it is. In both functions the two arguments must be different strings, since the output is
 * cleared before the input is last read.
 */
#include "ParameterPassword.h"

#include "CryptoHelper.h"
#include "StartupParameters.h"

#include <string_view>

bool EncryptParameterPassword(const std::string& password, std::string& elementText)
{
    elementText.clear();
    if (password.empty())
        return true;
    CCryptoHelper crypto;
    std::string hex;
    // The key has to be set before encrypting, and elementText is still empty if either step
    // fails.
    if (!crypto.SetParameterKey() || !crypto.EncryptToHex(password, hex))
        return false;
    elementText = TStartupParameters::kPasswordMarker + hex;
    return true;
}

bool DecryptParameterPassword(const std::string& elementText, std::string& password)
{
    const std::string_view marker = TStartupParameters::kPasswordMarker;
    if (!elementText.starts_with(marker)) {
        password = elementText;
        return true;
    }
    password.clear();
    CCryptoHelper crypto;
    return crypto.SetParameterKey() && crypto.DecryptFromHex(elementText.substr(marker.size()), password);
}
