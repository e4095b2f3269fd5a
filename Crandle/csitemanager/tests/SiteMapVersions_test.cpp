// Site maps of every file version (6, 7, 8) and site-manager and link-graph schema (0 to
// 4), built byte by byte from their layouts around a small graph, each loading to the same
// known site map and coming back as version 8 when stored again; hostile counts; two
// versions read at once.

#include "ActiveMap.h"
#include "AnchoredLink.h"
#include "Element.h"
#include "GraphNode.h"
#include "HelperSwitches.h"
#include "LinkGraph.h"
#include "SiteManager.h"
#include "SiteMapFile.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "TestEnvironment.h"
#include "UriFactory.h"
#include "VirtualHierarchy.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"
#include "framework/SchemaKeyBlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

// Checks site-map reading and storing by round trip: SourceGraph holds a small live graph,
// buildMap writes it field by field in a chosen Layout, LoadSiteMapBytes reads the bytes back, and
// expectKnownMap compares the result with fixed values. The same Layout goes to builder and
// checker, so a value written for one version or schema has its expected counterpart in the other
// function, and the two must change together. The later tests bend one input of buildMap, such as
// the node count or the identities, or leave it out and store a live manager.
enum class Signature { Current, Eight, Seven, None };

// The version and the schema vary separately: the version switches single fields on through tests
// such as version > 6, while the schema decides which key blocks appear and where the totals
// stand. The signature settles what heads the file and has to fit the version: Current and Eight
// go with 8, Seven with 7, None with 6.
struct Layout {
    int version;
    int schema;
    Signature signature;
};

// Names the failing layout in a trace. A scoped enum does not convert to a number by itself, hence
// the cast: {7, 3, Signature::Seven} gives "version 7 schema 3 signature 2".
std::string layoutName(const Layout& layout)
{
    return "version " + std::to_string(layout.version) + " schema " + std::to_string(layout.schema) + " signature " +
           std::to_string(static_cast<int>(layout.signature));
}

// The graph every map holds: a home page linking to a page of the site (with an anchored
// link into it) and showing an image.
class SourceGraph {
public:
    // The members are built before this body runs, so the manager's graph is ready for node(). A
    // link takes two calls, one for the source's list and one for the target's; a link added here
    // with just one of them would leave the two ends disagreeing.
    SourceGraph()
    {
        home = node("http://site.example/index.html", kElementHtml);
        page = node("http://site.example/a.html", kElementHtml);
        image = node("http://site.example/img.gif", kElementGif);
        graph().add_outbound_link(home, page);
        graph().add_inbound_link(home, page);
        graph().add_contained_link(home, image, "");
        graph().add_inbound_link(home, image);
        auto link = std::make_unique<CAnchoredLink>();
        link->set_label("part");
        link->m_pSourcePage = home;
        link->m_pTargetPage = page;
        // The pointer has to be taken before the move empties link. Ownership passes with the
        // unique_ptr in the next call, and the target's side gets the plain pointer to the same
        // object.
        CAnchoredLink* raw = link.get();
        graph().add_anchored_link(home, std::move(link));
        graph().add_inbound_anchor(page, raw);
    }

    CLinkGraph& graph() { return manager.link_graph(); }

    // The order of these members matters: manager is given the addresses of legacy and params, so
    // both are declared before it and outlive it, and environment is set up before them and torn
    // down last.
    testsupport::IsolatedEnvironment environment;
    CStartupParms legacy;
    TStartupParameters params;
    CSiteManager manager {nullptr, &legacy, &params};
    CGraphNode* home = nullptr;
    CGraphNode* page = nullptr;
    CGraphNode* image = nullptr;

private:
    // Inserts a node for the address and then sets the fields on the node's own element, because
    // the local element is gone when this returns. The kind is what expectKnownMap later finds on
    // the image.
    CGraphNode* node(const std::string& url, std::int32_t kind)
    {
        const std::unique_ptr<CUri> uri = createURIObject(url);
        CElement element(*uri, &manager);
        CError error;
        CGraphNode* n = graph().insert(element, error, false);
        n->element.set_kind(kind);
        n->element.set_external(0);
        n->element.set_link_state(kLinkValid);
        // A level that differs from kLevelNotSet, so that the orphan test can see storing change
        // it.
        n->level = 1;
        return n;
    }
};

// The bytes of a whole site-map file in the layout given, holding the source graph; with
// writtenIds, the identities written before the nodes (their links keep the archive's).
std::vector<std::uint8_t> buildMap(SourceGraph& source, const Layout& layout,
                                   std::optional<std::int32_t> nodeCount = std::nullopt, bool withoutPage = false,
                                   const std::vector<std::uint32_t>& writtenIds = {})
{
    // Stays in force for the whole build, because the nodes and the parameter objects write
    // themselves below and have to do so under the layout's version, not under the one set around
    // the call.
    SiteMapVersionScope version(layout.version);
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    switch (layout.signature) {
    // This signature is followed by the parameters as an XML string, where the other three cases
    // write the legacy object. That is why the loading test expects paramsXml for Current alone.
    case Signature::Current: {
        WriteSchemaKeyBlock(ar, kSiteMapSignature, kSiteMapSignatureWidth);
        std::string xml;
        source.params.WriteXml(xml);
        ar << xml;
        break;
    }
    case Signature::Eight:
    case Signature::Seven:
        WriteSchemaKeyBlock(ar, layout.signature == Signature::Eight ? kSiteMapSignature8 : kSiteMapSignature7,
                            kSiteMapSignatureWidth);
        source.legacy.Serialize(ar);
        break;
    // Without a signature the file begins directly with the legacy parameters; such a map is
    // expected to load as version 6.
    case Signature::None: source.legacy.Serialize(ar); break;
    }
    const int schema = layout.schema;
    // Schema 0 has no key block here or before the link graph. From schema 1 on, both blocks carry
    // the schema number in their text, "manager3" and "linkgraph3" for schema 3.
    if (schema > 0)
        WriteSchemaKeyBlock(ar, "manager" + std::to_string(schema), kSiteModelKeyWidth);
    if (schema == 4)
        ar << std::string();  // no cookies

    // The link-graph section.
    if (schema > 0)
        WriteSchemaKeyBlock(ar, "linkgraph" + std::to_string(schema), kSiteModelKeyWidth);
    // Schemas 0 and 1 hold an active map at this place, so an empty one is written to keep the
    // fields after it in position.
    if (schema <= 1) {
        CActiveMap active;
        active.Serialize(ar);
    }
    if (schema == 4)
        ar << std::int32_t {0};  // compound rules
    if (layout.version > 2) {
        // One excluded path, preceded by its count; expectKnownMap looks for exactly this string
        // in exclude_paths.
        ar.WriteCount(1);
        ar << std::string("http://site.example/private");
    }
    if (layout.version > 5)
        ar.WriteCount(0);  // robots.txt paths
    if (layout.version > 4)
        ar << std::int32_t {0} << std::int32_t {0} << std::int32_t {0};  // global rules
    std::vector<CGraphNode*> nodes = {source.home, source.page, source.image};
    // Takes the page out of the nodes written but not out of the graph: home still writes its
    // links to it, under an identity that no node in the file bears.
    if (withoutPage)
        nodes.erase(nodes.begin() + 1);
    ar << nodeCount.value_or(static_cast<std::int32_t>(nodes.size()));
    // With a count given, the file ends right behind it. No node follows, so whatever positive
    // count is passed promises more than the bytes can hold.
    if (nodeCount) {
        ar.Close();
        return file.Detach();
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The archive is asked for the identity even when writtenIds replaces it, so the numbering
        // stays the same in both cases and the links inside the nodes are written with the usual
        // numbers.
        const std::uint32_t id = ar.IdOfObject(nodes[i]);
        ar << (i < writtenIds.size() ? writtenIds[i] : id);
        nodes[i]->Serialize(ar);
    }
    if (schema >= 2) {
        // Size, files, two further counters, timed documents. The values differ from one another,
        // so a reader that mixed up two of them would fail the check of 1234.0, 3 and 2.
        ar << 1234.0 << std::int32_t {3} << std::int32_t {10} << std::int32_t {20} << std::int32_t {2};
        // The hierarchy writes straight to the file, past the archive's buffer. Without the flush
        // its bytes would land ahead of the fields still waiting in that buffer.
        ar.Flush();
        CVirtualHierarchy hierarchy;
        hierarchy.writeToFile(file);
    }
    // A queue of one entry, the page's key. It is written even when withoutPage has left the page
    // itself out, which gives that test a key with no node.
    if (layout.version > 6)
        ar << std::int32_t {1} << source.page->key_text();  // the queue
    if (schema <= 1) {
        // An empty remote directory: no nodes, root, counters 2 to 4, size, counter 1.
        ar << std::int32_t {0} << std::int32_t {0} << std::int32_t {10} << std::int32_t {20} << std::int32_t {2}
           << 1234.0 << std::int32_t {3};
    }

    // The manager's fields.
    ar << std::int32_t {1} << std::string("http://site.example/") << std::string("http://site.example");
    // An extra string that schema 0 alone has. It is read past, as nothing of it shows in the
    // loaded map; leaving it out here would shift the fields that follow.
    if (schema == 0)
        ar << std::string("dropped");
    ar << std::string(schema == 0 ? "index.html" : "http://site.example/index.html") << std::string("spare");
    // The level limit and the current level, checked as 7 and 3.
    ar << std::int32_t {7} << std::int32_t {3};
    ar.WriteCount(0);
    // The second date, 45000.75, is the one checked as the end of the scan; the first differs so
    // that the two cannot be confused unnoticed.
    ar << std::int32_t {0} << 45000.5 << std::int32_t {0} << 45000.75;
    // The first of these five numbers is the count of files done. Version 6 lacks them, so its
    // maps are expected to report 0 instead of 42.
    if (layout.version > 6)
        ar << std::int32_t {42} << std::int32_t {0} << std::int32_t {0} << std::int32_t {0} << std::int32_t {0};
    // Below schema 3 the file has no scan status, and the loaded manager is expected to report
    // kMapLoaded in its place.
    if (schema >= 3)
        ar << std::int32_t {CSiteManager::kComplete};
    // Closing writes out what the archive still buffers; the bytes may be detached from the file
    // only after that.
    ar.Close();
    return file.Detach();
}

// The known site map every layout loads to.
void expectKnownMap(CSiteManager& manager, const Layout& layout)
{
    CLinkGraph& graph = manager.link_graph();
    // The size is checked along with the three lookups below, so an extra node is noticed as well
    // as a lacking one.
    ASSERT_EQ(graph.m_SymbolTable.size(), 3u);
    CGraphNode* home = nullptr;
    CGraphNode* page = nullptr;
    CGraphNode* image = nullptr;
    ASSERT_TRUE(graph.find_node("http://site.example/index.html", home));
    ASSERT_TRUE(graph.find_node("http://site.example/a.html", page));
    ASSERT_TRUE(graph.find_node("http://site.example/img.gif", image));
    ASSERT_EQ(home->outbound_links.size(), 1u);
    EXPECT_EQ(*home->outbound_links.begin(), page);
    ASSERT_EQ(home->contained_links.size(), 1u);
    EXPECT_EQ(*home->contained_links.begin(), image);
    // Inbound links are rebuilt from the outbound side.
    ASSERT_EQ(page->inbound_links.size(), 1u);
    EXPECT_EQ(*page->inbound_links.begin(), home);
    ASSERT_EQ(image->inbound_links.size(), 1u);
    EXPECT_TRUE(home->inbound_links.empty());
    ASSERT_EQ(home->out_anchors.size(), 1u);
    // Both ends of the anchored link are compared with nodes of the loaded graph, which shows that
    // the stored identities were turned into pointers to the right nodes.
    EXPECT_EQ(home->out_anchors.front()->m_pTargetPage, page);
    EXPECT_EQ(home->out_anchors.front()->m_pSourcePage, home);
    ASSERT_EQ(page->in_anchors.size(), 1u);
    // The page with the anchored link is among the pages whose links the end of a scan
    // continued on this map validates ("part" is no name the page offers).
    manager.ValidateAnchorLinks();
    EXPECT_EQ(home->out_anchors.front()->state_of(), CAnchoredLink::kBroken);
    EXPECT_EQ(image->element.m_nKind, kElementGif);
    EXPECT_EQ(page->element.m_nLinkState, kLinkValid);

    EXPECT_EQ(graph.exclude_paths, std::vector<std::string> {"http://site.example/private"});
    // A schema-0 section files its nodes only after the manager's fields, so the keys of its
    // queue find no node (no writer made such a section with a queue).
    EXPECT_EQ(graph.unknown_link_count(), layout.version > 6 && layout.schema > 0 ? 1u : 0u);
    const CLinkGraph::Totals totals = graph.totals();
    EXPECT_EQ(totals.size, 1234.0);
    EXPECT_EQ(totals.files, 3);
    EXPECT_EQ(totals.timedDocuments, 2);

    EXPECT_EQ(manager.site_root_of(), "http://site.example/");
    EXPECT_EQ(manager.home_page_of(), "http://site.example/index.html");
    EXPECT_EQ(manager.level_limit(), 7);
    EXPECT_EQ(manager.current_level_of(), 3);
    EXPECT_EQ(manager.files_done_of(), layout.version > 6 ? 42 : 0);
    EXPECT_EQ(manager.scan_status(), layout.schema >= 3 ? CSiteManager::kComplete : CSiteManager::kMapLoaded);
    EXPECT_EQ(manager.state(), CSiteManager::kMapLoaded);
    EXPECT_DOUBLE_EQ(manager.scan_end().days, 45000.75);
    ASSERT_NE(manager.site_root_uri(), nullptr);
}

// Gives 20 layouts, four for each of the five schemas. Both signatures of version 8 are included,
// since they are followed by different parameter formats.
std::vector<Layout> everyLayout()
{
    std::vector<Layout> layouts;
    for (const int schema : {0, 1, 2, 3, 4}) {
        layouts.push_back({8, schema, Signature::Current});
        layouts.push_back({8, schema, Signature::Eight});
        layouts.push_back({7, schema, Signature::Seven});
        layouts.push_back({6, schema, Signature::None});
    }
    return layouts;
}

TEST(SiteMapVersions, EveryLayoutLoadsToTheKnownMapAndStoresAsVersionEight)
{
    SourceGraph source;
    // Sets a known version outside the loads, so that the check after each load can tell whether
    // the version of the file just read was left behind.
    SetSiteMapFileVersion(8);
    // With VARLO_SITEMAP_SEED_DIR set, the maps are also written there (the seeds of the
    // map reader's fuzz target).
    const char* seedDir = std::getenv("VARLO_SITEMAP_SEED_DIR");
    for (const Layout& layout : everyLayout()) {
        SCOPED_TRACE(layoutName(layout));
        const std::vector<std::uint8_t> bytes = buildMap(source, layout);
        if (seedDir) {
            // The signature is part of the name because two layouts share version 8: schema 4
            // gives v8-schema4-sig0.vts and v8-schema4-sig1.vts.
            const std::string name = "v" + std::to_string(layout.version) + "-schema" + std::to_string(layout.schema) +
                                     "-sig" + std::to_string(static_cast<int>(layout.signature)) + ".vts";
            testsupport::writeFile(std::filesystem::path(seedDir) / name, std::string(bytes.begin(), bytes.end()));
        }
        SiteMapContents loaded;
        std::string error;
        ASSERT_EQ(LoadSiteMapBytes(bytes, nullptr, loaded, error), S_OK) << error;
        EXPECT_EQ(loaded.version, layout.version);
        EXPECT_EQ(loaded.paramsXml != nullptr, layout.signature == Signature::Current);
        // The version of the file read ends with the read.
        EXPECT_EQ(GetSiteMapFileVersion(), 8);
        expectKnownMap(*loaded.manager, layout);

        std::vector<std::uint8_t> stored;
        ASSERT_EQ(StoreSiteMapBytes(*loaded.manager, stored, error), S_OK) << error;
        // Comes before the look at the bytes, so that a whole signature block is there to be read.
        ASSERT_GT(stored.size(), kSiteMapSignatureWidth + 20);
        // The string is built up to the first zero byte, so equality also requires a zero directly
        // after the signature's text.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored.data())), kSiteMapSignature);
        SiteMapContents again;
        ASSERT_EQ(LoadSiteMapBytes(stored, nullptr, again, error), S_OK) << error;
        EXPECT_EQ(again.version, 8);
        // The original layout is passed although the file is now version 8. What a version 6 map
        // lacked, such as a queue or the files done, is still lacking after it is stored again, so
        // the expected values do not move.
        expectKnownMap(*again.manager, layout);
    }
}

TEST(SiteMapVersions, LinksToNodesNotInTheMapAreDropped)
{
    SourceGraph source;
    // Leaves the page out, so home's ordinary link and its anchored link both point to an identity
    // without a node, while the image it shows is still there.
    const std::vector<std::uint8_t> bytes = buildMap(source, {8, 4, Signature::Current}, std::nullopt, true);
    SiteMapContents loaded;
    std::string error;
    ASSERT_EQ(LoadSiteMapBytes(bytes, nullptr, loaded, error), S_OK) << error;
    CLinkGraph& graph = loaded.manager->link_graph();
    ASSERT_EQ(graph.m_SymbolTable.size(), 2u);
    CGraphNode* home = nullptr;
    ASSERT_TRUE(graph.find_node("http://site.example/index.html", home));
    EXPECT_TRUE(home->outbound_links.empty());
    EXPECT_TRUE(home->out_anchors.empty());
    EXPECT_EQ(home->contained_links.size(), 1u);
    // The queue's key names no node either.
    EXPECT_EQ(graph.unknown_link_count(), 0u);
}

// Two nodes written with one identity (home 1, page and image both 2): links to it reach the
// later one, and the link to the image's own identity (3) is dropped. Sections that file
// nodes as they read them keep the earlier node without links; schema 0 leaves it out.
TEST(SiteMapVersions, AnIdentityWrittenTwiceStandsForTheLaterNode)
{
    SourceGraph source;
    // One schema for each way of filing nodes: 4 files them while reading, 0 after the manager's
    // fields.
    for (const int schema : {4, 0}) {
        SCOPED_TRACE(schema);
        const std::vector<std::uint8_t> bytes =
            buildMap(source, {8, schema, Signature::Current}, std::nullopt, false, {1, 2, 2});
        SiteMapContents loaded;
        std::string error;
        ASSERT_EQ(LoadSiteMapBytes(bytes, nullptr, loaded, error), S_OK) << error;
        CLinkGraph& graph = loaded.manager->link_graph();
        CGraphNode* home = nullptr;
        CGraphNode* image = nullptr;
        ASSERT_TRUE(graph.find_node("http://site.example/index.html", home));
        ASSERT_TRUE(graph.find_node("http://site.example/img.gif", image));
        // Home's link to the page was written as identity 2, which the image now holds as the
        // later node, so the link arrives at the image. The contained link was written as 3 and
        // finds nothing.
        EXPECT_EQ(home->outbound_links.to_vector(), std::vector<CGraphNode*> {image});
        EXPECT_TRUE(home->contained_links.empty());
        EXPECT_EQ(image->inbound_links.to_vector(), std::vector<CGraphNode*> {home});
        CGraphNode* page = nullptr;
        // Expected to be found with schema 4 and not with schema 0, where the later node has taken
        // its place before the nodes are filed. The table therefore holds 3 nodes or 2.
        EXPECT_EQ(graph.find_node("http://site.example/a.html", page), schema != 0);
        if (page) {
            EXPECT_TRUE(page->inbound_links.empty());
        }
        EXPECT_EQ(graph.m_SymbolTable.size(), schema != 0 ? 3u : 2u);
    }
}

TEST(SiteMapVersions, StoringMarksNodesTheLastOrphanPassMissed)
{
    SourceGraph source;
    // The page and home carry stamp 1 and the image does not, so once the graph's pass number is
    // 1, the image is the one node whose stamp differs.
    source.page->orphan_stamp = 1;
    source.home->orphan_stamp = 1;
    std::vector<std::uint8_t> bytes;
    std::string error;
    // No orphan pass yet: no level changes.
    ASSERT_EQ(StoreSiteMapBytes(source.manager, bytes, error), S_OK) << error;
    EXPECT_EQ(source.image->level, 1);
    source.graph().m_nOrphanPass = 1;
    ASSERT_EQ(StoreSiteMapBytes(source.manager, bytes, error), S_OK) << error;
    // Storing changes the level in the live graph as well as in the bytes, so the source itself is
    // checked before the loaded copy.
    EXPECT_EQ(source.image->level, CGraphNode::kLevelNotSet);
    EXPECT_EQ(source.page->level, 1);
    SiteMapContents loaded;
    ASSERT_EQ(LoadSiteMapBytes(bytes, nullptr, loaded, error), S_OK) << error;
    CGraphNode* image = nullptr;
    ASSERT_TRUE(loaded.manager->link_graph().find_node("http://site.example/img.gif", image));
    EXPECT_EQ(image->level, CGraphNode::kLevelNotSet);
}

TEST(SiteMapVersions, AManagerWhoseLoadFailsKeepsWhatItHad)
{
    SourceGraph source;
    CMemFile file;
    {
        // The block ends the version scope and the archive before the bytes are taken and the
        // second manager reads.
        SiteMapVersionScope version(8);
        CArchive ar(&file, CArchive::store);
        source.manager.Serialize(ar);
        ar.Close();
    }
    std::vector<std::uint8_t> bytes = file.Detach();
    // Half of the bytes still begin like a good map, so the load gets under way and then runs out
    // of data.
    bytes.resize(bytes.size() / 2);

    SourceGraph target;
    target.manager.set_site_root("http://kept.example/");
    // The address is compared afterwards, not just the content: a load that put another graph in
    // place and then failed would show here.
    const CLinkGraph* before = &target.manager.link_graph();
    const std::string root = target.manager.site_root_of();
    CMemFile damaged(bytes);
    CArchive ar(&damaged, CArchive::load);
    EXPECT_THROW(target.manager.Serialize(ar), CArchiveException);
    EXPECT_EQ(&target.manager.link_graph(), before);
    EXPECT_EQ(target.graph().m_SymbolTable.size(), 3u);
    EXPECT_EQ(target.manager.site_root_of(), root);
    // A loaded map leaves a manager at kMapLoaded; after the exception the state must still be the
    // one from before the load.
    EXPECT_EQ(target.manager.state(), CSiteManager::kReady);
}

TEST(SiteMapVersions, HostileCountsAreRefusedBeforeAnythingIsAllocated)
{
    SourceGraph source;
    // The largest 32-bit number, a negative one that would turn huge if taken as unsigned, and a
    // moderate one that is wrong merely because no nodes follow it.
    for (const std::int32_t count : {0x7fffffff, -1, 100000}) {
        SCOPED_TRACE(count);
        const std::vector<std::uint8_t> bytes = buildMap(source, {8, 4, Signature::Current}, count);
        SiteMapContents loaded;
        std::string error;
        EXPECT_EQ(LoadSiteMapBytes(bytes, nullptr, loaded, error), E_FAIL);
        EXPECT_NE(error.find("Archive Exception"), std::string::npos) << error;
        // A failed load hands out no manager, not even a partly filled one.
        EXPECT_FALSE(loaded.manager);
    }
}

// A load fills every inbound list as putting each node, in the walk of the symbol table, at
// the front of its targets' lists would: long lists (past the index's threshold), pages
// linking to one page several times and through frames and images alike.
TEST(SiteMapVersions, LoadedInboundListsKeepTheOrderOfTheWalk)
{
    SourceGraph source;
    CLinkGraph& built = source.graph();
    std::vector<CGraphNode*> pages;
    // Enough pages that a.html's inbound list passes the index's threshold.
    const int count = static_cast<int>(CGraphNode::NodeList::kIndexFrom);
    for (int i = 0; i < count; ++i) {
        const std::unique_ptr<CUri> uri = createURIObject("http://site.example/p" + std::to_string(i) + ".html");
        CElement element(*uri, &source.manager);
        CError error;
        pages.push_back(built.insert(element, error, false));
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        built.add_outbound_link(pages[i], source.page);
        built.add_inbound_link(pages[i], source.page);
        // Every third page links to a.html a second time and shows its neighbour in a frame; the
        // modulo lets the last page wrap round to the first.
        if (i % 3 == 0) {
            built.add_outbound_link(pages[i], source.page);
            built.add_inbound_link(pages[i], source.page);
            built.add_frame_link(pages[i], pages[(i + 1) % pages.size()]);
            built.add_inbound_link(pages[i], pages[(i + 1) % pages.size()]);
        }
        built.add_contained_link(pages[i], source.image, "");
        built.add_inbound_link(pages[i], source.image);
        // Scatters links among the pages. With 10 pages, page 3 links to page 1 (21 % 10), and
        // page 0 links to itself, so a self-link is covered too.
        built.add_outbound_link(pages[i], pages[(i * 7) % pages.size()]);
        built.add_inbound_link(pages[i], pages[(i * 7) % pages.size()]);
    }
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_EQ(StoreSiteMapBytes(source.manager, bytes, error), S_OK) << error;
    SiteMapContents loaded;
    ASSERT_EQ(LoadSiteMapBytes(bytes, nullptr, loaded, error), S_OK) << error;

    CLinkGraph& graph = loaded.manager->link_graph();
    // Worked out from the loaded graph's own symbol table, because the order of its walk decides
    // the order of the lists. If A comes before B in the walk and both link to T, the list of T
    // reads B, A.
    std::map<const CGraphNode*, std::deque<CGraphNode*>> expected;
    for (auto& [key, node] : graph.m_SymbolTable) {
        // The order of the three lists matters for a node that reaches one target in several ways,
        // as its entries are put in front one after another.
        for (const CGraphNode::NodeList* list : CGraphNode::ListsToRead {&node->frames(), &node->outbound_links, &node->contained_links}) {
            for (CGraphNode* target : *list)
                expected[target].push_front(node.get());
        }
    }
    CGraphNode* page = nullptr;
    ASSERT_TRUE(graph.find_node("http://site.example/a.html", page));
    EXPECT_TRUE(page->inbound_links.is_indexed());
    // One link from home, one from each page, and a second from every third page, rounded up. With
    // 10 pages the extra ones come from 0, 3, 6 and 9, which makes 1 + 10 + 4 = 15.
    EXPECT_EQ(page->inbound_links.size(), 1 + pages.size() + (pages.size() + 2) / 3);
    for (auto& [key, node] : graph.m_SymbolTable) {
        // For a node that nothing links to, the lookup creates an empty list, so its inbound list
        // is required to be empty.
        const std::deque<CGraphNode*>& want = expected[node.get()];
        EXPECT_EQ(node->inbound_links.to_vector(), std::vector<CGraphNode*>(want.begin(), want.end())) << key;
        // Compares the list's own count with a plain scan, which matters for the pages that appear
        // more than once in one list.
        for (CGraphNode* source : want)
            EXPECT_EQ(node->inbound_links.count(source), static_cast<std::size_t>(std::count(want.begin(), want.end(), source)));
    }
}

TEST(SiteMapVersions, TwoVersionsReadAtOnceEachReadWithTheirOwn)
{
    SourceGraph source;
    // Both maps are built before the threads start; the threads share them but merely read them.
    const std::vector<std::uint8_t> old = buildMap(source, {6, 2, Signature::None});
    const std::vector<std::uint8_t> current = buildMap(source, {8, 4, Signature::Current});
    std::atomic<int> failures {0};
    // Counts a refused load and a wrong version alike. The atomic counter carries the result out,
    // so the assertion can run on the main thread after the joins.
    const auto reader = [&](const std::vector<std::uint8_t>& bytes, int expected) {
        for (int i = 0; i < 30; ++i) {
            SiteMapContents loaded;
            std::string error;
            if (FAILED(LoadSiteMapBytes(bytes, nullptr, loaded, error)) || loaded.version != expected)
                ++failures;
        }
    };
    // std::thread copies its arguments, so std::cref is used to pass the vector by reference; it
    // stays alive until the joins below.
    std::thread first(reader, std::cref(old), 6);
    std::thread second(reader, std::cref(current), 8);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
