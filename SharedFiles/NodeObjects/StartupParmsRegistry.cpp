// The scan parameters in the product profile: general defaults under "Settings" and one
// section per site under "Sites\<site key>", and the preparation of a record for a start
// address from them.

#include "StartupParms.h"

#include "CrackUrl.h"
#include "Error.h"
#include "PasswordScrambling.h"
#include "ProfileSection.h"
#include "UrlText.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace {

// Looked for anywhere in a section name, with case. The prefix "Sites\" holds it, so a section
// built by SiteSectionOf is recognised, while "Settings" is not.
constexpr std::string_view kSitesMark = "Sites";
constexpr const char* kGeneralSection = "Settings";
constexpr const char* kSitesPrefix = "Sites\\";
constexpr const char* kDefaultPage = "index.html";
constexpr const char* kHttpPrefix = "http://";
// A site key whose default value is longer than this is taken for an unknown site.
constexpr std::size_t kMaxSiteKeyDefaultValue = 79;

// Ends each entry of a joined list when saving and splits the text when loading, so both
// directions must use the same character.
constexpr char kListSeparator = '\t';

// One whole number of the profile. The subsection is appended to the section name, so "\Http"
// under "Settings" opens "Settings\Http". The same row drives saving and loading: renaming a value
// leaves what was stored under the old name unread, and loading then gives the default. The
// default plays no part in saving, which writes whatever the member holds.
struct IntValue {
    const char* subsection;
    const char* name;
    int CStartupParms::*member;
    int defaultValue;
};

// The text counterpart of IntValue, with the same rules for the subsection, the name and the
// default.
struct TextValue {
    const char* subsection;
    const char* name;
    std::string CStartupParms::*member;
    const char* defaultValue;
};

using P = CStartupParms;

// The site block's single values, in the order they are saved; only sections whose text
// contains "Sites" have them.
const std::vector<IntValue> kSiteInts{
    {"", "Full Scan", &P::m_bFullScan, 1},
    {"", "Case Sensitive", &P::m_bCaseSensitive, 1},
    {"", "Slash Sensitive", &P::m_bSlashSensitive, 1},
    {"", "Scan Level", &P::m_nLevelLimit, 500000},
    {"", "Task ID", &P::m_nTaskId, 0},
    {"", "Url Mining", &P::m_bUrlMining, 0},
    {"", "Generate HTML Report", &P::m_bGenerateHtmlReport, 0},
};
// The site texts are split into two tables because kSiteInts is saved between them.
const std::vector<TextValue> kSiteTextsBefore{
    {"", "Default page", &P::m_sDefaultPage, ""},
    {"", "Site Root", &P::m_sSiteRoot, ""},
    {"", "Site String", &P::m_sStartURI, ""},
    {"", "Internet Root", &P::m_sInternetRoot, ""},
};
const std::vector<TextValue> kSiteTextsAfter{
    {"", "HTML Report Location", &P::m_sHtmlReportLocation, ""},
};
const std::vector<IntValue> kSiteReportInts{
    {"", "Standard Report", &P::m_bStandardReport, 1},
    {"", "Per Author Report", &P::m_bPerAuthorReport, 0},
    {"", "Send to Authors", &P::m_bSendToAuthors, 0},
};

// The general block, written and read for every section.
const std::vector<IntValue> kGeneralInts{
    {"", "Page Type", &P::m_nHomePageType, 1},
    {"", "Smart Rescan", &P::m_bSmartRescan, 0},
    {"", "Number of Threads", &P::m_nThreads, 4},
    {"", "Check External Links", &P::m_bCheckExternalLinks, 1},
    {"", "Read Image Data", &P::m_bReadImageData, 0},
    {"", "Scan For Viruses", &P::m_bScanForViruses, 0},
    {"", "Parse Orphans", &P::m_bParseOrphans, 1},
    {"", "Parse Word Docs", &P::m_bParseWordDocs, 0},
    {"", "Ignore Action Tag", &P::m_bIgnoreActionTag, 0},
    {"\\Defects", "Display Broken Internal Links", &P::m_bDisplayBrokenInternal, 1},
    {"\\Defects", "Display Broken External Links", &P::m_bDisplayBrokenExternal, 1},
    {"\\Defects", "Display Pages With Broken", &P::m_bDisplayPagesWithBroken, 1},
    {"\\Defects", "Display Orphans", &P::m_bDisplayOrphans, 1},
    {"\\Defects", "Display Viruses", &P::m_bDisplayViruses, 0},
    {"\\Defects", "Display Moved Pages", &P::m_bDisplayMovedPages, 0},
    {"\\Defects", "Display Slow Pages", &P::m_bDisplaySlowPages, 1},
    {"\\Defects", "Display Failed Assertions", &P::m_bDisplayAssertions, 0},
    {"\\Defects", "Slow Download Threshold", &P::m_nSlowThreshold, 20},
    {"\\Defects", "Problems Per Page", &P::m_nProblemsPerPage, 50},
    {"\\Http", "Agent", &P::m_nAgent, 0},
};
// Rows of one subsection stand together, across tables too. The last row of kGeneralInts, this
// table, the proxy password and the first rows of kGeneralHttpInts all use "\Http", so that subkey
// stays open through four calls.
const std::vector<TextValue> kGeneralHttpTexts{
    {"\\Http", "Proxy Address", &P::m_sProxyAddress, ""},
    {"\\Http", "Proxy Exceptions", &P::m_sProxyExceptions, ""},
    {"\\Http", "Proxy User Name", &P::m_sProxyUserName, ""},
};
const std::vector<IntValue> kGeneralHttpInts{
    {"\\Http", "FtpEdit", &P::m_bViewHtmlViaFtp, 1},
    {"\\Http", "Robots", &P::m_bHonorRobots, 1},
    {"\\Lotus", "TreatLotusObjectsSame", &P::m_nLotusFlags, 0},
    {"\\Recovery", "Use Recovery", &P::m_bUseRecovery, 0},
    {"\\Recovery", "Frequency", &P::m_nRecoveryFrequency, 500},
};
// Starts with "\Recovery" because kGeneralHttpInts ends there, which saves another opening of that
// subkey.
const std::vector<TextValue> kGeneralTailTexts{
    {"\\Recovery", "RecoveryFile", &P::m_sRecoveryFile, "C:\\VTSRecoveryFile.vts"},
    {"\\SessionId", "Session ID", &P::m_sSessionIds, ""},
};

constexpr const char* kFtpSubsection = "\\FTP";
constexpr const char* kHttpSubsection = "\\Http";
constexpr const char* kProxyPasswordValue = "Proxy Password";
constexpr const char* kFtpPasswordValue = "FtpPassword";

// A list of texts kept as two values of its own subkey: the joined text under this name and the
// number of entries under kCountValue.
struct JoinedList {
    const char* subsection;
    const char* name;
    std::vector<std::string> CStartupParms::*member;
};
const std::vector<JoinedList> kJoinedLists{
    {"\\exclude_paths", "Excludes", &P::m_saExcludePaths},
    {"\\servers", "Servers", &P::m_saServerNames},
};
constexpr const char* kCountValue = "number";

bool isSiteSection(const std::string& section)
{
    return section.find(kSitesMark) != std::string::npos;
}

// Writes values to the section's subkeys, opening each subkey once.
class ProfileWriter {
public:
    // The record is held by reference and must outlive the writer; the section name is kept as the
    // writer's own copy.
    ProfileWriter(const CStartupParms& parms, std::string section) : m_p(parms), m_section(std::move(section)) {}

    void ints(const std::vector<IntValue>& values)
    {
        // The write stands before "&& m_ok" on purpose. With the operands swapped, the first
        // failure would short-circuit and skip all later writes; this way each value is tried and
        // one failure still makes ok() false.
        for (const IntValue& v : values)
            m_ok = subsection(v.subsection).WriteInt(v.name, m_p.*v.member) && m_ok;
    }
    void texts(const std::vector<TextValue>& values)
    {
        for (const TextValue& v : values)
            m_ok = subsection(v.subsection).WriteString(v.name, m_p.*v.member) && m_ok;
    }
    void password(const char* sub, const char* name, const std::string& password, const std::string& key)
    {
        m_ok = subsection(sub).WritePassword(name, password, key) && m_ok;
    }
    void text(const char* sub, const char* name, const std::string& value)
    {
        m_ok = subsection(sub).WriteString(name, value) && m_ok;
    }
    // The entries from last to first, each followed by a TAB, and their count.
    void joinedList(const JoinedList& list)
    {
        // The entries {a, b, c} give the text "c\tb\ta\t" and the count 3. An empty list gives an
        // empty text and the count 0.
        const std::vector<std::string>& entries = m_p.*list.member;
        std::string joined;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            joined += *it;
            joined += kListSeparator;
        }
        // The reference stays valid for both writes because they use the same subkey; a call of
        // subsection() with another name would destroy the object behind it.
        ProfileSection& target = subsection(list.subsection);
        m_ok = target.WriteInt(kCountValue, static_cast<int>(entries.size())) && m_ok;
        m_ok = target.WriteString(list.name, joined) && m_ok;
    }
    // For parts of the record that save themselves, such as the realms and aliases, so that their
    // failure reaches ok() as well.
    void fail() { m_ok = false; }
    bool ok() const { return m_ok; }

private:
    ProfileSection& subsection(const std::string& sub)
    {
        // The test of m_open matters for the first call: m_openName starts empty, so a first
        // request for the section itself, whose subsection is "", would otherwise count as already
        // open and dereference null.
        if (sub != m_openName || !m_open) {
            m_open = std::make_unique<ProfileSection>(ProfileSection::ForWriting(m_section + sub));
            m_openName = sub;
        }
        return *m_open;
    }

    const CStartupParms& m_p;
    std::string m_section;
    std::string m_openName;
    std::unique_ptr<ProfileSection> m_open;
    bool m_ok = true;
};

// Reads values from the section's subkeys; a missing value gives its default.
class ProfileReader {
public:
    // Values go straight into the caller's record, which must outlive the reader. No success flag
    // is kept, since a value that is not there is replaced by its default.
    ProfileReader(CStartupParms& parms, std::string section) : m_p(parms), m_section(std::move(section)) {}

    void ints(const std::vector<IntValue>& values)
    {
        for (const IntValue& v : values)
            m_p.*v.member = subsection(v.subsection).GetInt(v.name, v.defaultValue);
    }
    void texts(const std::vector<TextValue>& values)
    {
        for (const TextValue& v : values)
            m_p.*v.member = subsection(v.subsection).GetString(v.name, v.defaultValue);
    }
    std::string password(const char* sub, const char* name, const std::string& key)
    {
        return subsection(sub).GetPassword(name, key);
    }
    std::string text(const char* sub, const char* name) { return subsection(sub).GetString(name); }
    // The joined text taken apart from its end, so the entries come back in saved order.
    void joinedList(const JoinedList& list)
    {
        std::vector<std::string>& entries = m_p.*list.member;
        // Cleared before the count is tested, so a section without a stored list leaves an empty
        // list and not the entries of the record's former site.
        entries.clear();
        const ProfileSection& source = subsection(list.subsection);
        // The count only tells an empty list from one holding a single empty text: {} is saved
        // with 0, {""} as "\t" with 1. How many entries come back is decided by the separators.
        if (source.GetInt(kCountValue, 0) <= 0)
            return;
        std::string joined = source.GetString(list.name);
        // The last TAB ends an entry and does not start another. Left in place, it would give an
        // extra empty entry at the front of the list.
        if (!joined.empty() && joined.back() == kListSeparator)
            joined.pop_back();
        // Takes "c\tb\ta" apart as "a", then "b", and leaves "c", which has no TAB before it and
        // is added after the loop. The result is {a, b, c}, the order before saving.
        for (std::size_t tab = joined.rfind(kListSeparator); tab != std::string::npos;
             tab = joined.rfind(kListSeparator)) {
            entries.push_back(joined.substr(tab + 1));
            joined.erase(tab);
        }
        entries.push_back(joined);
    }

private:
    const ProfileSection& subsection(const std::string& sub)
    {
        // Works as in ProfileWriter: one subkey is open at a time, and a returned reference lasts
        // until another subsection is asked for.
        if (sub != m_openName || !m_open) {
            m_open = std::make_unique<ProfileSection>(ProfileSection::ForReading(m_section + sub));
            m_openName = sub;
        }
        return *m_open;
    }

    CStartupParms& m_p;
    std::string m_section;
    std::string m_openName;
    std::unique_ptr<ProfileSection> m_open;
};

std::string lowerCase(std::string text)
{
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which bytes above 127 become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    // The backward search stops at first, so a text of spaces only gives an empty range. base()
    // turns the reverse position into the one just past the last character kept.
    auto last = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(first), isSpace).base();
    return std::string(first, last);
}

// A site is known when its section exists with a default value the programs can read.
bool isKnownSite(const std::string& section)
{
    const ProfileSection site = ProfileSection::ForReading(section);
    if (!site.IsOpen())
        return false;
    // A section without a default value passes too, as long as an empty text is returned for it.
    // 79 characters are still accepted, 80 are not.
    return site.GetString("").size() <= kMaxSiteKeyDefaultValue;
}

// The page named by a start address that names a file, else the default page.
std::string defaultPageOf(const std::string& start)
{
    const std::size_t slash = start.find_last_of("/\\");
    if (LooksLikeFileUrl(start) && slash != std::string::npos && slash > 0 && start[slash - 1] != '/' &&
        start[slash - 1] != '\\') {
        std::string folder;
        std::string file;
        SplitUrlFolderAndFile(start, folder, file);
        if (!file.empty())
            return file;
    }
    return kDefaultPage;
}

}  // namespace

// Writes the site block only for a site section and the general block for both kinds, so a site
// carries its own copy of the general settings. Returns false when any write failed, after the
// others have still been tried.
bool CStartupParms::SaveToRegistry(const std::string& section) const
{
    ProfileWriter writer(*this, section);
    const std::string scrambleKey = PasswordScrambleKey();
    if (isSiteSection(section)) {
        writer.texts(kSiteTextsBefore);
        writer.ints(kSiteInts);
        writer.texts(kSiteTextsAfter);
        writer.ints(kSiteReportInts);
        writer.password(kFtpSubsection, kFtpPasswordValue, m_sFtpPassword, scrambleKey);
        writer.text(kFtpSubsection, "FtpServer", m_sFtpServer);
        writer.text(kFtpSubsection, "FtpUsername", m_sFtpUserName);
        for (const JoinedList& list : kJoinedLists)
            writer.joinedList(list);
        // The realms and aliases save themselves under the same section name and report through
        // their results, not through the writer.
        if (!m_realms.SaveToRegistry(section))
            writer.fail();
        if (!m_aliases.SaveToRegistry(section))
            writer.fail();
    }
    writer.ints(kGeneralInts);
    writer.texts(kGeneralHttpTexts);
    writer.password(kHttpSubsection, kProxyPasswordValue, m_sProxyPassword, scrambleKey);
    writer.ints(kGeneralHttpInts);
    writer.texts(kGeneralTailTexts);
    return writer.ok();
}

// Mirrors SaveToRegistry table by table; a value added to one must be added to the other. For a
// section that is not a site, the members of the site block are left untouched, which
// LoadSiteSettings has to allow for.
void CStartupParms::LoadFromRegistry(const std::string& section)
{
    ProfileReader reader(*this, section);
    const std::string scrambleKey = PasswordScrambleKey();
    if (isSiteSection(section)) {
        reader.texts(kSiteTextsBefore);
        reader.ints(kSiteInts);
        reader.texts(kSiteTextsAfter);
        reader.ints(kSiteReportInts);
        m_sFtpPassword = reader.password(kFtpSubsection, kFtpPasswordValue, scrambleKey);
        m_sFtpServer = reader.text(kFtpSubsection, "FtpServer");
        m_sFtpUserName = reader.text(kFtpSubsection, "FtpUsername");
        for (const JoinedList& list : kJoinedLists)
            reader.joinedList(list);
        m_realms.LoadFromRegistry(section);
        m_aliases.LoadFromRegistry(section);
    }
    reader.ints(kGeneralInts);
    reader.texts(kGeneralHttpTexts);
    m_sProxyPassword = reader.password(kHttpSubsection, kProxyPasswordValue, scrambleKey);
    reader.ints(kGeneralHttpInts);
    reader.texts(kGeneralTailTexts);
}

std::string CStartupParms::SiteSectionOf(const std::string& start, int homePageType, bool* httpAdded)
{
    std::string key = start;
    ToForwardSlashes(key);
    key = trimmed(key);
    const bool addHttp = homePageType == kHttpSite && !StartsWithNoCase(key, "http://") &&
                         !StartsWithNoCase(key, "https://");
    if (addHttp)
        key = kHttpPrefix + key;
    if (homePageType == kSiteMapFile)
        NormalizeUrlCase(key, false);
    else
        key = lowerCase(key);
    if (httpAdded)
        *httpAdded = addHttp;
    return kSitesPrefix + key;
}

void CStartupParms::LoadSiteSettings(const std::string& startAddress, int homePageType)
{
    // Both this and m_sStartURI below are provisional: LoadFromRegistry overwrites them for a
    // known site, and the branch for an unknown site sets them again.
    m_nHomePageType = homePageType;
    std::string start = startAddress;
    if (homePageType == kHttpSite)
        NormalizeUrlCase(start, false);
    m_sStartURI = start;

    bool httpAdded = false;
    const std::string section = SiteSectionOf(start, homePageType, &httpAdded);
    // SiteSectionOf puts the prefix only into its own key, so the address is brought into line
    // here before the root and default page are derived from it.
    if (httpAdded)
        start = kHttpPrefix + start;

    if (isKnownSite(section)) {
        // The start address and its kind are those stored for the site.
        LoadFromRegistry(section);
        if (m_sSiteRoot.empty()) {
            std::string server;
            std::string object;
            std::string scheme;
            CError error;
            m_sSiteRoot = crack_URL(start, server, object, scheme, error, kCrackLenient) ? kHttpPrefix + server : start;
        }
        ToForwardSlashes(m_sSiteRoot);
        if (m_sDefaultPage.empty())
            m_sDefaultPage = kDefaultPage;
        return;
    }

    // An unknown site starts from the general defaults. This call must come first, because it also
    // reads "Page Type" and would overwrite the kind assigned below.
    LoadFromRegistry(kGeneralSection);
    m_sStartURI = start;
    m_nHomePageType = homePageType;
    m_sSiteRoot = GetUrlFolder(start);
    m_sDefaultPage = defaultPageOf(start);
    // The general section holds no site block, so these members would keep what a site loaded
    // earlier into the same record left in them.
    m_sInternetRoot.clear();
    m_realms.RemoveAll();
    m_saExcludePaths.clear();
    m_aliases.RemoveAll();
    m_saServerNames.clear();
    // "http" also matches "https" and ignores case, so web addresses get 1 and file paths such as
    // "C:\site" get 0.
    m_bCaseSensitive = StartsWithNoCase(start, "http") ? 1 : 0;
    m_bFullScan = 1;
}
