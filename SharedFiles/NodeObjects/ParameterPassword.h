#pragma once

// Passwords inside the scan-parameter XML: the marker "VARLO_EP" followed by the password
// encrypted to hexadecimal text (CCryptoHelper under the parameter key). An element text
// without the marker holds the password in clear.

#include <string>

// An empty password gives an empty text. False, with an empty text, when the password
// could not be encrypted: the bare marker would read back as a different password.
bool EncryptParameterPassword(const std::string& password, std::string& elementText);

// False, with an empty password, when a marked text could not be decrypted (the marker
// alone, a malformed digit string, an unusable key setting).
bool DecryptParameterPassword(const std::string& elementText, std::string& password);
