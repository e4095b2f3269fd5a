/*
 * Runs a CParse whose bytes come from a CVFile through a CVFileParseSource, on local files and
 * against a loopback HTTP peer. The fixture owns the chain and one CError; a test opens a page
 * through the parser, and parseAll drains its tokens where the content matters. What the CVFile
 * gathered on the way, such as offset sums and digest, is checked after that drain. The web tests
 * end with closeBeforeThePeerGoes, because their peer is a local that is destroyed before the
 * fixture's members are.
 */
#include "ExpanderTestSupport.h"
#include "Parse.h"
#include "TestEnvironment.h"
#include "Uri.h"
#include "UriFactory.h"
#include "VFile.h"
#include "VFileParseSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using expander_test::urlOf;

const char* kPage = "<html><head><title>Home</title></head><body><a href=\"a.html\">a</a>"
                    "<img src=\"b.gif\"></body></html>";

struct Parsed {
    std::vector<std::string> links;
    std::string title;
};

// Reads the current token before each next(), so the open must already have put the parser on its
// first token. Only at_end() ends the loop; an error from next() is left in error for the caller.
// For kPage the links come out as a.html, then b.gif.
Parsed parseAll(CParse& parser, CError& error)
{
    Parsed parsed;
    while (!parser.at_end()) {
        const auto kind = parser.token_kind_of();
        if (kind == CParse::HREF_LINK || kind == CParse::IMAGE_LINK)
            parsed.links.push_back(parser.token_value_of());
        parser.next(error);
    }
    parsed.title = parser.title_of();
    return parsed;
}

class VFileParseSourceTest : public ::testing::Test {
protected:
    VFileParseSourceTest() : parser(nullptr, makeSource()) {}

    std::unique_ptr<IParseSource> makeSource()
    {
        auto made = std::make_unique<CVFileParseSource>(file);
        source = made.get();
        return made;
    }

    // The peer would otherwise wait for the reader's kept-alive connection to end.
    void closeBeforeThePeerGoes()
    {
        // The parser lets go of the file before the file drops its connection, and the static
        // shut-down comes last. close_file receives error too, so a test checks error before
        // calling this.
        parser.close_file(error);
        file.reset();
        file.release_connection();
        CVFile::shut_down();
    }

    expander_test::FetchReset reset;
    CVFile file;
    // Borrowed, since the parser takes the owning pointer. It must stay declared after file and
    // before parser: makeSource runs while parser is being initialised, and a later nullptr
    // initialiser would wipe the pointer it stored.
    CVFileParseSource* source = nullptr;
    CParse parser;
    CError error;
};

TEST_F(VFileParseSourceTest, ParsesALocalFileThroughTheReaderAndSumsItsBytes)
{
    testsupport::TempDir dir;
    testsupport::writeFile(dir.path() / "index.html", kPage);
    parser.initialize_file((dir.path() / "index.html").string(), error);
    ASSERT_TRUE(error.is_ok()) << error.name_of();
    const Parsed parsed = parseAll(parser, error);
    EXPECT_EQ(parsed.links, (std::vector<std::string>{"a.html", "b.gif"}));
    EXPECT_EQ(parsed.title, "Home");
    // The parser took every byte from the reader, so the reader's offset sums cover the page.
    EXPECT_GT(file.odd_offset_sum(), 0);
    EXPECT_GT(file.even_offset_sum(), 0);
}

TEST_F(VFileParseSourceTest, AMissingFileFailsTheOpen)
{
    testsupport::TempDir dir;
    parser.initialize_file((dir.path() / "none.html").string(), error);
    EXPECT_TRUE(error.is_error());
    // After a failed open the parser stands at its end, so a loop like parseAll's would not run at
    // all.
    EXPECT_TRUE(parser.at_end());
}

TEST_F(VFileParseSourceTest, ParsesAWebPageAndAnswersTheAddressAfterARedirect)
{
    loopback::HttpPeer peer([](httplib::Server& server, loopback::HttpPeer& self) {
        server.Get("/page.html", [&self](const httplib::Request& request, httplib::Response& response) {
            self.record(request);
            response.set_content(kPage, "text/html");
        });
        server.Get("/old.html", [&self](const httplib::Request& request, httplib::Response& response) {
            self.record(request);
            response.status = 302;
            response.set_header("Location", "/page.html");
        });
    });
    const std::string answered = parser.initialize_web_element(urlOf(peer, "/old.html"), error, CVFile::kGet);
    ASSERT_TRUE(error.is_ok()) << error.name_of();
    EXPECT_EQ(answered, urlOf(peer, "/page.html"));
    // Only the nine characters of "text/html" are compared, so a charset after them does not
    // matter.
    EXPECT_EQ(parser.document_content_type().substr(0, 9), "text/html");
    EXPECT_EQ(parseAll(parser, error).links, (std::vector<std::string>{"a.html", "b.gif"}));
    EXPECT_FALSE(file.body_digest().empty());
    closeBeforeThePeerGoes();
}

TEST_F(VFileParseSourceTest, RequestsTheGivenUriObjectWhenItsTextMatches)
{
    loopback::HttpPeer peer;
    const std::unique_ptr<CUri> uri = createURIObject(urlOf(peer, "/status/404"));
    ASSERT_TRUE(uri);
    // The source gets a raw pointer; uri lives to the end of the test and so outlasts the request.
    // The next call passes the same object's text, which makes the two match.
    source->use_uri_for_next_request(uri.get());
    parser.initialize_web_element(uri->fullOriginal(), error, CVFile::kGet);
    EXPECT_EQ(error.code_of(), CError::SERVER_FILE_NOT_FOUND_ERROR) << error.name_of();
    EXPECT_EQ(peer.hits("/status/404"), 1u);
    closeBeforeThePeerGoes();
}

}  // namespace
