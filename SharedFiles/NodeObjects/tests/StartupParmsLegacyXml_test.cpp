/*
 * Checks the XML form of the scan record that uses the older set of element names. Records are
 * written to text, to a caller's buffer or to a file and then read into another record, while
 * hand-written documents cover input the writer would not produce. Reading lays the document over
 * the values the record already has, and then works out some members from others. That is why the
 * round trip compares against a mixture of the written record and the reader's earlier state.
 */
#include <gtest/gtest.h>

#include "ParameterPassword.h"
#include "StartupParms.h"
#include "StartupParmsFixture.h"
#include "TestEnvironment.h"
#include "XTag.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The members the older key set does not carry keep the reader's values; the home-page
// type, site root, recovery and full-scan switches are derived on reading.
void expectCarriedMembers(const CStartupParms& written, const CStartupParms& reader, CStartupParms& read)
{
    // Starts from the written record and puts back the reader's earlier value for each member the
    // document leaves out. The reader argument must be the state before parsing; passing the
    // parsed record would make those checks compare a value with itself.
    CStartupParms expected = written;
    expected.m_sDefaultPage = reader.m_sDefaultPage;
    expected.m_bSpareSwitch = reader.m_bSpareSwitch;
    expected.m_sFtpServer = reader.m_sFtpServer;
    expected.m_sFtpUserName = reader.m_sFtpUserName;
    expected.m_sFtpPassword = reader.m_sFtpPassword;
    expected.m_bViewHtmlViaFtp = reader.m_bViewHtmlViaFtp;
    expected.m_nLotusFlags = reader.m_nLotusFlags;
    expected.m_bStandardReport = reader.m_bStandardReport;
    expected.m_bPerAuthorReport = reader.m_bPerAuthorReport;
    expected.m_bSendToAuthors = reader.m_bSendToAuthors;
    expected.m_saSpareList1 = reader.m_saSpareList1;
    expected.m_saSpareList2 = reader.m_saSpareList2;
    expected.m_quintorEntries = reader.m_quintorEntries;
    // Applies the derivation to the expected record too, since the fixture's type and site root do
    // not belong to the new start address. This compares the derivation with itself, so the caller
    // also checks both results against fixed values.
    expected.DeriveHomePageType();
    startparms_test::ExpectSameParms(expected, read);
}

// Element names in document order.
std::vector<std::string> elementNames(const std::string& xml)
{
    // EXPECT is used because ASSERT macros cannot appear in a function that returns a value. After
    // a failed parse the test is marked as failed, but the walk still runs.
    CXTag tree;
    EXPECT_TRUE(tree.parse(xml));
    std::vector<std::string> names;
    for (CXTagIterator it = tree.begin(); !it.atEnd(); ++it)
        names.push_back(it->getName());
    return names;
}

// Google Test builds a new fixture object for each test, so each one gets its own isolated
// environment.
class StartupParmsLegacyXmlTest : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment m_env;
};

}  // namespace

TEST_F(StartupParmsLegacyXmlTest, RecordRoundTripsThroughTheOlderKeySet)
{
    CStartupParms written;
    startparms_test::FillEveryField(written);
    // The fixture's rules are laid out with control characters, while this key set packs each rule
    // as apply_to, type and value split by bars and closed by a double bar.
    written.m_sRules = "*.html|Title|Home||*.asp|Size|9||";
    written.m_sStartURI = "http://www.example.com/docs/start.html";
    std::string xml;
    written.WriteXmlText(xml);

    // The untouched copy stays behind as the record of what the reader held before parsing.
    const CStartupParms reader;
    CStartupParms read = reader;
    EXPECT_TRUE(read.ParseXml(xml));
    expectCarriedMembers(written, reader, read);
    EXPECT_EQ(read.m_sSiteRoot, "http://www.example.com/");
    EXPECT_EQ(read.m_nHomePageType, CStartupParms::kHttpSite);
}

TEST_F(StartupParmsLegacyXmlTest, DocumentHoldsEveryElementInOrder)
{
    // One entry in each of these lists is enough to bring out its nested elements. The server list
    // stays empty and shows that the list's own element is written even without children.
    CStartupParms p;
    p.m_saExcludePaths = {"/x/"};
    p.m_saHtmlExtensions = {"htm"};
    p.m_realms.Add(CRealm("R", "u", ""));
    p.m_aliases.Add(CAlias("a", "r"));
    p.m_sSessionIds = "sid|=|all||";
    p.m_sRules = "*|Title|T||";
    std::string xml;
    p.WriteXmlText(xml);
    EXPECT_EQ(elementNames(xml),
              (std::vector<std::string>{
                  "startup_parameters", "startup_parameters_version", "home_page_type", "start_URI",
                  "internet_site_root", "agent", "case_sensitive", "slash_sensitive", "smart_rescan", "level_limit",
                  "display_broken_internal", "display_broken_external", "display_pages_with_broken",
                  "display_orphans", "display_viruses", "display_moved_pages", "display_slow_pages",
                  "display_assertions", "proxy_address", "proxy_exceptions", "proxy_username", "proxy_password",
                  "task_id", "num_scanning_threads", "exclude_paths", "path", "server_names", "HTML_extensions",
                  "ext", "realms", "realm_entry", "real_name", "user_name", "password", "aliases", "alias_entry",
                  "reference", "alias", "check_external_links", "url_mining", "read_image_data", "scan_for_viruses",
                  "parse_orphans", "parse_word_docs", "ignore_action_tag", "slow_threshold", "problems_per_page",
                  "honor_robots", "num_links_save_map", "session_id", "session_id_entry", "session_id_scope",
                  "session_id_delimiter", "session_id_name", "page_rules", "rule", "apply_to", "type", "value",
                  "crash_file", "generate_html_report", "html_report_location", "save_site_map", "site_map"}));
    // The trailing "<" makes the match cover the version text up to its end, so added characters
    // would be noticed.
    EXPECT_NE(xml.find("<startup_parameters_version>Varlo Software Inc. Startup Parameters Version 1<"),
              std::string::npos);
    EXPECT_NE(xml.find("<home_page_type>-1</home_page_type>"), std::string::npos);
}

TEST_F(StartupParmsLegacyXmlTest, PasswordsAreWrittenEncryptedAndReadInEitherForm)
{
    // Covers writing and the reading of clear text; the encrypted form is read back by the
    // round-trip test, which compares the same proxy password.
    CStartupParms p;
    p.m_sProxyPassword = "proxy-secret";
    p.m_realms.Add(CRealm("Members", "alice", "realm-secret"));
    std::string xml;
    p.WriteXmlText(xml);
    EXPECT_EQ(xml.find("proxy-secret"), std::string::npos);
    EXPECT_EQ(xml.find("realm-secret"), std::string::npos);
    std::string marked;
    // Encrypting the same password again must give the same text, or the comparison with the
    // document could not hold.
    ASSERT_TRUE(EncryptParameterPassword("proxy-secret", marked));
    EXPECT_NE(xml.find("<proxy_password>" + marked + "</proxy_password>"), std::string::npos);

    // A password without the encrypted form is taken as it stands, so documents with clear
    // passwords remain readable.
    CStartupParms fromClear;
    fromClear.ParseXml("<startup_parameters><proxy_password>plain</proxy_password><realms><realm_entry>"
                       "<real_name>R</real_name><user_name>u</user_name><password>old</password>"
                       "</realm_entry></realms></startup_parameters>");
    EXPECT_EQ(fromClear.m_sProxyPassword, "plain");
    ASSERT_EQ(fromClear.m_realms.GetSize(), 1u);
    EXPECT_EQ(fromClear.m_realms[0].m_sPassword, "old");
}

TEST_F(StartupParmsLegacyXmlTest, ReadingOverlaysAndDerives)
{
    // The thread count is set before parsing and is missing from the document, so it must still be
    // 3 afterwards. With no save interval and no level limit given, recovery ends up off and full
    // scan on.
    CStartupParms onlyStart;
    onlyStart.m_nThreads = 3;
    onlyStart.ParseXml("<startup_parameters><start_URI>http://host.example/dir/page.html</start_URI>"
                       "</startup_parameters>");
    EXPECT_EQ(onlyStart.m_nHomePageType, CStartupParms::kHttpSite);
    EXPECT_EQ(onlyStart.m_sSiteRoot, "http://host.example/");
    EXPECT_EQ(onlyStart.m_nThreads, 3);
    EXPECT_EQ(onlyStart.m_bUseRecovery, 0);
    EXPECT_EQ(onlyStart.m_bFullScan, 1);

    // An interval of 0 means no recovery, and any explicit limit such as 3 turns full scan off.
    // The agent text "x7" does not begin with a digit and gives 0, not 7.
    CStartupParms limits;
    limits.ParseXml("<startup_parameters><num_links_save_map>0</num_links_save_map>"
                    "<level_limit>3</level_limit><agent>x7</agent></startup_parameters>");
    EXPECT_EQ(limits.m_bUseRecovery, 0);
    EXPECT_EQ(limits.m_bFullScan, 0);
    EXPECT_EQ(limits.m_nAgent, 0);

    // Fields an entry lacks carry over from the previous entry.
    CStartupParms carried;
    carried.ParseXml("<startup_parameters><realms>"
                     "<realm_entry><real_name>A</real_name><user_name>anna</user_name></realm_entry>"
                     "<realm_entry><real_name>B</real_name></realm_entry>"
                     "</realms><session_id>"
                     "<session_id_entry><session_id_name>sid</session_id_name>"
                     "<session_id_delimiter>=</session_id_delimiter><session_id_scope>all</session_id_scope>"
                     "</session_id_entry><session_id_entry><session_id_name>jid</session_id_name>"
                     "</session_id_entry></session_id></startup_parameters>");
    ASSERT_EQ(carried.m_realms.GetSize(), 2u);
    EXPECT_EQ(carried.m_realms[1].m_sRealm, "B");
    EXPECT_EQ(carried.m_realms[1].m_sUserName, "anna");
    // The second entry names just "jid", so "=" and "all" come from the entry before it, and the
    // packed text still has three fields for both.
    EXPECT_EQ(carried.m_sSessionIds, "sid|=|all||jid|=|all||");
}

TEST_F(StartupParmsLegacyXmlTest, PackedTextsKeepOnlyCompleteEntries)
{
    // An entry counts once its double bar is present, so "half|done" is lost. "a|b||" is closed
    // but has no value; it comes back with an empty third field, hence three bars. The extra bar
    // in "a|b|c|d||" survives unchanged.
    const struct {
        std::string rules;
        std::string readBack;
    } cases[] = {
        {"*.html|Title|Home||", "*.html|Title|Home||"},
        {"*.html|Title|Home||half|done", "*.html|Title|Home||"},
        {"a|b||", "a|b|||"},
        {"a|b|c|d||", "a|b|c|d||"},
        {"", ""},
    };
    for (const auto& c : cases) {
        CStartupParms p;
        p.m_sRules = c.rules;
        std::string xml;
        p.WriteXmlText(xml);
        CStartupParms read;
        read.ParseXml(xml);
        EXPECT_EQ(read.m_sRules, c.readBack) << c.rules;
    }
}

TEST_F(StartupParmsLegacyXmlTest, BufferAndFileForms)
{
    CStartupParms p;
    std::string xml;
    p.WriteXmlText(xml);
    const auto length = static_cast<std::uint32_t>(xml.size());

    // The filler is not zero, so reading the buffer as a C string works only if the call writes
    // the terminator itself.
    std::vector<char> buffer(xml.size() + 1, 'z');
    // On entry size is the room in the buffer, terminator included; on success it comes back as
    // the text length without it.
    std::uint32_t size = length + 1;
    p.WriteXmlToBuffer(buffer.data(), size);
    EXPECT_EQ(size, length);
    EXPECT_EQ(std::string(buffer.data()), xml);

    // One byte short: nothing usable is written, the buffer becomes an empty string, and size
    // reports the room needed, terminator included. A caller can allocate that much and call
    // again.
    size = length;
    p.WriteXmlToBuffer(buffer.data(), size);
    EXPECT_EQ(size, length + 1);
    EXPECT_EQ(buffer[0], '\0');

    testsupport::TempDir dir;
    const std::string path = (dir / "params.xml").string();
    CStartupParms written;
    written.m_nThreads = 5;
    written.m_sStartURI = "http://www.example.com/";
    ASSERT_TRUE(written.WriteFile(path));
    CStartupParms read;
    ASSERT_TRUE(read.ReadFile(path));
    EXPECT_EQ(read.m_nThreads, 5);
    EXPECT_FALSE(read.ReadFile((dir / "missing.xml").string()));
    // The directory "no" was not created, so opening the file for writing must fail and be
    // reported by the return value.
    EXPECT_FALSE(written.WriteFile((dir / "no" / "such.xml").string()));
}
