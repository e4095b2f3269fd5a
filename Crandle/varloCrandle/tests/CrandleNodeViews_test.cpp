// The engine object's node views without the bus, over the scanned map of the views' local
// site: lists by type with their filters, anchored links shown in place of pages, one
// page's record, the archived node lists and the internal pages a page links to, each
// checked against the site's own description.
//
// What the graph makes of the description: every link is an entry of its page's lists, so
// index.html's outbound list holds page.html three times (its plain link and its links to
// two places there) besides frames.html, sub/deep.html, missing.html and the mail address
// (an internal node of the site); img.gif is contained. Orphans are listed, not read, so
// orphan.html has no title.

#include "ViewsTestSite.h"

#include "ElementKinds.h"
#include "Error.h"
#include "Filter.h"
#include "GraphNode.h"
#include "GraphNodePtrList.h"
#include "ObjectStream.h"
#include "com/StreamBytes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace viewstest;

constexpr int kAnyState = 2;
constexpr int kAnyPlace = 2;
constexpr const char* kMailtoText = "mailto:webmaster@example.com";

class NodeViews : public ScannedSite {
public:
    // The records of a list, every one of them.
    std::vector<tagPageViewInfo> records(int type, const std::string& listKey, int status = kAnyState,
                                         int location = kAnyPlace, HRESULT expected = S_OK)
    {
        std::vector<tagPageViewInfo> found;
        EXPECT_EQ(engine.GetNodesForURI(type, listKey, status, location, 0, 1000, found), expected);
        return found;
    }
    int count(int type, const std::string& listKey, int status = kAnyState, int location = kAnyPlace)
    {
        int n = -1;
        EXPECT_EQ(engine.GetNumberNodesForURI(type, listKey, status, location, n), S_OK);
        return n;
    }
    // The keys the plain records (those without a fragment) stand for.
    std::set<std::string> plainKeys(const std::vector<tagPageViewInfo>& found)
    {
        std::set<std::string> keys;
        for (const tagPageViewInfo& record : found) {
            if (record.m_URI.m_Fragment.empty() && record.m_URI.m_URLFullOriginal.find('#') == std::string::npos)
                keys.insert(normalizeUriText(record.m_URI.m_URLFullOriginal, false));
        }
        return keys;
    }
    // Every file of the site and the mail address.
    std::set<std::string> validInternal()
    {
        std::set<std::string> result{kMailtoText};
        for (const SiteFile& file : SiteFiles())
            result.insert(key(file.path));
        return result;
    }
    std::set<std::string> keys(std::initializer_list<const char*> relatives)
    {
        std::set<std::string> result;
        for (const char* relative : relatives)
            result.insert(std::string(relative).starts_with("mailto:") ? std::string(relative) : key(relative));
        return result;
    }
};

TEST_F(NodeViews, EachListTypeSelectsTheNodesTheSiteDescribes)
{
    struct Case {
        int type;
        const char* page;
        int status;
        int location;
        std::set<std::string> expected;
    };
    const std::vector<Case> cases{
        // The anchored links stand for two of the three entries of page.html.
        {303, "index.html", kAnyState, 0,
         keys({"page.html", "frames.html", "sub/deep.html", "missing.html", kMailtoText})},
        {303, "index.html", 1, kAnyPlace, keys({"missing.html"})},
        {307, "index.html", kAnyState, kAnyPlace, keys({"img.gif"})},
        {308, "frames.html", kAnyState, kAnyPlace, keys({"page.html"})},
        {305, "frames.html", kAnyState, kAnyPlace, keys({"page.html"})},
        {306, "sub/deep.html", kAnyState, kAnyPlace, keys({"index.html", "sub/inner/leaf.html"})},
        {300, "", kAnyState, kAnyPlace, keys({"orphan.html"})},
        {315, "", kAnyState, kAnyPlace, keys({"orphan.html"})},
        {309, "", 1, kAnyPlace, keys({"missing.html"})},
        {309, "", 0, 0, validInternal()},
        // Selectors out of range read as valid internal nodes.
        {309, "", 7, 9, validInternal()},
        {301, "", kAnyState, kAnyPlace, {}},
        {313, "", kAnyState, kAnyPlace, {}},
        {314, "index.html", kAnyState, kAnyPlace, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " of '" + c.page + "' status " + std::to_string(c.status) +
                     " location " + std::to_string(c.location));
        const std::string listKey = *c.page ? key(c.page) : std::string();
        EXPECT_EQ(plainKeys(records(c.type, listKey, c.status, c.location)), c.expected);
    }
}

TEST_F(NodeViews, CountsAreTheSizesOfTheListsIncludingThePagesAnchoredLinksStandFor)
{
    // Seven outbound entries of index.html, and the image it contains.
    EXPECT_EQ(count(303, key("index.html"), kAnyState, 0), 7);
    // 304: outbound, frames and contained; 305: outbound and frames.
    EXPECT_EQ(count(304, key("index.html"), kAnyState, 0), 8);
    EXPECT_EQ(count(305, key("index.html"), kAnyState, 0), 7);
    EXPECT_EQ(count(305, key("frames.html")), 1);
    EXPECT_EQ(count(300, ""), 1);
    EXPECT_EQ(count(309, "", 1, kAnyPlace), 1);
    // The slow-page list takes its own filter whatever the call gives.
    EXPECT_EQ(count(312, "", 1, 1), count(312, "", kAnyState, kAnyPlace));
}

TEST_F(NodeViews, TypesTheViewsDoNotOfferAnswerSFalse)
{
    for (int type : {302, 311, 316, 199, 310, 317, 0}) {
        SCOPED_TRACE(type);
        int n = -1;
        EXPECT_EQ(engine.GetNumberNodesForURI(type, key("index.html"), 0, 0, n), S_FALSE);
        EXPECT_EQ(n, -1);
        std::vector<tagPageViewInfo> found(2);
        EXPECT_EQ(engine.GetNodesForURI(type, key("index.html"), 0, 0, 0, 10, found), S_FALSE);
        EXPECT_TRUE(found.empty());
    }
}

TEST_F(NodeViews, OutboundAnchoredLinksStandInPlaceOfThePageTheyLeadInto)
{
    const auto found = records(303, key("index.html"), kAnyState, 0);
    std::map<std::string, tagPageViewInfo> anchored;
    for (const tagPageViewInfo& record : found) {
        if (!record.m_URI.m_Fragment.empty())
            anchored[record.m_URI.m_Fragment] = record;
    }
    ASSERT_EQ(anchored.size(), 2u);
    // "sec" is offered by page.html, "nosuch" is not.
    EXPECT_EQ(anchored["sec"].m_status, 1);
    EXPECT_EQ(anchored["nosuch"].m_status, 0);
    EXPECT_EQ(anchored["nosuch"].m_bHasOutBoundLinks, 0);
    EXPECT_EQ(anchored["sec"].m_bHasOutBoundLinks, 1);
    for (auto& [label, record] : anchored) {
        SCOPED_TRACE(label);
        EXPECT_EQ(record.m_URI.m_URLFullOriginal, "file://" + (siteDir.path() / "page.html").string() + "#" + label);
        // The rest describes the home page, whose links these are.
        EXPECT_EQ(record.m_Title, "Home");
        EXPECT_EQ(record.m_kind, 1);
        EXPECT_EQ(record.m_Location, 0);
        EXPECT_EQ(record.m_bHasInBoundLinks, 0);
    }
    // The anchored records come first, then the plain ones: one record per link.
    ASSERT_EQ(found.size(), 7u);
    EXPECT_FALSE(found[0].m_URI.m_Fragment.empty());
    EXPECT_FALSE(found[1].m_URI.m_Fragment.empty());

    // 306 writes the target's key with the place and no fragment field.
    const auto contained = records(306, key("sub/deep.html"));
    const auto section = std::find_if(contained.begin(), contained.end(), [&](const tagPageViewInfo& record) {
        return record.m_URI.m_URLFullOriginal == key("page.html") + "#sec";
    });
    ASSERT_NE(section, contained.end());
    EXPECT_EQ(section->m_URI.m_Fragment, "");
    EXPECT_EQ(section->m_status, 1);
    EXPECT_EQ(section->m_Title, "Deep");
}

TEST_F(NodeViews, InboundAnchoredLinksComeFromThePagesThatWriteThem)
{
    const auto found = records(200, key("page.html"));
    std::multiset<std::string> sources;
    std::set<std::string> labels;
    for (const tagPageViewInfo& record : found) {
        if (record.m_URI.m_Fragment.empty())
            continue;
        sources.insert(record.m_Title);
        labels.insert(record.m_URI.m_Fragment);
        EXPECT_EQ(record.m_URI.m_URLFullOriginal, key("page.html"));
        EXPECT_EQ(record.m_bHasOutBoundLinks, 1);
    }
    // index.html links to "sec" and "nosuch", sub/deep.html to "sec".
    EXPECT_EQ(sources, (std::multiset<std::string>{"Home", "Home", "Deep"}));
    EXPECT_EQ(labels, (std::set<std::string>{"sec", "nosuch"}));
    // Each anchored link stands for one entry of the page that wrote it: index.html's plain
    // link and the frame set's frame remain.
    EXPECT_EQ(plainKeys(found), keys({"index.html", "frames.html"}));
    EXPECT_EQ(found.size(), 5u);
}

TEST_F(NodeViews, AFragmentKeyOfTheInboundListGivesTheOnePageLinkingThere)
{
    std::vector<tagPageViewInfo> found;
    ASSERT_EQ(engine.GetNodesForURI(200, key("page.html") + "#sec", kAnyState, kAnyPlace, 0, 10, found), S_OK);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].m_Title == "Home" || found[0].m_Title == "Deep") << found[0].m_Title;
    EXPECT_EQ(found[0].m_bHasOutBoundLinks, 0);
    EXPECT_EQ(found[0].m_bHasInBoundLinks, 0);

    for (const std::string& missingPlace : {key("page.html") + "#elsewhere", key("gone.html") + "#sec"}) {
        SCOPED_TRACE(missingPlace);
        found.assign(1, {});
        EXPECT_EQ(engine.GetNodesForURI(200, missingPlace, kAnyState, kAnyPlace, 0, 10, found), S_FALSE);
        EXPECT_TRUE(found.empty());
    }
}

TEST_F(NodeViews, RecordsComeInAWindowOfTheWholeList)
{
    const auto whole = records(309, "", 0, 0);
    ASSERT_EQ(whole.size(), validInternal().size());
    const int size = static_cast<int>(whole.size());
    std::vector<tagPageViewInfo> part;
    std::vector<std::string> joined;
    for (int first = 0; first < size + 3; first += 3) {
        ASSERT_EQ(engine.GetNodesForURI(309, "", 0, 0, first, 3, part), S_OK);
        EXPECT_EQ(part.size(), static_cast<std::size_t>(std::clamp(size - first, 0, 3)));
        for (const auto& record : part)
            joined.push_back(record.m_URI.m_URLFullOriginal);
    }
    std::vector<std::string> all;
    for (const auto& record : whole)
        all.push_back(record.m_URI.m_URLFullOriginal);
    EXPECT_EQ(joined, all);
    for (int max : {0, -4}) {
        ASSERT_EQ(engine.GetNodesForURI(309, "", 0, 0, 0, max, part), S_OK);
        EXPECT_TRUE(part.empty());
    }
}

TEST_F(NodeViews, PlainRecordsCarryTheElementsFields)
{
    const auto found = records(309, "", 0, 0);
    std::map<std::string, tagPageViewInfo> byKey;
    for (const tagPageViewInfo& record : found)
        byKey[normalizeUriText(record.m_URI.m_URLFullOriginal, false)] = record;
    for (const SiteFile& file : SiteFiles()) {
        SCOPED_TRACE(file.path);
        ASSERT_TRUE(byKey.contains(key(file.path)));
        const tagPageViewInfo& record = byKey[key(file.path)];
        EXPECT_EQ(record.m_Title, file.path == "orphan.html" ? "" : file.title);
        EXPECT_EQ(record.m_kind, file.path == "img.gif" ? kElementGif : kElementHtml);
        EXPECT_EQ(record.m_status, 1);
        EXPECT_EQ(record.m_Location, 0);
        EXPECT_EQ(record.m_hasActiveContent, file.path == "sub/deep.html" ? 1 : 0);
        EXPECT_EQ(record.m_bHasInBoundLinks, file.path == "orphan.html" ? 0 : 1);
        const bool links = file.body.find("href") != std::string::npos || file.path == "frames.html";
        EXPECT_EQ(record.m_bHasOutBoundLinks, links ? 1 : 0);
    }
}

TEST_F(NodeViews, OnePagesRecord)
{
    tagPageViewInfo record;
    ASSERT_EQ(engine.GetIndividualNodeInfo(key("index.html"), record), S_OK);
    EXPECT_EQ(normalizeUriText(record.m_URI.m_URLFullOriginal, false), key("index.html"));
    EXPECT_EQ(record.m_Title, "Home");
    EXPECT_EQ(record.m_kind, 1);
    EXPECT_EQ(record.m_status, 1);
    EXPECT_EQ(record.m_bHasOutBoundLinks, 1);
    EXPECT_EQ(record.m_bHasInBoundLinks, 1);

    ASSERT_EQ(engine.GetIndividualNodeInfo(key("orphan.html"), record = {}), S_OK);
    EXPECT_EQ(normalizeUriText(record.m_URI.m_URLFullOriginal, false), key("orphan.html"));
    EXPECT_EQ(record.m_bHasOutBoundLinks, 0);
    EXPECT_EQ(record.m_bHasInBoundLinks, 0);

    // An unknown page: three empty texts and state 0.
    record.m_URI.m_URLOriginal = record.m_URI.m_URLFullOriginal = record.m_Title = "x";
    record.m_status = 5;
    ASSERT_EQ(engine.GetIndividualNodeInfo(key("gone.html"), record), S_OK);
    EXPECT_EQ(record.m_URI.m_URLOriginal, "");
    EXPECT_EQ(record.m_URI.m_URLFullOriginal, "");
    EXPECT_EQ(record.m_Title, "");
    EXPECT_EQ(record.m_status, 0);

    // A place in a page: the page linking there, with the link's state.
    ASSERT_EQ(engine.GetIndividualNodeInfo(key("page.html") + "#nosuch", record = {}), S_OK);
    EXPECT_EQ(record.m_Title, "Home");
    EXPECT_EQ(record.m_status, 0);
    ASSERT_EQ(engine.GetIndividualNodeInfo(key("page.html") + "#sec", record = {}), S_OK);
    EXPECT_TRUE(record.m_Title == "Home" || record.m_Title == "Deep") << record.m_Title;
    EXPECT_EQ(record.m_status, 1);
    // A place no link names: the key's page, state 0.
    ASSERT_EQ(engine.GetIndividualNodeInfo(key("page.html") + "#elsewhere", record = {}), S_OK);
    EXPECT_EQ(record.m_Title, "Page");
    EXPECT_EQ(record.m_status, 0);
}

TEST_F(NodeViews, OutboundRelation)
{
    struct Case {
        const char* parent;
        const char* child;
        int result;
    };
    for (const Case& c : {Case{"index.html", "page.html", 1}, Case{"index.html", "sub/deep.html", 1},
                          Case{"page.html", "sub/deep.html", 0}, Case{"orphan.html", "index.html", 0}}) {
        SCOPED_TRACE(std::string(c.parent) + " -> " + c.child);
        int result = -1;
        ASSERT_EQ(engine.IsOutboundOf(key(c.parent), key(c.child), result), S_OK);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(NodeViews, NodesOfArchivesTheListWithAStatus)
{
    auto nodesOf = [&](int type, const std::string& url, IStream* filter, HRESULT expected) {
        ComPtr<IStream> nodes;
        ComPtr<IStream> status;
        EXPECT_EQ(engine.NodesOf(type, url, filter, nodes, status), expected);
        std::set<std::string> keys;
        if (expected != S_OK) {
            EXPECT_FALSE(nodes);
            EXPECT_FALSE(status);
            return keys;
        }
        CGraphNodePtrList list;
        EXPECT_TRUE(UTL::ArchiveFromStream(list, nodes.get(), false));
        for (CGraphNode* node : list)
            keys.insert(node->key_text());
        CObList_DeleteAll(list);
        CError error;
        EXPECT_TRUE(UTL::ArchiveFromStream(error, status.get(), false));
        EXPECT_TRUE(error.is_ok());
        return keys;
    };
    // Without a filter every node passes.
    EXPECT_EQ(nodesOf(303, key("index.html"), nullptr, S_OK),
              keys({"page.html", "frames.html", "sub/deep.html", "missing.html", kMailtoText}));
    CFilter broken(CFilter::kBrokenOnly, CFilter::kAnyPlace);
    ComPtr<IStream> brokenStream = UTL::CreateStream(broken);
    EXPECT_EQ(nodesOf(309, "", brokenStream.get(), S_OK), keys({"missing.html"}));
    EXPECT_EQ(nodesOf(311, "", nullptr, S_OK), std::set<std::string>{});
    // Types of the record views alone, and unknown types.
    for (int type : {304, 305, 314, 999})
        nodesOf(type, key("index.html"), nullptr, S_FALSE);
    // A filter stream that holds no filter.
    ComPtr<IStream> garbage = StreamFromBytes({1, 2, 3});
    ComPtr<IStream> nodes;
    ComPtr<IStream> status;
    EXPECT_EQ(engine.NodesOf(309, "", garbage.get(), nodes, status), E_INVALIDARG);
}

TEST_F(NodeViews, OutboundInternalLinksAreValidInternalPagesOnly)
{
    int count = -1;
    std::vector<tagChildNodeInfo> found;
    ASSERT_EQ(engine.GetOutBoundInternalLinks(key("index.html"), 20, count, found), S_OK);
    std::multiset<std::string> names;
    for (const tagChildNodeInfo& record : found)
        names.insert(record.m_Name);
    // Each page once; not the image, the missing page or the mail address. The names are
    // the pages' URL texts: their paths.
    const std::string folder = siteDir.path().string();
    EXPECT_EQ(names, (std::multiset<std::string>{folder + "/page.html", folder + "/frames.html",
                                                 folder + "/sub/deep.html"}));
    EXPECT_EQ(count, 3);
    ASSERT_EQ(engine.GetOutBoundInternalLinks(key("index.html"), 1, count, found), S_OK);
    EXPECT_EQ(found.size(), 1u);
    EXPECT_EQ(count, 1);
}

}  // namespace
