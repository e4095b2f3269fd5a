// The report-data document: its elements in order, cell names, safe texts, no passwords,
// and the file form with its header.

#include "ReportDataXml.h"
#include "XmlCheck.h"

#include "StartupParms.h"
#include "TestEnvironment.h"
#include "XTag.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Each password has its own plain text, so a search of a document can tell which one leaked. The
// start address is also the one expected back in "site_url".
CStartupParms Parameters()
{
    CStartupParms parameters;
    parameters.m_sStartURI = "http://www.example.test/index.html";
    parameters.m_sProxyAddress = "proxy.example.test:8080";
    parameters.m_sProxyUserName = "proxyuser";
    parameters.m_sProxyPassword = "proxy-secret";
    parameters.m_sFtpServer = "ftp.example.test";
    parameters.m_sFtpPassword = "ftp-secret";
    CRealm realm;
    realm.m_sRealm = "members";
    realm.m_sUserName = "member";
    realm.m_sPassword = "realm-secret";
    parameters.m_realms.Add(realm);
    return parameters;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps CR LF as stored, which the header checks compare byte for byte. A file
    // that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names of the root's children in order.
std::vector<std::string> TopLevelNames(const std::string& text)
{
    CXTag tree;
    // A fatal assertion cannot be used in a function that returns a value, so a failed parse is
    // recorded and the walk goes on; a null root gives an empty list.
    EXPECT_TRUE(tree.parse(text));
    std::vector<std::string> names;
    const CXTagNode* root = tree.begin().node();
    for (const CXTagNode* child = root ? root->getFirstChild() : nullptr; child; child = child->getNextSibling())
        names.push_back(child->getName());
    return names;
}

TEST(ReportDataXml, AnEmptyReportHoldsParametersTitleCountAndAddress)
{
    // The "&" in front of the title must be gone in "report_name", as the expected text below
    // shows.
    CReportDataXml document(Parameters(), "&Orphan Files", 0, {"URL"});
    ASSERT_EQ(document.status(), S_OK);
    const std::string text = document.text();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("<VARLO_report_data><startup_parameters>", 0), 0u) << text;
    EXPECT_NE(text.find("<report_name>Orphan Files</report_name><number_of_items>0</number_of_items>"
                        "<site_url>http://www.example.test/index.html</site_url></VARLO_report_data>"),
              std::string::npos)
        << text;
    EXPECT_EQ(TopLevelNames(text),
              (std::vector<std::string> {"startup_parameters", "report_name", "number_of_items", "site_url"}));
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(reportxml_test::XmllintErrors(text), "");
}

TEST(ReportDataXml, RowsCarryCellsNamedByTheColumnsWithTheirTextsMadeSafe)
{
    // The count comes from the caller and is written as given: -1 stays -1 although three rows
    // follow.
    CReportDataXml document(Parameters(), "Custom", -1, {"URL", "Content_Type", "og_title"});
    document.addRow({"http://www.example.test/a?x=1&y=2", "text/html", "<Title> & \"quotes\""});
    // The literal is split because "b" is a hex digit and would otherwise be read as part of the
    // \x01 escape. \xE9 begins a three-byte UTF-8 sequence that never continues, so it is replaced
    // just like the control character.
    document.addRow({"http://www.example.test/b", "image/gif", std::string("bad\x01" "byte \xE9")});
    // Four cells meet three column names, so the last one has no name of its own and must come out
    // as "cell".
    document.addRow({"http://www.example.test/c", "text/css", "", "one too many"});
    const std::string text = document.text();
    EXPECT_EQ(reportxml_test::XmllintErrors(text), "");
    EXPECT_NE(text.find("<number_of_items>-1</number_of_items>"), std::string::npos);
    EXPECT_NE(text.find("<report_row><URL>http://www.example.test/a?x=1&amp;y=2</URL>"
                        "<Content_Type>text/html</Content_Type><og_title>&lt;Title&gt; &amp; &quot;quotes&quot;"
                        "</og_title></report_row>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<og_title>bad\xEF\xBF\xBD" "byte \xEF\xBF\xBD</og_title>"), std::string::npos) << text;
    EXPECT_NE(text.find("<cell>one too many</cell></report_row></VARLO_report_data>"), std::string::npos) << text;

    CXTag tree;
    ASSERT_TRUE(tree.parse(text));
    int rows = 0;
    // findNextTag takes no name: it continues the search that findFirstTag began on the same tree.
    for (CXTagNode* row = tree.findFirstTag("report_row"); row; row = tree.findNextTag())
        ++rows;
    EXPECT_EQ(rows, 3);
}

TEST(ReportDataXml, TheScanParametersCarryNoPassword)
{
    CReportDataXml document(Parameters(), "Report", 0, {});
    const std::string text = document.text();
    // The encrypted forms the parameters' own writer makes must not appear either.
    std::string parameterText;
    // The parameters are written here with their passwords, to obtain the encrypted proxy password
    // that the dump is then searched for.
    Parameters().WriteXmlText(parameterText);
    CXTag written;
    ASSERT_TRUE(written.parse(parameterText));
    std::string encryptedProxy;
    ASSERT_TRUE(written.getTagText("proxy_password", encryptedProxy));
    // Searching for an empty string succeeds at position 0, so an empty value here would make the
    // next check fail for the wrong reason.
    ASSERT_FALSE(encryptedProxy.empty());
    EXPECT_EQ(text.find(encryptedProxy), std::string::npos);
    for (const char* secret : {"proxy-secret", "ftp-secret", "realm-secret"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;

    CXTag tree;
    ASSERT_TRUE(tree.parse(text));
    // The older key set has no FTP password; the proxy's and the realms' are there, empty.
    for (const char* name : {"proxy_password", "password"}) {
        // The starting value shows that the empty text was really read from the element and not
        // just left over from the declaration.
        std::string value = "unset";
        EXPECT_TRUE(tree.getTagText(name, value)) << name;
        EXPECT_EQ(value, "") << name;
    }
    // The rest of the parameters is there.
    std::string user;
    EXPECT_TRUE(tree.getTagText("proxy_username", user));
    EXPECT_EQ(user, "proxyuser");
}

TEST(ReportDataXml, TheFileFormWritesTheHeaderThenTheDocumentWithCrLf)
{
    testsupport::TempDir dir;
    CReportDataXml document(Parameters(), "Report", 1, {"URL"});
    document.addRow({"http://www.example.test/"});
    // Taken once before the saves, so the comparisons in the loop also show that saving repeatedly
    // leaves the document unchanged.
    const std::string body = document.text();
    // Each pair holds the header as passed and the bytes expected in front of the body: without a
    // final line break, with one, with two lines, and empty, where nothing is added.
    const std::pair<std::string, std::string> headers[] = {
        {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>\r\n"},
        {"<?xml version=\"1.0\"?>\n", "<?xml version=\"1.0\"?>\r\n"},
        {"<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"r.xsl\"?>",
         "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"r.xsl\"?>\r\n"},
        {"", ""},
    };
    for (const auto& [header, written] : headers) {
        // The path is the same in each round, so from the second round on the save has to replace
        // an existing file.
        const auto path = dir / "report.xml";
        ASSERT_EQ(document.save(path.string(), header), S_OK);
        EXPECT_EQ(ReadFile(path), written + body) << header;
    }
    // One entry means that the file written beside the target was renamed and did not stay behind
    // after any of the four saves.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
              1);
}

TEST(ReportDataXml, AFailedWriteIsReportedAndKeepsTheEarlierFile)
{
    testsupport::TempDir dir;
    CReportDataXml document(Parameters(), "Report", 0, {});
    // The parent folder does not exist, and save must fail without creating it.
    EXPECT_EQ(document.save((dir / "missing" / "report.xml").string(), ""), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    // A folder in the file's place cannot be replaced: the call fails, nothing is left over.
    std::filesystem::create_directory(dir / "taken.xml");
    // The unnamed stream is closed at the end of this statement, so the text is on disk before
    // save runs.
    std::ofstream(dir / "taken.xml" / "keep") << "kept";
    EXPECT_EQ(document.save((dir / "taken.xml").string(), ""), E_FAIL);
    EXPECT_EQ(ReadFile(dir / "taken.xml" / "keep"), "kept");
    // Only the folder "taken.xml" may be left, so neither failed save has left a partly written
    // file here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
              1);
}

}  // namespace
