/*
 * Supplies the label, style, icon and value text for the lines of the site-properties section. A
 * list constructor passes its kind numbers to fill, which builds one item per kind; the item looks
 * up its fixed parts in a table and fetches its scan parameters. GetValueText then picks the
 * source by kind: the statistics shared by the items, a call to the engine at that moment, or the
 * item's own parameters. The kind number ties the table, the switches and the two lists together,
 * so a change to one must be carried through the others.
 */
#include "SitePropertyItem.h"

#include "CrandleClient.h"
#include "NumberText.h"
#include "ObjectBytes.h"

#include <array>
#include <stdexcept>

// GetValueText reads this record without looking at the flag, so after a failed fetch the totals
// come from whatever the record then holds.
CSiteStatistics CSitePropertyItem::s_Statistics;
bool CSitePropertyItem::s_bStatisticsLoaded = false;

namespace {

struct KindInfo {
    const char* label;
    int style;
    int icon;
};

constexpr int D = CSitePropertyItem::kData;
constexpr int H = CSitePropertyItem::kHeading;
constexpr int C = CSitePropertyItem::kCaption;
constexpr int L = CSitePropertyItem::kList;

// The position of a row is its kind number, used by the switches and lists below; a row inserted
// in the middle would shift each later kind. Kinds 1, 4 and 6 have an empty label because their
// value text brings its own caption.
constexpr std::array<KindInfo, CSitePropertyItem::kKindCount> kKinds {{
    {"General Site Information", H, 0},
    {"", C, 0},
    {"Number of levels read on site:", D, 0},
    {"Total scan time:", D, 0},
    {"", C, 0},
    {"Site Root:", D, 0},
    {"", C, 0},
    {"Total number of links not found:", D, 9},
    {"Total number of external links:", D, 13},
    {"Total number of files:", D, 0},
    {"Total number of GIF files:", D, 10},
    {"Total number of JPEG files:", D, 11},
    {"Total number of mailto links:", D, 12},
    {"Total number of pages with active content:", D, 7},
    {"Total number of pages with ActiveX controls:", D, 4},
    {"Total number of pages with forms:", D, 3},
    {"Total number of pages with frames:", D, 2},
    {"Total number of pages with Java applets:", D, 1},
    {"Total number of pages with JavaScript:", D, 5},
    {"Total number of pages with VB script:", D, 6},
    {"Total site size:", D, 0},
    {"Total number of pages:", D, 8},
    {"User agent:", D, 0},
    {"Site Totals", H, 0},
    {"HTML Page Information", H, 0},
    {"Total number of failed Vettics:", D, 14},
    {"Scan status:", D, 0},
    {"Excluded Files and Directories:", L, 21},
    {"Excluded Files and Directories based on\r\nRobots.txt file:", L, 20},
    {"Realms:", L, 17},
    {"Aliases:", L, 24},
    {"Ftp Information:", L, 18},
    {"Other Servers treated as part of this site:", L, 22},
    {"Proxy Information:", L, 0},
    {"Treat all calls to the same Domino object\r\nwith the following actions as identical:", L, 19},
    {"Internet Site Root:", D, 0},
    {"Default Page Name:", D, 0},
    {"Site Scan is Case Sensitive:", D, 0},
    {"Scan How Many Levels:", D, 0},
    {"", D, 0},
}};

constexpr const char* kNotApplicable = "n/a";

// Engine site properties read by the items.
constexpr int kLevelsRead = 52;
constexpr int kHomePageType = 56;
constexpr int kSiteState = 65;

std::string withSlash(std::string path)
{
    // An empty path becomes "/", and a path that already ends in a slash is left as it is.
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::string count(std::uint32_t value)
{
    return FormatWithThousands(value);
}

std::string userAgentName(int code)
{
    switch (code) {
    case 0: return "Generic";
    case 1: return "Internet Explorer 3.x";
    case 2: return "Netscape Navigator 3.x";
    case 4: return "Internet Explorer 4.x";
    case 5: return "Netscape Navigator 4.x";
    case 6: return "Internet Explorer 5.x";
    // Codes without a case, 3 among them, give an empty text.
    default: return "";
    }
}

std::string statusName(int state)
{
    switch (state) {
    case 8: return "Scan interrupted";
    case 5: return "Scan stopped by user";
    case 3: return "Scan complete";
    case 7: return "Site map loaded";
    // The 0 that engineText starts from has no case either, so it reads as "Unknown".
    default: return "Unknown";
    }
}

// "label" + value + CR LF, or label + "n/a" + CR LF for an empty value.
std::string line(const char* label, const std::string& value, bool lineBreak = true)
{
    return label + (value.empty() ? std::string(kNotApplicable) : value) + (lineBreak ? "\r\n" : "");
}

}  // namespace

CSitePropertyItem::CSitePropertyItem(int kind, CCrandleClient& engine) : m_nKind(kind), m_pSiteManager(&engine)
{
    // Checked before the engine is asked for anything, and before the table lookup below, which
    // does not check its index.
    if (kind < 0 || kind >= kKindCount)
        throw std::out_of_range("site property kind " + std::to_string(kind));
    std::vector<std::uint8_t> archived;
    // A failed call or an empty answer does not stop the construction: m_Params keeps its default
    // values, and listText then shows those.
    if (engine.call([](CCrandleProxy& e) { return e.GetStartupParams(); }, archived) == S_OK && !archived.empty())
        UTL::ObjectFromBytes(m_Params, archived);
    int homePageType = 0;
    engine.call([](CCrandleProxy& e) { return e.GetSitePropInt(kHomePageType); }, homePageType);
    // Lets listText answer "n/a" for kinds 31, 32 and 34, whatever the parameters hold.
    m_bLocalSite = homePageType == CStartupParms::kLocalSite;
    // One successful fetch serves the items that follow. The flag is set only after the bytes were
    // also decoded, so an answer that cannot be read is asked for again by the next item.
    if (!s_bStatisticsLoaded) {
        std::vector<std::uint8_t> statistics;
        if (engine.call([](CCrandleProxy& e) { return e.fetch_site_properties(); }, statistics) == S_OK &&
            UTL::ObjectFromBytes(s_Statistics, statistics))
            s_bStatisticsLoaded = true;
    }
    const KindInfo& info = kKinds[static_cast<std::size_t>(kind)];
    m_sLabel = info.label;
    m_nStyle = info.style;
    m_nIcon = info.icon;
}

std::string CSitePropertyItem::GetValueText() const
{
    const TSiteCounts& c = s_Statistics.counts();
    switch (m_nKind) {
    // Broken links and broken anchors share one line: 3 and 2 give 5.
    case 7: return count(c.m_broken_links + c.m_broken_anchors);
    case 8: return count(c.m_external);
    case 9: return count(c.m_all_files);
    // The indexes into m_kinds follow kFileKindElementNames: 3 is gif, 4 is jpeg and 9 is mail_to.
    case 10: return count(c.m_kinds[3]);
    case 11: return count(c.m_kinds[4]);
    case 12: return count(c.m_kinds[9]);
    case 13: return count(c.m_pages_with_activecontent);
    case 14: return count(c.m_pages_with_activex);
    case 15: return count(c.m_pages_with_forms);
    case 16: return count(c.m_pages_with_frames);
    case 17: return count(c.m_pages_with_java);
    case 18: return count(c.m_pages_with_java_script);
    case 19: return count(c.m_pages_with_vbscript);
    // Pages are more than HTML files: the sum takes in html (1), cgi (10), word_document (39) and
    // flash_document (43).
    case 21: return count(c.m_kinds[1] + c.m_kinds[10] + c.m_kinds[39] + c.m_kinds[43]);
    case 25: return count(c.m_failed_assertions);
    case 0:
    case 23:
    case 24:
    case 39: return "";
    default: break;
    }
    // Kind 28, the robots text, lies within the range of the parameter lists but is held by the
    // engine, so it goes to engineText with the lower kinds.
    if (m_nKind >= 27 && m_nKind != 28)
        return listText();
    return engineText(m_nKind);
}

// The values the engine gives at the moment they are asked for.
std::string CSitePropertyItem::engineText(int kind) const
{
    CCrandleClient& engine = *m_pSiteManager;
    // The results of the calls below are not checked; text and number start out empty and zero so
    // that there is a defined value to format.
    std::string text;
    int number = 0;
    switch (kind) {
    case 1:
        engine.call([](CCrandleProxy& e) { return e.GetHomePage(); }, text);
        return text + " - Site Properties";
    case 2:
        engine.call([](CCrandleProxy& e) { return e.GetSitePropInt(kLevelsRead); }, number);
        return std::to_string(number);
    case 3:
        engine.call([](CCrandleProxy& e) { return e.GetScanDuration(); }, text);
        return text;
    case 4:
        engine.call([](CCrandleProxy& e) { return e.ServerTypeString(); }, text);
        return "Server Type: " + text;
    case 5:
        engine.call([](CCrandleProxy& e) { return e.GetSiteRoot(); }, text);
        return withSlash(text);
    case 6:
        engine.call([](CCrandleProxy& e) { return e.GetStartTime(1); }, text);
        return "Scan Start Time: " + text;
    case 20: {
        double size = 0;
        engine.call([](CCrandleProxy& e) { return e.GetTotalSiteSize(); }, size);
        return FormatByteSizeText(size, true);
    }
    case 22:
        engine.call([](CCrandleProxy& e) { return e.GetUserAgent(); }, number);
        return userAgentName(number);
    case 26:
        engine.call([](CCrandleProxy& e) { return e.GetSitePropInt(kSiteState); }, number);
        return statusName(number);
    case 28:
        // This call fills two results, of which only the text is used.
        engine.call([](CCrandleProxy& e) { return e.GetRobotsText(); }, number, text);
        return text;
    default: return "";
    }
}

// The values made from the item's copy of the scan parameters.
std::string CSitePropertyItem::listText() const
{
    const CStartupParms& p = m_Params;
    std::string text;
    switch (m_nKind) {
    case 27:
        // Walks from the last path to the first and puts a comma after each one: "a" and "b" give
        // "b,a,". The realms and aliases below put the separator between entries instead.
        for (auto at = p.m_saExcludePaths.rbegin(); at != p.m_saExcludePaths.rend(); ++at)
            text += *at + ",";
        return text;
    case 29:
        // The comparison comes before the decrement, so the unsigned index runs from the last
        // realm down to 0, and an empty list skips the loop.
        for (std::size_t i = p.m_realms.GetSize(); i-- > 0;)
            text += (text.empty() ? "" : ", ") + p.m_realms[i].m_sRealm;
        return text;
    case 30: {
        std::vector<std::string> aliases;
        for (const CAlias& alias : p.m_aliases)
            aliases.push_back(alias.m_sAlias);
        // The aliases come out in reverse as well: "a", "b" and "c" give "c, b, a".
        for (auto at = aliases.rbegin(); at != aliases.rend(); ++at)
            text += (text.empty() ? "" : ", ") + *at;
        return text;
    }
    case 31:
        if (m_bLocalSite)
            return kNotApplicable;
        // The password line tells only whether one is set: the six stars do not vary with its
        // length. As the last line it has no line break.
        return line("Server and Path:    ", p.m_sFtpServer) + line("Username:             ", p.m_sFtpUserName) +
               "Password:              " + (p.m_sFtpPassword.empty() ? kNotApplicable : "******");
    case 32:
        if (m_bLocalSite)
            return kNotApplicable;
        // "none" means an empty list on a site where the setting applies; "n/a" above means that
        // it does not apply.
        if (p.m_saServerNames.empty())
            return "none";
        for (const std::string& server : p.m_saServerNames)
            text += (text.empty() ? "" : "\r\n") + server;
        return text;
    case 33: {
        std::string exceptions;
        // Each semicolon becomes a line break and 30 spaces, so that further exceptions continue
        // on indented lines of their own.
        for (const char c : p.m_sProxyExceptions)
            exceptions += c == ';' ? "\r\n" + std::string(30, ' ') : std::string(1, c);
        return line(" Server Address:    ", p.m_sProxyAddress) + line(" Exceptions:           ", exceptions) +
               line(" Username:            ", p.m_sProxyUserName) + " Password:             " +
               (p.m_sProxyPassword.empty() ? kNotApplicable : "******");
    }
    case 34: {
        if (m_bLocalSite)
            return kNotApplicable;
        // The rows are in output order, not bit order, which is why bit 8 stands between 2 and 3.
        // Flags of 0x101 give "?OpenView" and "?OpenDocument" on two lines.
        static constexpr std::pair<int, const char*> kActions[] = {
            {0, "?OpenView"},     {1, "?OpenForm"},     {2, "?ReadForm"},
            {8, "?OpenDocument"}, {3, "?CreateDocument"}, {4, "?EditDocument"},
            {5, "?SaveDocument"}, {6, "?OpenDatabase"}, {7, "?OpenNavigator"},
        };
        for (const auto& [bit, action] : kActions)
            if ((p.m_nLotusFlags >> bit) & 1)
                text += (text.empty() ? "" : "\r\n") + std::string(action);
        return text.empty() ? "none" : text;
    }
    // The empty case is tested first because withSlash would turn it into "/".
    case 35: return p.m_sInternetRoot.empty() ? kNotApplicable : withSlash(p.m_sInternetRoot);
    case 36: return p.m_sDefaultPage;
    case 37: return p.m_bCaseSensitive ? "Yes" : "No";
    // A full scan hides the level limit, even if one is stored.
    case 38: return p.m_bFullScan ? "All" : FormatWithThousands(static_cast<std::int32_t>(p.m_nLevelLimit));
    default: return "";
    }
}

void CSitePropertyList::fill(const std::vector<int>& kinds, CCrandleClient* engine)
{
    if (!engine)
        return;
    // Each constructor makes its own two engine calls for parameters and site kind, so the 25
    // summary lines cost 50 calls besides the statistics.
    for (const int kind : kinds)
        m_items.push_back(std::make_unique<CSitePropertyItem>(kind, *engine));
}

CSiteSummaryList::CSiteSummaryList(CCrandleClient* engine)
{
    // The order is the layout: heading 0 opens the general lines, 23 the site totals and 24 the
    // page counts, each heading covering the kinds up to the next one.
    fill({1, 6, 4, 0, 26, 9, 2, 20, 3, 23, 21, 10, 11, 7, 25, 12, 8, 24, 17, 18, 14, 19, 16, 15, 13}, engine);
}

CSiteSettingsList::CSiteSettingsList(CCrandleClient* engine)
{
    fill({1, 6, 0, 5, 35, 36, 37, 38, 22, 3, 27, 28, 29, 30, 32, 31, 33, 34}, engine);
}
