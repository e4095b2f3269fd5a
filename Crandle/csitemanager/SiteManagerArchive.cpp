// The site manager's archive inside the site-map file: schema key, cookie-manager text,
// the link graph, the remote directory of old maps and the manager's own fields. Storing
// always writes "manager4" with the current field layout; loading reads schemas 0 to 4 and
// the field layouts of file versions 1, 4 and the later ones.
//
// A load builds a new graph and reads every field into a staging record; the manager takes
// them over only when the whole archive was read, so a load that fails leaves the manager
// as it was.

#include "SiteManager.h"

#include "ArchiveCount.h"
#include "CookieManager.h"
#include "HelperSwitches.h"
#include "LinkGraph.h"
#include "ProgressMessage.h"
#include "RemoteDirectory.h"
#include "RuntimeScope.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VarloRunTime.h"
#include "XTag.h"
#include "framework/Archive.h"
#include "framework/SchemaKeyBlock.h"

#include <algorithm>

namespace {

// The order is part of the format: load turns the index of the key it finds into the schema
// number, and store writes entry 0. A new key at the front would also need the 4 in that
// calculation raised.
constexpr std::string_view kManagerKeys[] = {"manager4", "manager3", "manager2", "manager1"};
constexpr std::uint32_t kManagerTrace = crSerialization;
constexpr const char* kUpdatingText = "Updating site map data.";

// The flag is stored inverted: 0 means valid, 1 means not valid. The day value is written in both
// cases, so a date takes the same space in the archive whether it is valid or not.
void writeDate(CArchive& ar, const DateTimeValue& date)
{
    ar << static_cast<std::int32_t>(date.valid ? 0 : 1) << date.days;
}

DateTimeValue readDate(CArchive& ar)
{
    std::int32_t status = 0;
    DateTimeValue date;
    ar >> status >> date.days;
    // Any status other than 0 counts as invalid, not just the 1 that writeDate produces.
    date.valid = status == 0;
    return date;
}

// The stored home page of a schema-0 archive is relative to the site root.
std::string joinHomePage(const std::string& root, const std::string& page)
{
    // A slash is inserted only when neither side brings one: "root" and "page" give "root/page",
    // while "root/" and "page" are simply joined.
    const bool rootSlash = !root.empty() && root.back() == '/';
    const bool pageSlash = !page.empty() && page.front() == '/';
    return rootSlash || pageSlash ? root + page : root + "/" + page;
}

}  // namespace

// What a load reads before the manager takes it over.
struct CSiteManager::LoadedFields {
    // The defaults matter: a field that the archive's schema or file version does not contain
    // keeps the value given here, and that value reaches the manager.
    int siteKind = kNoSite;
    std::string siteRoot;
    std::string siteString;
    std::string homePage;
    std::string spareText;
    int levelLimit = kUnlimitedLevel;
    int levelReached = 0;
    std::vector<std::string> spareTexts;
    DateTimeValue scanStart;
    DateTimeValue scanEnd;
    int filesDone = 0;
    std::array<std::int32_t, 4> spare {};
    int scanStatus = kMapLoaded;
    std::string oldText1;
    std::string oldText2;
    std::string oldText3;
};

void CSiteManager::send_archive_progress(const std::string& text, int startMark, int percent)
{
    send_progress_details(CProgressMessage::SerializeProgress(text, startMark, percent));
}

void CSiteManager::Serialize(CArchive& ar)
{
    CRuntimeScope scope(kManagerTrace, "CSiteManager::Serialize");
    if (ar.IsStoring())
        store(ar);
    else
        load(ar);
}

void CSiteManager::store(CArchive& ar)
{
    // The key width must be the one load passes to ReadSchemaKeyBlock.
    WriteSchemaKeyBlock(ar, kManagerKeys[0], kSiteModelKeyWidth);
    CXTag cookies;
    TCookieManager::instance().toXTag(cookies, "");
    std::string cookieText;
    cookies.toText(cookieText, false);
    ar << cookieText;

    send_archive_progress(kUpdatingText, 1, 1);
    m_pLinkGraph->Serialize(ar);

    // The casts fix the stored width at 32 bits; load reads these numbers back through a 32-bit
    // variable, in this same order.
    ar << static_cast<std::int32_t>(m_nSiteKind) << m_sSiteRoot << m_sSiteString << m_sHomePage << m_sSpareText;
    ar << static_cast<std::int32_t>(m_nLevelLimit) << static_cast<std::int32_t>(m_nLevelReached.load());
    WriteStringArray(ar, m_spareTexts);
    writeDate(ar, scan_start());
    writeDate(ar, scan_end());
    ar << static_cast<std::int32_t>(m_nFilesDone.load());
    // No count is written ahead of these numbers, so the array's size is itself part of the
    // format.
    for (const std::int32_t spare : m_nSpare)
        ar << spare;
    ar << static_cast<std::int32_t>(m_nScanStatus.load());
}

void CSiteManager::load(CArchive& ar)
{
    const int keyIndex = ReadSchemaKeyBlock(ar, kManagerKeys, kSiteModelKeyWidth);
    // Index 0 ("manager4") gives schema 4 and index 3 ("manager1") gives 1; a negative index,
    // meaning no known key, is treated as schema 0. The file version is a separate number, and the
    // branches below test both.
    const int schema = keyIndex < 0 ? 0 : 4 - keyIndex;
    const int fileVersion = GetSiteMapFileVersion();

    std::string cookieText;
    if (schema == 4)
        ar >> cookieText;

    send_archive_progress(kUpdatingText, 1, 1);
    auto graph = std::make_unique<CLinkGraph>();
    // The back pointer is set before the graph reads itself, while the manager still holds its
    // previous graph.
    graph->m_pSiteManager = this;
    graph->Serialize(ar);

    std::unique_ptr<CRemoteDirectory> remote;
    // Only schemas 0 and 1 carry a remote directory, and it sits between the graph and the
    // manager's fields, so it has to be read here to keep the stream in step.
    if (schema <= 1) {
        remote = std::make_unique<CRemoteDirectory>();
        remote->Serialize(ar);
    }

    LoadedFields fields;
    const bool oldLayout = fileVersion == 1 || fileVersion == 4;
    std::int32_t number = 0;
    ar >> number;
    fields.siteKind = number;
    ar >> fields.siteRoot >> fields.siteString;
    // These archives hold one more string at this point. Its value is not used, but skipping the
    // read would shift every field after it.
    if (oldLayout || schema == 0) {
        std::string dropped;
        ar >> dropped;
    }
    ar >> fields.homePage >> fields.spareText;
    ar >> number;
    fields.levelLimit = number;
    ar >> number;
    fields.levelReached = number;
    if (oldLayout) {
        ar >> fields.oldText1 >> fields.oldText2;
        std::uint32_t length = 0;
        ar >> length;
        // The length comes from the file, so it is checked against the bytes left before the
        // string is resized; a damaged length then ends in an exception instead of a huge
        // allocation.
        if (length > ar.GetBytesLeft())
            throw CArchiveException(CArchiveException::endOfFile, ar.GetFile()->GetFilePath());
        fields.oldText3.resize(length);
        ar.ReadExact(fields.oldText3.data(), length);
        // Version 1 has no text list, so its load leaves the manager's list empty.
        if (fileVersion == 4)
            fields.spareTexts = ReadStringArray(ar);
        if (fileVersion == 1) {
            for (std::string* text : {&fields.siteRoot, &fields.siteString, &fields.homePage})
                std::replace(text->begin(), text->end(), '\\', '/');
        }
    } else {
        if (schema == 0)
            fields.homePage = joinHomePage(fields.siteRoot, fields.homePage);
        fields.spareTexts = ReadStringArray(ar);
        fields.scanStart = readDate(ar);
        fields.scanEnd = readDate(ar);
        // From file version 7 on, the file count and the spare numbers follow the dates; for
        // earlier versions both stay 0.
        if (fileVersion > 6) {
            ar >> number;
            fields.filesDone = number;
            for (std::int32_t& spare : fields.spare)
                ar >> spare;
        }
        if (schema >= 3) {
            ar >> number;
            fields.scanStatus = number;
        }
        if (schema == 0) {
            // The rebuild works on the new graph before the takeover, so an exception here still
            // leaves the manager's own graph in place.
            graph->rebuild_URIs();
            graph->rebuild();
        }
    }

    // Everything is read: the manager takes it over.
    if (schema == 4) {
        CXTag tree;
        // Text that does not parse leaves the cookie manager as it is, and the load carries on.
        if (tree.parse(cookieText))
            TCookieManager::instance().fromXTag(tree);
    }
    m_pLinkGraph = std::move(graph);
    m_nSiteKind = fields.siteKind;
    m_sSiteRoot = std::move(fields.siteRoot);
    m_sSiteString = std::move(fields.siteString);
    m_sHomePage = std::move(fields.homePage);
    m_sSpareText = std::move(fields.spareText);
    m_nLevelLimit = fields.levelLimit;
    m_nLevelReached = fields.levelReached;
    m_spareTexts = std::move(fields.spareTexts);
    // The old layout ends here. The remote directory is handed to the manager unconverted, or as
    // null from schema 2 on, and scan dates, file counts, scan status, state and site URIs are not
    // touched.
    if (oldLayout) {
        m_sOldText1 = std::move(fields.oldText1);
        m_sOldText2 = std::move(fields.oldText2);
        m_sOldText3 = std::move(fields.oldText3);
        m_pRemoteDirectory = std::move(remote);
        compute_average_times();
        return;
    }
    {
        // Both dates change under one lock, so code that takes m_datesLock cannot see a new start
        // beside an old end.
        std::lock_guard lock(m_datesLock);
        m_scanStart = fields.scanStart;
        m_scanEnd = fields.scanEnd;
    }
    m_nFilesDone = fields.filesDone;
    m_nFilesDoneEarlierPasses = 0;
    m_nSpare = fields.spare;
    m_nScanStatus = fields.scanStatus;
    // This builds from the site root, home page and site string members and writes into
    // m_pLinkGraph, so it has to come after they are taken over.
    rebuild_site_uris();
    compute_average_times();
    m_nState = kMapLoaded;
    // Conversion goes into the graph the manager now owns; the remote directory itself is released
    // when load returns.
    if (remote)
        m_pLinkGraph->ConvertRemote(*remote);
}

void CSiteManager::rebuild_site_uris()
{
    const bool caseSensitive = case_sensitive();
    // An empty text yields a null URI, so users of these members must expect null.
    replace_site_uri(m_pSiteUri, m_sSiteRoot.empty() ? nullptr : createURIObject(m_sSiteRoot, {}, !caseSensitive));
    replace_site_uri(m_pHomeUri, m_sHomePage.empty() ? nullptr : createURIObject(m_sHomePage, {}, !caseSensitive));
    // The root URI is a copy of the home URI when home and site URIs both exist and are of the
    // same kind; otherwise it is built from the site string. Cloning gives the root its own
    // object, so replacing one later does not affect the other.
    if (m_pHomeUri && m_pSiteUri && m_pHomeUri->kind == m_pSiteUri->kind)
        replace_site_uri(m_pRootUri, m_pHomeUri->clone());
    else
        replace_site_uri(m_pRootUri, m_sSiteString.empty() ? nullptr : createURIObject(m_sSiteString, {}, !caseSensitive));
    // The hierarchy's door stays locked until the function returns, so the case rule, the root and
    // its placement change as one step for others that take the same lock.
    CDoorLock lock(m_pLinkGraph->m_vhdoor, __FILE_NAME__, __LINE__);
    m_pLinkGraph->m_VirtualHierarchy.setCaseSensitive(caseSensitive);
    m_pLinkGraph->m_VirtualHierarchy.set_root(m_sSiteRoot);
    m_pLinkGraph->m_VirtualHierarchy.placeRootBelowTop();
}
