// The engine object's site-map queries without the bus, over the map of a small local site:
// answers by code, objects read from and handed out as streams, the site's texts and times,
// site actions, and the E_FAIL of every query while the object holds no site manager.

#include "Crandle.h"
#include "EngineTestSupport.h"

#include "AssertionNode.h"
#include "AssertionNodeList.h"
#include "Element.h"
#include "Error.h"
#include "EventCodes.h"
#include "Filter.h"
#include "GraphNode.h"
#include "ImageData.h"
#include "ObjectStream.h"
#include "StringArray.h"
#include "StringSet.h"
#include "TestEnvironment.h"
#include "Uri.h"
#include "UriFactory.h"
#include "com/StreamBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Creates the parent folders before the file, so a path like sub/deep.html can be written into an
// empty root.
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    // Folders that exist already are no error here. Without this step the stream below could not
    // open a file in a folder not yet made, and an ofstream reports that only through its state,
    // which is not read.
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes as given, which the GIF and the length check on orphan.html rely
    // on. The stream is a temporary, so the file is flushed and closed when this statement ends,
    // before a scan can read it.
    std::ofstream(path, std::ios::binary) << text;
}

// A 1 x 1 GIF.
const std::string kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
                       "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                       43);

// index.html links a page (also at a fragment it has and one it lacks), a missing page, an
// image and a page below a folder; page.html links back and to a missing image; deep.html
// runs a script; orphan.html is linked by nothing.
void WriteQuerySite(const std::filesystem::path& root)
{
    // The wording of this page is counted on by the tests. It holds five links and one image, but
    // three of the links lead to page.html (plain, #sec and #nosuch), so it has four distinct
    // targets.
    WriteFile(root / "index.html",
              "<html><head><title>Home</title></head><body>"
              "<a href=\"page.html\">page</a> <a href=\"missing.html\">missing</a>"
              "<a href=\"page.html#sec\">section</a> <a href=\"page.html#nosuch\">nowhere</a>"
              "<img src=\"img.gif\"> <a href=\"sub/deep.html\">deep</a></body></html>");
    // The id makes page.html#sec resolve, while no element carries the id nosuch. The image
    // gone.gif is never written, which gives page.html a broken link of its own; the copy_node
    // test looks for that link in the copy.
    WriteFile(root / "page.html",
              "<html><head><title>Page</title></head><body><a id=\"sec\">s</a>"
              "<a href=\"index.html\">home</a> <img src=\"gone.gif\"></body></html>");
    // This is the one page with a script, so the active content answer rests on it. It links to
    // nothing, which makes it the counterexample for broken and outbound links.
    WriteFile(root / "sub" / "deep.html",
              "<html><head><title>Deep</title><script>var x = 1;</script></head><body>deep</body></html>");
    // The text is 43 bytes long: 12 for the two opening tags, 17 for the words and 14 for the
    // closing tags. The file length case expects that number, so a change of wording here must
    // change it there.
    WriteFile(root / "orphan.html", "<html><body>nobody links here</body></html>");
    // kGif is built with an explicit length because it contains zero bytes; a string made from the
    // bare literal would end at the first of them. The stream writes the string's full size.
    WriteFile(root / "img.gif", kGif);
}

// The key of an element, as its node is filed under.
std::string KeyOf(const CElement& element)
{
    // An element without a uri gives an empty key, so callers that build an element from text
    // check the key before they look a node up by it.
    return element.uri() ? element.uri()->normalized() : std::string();
}

// Reads an archived object back from a stream the engine handed out. The object's former content
// is replaced, so the tests reuse one object for several answers, or fill it with a stale entry
// first to see it vanish.
template <class T>
bool ReadStream(T& object, const ComPtr<IStream>& stream)
{
    // A null stream gives false before it is dereferenced, so a query that answered no stream
    // shows up as a failed read and not as a crash.
    return stream && UTL::ArchiveFromStream(object, stream.get(), false);
}

// Holds an engine whose scan of the small site has completed. GoogleTest builds a new fixture
// object for each test, so a test may insert nodes, change rules or stop the scan without touching
// the next one. The part above SetUp is public because the cases of the integer table reach key
// and home through a plain SiteQueries reference, where protected members would be out of reach
// even from a derived test class.
class SiteQueries : public ::testing::Test {
public:
    // Declared first, so it is set up before the engine is constructed and taken down after the
    // engine is gone.
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir siteDir;
    // The key of a file of the site, written as the home page's key is.
    std::string key(const std::string& relative) const
    {
        return normalizeUriText("file://" + (siteDir.path() / relative).string(), false);
    }
    // Holds the home page's address only while SetUp checks it; from the end of SetUp on it is the
    // key of index.html, ready to be passed to queries.
    std::string home;

protected:
    // The steps depend on their order: the files must exist and the sink must be subscribed before
    // the scan starts. A failed ASSERT here ends SetUp, and GoogleTest then skips the test body,
    // so no test runs on a half-read map.
    void SetUp() override
    {
        WriteQuerySite(siteDir.path());
        // The end of the scan is its last event: the end-of-scan steps have run by then.
        auto sink = std::make_shared<enginetest::EventRecorder>();
        // The sink is registered before StartScan; on a site this small the completion event could
        // otherwise pass before anyone listens. A result of 0 would mean that no registration was
        // made.
        ASSERT_NE(engine.Advise(sink), 0u);
        ASSERT_EQ(engine.SetSubscribeList(1, 1, {EVENT_SCAN_COMPLETE}), S_OK);
        ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(siteDir.path())), S_OK);
        // The wait has a limit of 60 seconds, so a scan that never ends fails the test instead of
        // hanging it.
        ASSERT_TRUE(sink->waitForMessage(MessageOfEvent(EVENT_SCAN_COMPLETE), 60s)) << "the scan did not complete";
        int status = 0;
        ASSERT_EQ(engine.GetScanStatus(status), S_OK);
        // State 3 is the completed scan. It is checked besides the event, since SiteActions later
        // has to show a change from this state to 5.
        ASSERT_EQ(status, 3);
        ASSERT_EQ(engine.GetHomePage(home), S_OK);
        // GetHomePage answers the plain file address, not the normalized key. The comparison
        // therefore joins the text by hand and does not go through key().
        ASSERT_EQ(home, "file://" + (siteDir.path() / "index.html").string());
        // Queries look nodes up by normalized key, so the address is replaced by the key once it
        // has been checked.
        home = key("index.html");
    }

    // Asks the engine for a node and returns its archive, a new stream on each call. It uses
    // EXPECT because GoogleTest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one; after a failure the caller still goes on with whatever stream
    // came back.
    ComPtr<IStream> nodeStream(const std::string& relative)
    {
        int exists = 0;
        ComPtr<IStream> node;
        EXPECT_EQ(engine.node_of(key(relative), exists, node), S_OK);
        EXPECT_EQ(exists, 1) << relative;
        return node;
    }

    // Declared last, so it is destroyed first, while the site folder and the isolated environment
    // still exist.
    CCrandle engine;
};

// A value that none of the expected answers uses. An output that still holds it was not written,
// which an initial 0 or 1 could not show.
constexpr int kUntouched = -7;

// One row of the integer table. The call receives the engine and the fixture as arguments, so the
// lambdas capture nothing; value is what the output must hold afterwards, and kUntouched there
// demands that the call wrote nothing.
struct IntCase {
    const char* what;
    std::function<HRESULT(CCrandle&, const SiteQueries&, int&)> call;
    HRESULT result;
    int value;
};

// Runs a table of queries that answer through an int. The HRESULT and the output are judged
// separately, because an unknown code may well answer S_OK and yet leave the output alone.
TEST_F(SiteQueries, IntegerAnswersByCodeAndUnknownCodesLeaveTheOutputUntouched)
{
    // The expected numbers follow from WriteQuerySite. For example, index.html links page.html
    // three times, twice with a fragment, and still counts as 1 inbound link, since links are
    // counted per linking page and not per anchor.
    const std::vector<IntCase> cases = {
        {"inbound links of page.html (200)",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.get_numberlinks(200, s.key("page.html"), v); },
         S_OK, 1},
        {"number of links, unknown type 204",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.get_numberlinks(204, s.key("page.html"), v); },
         S_OK, kUntouched},
        {"page.html is an outbound link of index.html (800)",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.elementProperty(800, s.key("page.html"), s.home, v); },
         S_OK, 1},
        {"orphan.html is no outbound link of index.html (801)",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.elementProperty(801, s.key("orphan.html"), s.home, v); },
         S_OK, 0},
        {"page.html did not move (503)",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.elementProperty(503, s.key("page.html"), "", v); },
         S_OK, 0},
        {"element property, unknown code 9",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.elementProperty(9, s.key("page.html"), s.home, v); },
         S_OK, kUntouched},
        {"length of orphan.html (1000)",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.GetFileAttribs(1000, s.key("orphan.html"), v); },
         S_OK, 43},
        {"file attribute, unknown code 1008",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.GetFileAttribs(1008, s.key("orphan.html"), v); },
         S_OK, kUntouched},
        {"page.html is valid",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.IsValid(s.key("page.html"), v); }, S_OK, 1},
        {"missing.html is not valid",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.IsValid(s.key("missing.html"), v); }, S_OK, 0},
        {"page.html is not external",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.is_external(s.key("page.html"), v); }, S_OK, 0},
        {"an unknown key needs action 3",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.required_action_of(s.key("nothing.html"), v); },
         S_OK, 3},
        {"an unknown key answered 404",
         [](CCrandle& e, const SiteQueries& s, int& v) {
             // This query answers an unsigned code, so the case carries it over into the table's
             // int. The local starts at 0, so a call that wrote nothing would give 0 and not the
             // expected 404.
             std::uint32_t code = 0;
             HRESULT hr = e.get_return_code(s.key("nothing.html"), code);
             v = static_cast<int>(code);
             return hr;
         },
         S_OK, 404},
        {"the fragment page.html#sec is valid",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.CheckLinkStatus(s.key("page.html") + "#sec", v); }, S_OK,
         1},
        {"the fragment page.html#nosuch is broken",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.CheckLinkStatus(s.key("page.html") + "#nosuch", v); },
         S_OK, 0},
        {"no exclude path matches page.html",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.exclude_this_link(s.key("page.html"), v); }, S_OK, 0},
        {"index.html has outbound links",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.has_outbound_links(s.home, nullptr, v); }, S_OK, 1},
        {"nothing links to orphan.html",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.has_inbound_links(s.key("orphan.html"), nullptr, v); },
         S_OK, 0},
        {"a page runs a script: the site has active content",
         [](CCrandle& e, const SiteQueries&, int& v) { return e.SiteHasActiveContent(v); }, S_OK, 1},
        {"htm is a page extension",
         [](CCrandle& e, const SiteQueries&, int& v) { return e.LookUpExtensionType("htm", v); }, S_OK, 1},
        {"an unknown extension: S_FALSE, kind untouched",
         [](CCrandle& e, const SiteQueries&, int& v) { return e.LookUpExtensionType("zzz", v); }, S_FALSE, kUntouched},
        {"gif is in the extension table",
         [](CCrandle& e, const SiteQueries&, int& v) { return e.IsAnExtensionType("gif", v); }, S_OK, 1},
        {"no robots.txt exclusions",
         [](CCrandle& e, const SiteQueries&, int& v) { return e.get_num_robots_txt_excludes(v); }, S_OK, 0},
        {"is_same_link is not built: 0",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.is_same_link(s.home, s.home, v); }, S_OK, 0},
        {"page properties are not built",
         [](CCrandle& e, const SiteQueries& s, int& v) { return e.GetPageProperties(1, s.home, v); }, E_NOTIMPL,
         kUntouched},
    };
    // The output is set back for each row; otherwise the answer of an earlier row could pass for a
    // written or an untouched value. EXPECT lets the remaining rows run after a failure, and the
    // text of the row names the one that failed.
    for (const IntCase& c : cases) {
        int value = kUntouched;
        EXPECT_EQ(c.call(engine, *this, value), c.result) << c.what;
        EXPECT_EQ(value, c.value) << c.what;
    }
    // These three have no output and so stand outside the table. S_FALSE is a success code that
    // differs from S_OK, so it has to be compared exactly and not merely tested for success.
    EXPECT_EQ(engine.ProcessExternalLinkListForWebVP(), S_FALSE);
    // With a site loaded the answer is E_NOTIMPL; without a site manager the same call answers
    // E_FAIL, as the last test shows. The check for the manager thus comes first.
    EXPECT_EQ(engine.remove_node(key("page.html")), E_NOTIMPL);
    EXPECT_EQ(engine.restart_thread(), E_FAIL);
}

// Covers both directions of the node streams: objects handed out are read back into the test's own
// copies, and node streams handed in only name a node, about which the engine then answers from
// its own graph.
TEST_F(SiteQueries, NodesAndElementsLeaveAsStreamsAndNodeStreamsNameTheGraphsNodes)
{
    // node_of: the node archived whole; an unknown key answers Exists 0 and no stream.
    CGraphNode page;
    ASSERT_TRUE(ReadStream(page, nodeStream("page.html")));
    EXPECT_EQ(page.key_text(), key("page.html"));
    // Set to the marker so that the 0 expected below must have been written by the call.
    int exists = kUntouched;
    ComPtr<IStream> none;
    EXPECT_EQ(engine.node_of(key("nothing.html"), exists, none), S_OK);
    EXPECT_EQ(exists, 0);
    EXPECT_FALSE(none);

    // GetElementOf: the element and a status record; an unknown key gives status 65.
    ComPtr<IStream> element;
    ComPtr<IStream> status;
    // The HRESULT is S_OK for a known and an unknown key alike. Whether the element was found is
    // told by the status record alone, so a caller has to read that stream too.
    ASSERT_EQ(engine.GetElementOf(key("page.html"), element, status), S_OK);
    CElement pageElement;
    CError error;
    ASSERT_TRUE(ReadStream(pageElement, element));
    ASSERT_TRUE(ReadStream(error, status));
    EXPECT_EQ(KeyOf(pageElement), key("page.html"));
    EXPECT_TRUE(error.is_ok());
    ASSERT_EQ(engine.GetElementOf(key("nothing.html"), element, status), S_OK);
    // The same CError object is read again. It held an ok status from page.html, so the code seen
    // below can only come from the new stream.
    ASSERT_TRUE(ReadStream(error, status));
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);

    // has_broken_links answers for the graph's node the stream names, not for the copy.
    ComPtr<IStream> links;
    int any = kUntouched;
    // The temporary stream pointer lives until the end of the full expression, so the raw pointer
    // from get() stays valid for the whole call.
    ASSERT_EQ(engine.has_broken_links(nodeStream("index.html").get(), links, any), S_OK);
    CStringArray broken;
    ASSERT_TRUE(ReadStream(broken, links));
    EXPECT_EQ(any, 1);
    // Only missing.html is listed. The link to page.html#nosuch is not, although CheckLinkStatus
    // calls that fragment broken: the list goes by the linked node, and the node of page.html is
    // valid.
    ASSERT_EQ(broken.m_texts.size(), 1u);
    EXPECT_NE(broken.m_texts[0].find("missing.html"), std::string::npos);
    // A page without links gives a readable empty list and a written 0, not a missing stream.
    ASSERT_EQ(engine.has_broken_links(nodeStream("sub/deep.html").get(), links, any), S_OK);
    ASSERT_TRUE(ReadStream(broken, links));
    EXPECT_EQ(any, 0);
    EXPECT_TRUE(broken.m_texts.empty());

    // Outbound counts of index.html: page, missing, image and deep are internal.
    std::int32_t internalCount = kUntouched;
    std::int32_t externalCount = kUntouched;
    ASSERT_EQ(engine.get_number_outbound_links(nodeStream("index.html").get(), internalCount, externalCount), S_OK);
    // Six references shrink to four, because page.html and its two fragment links share one node.
    EXPECT_EQ(internalCount, 4);
    EXPECT_EQ(externalCount, 0);

    // IsAnOrphan judges by the graph's orphan pass.
    int answer = kUntouched;
    ASSERT_EQ(engine.IsAnOrphan(nodeStream("orphan.html").get(), answer), S_OK);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(engine.IsAnOrphan(nodeStream("page.html").get(), answer), S_OK);
    EXPECT_EQ(answer, 0);

    // A stream that holds no node is refused and changes nothing.
    const ComPtr<IStream> garbage = StreamFromBytes({1, 2, 3});
    // Earlier calls have written to this variable, so the marker is put back before the refusal is
    // checked.
    any = kUntouched;
    EXPECT_EQ(engine.has_broken_links(garbage.get(), links, any), E_INVALIDARG);
    EXPECT_EQ(any, kUntouched);
    // A null filter is accepted and means no filtering, as the integer table shows. A stream that
    // is present but unreadable is refused and is not treated as a null one.
    EXPECT_EQ(engine.has_outbound_links(home, garbage.get(), any), E_INVALIDARG);

    // A filter stream: only broken nodes count, and index.html links to one.
    CFilter brokenOnly(CFilter::kBrokenOnly, CFilter::kAnyPlace);
    int hasLinks = kUntouched;
    // Each call gets its own filter stream, because reading an IStream moves its position and a
    // second reader would start at the end.
    ASSERT_EQ(engine.has_outbound_links(home, UTL::CreateStream(brokenOnly).get(), hasLinks), S_OK);
    EXPECT_EQ(hasLinks, 1);
    ASSERT_EQ(engine.has_outbound_links(key("sub/deep.html"), UTL::CreateStream(brokenOnly).get(), hasLinks), S_OK);
    // The filter finds nothing here because deep.html has no links at all.
    EXPECT_EQ(hasLinks, 0);

    // InboundNodesOf answers no stream.
    ComPtr<IStream> inbound = StreamFromBytes({1});
    // The variable held a stream before the call, so the null seen afterwards shows that the call
    // cleared it.
    EXPECT_EQ(engine.InboundNodesOf(home, nullptr, inbound), S_OK);
    EXPECT_FALSE(inbound);

    CImageData image;
    ComPtr<IStream> imageStream;
    ASSERT_EQ(engine.get_image_data(key("img.gif"), imageStream), S_OK);
    // Only the form of the answer is checked: the stream holds an archive that CImageData can
    // read.
    EXPECT_TRUE(ReadStream(image, imageStream));
}

// Each step hands the engine an object as a stream and then asks by key whether the map has
// changed, so the answers come from the graph and not from the objects built here.
TEST_F(SiteQueries, ElementsAndNodesComeInAsStreamsAndChangeTheMap)
{
    // insert_element files a new node under the element's key.
    CElement fresh(("file://" + (siteDir.path() / "later.html").string()).c_str(), nullptr, nullptr, 0);
    // The key is used for the lookup after the insert, so an element whose address gave no uri
    // must stop the test here.
    ASSERT_FALSE(KeyOf(fresh).empty());
    ComPtr<IStream> status;
    ASSERT_EQ(engine.insert_element(UTL::CreateStream(fresh).get(), status), S_OK);
    CError error;
    ASSERT_TRUE(ReadStream(error, status));
    EXPECT_TRUE(error.is_ok());
    int exists = 0;
    ComPtr<IStream> node;
    ASSERT_EQ(engine.node_of(KeyOf(fresh), exists, node), S_OK);
    EXPECT_EQ(exists, 1);

    // copy_node files a copy of page.html under the target's key with page.html's links.
    ComPtr<IStream> element;
    ASSERT_EQ(engine.GetElementOf(key("page.html"), element, status), S_OK);
    CElement source;
    ASSERT_TRUE(ReadStream(source, element));
    CElement target(("file://" + (siteDir.path() / "copy.html").string()).c_str(), nullptr, nullptr, 0);
    // The first stream names the node to copy and the second gives the element it is filed under.
    // Swapped, the call would ask for a copy of copy.html, which the map does not hold yet.
    ASSERT_EQ(engine.copy_node(UTL::CreateStream(source).get(), UTL::CreateStream(target).get()), S_OK);
    int any = 0;
    ComPtr<IStream> links;
    ASSERT_EQ(engine.node_of(KeyOf(target), exists, node), S_OK);
    ASSERT_EQ(exists, 1);
    // The copy's own archive is passed in, so the answer concerns the node filed under copy.html
    // and not page.html.
    ASSERT_EQ(engine.has_broken_links(node.get(), links, any), S_OK);
    EXPECT_EQ(any, 1) << "the copy links to gone.gif as page.html does";

    // parse_for_links and FindNodeOfandParse parse the graph's node again; an unknown one
    // answers KEY_NOT_FOUND, respectively leaves the status as it was.
    ASSERT_EQ(engine.parse_for_links(nodeStream("page.html").get(), status), S_OK);
    ASSERT_TRUE(ReadStream(error, status));
    EXPECT_TRUE(error.is_ok());
    // The stranger is a well-formed node with an address the map does not hold. The call therefore
    // succeeds and reports the unknown key in the status, unlike a stream that holds no node,
    // which has_broken_links refuses with E_INVALIDARG.
    CGraphNode stranger;
    stranger.element = CElement(("file://" + (siteDir.path() / "stranger.html").string()).c_str(), nullptr, nullptr, 0);
    ASSERT_EQ(engine.parse_for_links(UTL::CreateStream(stranger).get(), status), S_OK);
    ASSERT_TRUE(ReadStream(error, status));
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);
    exists = kUntouched;
    ASSERT_EQ(engine.FindNodeOfandParse(key("page.html"), exists, status), S_OK);
    EXPECT_EQ(exists, 1);
    ASSERT_TRUE(ReadStream(error, status));
    EXPECT_TRUE(error.is_ok());
    // A stream made here serves as a marker. Comparing pointers afterwards shows that the caller's
    // own stream was left in place; a new stream with an ok or an error status would differ.
    const ComPtr<IStream> callers = StreamFromBytes({9});
    status = callers;
    ASSERT_EQ(engine.FindNodeOfandParse(key("nothing.html"), exists, status), S_OK);
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(status, callers);

    // Place holders of an unknown key: an empty list and status 65.
    ComPtr<IStream> texts;
    // Both outputs are filled even for an unknown key, so a caller can read the list without a
    // null check and learns of the miss from the status.
    ASSERT_EQ(engine.get_place_holders(key("nothing.html"), texts, status), S_OK);
    CStringArray holders;
    ASSERT_TRUE(ReadStream(holders, texts));
    EXPECT_TRUE(holders.m_texts.empty());
    ASSERT_TRUE(ReadStream(error, status));
    EXPECT_EQ(error.code_of(), CError::KEY_NOT_FOUND);
}

// The names of the rules a stream's list holds.
std::vector<std::string> RuleNames(const ComPtr<IStream>& stream)
{
    // The list is local and owns its elements, so the names are copied out before it goes. A
    // stream that cannot be read fails the expectation and gives no names.
    CAssertionNodeList rules;
    EXPECT_TRUE(ReadStream(rules, stream));
    std::vector<std::string> names;
    // The list holds elements of the base type; those that are not assertion nodes are passed over
    // and do not count.
    for (CExpressionElement* element : rules)
        if (auto* rule = dynamic_cast<CAssertionNode*>(element))
            names.push_back(rule->m_sName);
    return names;
}

// Builds a list with one rule and returns its archive. The stream holds the rule's bytes, so it
// stays usable after the list and the rule are destroyed on return.
ComPtr<IStream> OneRule(const std::string& name, const std::string& page)
{
    CAssertionNodeList rules;
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_sName = name;
    rule->m_sTarget = "Welcome";
    rule->m_sPage = page;
    // The list takes ownership and leaves the pointer null, so the fields have to be set before
    // this line.
    rules.AddTail(std::move(rule));
    return UTL::CreateStream(rules);
}

// Makes the home page's node broken inside the map instead of changing the files, so the site
// needs no second scan. First it checks that broken nodes elsewhere do not count.
TEST_F(SiteQueries, TheHomePageIsBrokenWhenItsNodeIsWhereverTheOtherBrokenNodesSort)
{
    int broken = kUntouched;
    ASSERT_EQ(engine.IsHomePageBroken(broken), S_OK);
    EXPECT_EQ(broken, 0) << "broken links below the home page do not make it broken";
    // A broken element copied under the home page's key keeps the home page's level 1;
    // gone.gif sorts before index.html and missing.html after it, both broken too.
    ComPtr<IStream> element;
    ComPtr<IStream> status;
    CElement page;
    // This local element hides the fixture's string of the same name, so the test asks by
    // key("index.html") throughout.
    CElement home;
    ASSERT_EQ(engine.GetElementOf(key("page.html"), element, status), S_OK);
    ASSERT_TRUE(ReadStream(page, element));
    ASSERT_EQ(engine.GetElementOf(key("index.html"), element, status), S_OK);
    // The home element is fetched from the engine and not built from its address, so it differs
    // from the filed one in its link state only.
    ASSERT_TRUE(ReadStream(home, element));
    // A link state of 0 makes the node invalid, which IsValid confirms below.
    home.m_nLinkState = 0;
    ASSERT_EQ(engine.copy_node(UTL::CreateStream(page).get(), UTL::CreateStream(home).get()), S_OK);
    int valid = kUntouched;
    ASSERT_EQ(engine.IsValid(key("index.html"), valid), S_OK);
    // Confirms that the replaced node is broken before the home page is asked about. Without this,
    // a failure of the copy would look like a failure of IsHomePageBroken.
    ASSERT_EQ(valid, 0);
    ASSERT_EQ(engine.IsHomePageBroken(broken), S_OK);
    EXPECT_EQ(broken, 1);
}

// Type 2000 reads the rules of one page by its key, and type 2001 reads those of the whole site,
// for which the key is left empty.
TEST_F(SiteQueries, PageRulesGoInAsStreamsAndComeBackByType)
{
    ComPtr<IStream> rules;
    // Before any rule is set the answer is still a readable, empty list; RuleNames would report a
    // null stream as a failure.
    ASSERT_EQ(engine.GetAssertions(2000, key("page.html"), rules), S_OK);
    EXPECT_TRUE(RuleNames(rules).empty());

    ASSERT_EQ(engine.InitializeVettics(key("page.html"), OneRule("page rule", key("page.html")).get()), S_OK);
    // Both kinds are set before either is read back, so each comparison below also shows that one
    // kind does not show up among the other.
    ASSERT_EQ(engine.InitializeGlobalVettics(OneRule("site rule", "").get()), S_OK);
    ASSERT_EQ(engine.GetAssertions(2000, key("page.html"), rules), S_OK);
    EXPECT_EQ(RuleNames(rules), std::vector<std::string>{"page rule"});
    ASSERT_EQ(engine.GetAssertions(2001, "", rules), S_OK);
    EXPECT_EQ(RuleNames(rules), std::vector<std::string>{"site rule"});
    // An unknown type answers an empty list, never no stream.
    ASSERT_EQ(engine.GetAssertions(1999, key("page.html"), rules), S_OK);
    EXPECT_TRUE(RuleNames(rules).empty());

    EXPECT_EQ(engine.InitializeGlobalVettics(StreamFromBytes({0xFF, 0xFF, 0xFF}).get()), E_INVALIDARG);
    // The rules are read again after the refused stream, since an error code alone would not show
    // that the old list survived.
    ASSERT_EQ(engine.GetAssertions(2001, "", rules), S_OK);
    EXPECT_EQ(RuleNames(rules), std::vector<std::string>{"site rule"}) << "a refused stream changed the rules";
}

// Asks for the texts, times and lists that describe the site as a whole. Outputs are reused
// between calls, so most of them hold an older value that the call has to replace.
TEST_F(SiteQueries, SiteTextsTimesAndLists)
{
    std::string text;
    ASSERT_EQ(engine.GetSiteString(text), S_OK);
    EXPECT_EQ(text, "file://" + (siteDir.path() / "index.html").string());
    ASSERT_EQ(engine.GetSiteRoot(text), S_OK);
    // The root is the folder of the home page and ends in a slash, so for a home page at
    // folder/index.html the answer is the part up to and including the last slash.
    EXPECT_EQ(text, "file://" + siteDir.path().string() + "/");
    ASSERT_EQ(engine.GetHomeDirectory(text), S_OK);
    EXPECT_FALSE(text.empty());

    // Time only: no year in it; with the date: the year too.
    std::string timeOnly;
    std::string withDate;
    ASSERT_EQ(engine.GetStartTime(0, timeOnly), S_OK);
    ASSERT_EQ(engine.GetStartTime(1, withDate), S_OK);
    const std::time_t now = std::time(nullptr);
    // tm_year counts from 1900, so a value of 124 gives the text 2024.
    const std::string year = std::to_string(1900 + std::localtime(&now)->tm_year);
    // The hour may have one or two digits, so both 9:05:07 and 19:05:07 match.
    EXPECT_TRUE(std::regex_search(timeOnly, std::regex("\\d{1,2}:\\d{2}:\\d{2}"))) << timeOnly;
    EXPECT_EQ(timeOnly.find(year), std::string::npos) << timeOnly;
    EXPECT_NE(withDate.find(year), std::string::npos) << withDate;
    // The dated text must contain the time-only text, which shows that both forms describe the
    // same moment and differ only by the date.
    EXPECT_NE(withDate.find(timeOnly), std::string::npos) << withDate;
    ASSERT_EQ(engine.GetEndTime(1, text), S_OK);
    EXPECT_NE(text.find(year), std::string::npos) << text;

    int count = 0;
    ASSERT_EQ(engine.GetRobotsText(count, text), S_OK);
    // The count is 1 although no file was read, because the placeholder text counts as an entry.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(text, "n/a") << "a local site reads no robots.txt";

    int stage = 0;
    std::uint32_t done = 0;
    // Starts at 99 so that the expected 0 must have been written by the call.
    std::uint32_t left = 99;
    ASSERT_EQ(engine.GetScanInfo(stage, done, left), S_OK);
    EXPECT_EQ(stage, 1);
    EXPECT_GT(done, 0u);
    EXPECT_EQ(left, 0u);

    ComPtr<IStream> stream;
    ASSERT_EQ(engine.GetKnownServers(stream), S_OK);
    // Filled with an entry that must be gone after the read; a list that was empty from the start
    // could not show that the stream holds an empty one.
    CStringArray servers(std::vector<std::string>{"stale"});
    ASSERT_TRUE(ReadStream(servers, stream));
    EXPECT_TRUE(servers.m_texts.empty());
    // Fields without a field text answer the empty set; the author of pages without one
    // is "n/a" (the report fields' own tests cover the values).
    for (int field : {26, 999}) {
        // An unknown field such as 999 is no error: the answer is S_OK with an empty set, the same
        // as for a field without a text.
        ASSERT_EQ(engine.GetValuesForField(field, stream), S_OK);
        TStringSet values;
        values.Insert("stale");
        ASSERT_TRUE(ReadStream(values, stream));
        EXPECT_TRUE(values.IsEmpty()) << field;
    }
    ASSERT_EQ(engine.GetValuesForField(5, stream), S_OK);
    TStringSet authors;
    ASSERT_TRUE(ReadStream(authors, stream));
    // None of the site's pages names an author, yet the set has one entry and not one for each
    // page, because equal values fall together.
    EXPECT_EQ(authors.GetSize(), 1u);
    EXPECT_TRUE(authors.Contains("n/a"));
    double size = 0;
    ASSERT_EQ(engine.GetTotalSiteSize(size), S_OK);
    EXPECT_GT(size, 0);
}

// Most codes are judged by what a later query answers, since SiteActions itself returns S_OK for
// every code used here, 999 included.
TEST_F(SiteQueries, SiteActionsByCode)
{
    int stage = 0;
    std::uint32_t done = 0;
    std::uint32_t left = 0;
    // 101 queues the unparsed orphans and counts the files done from 0 again.
    EXPECT_EQ(engine.SiteActions(101), S_OK);
    ASSERT_EQ(engine.GetScanInfo(stage, done, left), S_OK);
    // The completed scan leaves a count above 0, as the test of the site texts shows, so the 0
    // here is the work of the action.
    EXPECT_EQ(done, 0u);
    // 102 runs an orphan pass: orphan.html stays an orphan, page.html does not become one.
    EXPECT_EQ(engine.SiteActions(102), S_OK);
    int answer = kUntouched;
    ASSERT_EQ(engine.IsAnOrphan(nodeStream("orphan.html").get(), answer), S_OK);
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(engine.IsAnOrphan(nodeStream("page.html").get(), answer), S_OK);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(engine.SiteActions(110), S_OK);
    // A negative start value makes the check below fail if the call leaves the output alone.
    float seconds = -1;
    EXPECT_EQ(engine.get_average_read_time(seconds), S_OK);
    EXPECT_GE(seconds, 0);
    EXPECT_EQ(engine.SiteActions(113), S_OK);
    EXPECT_EQ(engine.SiteActions(999), S_OK);
    // 104 stops the scan: the state becomes stopped.
    EXPECT_EQ(engine.SiteActions(104), S_OK);
    int status = 0;
    ASSERT_EQ(engine.GetScanStatus(status), S_OK);
    // SetUp left the state at 3, so 5 is the change made by the stop. The action is tried after
    // the other codes, which thus still act on a completed scan.
    EXPECT_EQ(status, 5);

    // The last entry of the extension table taken out frees it: nothing is found then.
    int kind = kUntouched;
    // Only the entry htm goes; html is an entry of its own and is still found below.
    ASSERT_EQ(engine.Remove_Extension("htm"), S_OK);
    EXPECT_EQ(engine.LookUpExtensionType("htm", kind), S_FALSE);
    EXPECT_EQ(engine.LookUpExtensionType("html", kind), S_OK);
    // A lookup that answers S_FALSE leaves kind as it was, so this 1 comes from the lookup of
    // html.
    EXPECT_EQ(kind, 1);
}

// Uses no fixture, because SiteQueries would hand over an engine with a completed scan. Here the
// engine has only a failed start behind it.
TEST(SiteQueriesWithoutSiteManager, EveryQueryAnswersEFailAndTheHomePageIsEmpty)
{
    testsupport::IsolatedEnvironment environment;
    testsupport::TempDir dir;
    CCrandle engine;
    // The folder missing is never created, so the start fails and leaves the engine without a site
    // manager, which is the state the calls below need.
    ASSERT_EQ(engine.StartScan(enginetest::LocalScanPlans(dir.path() / "missing")), E_FAIL);

    // The calls share these few outputs, so checking them once after the loop covers every call
    // that was given one of them.
    int value = kUntouched;
    std::int32_t number = kUntouched;
    std::uint32_t code = 0;
    float seconds = 0;
    double size = 0;
    std::string text = "kept";
    ComPtr<IStream> stream;
    ComPtr<IStream> status;
    // The lambdas capture the outputs by reference, so these have to be declared above the table.
    // Many calls pass null streams or an unknown key on purpose: that they all answer E_FAIL, and
    // not E_INVALIDARG, shows that the missing manager is noticed before the arguments are judged.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"GetElementOf", [&] { return engine.GetElementOf("x", stream, status); }},
        {"has_outbound_links", [&] { return engine.has_outbound_links("x", nullptr, value); }},
        {"has_inbound_links", [&] { return engine.has_inbound_links("x", nullptr, value); }},
        {"InboundNodesOf", [&] { return engine.InboundNodesOf("x", nullptr, stream); }},
        {"SiteActions", [&] { return engine.SiteActions(102); }},
        {"get_numberlinks", [&] { return engine.get_numberlinks(200, "x", number); }},
        {"GetPageProperties", [&] { return engine.GetPageProperties(1, "x", value); }},
        {"elementProperty", [&] { return engine.elementProperty(800, "x", "y", value); }},
        {"get_total_size", [&] { return engine.get_total_size("x", number); }},
        {"is_marked_for_deployment", [&] { return engine.is_marked_for_deployment("x", value); }},
        {"IsValid", [&] { return engine.IsValid("x", value); }},
        {"node_of", [&] { return engine.node_of("x", value, stream); }},
        {"is_same_link", [&] { return engine.is_same_link("x", "y", value); }},
        {"remove_node", [&] { return engine.remove_node("x"); }},
        {"is_netdata_ref", [&] { return engine.is_netdata_ref("x", "y", value); }},
        {"parse_for_links", [&] { return engine.parse_for_links(nullptr, status); }},
        {"insert_element", [&] { return engine.insert_element(nullptr, status); }},
        {"GetFileAttribs", [&] { return engine.GetFileAttribs(1000, "x", number); }},
        {"GetAssertions", [&] { return engine.GetAssertions(2001, "x", stream); }},
        {"copy_node", [&] { return engine.copy_node(nullptr, nullptr); }},
        {"has_broken_links", [&] { return engine.has_broken_links(nullptr, stream, value); }},
        {"get_number_outbound_links", [&] { return engine.get_number_outbound_links(nullptr, number, number); }},
        {"get_average_read_time", [&] { return engine.get_average_read_time(seconds); }},
        {"get_average_request_time", [&] { return engine.get_average_request_time(seconds); }},
        {"set_active_content_file", [&] { return engine.set_active_content_file("x", 0); }},
        {"CheckLinkStatus", [&] { return engine.CheckLinkStatus("x", value); }},
        {"required_action_of", [&] { return engine.required_action_of("x", value); }},
        {"GetSiteRoot", [&] { return engine.GetSiteRoot(text); }},
        {"GetTotalSiteSize", [&] { return engine.GetTotalSiteSize(size); }},
        {"GetStartTime", [&] { return engine.GetStartTime(1, text); }},
        {"GetEndTime", [&] { return engine.GetEndTime(1, text); }},
        {"GetScanInfo", [&] { return engine.GetScanInfo(value, code, code); }},
        {"GetSiteString", [&] { return engine.GetSiteString(text); }},
        {"GetHomeDirectory", [&] { return engine.GetHomeDirectory(text); }},
        {"ServerTypeString", [&] { return engine.ServerTypeString(text); }},
        {"GetUserAgent", [&] { return engine.GetUserAgent(value); }},
        {"get_redirected_location", [&] { return engine.get_redirected_location("x", text); }},
        {"rename_node", [&] { return engine.rename_node("x", nullptr, "y"); }},
        {"GetRobotsText", [&] { return engine.GetRobotsText(value, text); }},
        {"load_assertions_into_empty_site", [&] { return engine.load_assertions_into_empty_site("x"); }},
        {"SetSiteInfoBaseDr", [&] { return engine.SetSiteInfoBaseDr("/tmp/x/"); }},
        {"SiteHasActiveContent", [&] { return engine.SiteHasActiveContent(number); }},
        {"exclude_this_link", [&] { return engine.exclude_this_link("x", value); }},
        {"get_place_holders", [&] { return engine.get_place_holders("x", stream, status); }},
        {"get_return_code", [&] { return engine.get_return_code("x", code); }},
        {"get_unable_to_connect_reason", [&] { return engine.get_unable_to_connect_reason("x", code); }},
        {"is_external", [&] { return engine.is_external("x", value); }},
        {"get_actual_download_time", [&] { return engine.get_actual_download_time("x", seconds); }},
        {"PageHasVirus", [&] { return engine.PageHasVirus("x", text, value); }},
        {"get_num_robots_txt_excludes", [&] { return engine.get_num_robots_txt_excludes(value); }},
        {"get_image_data", [&] { return engine.get_image_data("x", stream); }},
        {"FindNodeOfandParse", [&] { return engine.FindNodeOfandParse("x", value, status); }},
        {"IsAnOrphan", [&] { return engine.IsAnOrphan(nullptr, value); }},
        {"ConvertToSiteRelative", [&] { return engine.ConvertToSiteRelative("x", text, status); }},
        {"LookUpExtensionType", [&] { return engine.LookUpExtensionType("htm", value); }},
        {"ProcessExternalLinkListForWebVP", [&] { return engine.ProcessExternalLinkListForWebVP(); }},
        {"IsAnExtensionType", [&] { return engine.IsAnExtensionType("htm", value); }},
        {"Remove_Extension", [&] { return engine.Remove_Extension("htm"); }},
        {"check_if_reverse_aliased", [&] { return engine.check_if_reverse_aliased("x", value); }},
        {"GetKnownServers", [&] { return engine.GetKnownServers(stream); }},
        {"SetCrashRecovery", [&] { return engine.SetCrashRecovery(10, "/tmp/x.vts"); }},
        {"InitializeGlobalVettics", [&] { return engine.InitializeGlobalVettics(nullptr); }},
        {"InitializeVettics", [&] { return engine.InitializeVettics("x", nullptr); }},
        {"GetValuesForField", [&] { return engine.GetValuesForField(1, stream); }},
        {"SetPellorinTaskId", [&] { return engine.SetPellorinTaskId(3); }},
        {"IsHomePageBroken", [&] { return engine.IsHomePageBroken(value); }},
    };
    // EXPECT keeps the loop going, so one run names every call that answers something else.
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), E_FAIL) << name;
    EXPECT_EQ(value, kUntouched);
    EXPECT_EQ(number, kUntouched);
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(stream);
    EXPECT_FALSE(status);

    // GetHomePage is the exception: it succeeds without a site manager and overwrites the text,
    // which still read "kept" just before, with an empty one. Callers cannot tell a missing site
    // from the HRESULT here and have to look at the text.
    EXPECT_EQ(engine.GetHomePage(text), S_OK);
    EXPECT_EQ(text, "");
}

}  // namespace
