#pragma once

// Local files. A file address is "file://" followed by the absolute POSIX path
// ("file:///home/site/a.htm", also "file://localhost/..."); its key is the decoded path
// ("/home/site/a.htm", lower-cased on a case-insensitive site). Drive-letter texts of old
// site maps ("C:\Site\A.htm", "file:///C:/Site/A.htm", "file:\C:\x") keep their old key
// ("c:\site\a.htm") as an opaque text.

#include "Uri.h"

class CFileUri : public CUri {
public:
    CFileUri(std::string_view text, std::string_view fullText, bool lowerCase);
    ~CFileUri() override;
    std::unique_ptr<CUri> clone() const override;

    // Agents 1, 4 and 6: spaces of the fragment become "%20" and it is lower-cased.
    void applyAgentRules(int agent) override;
    // Scheme, "//" and the authority, the decoded path, the fragment; with the key flags
    // the decoded path alone.
    std::string buildText(unsigned flags) const override;
};
