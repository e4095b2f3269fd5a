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

    // Every agent but 3 sends spaces as "%20", as browsers do; 1, 4 and 6 also send the
    // fragment in lower case. The key is not touched.
    void applyAgentRules(int agent) override;
    std::string buildText(unsigned flags) const override;

private:
    void encodeBlanks(bool lowerFragment);
};
