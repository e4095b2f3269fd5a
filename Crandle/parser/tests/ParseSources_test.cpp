/*
 * Feeds CParse from a fake web reader and checks what it makes of the answer. By default HTML is
 * tokenized and another content type ends at once; PARSE_MEMORY keeps the bytes whatever their
 * type, and PARSE_FILE_PATH copies them into a work file. A test first sets up the reader and the
 * input mode and then calls initialize_web_element, which performs the request. The Download tests
 * follow the life of the work file, which ends with the parser or with Init().
 */
#include <gtest/gtest.h>

#include "ParseTestSupport.h"
#include "TestEnvironment.h"

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

using parse_test::FakeWebSource;

namespace {

// Ownership of the reader passes to the parser, while source stays behind as a plain pointer for
// setting answers and reading counters. Once parser is reset, source must not be used.
struct WebParser {
    explicit WebParser(std::string body, std::string contentType = "text/html")
    {
        auto reader = std::make_unique<FakeWebSource>();
        // Taken before the move below, after which reader is empty.
        source = reader.get();
        source->body = std::move(body);
        source->contentType = std::move(contentType);
        parser = std::make_unique<CParse>(nullptr, std::move(reader));
    }

    FakeWebSource* source = nullptr;
    std::unique_ptr<CParse> parser;
};

TEST(WebDocument, HtmlIsTokenizedAndTheAnsweredAddressReturned)
{
    WebParser web("<a href=x.htm>text<p>");
    web.source->redirectTo = "http://h/moved.htm";
    CError error;
    // After a redirect the two addresses differ: the call returns the one that answered, while
    // document_of() keeps the one that was asked for.
    EXPECT_EQ(web.parser->initialize_web_element("http://h/page.htm", error, 0), "http://h/moved.htm");
    EXPECT_TRUE(error.is_ok());
    EXPECT_FALSE(web.parser->is_local());
    EXPECT_EQ(web.parser->document_of(), "http://h/page.htm");
    EXPECT_EQ(parse_test::visibleTokens(*web.parser).size(), 3u);
    // The length of the body: 14 for the link tag, 4 for "text" and 3 for "<p>". The times below
    // are the fixed answers of the fake reader.
    EXPECT_EQ(web.parser->document_length_of(), 21);
    EXPECT_EQ(web.parser->document_last_modified(), 1000);
    EXPECT_EQ(web.parser->document_request_time_of(), 20);
    EXPECT_EQ(web.parser->document_read_time_of(), 30);
    EXPECT_EQ(web.parser->document_content_type(), "text/html");
    EXPECT_GE(web.source->closeCount, 1);  // the reader's document is closed at its end
}

TEST(WebDocument, RequestRecordAndImageProbeComeFromTheReader)
{
    WebParser web("GIF89a", "image/gif");
    web.source->statusCode = 203;
    CError error;
    web.parser->initialize_web_element("http://h/a.gif", error, 0);
    EXPECT_EQ(web.parser->document_request_httprequestdata().GetStatusCode(), 203);
    CImageData image;
    web.parser->get_image_data(image, 3, error);
    // The fake reports the body length as the width of a GIF, and "GIF89a" has 6 bytes.
    EXPECT_EQ(image.m_nWidth, 6);
    EXPECT_TRUE(error.is_ok());

    // A reader of local files has no request record and says it probes no images.
    CParse local;
    EXPECT_EQ(local.document_request_httprequestdata().GetStatusCode(), 0);
    CImageData none;
    local.get_image_data(none, 3, error);
    EXPECT_TRUE(error.is_error());
    EXPECT_EQ(none.m_nWidth, 0);
}

TEST(WebDocument, OtherContentTypesYieldNoTokensAndNoError)
{
    WebParser web("<a href=x.htm>", "text/plain");
    CError error;
    web.parser->initialize_web_element("http://h/a.txt", error, 0);
    // A caller cannot tell this case from an empty page by the error; it has to look at the
    // content type.
    EXPECT_TRUE(web.parser->at_end());
    EXPECT_TRUE(error.is_ok());
}

TEST(WebDocument, FailedRequestEndsAtOnceWithItsError)
{
    WebParser web("<a href=x.htm>");
    web.source->failWith = CError::SERVER_FILE_NOT_FOUND_ERROR;
    CError error;
    web.parser->initialize_web_element("http://h/gone.htm", error, 0);
    EXPECT_TRUE(web.parser->at_end());
    // The reader's own code must arrive unchanged, so that callers can tell a missing page from
    // other failures.
    EXPECT_EQ(error.code_of(), CError::SERVER_FILE_NOT_FOUND_ERROR);
}

TEST(WebDocument, MemoryModeKeepsTheBytesAndReadsNothingUntilAsked)
{
    WebParser web("first line\nsecond x.htm\n", "application/x-shockwave-flash");
    web.parser->set_input_mode(CParse::PARSE_MEMORY);
    CError error;
    web.parser->initialize_web_element("http://h/movie.swf", error, 0);
    EXPECT_EQ(web.parser->document_text(), "first line\nsecond x.htm\n");
    // Not even the first token is read in this mode, unlike with the other initialize calls: the
    // text is empty, yet the parser is not at its end.
    EXPECT_EQ(web.parser->token_text(), "");
    EXPECT_FALSE(web.parser->at_end());
    // Each next() takes one line, and its value is the word after the blank: "line" from the
    // first, "x.htm" from the second.
    web.parser->next(error);
    EXPECT_EQ(web.parser->token_value_of(), "line");
    web.parser->next(error);
    EXPECT_EQ(web.parser->token_value_of(), "x.htm");
}

TEST(WebDocument, CloseDownStopsTheReaderAndEveryLaterInitialize)
{
    WebParser web("<a href=x.htm><p>");
    CError error;
    web.parser->initialize_web_element("http://h/a.htm", error, 0);
    web.parser->close_down(error);
    EXPECT_EQ(web.source->stopState, 1);
    EXPECT_EQ(web.source->releaseCount, 1);
    EXPECT_TRUE(web.parser->at_end());
    // Closing outlasts the document: a later initialize ends at once, and without an error, so a
    // shutdown is not reported as a failure.
    web.parser->initialize_web_element("http://h/b.htm", error, 0);
    EXPECT_TRUE(web.parser->at_end());
    EXPECT_TRUE(error.is_ok());
}

// Word documents are handed on as local files: a web document is downloaded into a file
// of its own in the work folder, which goes with the parser or with its next document.
class Download : public testing::Test {
protected:
    // Built before each test body and destroyed after it, so it outlives the parsers declared
    // there. The tests rely on TMPDIR being set, as the expected folder is made from it.
    testsupport::IsolatedEnvironment environment;
};

// The pattern repeats every 26 bytes, which does not divide 4096: the second piece starts with
// 'o', not 'a'. A piece that is lost, repeated or swapped therefore changes the text.
std::string bodyOf(std::size_t size)
{
    std::string body;
    for (std::size_t i = 0; i < size; ++i)
        body += static_cast<char>('a' + i % 26);
    return body;
}

TEST_F(Download, CopiesTheDocumentInPiecesIntoTheWorkFolder)
{
    WebParser web(bodyOf(10000), "application/msword");
    web.parser->set_input_mode(CParse::PARSE_FILE_PATH);
    CError error;
    web.parser->initialize_web_element("http://h/doc.doc", error, 0);
    EXPECT_TRUE(error.is_ok());
    const std::filesystem::path file = web.parser->local_path_of();
    // The user's own work folder, as every work file of the system.
    EXPECT_EQ(file.parent_path(), std::filesystem::path(std::getenv("TMPDIR")) / ("VTS-" + std::to_string(getuid())));
    EXPECT_EQ(testsupport::readFile(file), bodyOf(10000));
    // These are the sizes asked for, not the bytes received. The reads give 4096, 4096 and 1808
    // bytes; the short third one counts as the end, so there is no fourth.
    EXPECT_EQ(web.source->readSizes, (std::vector<std::size_t>{4096, 4096, 4096}));

    web.parser.reset();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(Download, ParsersDownloadingAtOnceKeepTheirOwnFiles)
{
    WebParser first(bodyOf(100), "application/msword");
    WebParser second("other", "application/msword");
    CError error;
    // Both parsers fetch the same address, so a file name made from the address alone would
    // collide.
    for (WebParser* web : {&first, &second}) {
        web->parser->set_input_mode(CParse::PARSE_FILE_PATH);
        web->parser->initialize_web_element("http://h/doc.doc", error, 0);
    }
    const std::string firstFile = first.parser->local_path_of();
    ASSERT_NE(firstFile, second.parser->local_path_of());

    second.parser.reset();
    // Reading the content, and not just testing for the file, also shows that the second download
    // did not overwrite the first.
    EXPECT_EQ(testsupport::readFile(firstFile), bodyOf(100));
}

TEST_F(Download, NextDocumentRemovesThePreviousDownload)
{
    WebParser web("bytes", "application/msword");
    web.parser->set_input_mode(CParse::PARSE_FILE_PATH);
    CError error;
    web.parser->initialize_web_element("http://h/doc.doc", error, 0);
    const std::filesystem::path file = web.parser->local_path_of();
    ASSERT_TRUE(std::filesystem::exists(file));
    // Init() alone removes the file; no further document has to be opened.
    web.parser->Init();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(Download, LocalDocumentIsOnlyNamedAndNeverDeleted)
{
    const std::filesystem::path local = environment.root() / "letter.doc";
    testsupport::writeFile(local, "word bytes");
    {
        CParse parser;
        parser.set_input_mode(CParse::PARSE_FILE_PATH);
        CError error;
        parser.initialize_file(local.string(), error);
        // The very path that was given comes back, so no copy was made in the work folder.
        EXPECT_EQ(parser.local_path_of(), local.string());
    }
    EXPECT_TRUE(std::filesystem::exists(local));
}

}  // namespace
