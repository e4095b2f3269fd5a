#pragma once

// The links of one page file pointed at another target: every link value of the page's
// start tags that names the same resource as a target is replaced by a new link text, and
// the page is written back. The page is bytes: line ends, NUL bytes and any encoding stay as
// they are, and only the replaced values change. The page is read and written only inside
// the site's folder (symbolic links resolved, "/" and the home folder refused), through a
// temporary file renamed over the page, so a failed write leaves the page as it was.
//
// A link names the target when both resolve, against the page and the site's root, to the
// same scheme, host and path (one trailing slash ignored; without case unless the site is
// case-sensitive); its query and fragment do not matter. A new link without a query or a
// fragment keeps the old link's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One link value found: its first byte's offset in the page and its length as written.
struct LinkSpan {
    std::int32_t offset = 0;
    std::int32_t length = 0;
    bool operator==(const LinkSpan&) const = default;
};

class CHtmlLinkRewriter {
public:
    // siteFolder: the local site's root folder; caseSensitive: the site's case switch.
    explicit CHtmlLinkRewriter(std::string siteFolder, bool caseSensitive = false);

    // Reads the page (a path or file address below the site's folder); false when it is
    // missing, outside the folder or unreadable. Empties the output.
    bool LoadFile(const std::string& path);
    // Builds the output with every value naming target replaced by newLink; the number of
    // values replaced (0 leaves the output empty). siteRoot is the site root's address.
    std::int32_t ReplaceLinks(const std::string& target, const std::string& newLink, const std::string& siteRoot);
    // The number of values that name target; changes nothing.
    std::int32_t CountLinks(const std::string& target, const std::string& siteRoot);
    // Writes the output over the file; false (the file unchanged) when it cannot be written.
    bool SaveFile(const std::string& path);

    // The spans of the loaded text whose values name target, in the order found.
    std::vector<LinkSpan> FindLinks(const std::string& target, const std::string& siteRoot) const;
    // The new value of one replaced value: newLink, followed by the old value's query and
    // fragment when newLink has neither.
    static std::string ReplacementOf(std::string_view oldValue, const std::string& newLink);

    const std::string& Text() const { return m_strText; }
    const std::string& Output() const { return m_strOutput; }
    const std::string& LastError() const { return m_why; }

private:
    std::string m_siteFolder;
    bool m_bCaseSensitive = false;
    std::string m_strPath;
    std::string m_strText;
    std::string m_strOutput;
    std::string m_why;
};

// Loads the page, replaces the links to target by newLink and saves it when one changed.
// True only when the page was rewritten and saved.
bool CHtmlLinkRewriter_RewriteFile(const std::string& page, const std::string& target, const std::string& newLink,
                                   const std::string& siteRoot, const std::string& siteFolder, bool caseSensitive);
