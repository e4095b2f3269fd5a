#pragma once

// HTTP and HTTPS addresses: backslashes read as slashes, the scheme's default port is not
// part of the key, and the query is split into parameters that the key lists sorted by
// name, without those recognised as session identifiers.

#include "Uri.h"

class CHttpUri : public CUri {
public:
    CHttpUri(std::string_view text, std::string_view fullText, bool lowerCase, std::uint32_t cookieState);
    ~CHttpUri() override;
    std::unique_ptr<CUri> clone() const override;

    // Agents 0, 2 and 5 refuse an address with a space (validity 0); 1, 4 and 6 send
    // spaces as "%20" (the key is not touched).
    void applyAgentRules(int agent) override;
    std::string buildText(unsigned flags) const override;
};
