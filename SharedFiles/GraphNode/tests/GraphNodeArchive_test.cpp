/*
 * Checks the binary record of a CGraphNode, byte for byte when it is stored and field by field
 * when it is loaded. ByteWriter builds records by hand, while store and load run an object's
 * Serialize over a memory file. The fixture sets the global file version, which together with the
 * key block decides the layout a load expects. Neighbouring nodes are stored as 32-bit identities,
 * so a loaded node holds numbers until resolve_stored_links turns them into pointers. The last two
 * tests damage a record and expect a specific exception.
 */
#include <gtest/gtest.h>

#include "GraphNode.h"
#include "HelperSwitches.h"
#include "SiteManagerDouble.h"
#include "VarloRunTime.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian archive items written by hand.
struct ByteWriter {
    Bytes bytes;

    // Appending hands back the writer, so a record can be written as one chain in file order. The
    // lowest byte goes first: 0x1F4 becomes F4 01 00 00.
    ByteWriter& i32(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    // The length takes a single byte, so "abc" becomes 03 61 62 63. A text of 256 characters would
    // be announced as length 0, hence the limit.
    ByteWriter& text(const std::string& value)  // texts below 255 bytes
    {
        bytes.push_back(static_cast<std::uint8_t>(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
        return *this;
    }
    ByteWriter& raw(const Bytes& value)
    {
        bytes.insert(bytes.end(), value.begin(), value.end());
        return *this;
    }
    // Writes a fixed 20-byte block: the key, a terminating zero, then the fill character.
    // "graphnode2" takes 10 bytes and the zero one, which leaves 9 fill bytes. The key may have at
    // most 19 characters; with 20 the subtraction below would wrap round to a huge count and
    // append would throw.
    ByteWriter& block(const std::string& key, char fill)
    {
        std::string block = key;
        block += '\0';
        block.append(20 - block.size(), fill);
        bytes.insert(bytes.end(), block.begin(), block.end());
        return *this;
    }
};

// Takes a non-const reference because the one Serialize serves both directions. The archive is
// closed before Detach, so that it has finished writing when the bytes are taken out of the file.
template <class T>
Bytes store(T& object)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
    return file.Detach();
}

// Loads bytes into object; the bytes left unread.
template <class T>
std::uint64_t load(const Bytes& bytes, T& object)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
    return ar.GetBytesLeft();
}

// The part of an all-zero record that a reader of the current file version consumes. An
// empty element or request record is zero bytes after its key, so any layout reads it
// consistently; the node's own items follow it.
template <class T>
Bytes emptyRecordAsRead(T record)
{
    // What the reader leaves over is cut off the end: if 100 bytes were stored and 8 stay unread,
    // the first 92 are returned. Both calls run under the file version in force, so a test has to
    // set its version before calling this.
    const Bytes stored = store(record);
    T reader;
    const std::uint64_t left = load(stored, reader);
    return Bytes(stored.begin(), stored.end() - static_cast<std::ptrdiff_t>(left));
}

CElement emptyElement()
{
    CElement element;
    element.m_nLinkState = kLinkBroken;  // 0, like every other field
    return element;
}

// Works on a copy, because store needs a non-const object and the caller's rule is const.
Bytes ruleBytes(const CAssertionNode& rule)
{
    CAssertionNode copy(rule);
    return store(copy);
}

std::vector<std::string> labelsOf(const CGraphNode& node)
{
    std::vector<std::string> labels;
    for (const auto& link : node.out_anchors)
        labels.push_back(link->label_of());
    return labels;
}

// The list hands out its entries as CExpressionElement pointers, so RuleOf is needed to reach the
// name. The names come in list order, which the tests rely on to see reversals.
std::vector<std::string> ruleNamesOf(const CGraphNode& node)
{
    std::vector<std::string> names;
    for (CExpressionElement* element : node.page_rules())
        names.push_back(CAssertionNodeList::RuleOf(element)->m_sName);
    return names;
}

// Holds the file version at 8 for the length of a test. The version is global state that a test
// may change again, so TearDown puts back the value found by SetUp; it also runs after a failed
// ASSERT.
class GraphNodeArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedVersion = GetSiteMapFileVersion();
        SetSiteMapFileVersion(8);
    }
    void TearDown() override { SetSiteMapFileVersion(m_savedVersion); }

    // The caller owns the page. The link lists take plain pointers to it, so it has to outlive the
    // nodes that list it.
    std::unique_ptr<CGraphNode> page(const std::string& url)
    {
        auto node = std::make_unique<CGraphNode>(&m_site);
        node->element = CElement(url.c_str(), nullptr, &m_site, 0);
        return node;
    }

    // Manager passed to the nodes and elements that page builds; it is a fixture member and so
    // outlives the nodes local to a test body.
    SiteManagerDouble m_site {"http://127.0.0.1/site/"};

private:
    int m_savedVersion = 0;
};

}  // namespace

TEST_F(GraphNodeArchive, StoredNodeIsTheKeyBlockThenItsItemsWithSmallIdentitiesAndTheAltTextBlock)
{
    auto node = page("http://127.0.0.1/site/a.htm");
    auto frame = page("http://127.0.0.1/site/f.htm");
    auto b = page("http://127.0.0.1/site/b.gif");
    auto c = page("http://127.0.0.1/site/c.htm");
    node->frames_to_edit().push_back(frame.get());
    node->outbound_links.push_back(b.get());
    node->outbound_links.push_back(c.get());
    node->inbound_links.push_back(c.get());  // never stored
    node->post_request = 1;
    node->set_alias_target("x");
    node->alias_keys_to_edit() = {"k"};
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_sName = "r";
    rule->m_sTarget = "t";
    rule->m_nFlags = 0x10;
    // The expected bytes are taken now, since AddTail receives the rule by move and the local
    // pointer is empty afterwards.
    const Bytes storedRule = ruleBytes(*rule);
    node->page_rules_to_edit().AddTail(std::move(rule));
    node->level = 7;
    node->status = CGraphNode::kParsePage;
    node->retry_count = 2;
    node->content_signature = {5, 6};
    node->md5key = "abc";
    // The image is a page that is already an outbound link, so its record must repeat identity 2
    // instead of getting a new one.
    node->image_alt_texts.push_back(ImgAttr {b.get(), "alt"});

    const Bytes bytes = store(*node);

    // The identities are the archive's own 32-bit numbers, given out in order of first use
    // (frame 1, b 2, c 3, the rule 4), not the nodes' 64-bit addresses.
    ByteWriter expected;
    // The counts come before their entries, so an empty list still takes four bytes. The three
    // anchor names are the ones a new node starts with. After the rule come level 7, the status,
    // which is stored as 0, retry count 2 and the two signature words 5 and 6.
    expected.block("graphnode2", 'X')
        .raw(store(node->element))
        .raw(store(node->request_data))
        .i32(1).i32(1)             // frames
        .i32(2).i32(2).i32(3)      // outbound links
        .i32(0)                    // contained links
        .i32(0)                    // anchored links
        .i32(3).text("Top").text("TOP").text("top")
        .i32(0)                    // local calls with parameters
        .i32(1).text("x")          // post request, alias target
        .i32(1).text("k")          // alias keys
        .i32(1).raw(storedRule).i32(4)
        .i32(7).i32(0).i32(2).i32(5).i32(6)
        .text("abc");
    // The ALT texts follow the MD5 key in a block with a key of its own, filled with zeros instead
    // of X. Then come the count 1, the image's identity 2 and the text.
    expected.block("ImgAttr1", '\0').i32(1).i32(2).text("alt");
    EXPECT_EQ(bytes, expected.bytes);
}

TEST_F(GraphNodeArchive, LoadedListsHoldTheStoredOrderReversedAndAStoreAndLoadAgainRestoresIt)
{
    auto node = page("http://127.0.0.1/site/a.htm");
    auto b = page("http://127.0.0.1/site/b.htm");
    auto c = page("http://127.0.0.1/site/c.htm");
    auto d = page("http://127.0.0.1/site/d.htm");
    for (CGraphNode* target : {b.get(), c.get(), d.get()})
        node->outbound_links.push_back(target);
    node->contained_links.push_back(d.get());
    // Added as c then b, so the identities are stored as 2, 1 and loaded as 1, 2. The order
    // differs from that of outbound_links, which keeps the two lists from passing for each other.
    node->local_calls_with_params_to_edit().push_back(c.get());
    node->local_calls_with_params_to_edit().push_back(b.get());
    node->set_alias_target("http://127.0.0.1/site/e.htm");
    node->add_alias_key("http://127.0.0.1/site/old-a.htm");
    for (const char* name : {"r1", "r2"}) {
        auto rule = std::make_unique<CAssertionNode>();
        rule->m_sName = name;
        node->page_rules_to_edit().AddTail(std::move(rule));
    }
    // Short texts and ones too long to lie inside their entries.
    const std::pair<const char*, CGraphNode*> anchored[] = {{"one", b.get()}, {"a-label-past-sixteen-chars", c.get()}};
    for (const auto& [label, target] : anchored) {
        auto link = std::make_unique<CAnchoredLink>();
        link->set_label(label);
        link->m_pSourcePage = node.get();
        link->m_pTargetPage = target;
        node->out_anchors.push_back(std::move(link));
    }
    node->image_alt_texts.push_back(ImgAttr {b.get(), "first"});
    node->image_alt_texts.push_back(ImgAttr {c.get(), "second, a long picture caption"});

    CGraphNode loaded(&m_site);
    CGraphNode::RuleIdentityMap rules;
    // The map has to be set before the load, because the rules' identities are entered while the
    // record is read.
    loaded.set_rule_identity_map(&rules);
    ASSERT_EQ(load(store(*node), loaded), 0u);

    // Storing numbered b, c, d as 1, 2, 3.
    ASSERT_NE(loaded.stored_links(), nullptr);
    // Stored as 1, 2, 3 and read back as 3, 2, 1. The pointer list stays empty, since the
    // identities mean nothing until a lookup supplies the nodes.
    EXPECT_EQ(loaded.stored_links()->outbound_links, (std::vector<std::uint32_t> {3, 2, 1}));
    EXPECT_EQ(loaded.stored_links()->contained_links, std::vector<std::uint32_t> {3});
    EXPECT_EQ(loaded.stored_links()->local_calls_with_params, (std::vector<std::uint32_t> {1, 2}));
    EXPECT_TRUE(loaded.outbound_links.empty());
    EXPECT_EQ(ruleNamesOf(loaded), (std::vector<std::string> {"r2", "r1"}));
    EXPECT_EQ(labelsOf(loaded), (std::vector<std::string> {"a-label-past-sixteen-chars", "one"}));
    // The loaded links' pages wait beside them: c (2) and b (1), each from the node (4).
    EXPECT_EQ(loaded.stored_links()->anchor_pages,
              (std::vector<CAnchoredLink::StoredPages> {{2, 4}, {1, 4}}));
    // Unlike the link lists, the ALT texts keep their stored order. The image pointer stays null
    // until the identities are resolved.
    ASSERT_EQ(loaded.image_alt_texts.size(), 2u);
    EXPECT_EQ(loaded.image_alt_texts.begin()->text, "first");
    EXPECT_EQ(std::next(loaded.image_alt_texts.begin())->text, "second, a long picture caption");
    EXPECT_EQ(loaded.image_alt_texts.begin()->image, nullptr);
    // Their images wait beside them: b (1) and c (2).
    EXPECT_EQ(loaded.stored_links()->alt_images, (std::vector<std::uint32_t> {1, 2}));
    EXPECT_EQ(loaded.key_text(), node->key_text());
    // Each loaded rule is entered under the identity the writer gave it.
    // Identities: b 1, c 2, d 3, the node itself 4 (as the anchored links' source), then
    // the rules r1 5 and r2 6.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(CAssertionNodeList::RuleOf(rules.at(5))->m_sName, "r1");
    EXPECT_EQ(rules.at(6), *loaded.page_rules().begin());

    // A node not yet re-linked is stored with the identities it holds.
    CGraphNode again(&m_site);
    // The held identities 3, 2, 1 are written as they are, and loading reverses them to 1, 2, 3.
    // Had they been numbered afresh by first use, 3 would have become 1, and the second load would
    // give 3, 2, 1 again.
    ASSERT_EQ(load(store(loaded), again), 0u);
    EXPECT_EQ(again.stored_links()->outbound_links, (std::vector<std::uint32_t> {1, 2, 3}));
    EXPECT_EQ(ruleNamesOf(again), (std::vector<std::string> {"r1", "r2"}));

    // A graph's load keeps the identities in a table of its own: read with load_into, the
    // node holds the same record but leaves the identities with the caller.
    CGraphNode intoTable(&m_site);
    CGraphNode::StoredLinks table;
    {
        CMemFile file(store(*node));
        CArchive ar(&file, CArchive::load);
        intoTable.load_into(ar, table);
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
    }
    EXPECT_EQ(intoTable.stored_links(), nullptr);
    EXPECT_EQ(table.outbound_links, (std::vector<std::uint32_t> {3, 2, 1}));
    EXPECT_EQ(table.contained_links, std::vector<std::uint32_t> {3});
    EXPECT_EQ(table.local_calls_with_params, (std::vector<std::uint32_t> {1, 2}));
    EXPECT_EQ(table.anchor_pages, (std::vector<CAnchoredLink::StoredPages> {{2, 4}, {1, 4}}));
    EXPECT_EQ(table.alt_images, (std::vector<std::uint32_t> {1, 2}));
    EXPECT_EQ(labelsOf(intoTable), labelsOf(loaded));
    EXPECT_EQ(ruleNamesOf(intoTable), ruleNamesOf(loaded));
    EXPECT_EQ(intoTable.alias_target(), "http://127.0.0.1/site/e.htm");
    EXPECT_EQ(intoTable.alias_keys(), std::vector<std::string> {"http://127.0.0.1/site/old-a.htm"});

    // Re-linking turns identities into the graph's nodes, keeping the order.
    const std::map<std::uint32_t, CGraphNode*> nodes {{1, b.get()}, {2, c.get()}};
    std::vector<std::string> unknown;
    // The result 4 matches the two outbound links and the two local calls that were found. An
    // unknown identity is dropped from its list and reported with the list's name, once for each
    // list: 3 appears under outbound_links and under contained_links.
    EXPECT_EQ(loaded.resolve_stored_links(
                  [&](std::uint32_t id) { return nodes.count(id) ? nodes.at(id) : nullptr; },
                  [&](const char* list, std::uint32_t id) { unknown.push_back(list + std::to_string(id)); }),
              4u);
    EXPECT_EQ(loaded.outbound_links.to_vector(), (std::vector<CGraphNode*> {c.get(), b.get()}));
    EXPECT_EQ(loaded.local_calls_with_params().to_vector(), (std::vector<CGraphNode*> {b.get(), c.get()}));
    EXPECT_EQ(unknown, (std::vector<std::string> {"outbound_links3", "contained_links3"}));
    EXPECT_EQ(loaded.stored_links(), nullptr);
    // The alias fields lay beside the identities and stay when those go.
    EXPECT_EQ(loaded.alias_target(), "http://127.0.0.1/site/e.htm");
    EXPECT_EQ(loaded.alias_keys(), std::vector<std::string> {"http://127.0.0.1/site/old-a.htm"});
    EXPECT_EQ(ruleNamesOf(loaded), (std::vector<std::string> {"r2", "r1"})) << "the page rules outlive the identities";
    // With a lookup that finds nothing and no report callback the call still completes, returns 0
    // and discards the identities.
    EXPECT_EQ(again.resolve_stored_links([](std::uint32_t) { return nullptr; }, nullptr), 0u);
    EXPECT_EQ(again.stored_links(), nullptr);
    EXPECT_EQ(ruleNamesOf(again), (std::vector<std::string> {"r1", "r2"}));
}

TEST_F(GraphNodeArchive, OlderSchemasAndFileVersionsReadTheirOwnLayouts)
{
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_sName = "old";
    // Stored once under version 8, before the loop changes the version; the cases share these
    // bytes and add no identity after them.
    const Bytes storedRule = ruleBytes(*rule);

    struct Case {
        const char* name;
        int fileVersion;
        const char* key;  // null: no key block
        std::function<void(ByteWriter&)> tail;
        std::function<void(const CGraphNode&)> check;
    };
    // The three lists each layout here begins with: one frame 9, two outbound links 2 and 3, and
    // no contained links.
    const auto lists = [](ByteWriter& w) { w.i32(1).i32(9).i32(2).i32(2).i32(3).i32(0); };
    // The versions differ in what follows the lists. Versions 1 to 5 go straight to the post
    // request, while the version 8 cases first have zero counts for anchored links, anchor names
    // and local calls.
    const std::vector<Case> cases = {
        {"version 1: backslashes of the alias target become slashes", 1, "graphnode2",
         [&](ByteWriter& w) {
             lists(w);
             w.i32(1).text("dir\\page.htm").i32(7).i32(0).i32(2);
         },
         [](const CGraphNode& node) {
             EXPECT_EQ(node.alias_target(), "dir/page.htm");
             EXPECT_EQ(node.alias_keys(), std::vector<std::string> {"kept"});
             EXPECT_TRUE(node.page_rules().IsEmpty());
         }},
        {"version 4: alias keys are appended, no page rules", 4, "graphnode2",
         [&](ByteWriter& w) {
             lists(w);
             w.i32(1).text("x").i32(1).text("k").i32(7).i32(0).i32(2);
         },
         [](const CGraphNode& node) {
             EXPECT_EQ(node.alias_keys(), (std::vector<std::string> {"kept", "k"}));
             EXPECT_TRUE(node.page_rules().IsEmpty());
             EXPECT_EQ(node.content_signature, (std::array<std::uint32_t, 2> {0, 0}));
         }},
        {"version 5: page rules without identities and a content signature, no MD5 key", 5, "graphnode2",
         [&](ByteWriter& w) {
             lists(w);
             w.i32(1).text("x").i32(1).text("k").i32(1).raw(storedRule).i32(7).i32(0).i32(2).i32(5).i32(6);
         },
         [](const CGraphNode& node) {
             EXPECT_EQ(node.alias_keys(), std::vector<std::string> {"k"});
             EXPECT_EQ(ruleNamesOf(node), std::vector<std::string> {"old"});
             EXPECT_EQ(node.content_signature, (std::array<std::uint32_t, 2> {5, 6}));
             EXPECT_EQ(node.md5key, "");
         }},
        {"no key block: rules without identities, no MD5 key, no ALT texts", 8, nullptr,
         [&](ByteWriter& w) {
             lists(w);
             w.i32(0).i32(0).i32(0).i32(1).text("x").i32(0).i32(1).raw(storedRule);
             w.i32(7).i32(0).i32(2).i32(5).i32(6);
         },
         [](const CGraphNode& node) {
             EXPECT_EQ(ruleNamesOf(node), std::vector<std::string> {"old"});
             EXPECT_TRUE(node.alias_keys().empty());
             EXPECT_EQ(node.md5key, "");
         }},
        {"graphnode1: an MD5 key but no ALT texts", 8, "graphnode1",
         [&](ByteWriter& w) {
             lists(w);
             w.i32(0).i32(0).i32(0).i32(1).text("x").i32(0).i32(1).raw(storedRule);
             w.i32(7).i32(0).i32(2).i32(5).i32(6).text("d41d");
         },
         [](const CGraphNode& node) {
             EXPECT_EQ(ruleNamesOf(node), std::vector<std::string> {"old"});
             EXPECT_EQ(node.md5key, "d41d");
             EXPECT_TRUE(node.image_alt_texts.empty());
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before emptyRecordAsRead, which cuts the element and request records to what a
        // reader of this version consumes.
        SetSiteMapFileVersion(c.fileVersion);
        ByteWriter bytes;
        if (c.key)
            bytes.block(c.key, 'X');
        bytes.raw(emptyRecordAsRead(emptyElement())).raw(emptyRecordAsRead(CHTTPRequestData()));
        c.tail(bytes);

        CGraphNode node(&m_site);
        // A key present before the load shows how the stored keys are taken in: version 1 leaves
        // it alone, version 4 adds "k" behind it, and from version 5 the stored list replaces it,
        // even when that list is empty.
        node.alias_keys_to_edit() = {"kept"};
        CGraphNode::RuleIdentityMap rules;
        node.set_rule_identity_map(&rules);
        ASSERT_EQ(load(bytes.bytes, node), 0u);
        EXPECT_EQ(node.stored_links()->frames, std::vector<std::uint32_t> {9});
        EXPECT_EQ(node.stored_links()->outbound_links, (std::vector<std::uint32_t> {3, 2}));
        EXPECT_EQ(node.post_request, 1);
        EXPECT_EQ(node.level, 7);
        EXPECT_EQ(node.status, CGraphNode::kParsePage);
        EXPECT_EQ(node.retry_count, 2);
        // No case writes an identity after a rule, so nothing may be entered in the map.
        EXPECT_TRUE(rules.empty());
        c.check(node);
    }
}

TEST_F(GraphNodeArchive, AltTextBlockWithAnotherKeyIsRefused)
{
    auto node = page("http://127.0.0.1/site/a.htm");
    Bytes bytes = store(*node);
    // An empty list is the 20-byte block and a zero count at the very end.
    const std::size_t blockStart = bytes.size() - 24;
    ASSERT_EQ(std::memcmp(bytes.data() + blockStart, "ImgAttr1\0\0\0\0\0\0\0\0\0\0\0\0", 20), 0);
    // Position 7 holds the final digit of "ImgAttr1", so the block now reads "ImgAttr2" while its
    // length and everything before it stay valid.
    bytes[blockStart + 7] = '2';

    CGraphNode loaded(&m_site);
    try {
        load(bytes, loaded);
        FAIL() << "no exception";
    } catch (const CVarloRunTime::CRuntimeException& exception) {
        EXPECT_NE(std::string(exception.GetText()).find("Deserializing data that is not from CImgAttrList"),
                  std::string::npos);
    }
}

// A damaged list count is refused as the end of the data before anything is made for it,
// whether it claims far more identities than are left or just one more.
TEST_F(GraphNodeArchive, ListCountBeyondTheDataIsRefusedAsEndOfFile)
{
    const Bytes head = ByteWriter()
                           .block("graphnode2", 'X')
                           .raw(emptyRecordAsRead(emptyElement()))
                           .raw(emptyRecordAsRead(CHTTPRequestData()))
                           .bytes;
    // Two identities, 8 bytes, follow the count. A count of 3 would need 12, so it is the smallest
    // one that must fail.
    for (const std::uint32_t count : {0x7FFFFFFFu, 3u}) {
        // The first zero is an empty frames list, which makes the damaged count that of the
        // outbound links.
        const Bytes bytes = ByteWriter().raw(head).i32(0).i32(count).i32(1).i32(2).bytes;
        CGraphNode node(&m_site);
        try {
            load(bytes, node);
            // Unlike FAIL, this does not leave the test, so the second count is still tried.
            ADD_FAILURE() << "count " << count << " was read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << "count " << count;
        }
    }
}
