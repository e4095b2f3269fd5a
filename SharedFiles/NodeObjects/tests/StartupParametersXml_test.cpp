#include <gtest/gtest.h>

#include "CryptoHelper.h"
#include "StartupParameters.h"
#include "TestEnvironment.h"
#include "XTag.h"
#include "registry/Registry.h"

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

// Failures show the record as its XML text, joined-text separators made visible.
void PrintTo(const TStartupParameters& p, std::ostream* os)
{
    TStartupParameters copy = p;
    std::string text;
    copy.WriteXml(text);
    *os << "site_root=" << p.site_root << " home_page_type=" << p.home_page_type << " " << text;
}

namespace {

const fs::path kFixture = fs::path(VARLO_TEST_SOURCE_DIR) / "all_elements.spln";

// Every element of the format in use: realms with and without a password, Quintor
// entries, page rules with literal entities, compound and web-service rules, session
// identifiers (one with an empty scope).
TStartupParameters fullRecord()
{
    TStartupParameters p;
    p.start_URI = "http://www.example.com/shop/index.html";
    p.internet_site_root = "http://www.example.com/";
    p.agent = 2;
    p.case_sensitive = 0;
    p.slash_sensitive = 1;
    p.smart_rescan = 1;
    p.level_limit = 5;
    p.display_broken_external = 0;
    p.display_viruses = 0;
    p.display_assertions = 0;
    p.proxy_address = "proxy.example.com:8080";
    p.proxy_exceptions = "localhost;*.local";
    p.proxy_username = "proxyuser";
    p.proxy_password = "proxy-pass";
    p.view_html_via_ftp = 1;
    p.ftp_server = "ftp.example.com";
    p.ftp_username = "ftpuser";
    p.ftp_password = "ftp&<pw>";
    p.ftp_strting_path = "/pub/www";
    p.task_id = 4711;
    p.treat_lotus_same = 3;
    p.num_scanning_threads = 4;
    p.exclude_paths = {"http://www.example.com/private/", "*/cgi-bin/*"};
    p.orphans_to_ignore = {"/old/"};
    p.server_names = {"example.com", "www2.example.com"};
    p.HTML_extensions = {"shtml", "php"};
    p.realms = {{"Members", "anna", "realm pass"}, {"Admin Area", "root", ""}};
    p.aliases = {{"http://www.example.com/", "http://example.com/"}};
    p.check_external_links = 0;
    p.read_image_data = 1;
    p.scan_for_viruses = 1;
    p.parse_orphans = 1;
    p.parse_word_docs = 1;
    p.ignore_action_tag = 1;
    p.slow_threshold = 20;
    p.problems_per_page = 100;
    p.honor_robots = 0;
    p.num_links_save_map = 500;
    p.session_id = "PHPSESSID|;|/||jsessionid|=|||";
    p.page_rules = "\r\fTitle present\f1\f<title>\f*.html\f"
                   "\r\fLiteral\f2\f&lt;b&gt; &amp; &quot;q&quot;\f/docs/*\f";
    p.compound_page_rules = "\r\fBoth\fR1\f1\fabc\f*\fAND\fR2\f2\fdef\f/a/*\f";
    p.DotNetWebServices = "\r\fStock\fhttp://ws.example.com/stock.asmx\fGetQuote\f\fresult\f";
    p.crash_file = "/var/tmp/crash.vts";
    p.generate_html_report = 1;
    p.html_report_location = "/var/www/report";
    p.save_site_map = 1;
    p.site_map = "/var/tmp/site.vts";
    p.parse_javaserverpages = 1;
    p.manage_cookies = 1;
    p.parse_option_value = 1;
    p.select_name = "sel";
    p.select_onchange = "go()";
    TQuintorEntry form("http://www.example.com/form.asp");
    form.AddPath("/submit.asp?x=1&y=2", "post");
    form.AddPath("/next.asp", "get");
    TQuintorEntry other("http://www.example.com/other.asp");
    other.AddPath("/o.asp", "get");
    p.quintor[form.key()] = form;
    p.quintor[other.key()] = other;
    p.DeriveHomePageType();
    return p;
}

std::string written(TStartupParameters p)
{
    std::string text;
    EXPECT_TRUE(p.WriteXml(text));
    return text;
}

class StartupParametersXml : public ::testing::Test {
protected:
    void breakKeySetting()
    {
        std::unique_ptr<platform::registry::Key> key;
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::LocalMachine, CCryptoHelper::kSettingsKey,
                                                  platform::registry::Access::ReadWrite, key),
                  platform::registry::Status::Ok);
        const char bytes[] = "short";
        ASSERT_EQ(key->setValue(CCryptoHelper::kParameterKeyValue, platform::registry::ValueType::Binary, bytes, 5),
                  platform::registry::Status::Ok);
    }

    testsupport::IsolatedEnvironment m_env;
};

}  // namespace

TEST_F(StartupParametersXml, FixtureReadsAndWritesBackByteForByte)
{
    const std::string fixture = testsupport::readFile(kFixture);
    TStartupParameters read;
    ASSERT_TRUE(read.ReadFile(kFixture.string()));
    EXPECT_EQ(read, fullRecord());
    EXPECT_EQ(written(read), fixture);

    // Passwords travel only in their encrypted form; the expected digits were computed
    // outside this code from the default key material.
    for (const char* clear : {"proxy-pass", "realm pass", "ftp&amp;&lt;pw&gt;"})
        EXPECT_EQ(fixture.find(clear), std::string::npos) << clear;
    EXPECT_NE(fixture.find("<proxy_password>VARLO_EP7CEF96E037FD8C1EEC25</proxy_password>"), std::string::npos);
    EXPECT_NE(fixture.find("<ftp_password>VARLO_EP6AE989BE72A08B41</ftp_password>"), std::string::npos);
    EXPECT_NE(fixture.find("<password>VARLO_EP7EF898F423F08C1EEC25</password>"), std::string::npos);
    EXPECT_NE(fixture.find("<user_name>root</user_name><password/>"), std::string::npos);

    TStartupParameters again;
    ASSERT_TRUE(again.ParseXml(written(read)));
    EXPECT_EQ(again, read);

    const fs::path copy = m_env.root() / "copy.spln";
    ASSERT_TRUE(again.WriteFile(copy.string()));
    EXPECT_EQ(testsupport::readFile(copy), fixture);
}

TEST_F(StartupParametersXml, DefaultsRoundTripAndTheTextIsOneLine)
{
    TStartupParameters defaults;
    const std::string text = written(defaults);
    EXPECT_EQ(text.rfind("<startup_parameters><startup_parameters_version>"
                         "Varlo Software Inc. Startup Parameters Version 1</startup_parameters_version>"
                         "<home_page_type>1</home_page_type><start_URI/>",
                         0),
              0u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("<exclude_paths/>"), std::string::npos);
    EXPECT_NE(text.find("<proxy_password/>"), std::string::npos);
    EXPECT_EQ(text.find("<site_root"), std::string::npos);

    TStartupParameters read;
    ASSERT_TRUE(read.ParseXml(text));
    defaults.DeriveHomePageType();
    EXPECT_EQ(read.home_page_type, TStartupParameters::kHttpSite);
    EXPECT_EQ(read, defaults);
}

TEST_F(StartupParametersXml, PartialDocumentChangesOnlyTheElementsItHolds)
{
    TStartupParameters p = fullRecord();
    ASSERT_TRUE(p.ParseXml("<startup_parameters>"
                           "<start_URI>/srv/httpdocs/index.html</start_URI>"
                           "<num_scanning_threads>2</num_scanning_threads>"
                           "<manage_cookies>0</manage_cookies>"
                           "<exclude_paths/>"
                           "<quintor>"
                           "<quintor_entry key=\"http://www.example.com/form.asp\">"
                           "<quintor_path method=\"get\">/first.asp</quintor_path></quintor_entry>"
                           "<quintor_entry key=\"http://www.example.com/form.asp\">"
                           "<quintor_path method=\"get\">/a.asp</quintor_path>"
                           "<quintor_path method=\"post\">/a.asp</quintor_path></quintor_entry>"
                           "<quintor_entry key=\"new\"><quintor_path method=\"get\">/n.asp</quintor_path></quintor_entry>"
                           "</quintor></startup_parameters>"));

    TStartupParameters expected = fullRecord();
    expected.start_URI = "/srv/httpdocs/index.html";
    expected.home_page_type = TStartupParameters::kLocalSite;
    expected.site_root = "/srv/httpdocs/";
    expected.num_scanning_threads = 2;
    expected.manage_cookies = 0;
    expected.exclude_paths.clear();
    // Entries merge by key: the last entry of a key wins, other keys stay.
    TQuintorEntry form("http://www.example.com/form.asp");
    form.AddPath("/a.asp", "get");
    form.AddPath("/a.asp", "post");
    expected.quintor[form.key()] = form;
    TQuintorEntry added("new");
    added.AddPath("/n.asp", "get");
    expected.quintor["new"] = added;
    EXPECT_EQ(p, expected);
}

TEST_F(StartupParametersXml, NumbersAndSwitchesReadAsLeadingDigits)
{
    struct Case {
        std::string element;
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {"case_sensitive", "2", 1}, {"case_sensitive", "word", 0}, {"slash_sensitive", "1", 1},
        {"level_limit", "12abc", 12}, {"level_limit", "-1", -1},   {"agent", "x", 0},
        {"task_id", "123456789", 123456789},
    };
    for (const Case& c : cases) {
        TStartupParameters p;
        p.slash_sensitive = 0;
        p.case_sensitive = 1;
        ASSERT_TRUE(p.ParseXml("<startup_parameters><" + c.element + ">" + c.text + "</" + c.element +
                               "></startup_parameters>"));
        const int value = c.element == "case_sensitive"    ? p.case_sensitive
                          : c.element == "slash_sensitive" ? p.slash_sensitive
                          : c.element == "level_limit"     ? p.level_limit
                          : c.element == "agent"           ? p.agent
                                                           : p.task_id;
        EXPECT_EQ(value, c.expected) << c.element << " " << c.text;
    }
}

TEST_F(StartupParametersXml, JoinedTextsBecomeElementsAndComeBack)
{
    TStartupParameters p;
    p.session_id = "sid|=|||noBars||";
    p.compound_page_rules = "\r\fE\fR1\f1\fa\f*\fOR\fR2\f2\fb\f/x/*\f";
    p.DotNetWebServices = "\r\fW\fsvc\fM\f\fT\f";
    const std::string text = written(p);
    EXPECT_NE(text.find("<session_id><session_id_entry><session_id_scope/><session_id_delimiter>=</session_id_delimiter>"
                        "<session_id_name>sid</session_id_name></session_id_entry>"
                        "<session_id_entry><session_id_scope>noBars</session_id_scope>"
                        "<session_id_delimiter>noBars</session_id_delimiter>"
                        "<session_id_name>noBars</session_id_name></session_id_entry></session_id>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<expression name=\"E\"><rule name=\"R1\"><type>1</type><value>a</value><apply_to>*</apply_to>"
                        "</rule><operator>OR</operator><rule name=\"R2\"><type>2</type><value>b</value>"
                        "<apply_to>/x/*</apply_to></rule></expression>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<DotNetService Name=\"W\"><Service>svc</Service><Method>M</Method><Query/><Target>T</Target>"
                        "</DotNetService>"),
              std::string::npos)
        << text;

    TStartupParameters read;
    ASSERT_TRUE(read.ParseXml(text));
    EXPECT_EQ(read.compound_page_rules, p.compound_page_rules);
    EXPECT_EQ(read.DotNetWebServices, p.DotNetWebServices);
    EXPECT_EQ(read.session_id, "sid|=|||noBars|noBars|noBars||");

    // Web-service fields are taken by position, whatever the children are named.
    ASSERT_TRUE(read.ParseXml("<startup_parameters><DotNetWebServices><DotNetService Name=\"N\">"
                              "<a>1</a><b>2</b></DotNetService></DotNetWebServices></startup_parameters>"));
    EXPECT_EQ(read.DotNetWebServices, "\r\fN\f1\f2\f\f\f");
}

TEST_F(StartupParametersXml, FilesWithCommentsAndADoctypeAreRead)
{
    TStartupParameters read;
    ASSERT_TRUE(read.ParseXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!-- written by hand -->\n<!DOCTYPE startup_parameters>\n"
                              "<startup_parameters>\n  <!-- the site -->\n"
                              "  <start_URI>http://site.test/docs/</start_URI>\n"
                              "  <level_limit><!-- deep enough -->3</level_limit>\n"
                              "</startup_parameters>\n<!-- end -->\n"));
    EXPECT_EQ(read.start_URI, "http://site.test/docs/");
    EXPECT_EQ(read.level_limit, 3);
}

TEST_F(StartupParametersXml, CompoundRulesAreWrittenInTheStoredLayout)
{
    // Each expression holds at least one rule: one with only its name gets a rule of empty
    // fields, which reads back as four empty fields.
    struct Case {
        std::string joined;
        std::string element;
        std::string readBack;
    };
    const std::string emptyRule = "<rule name=\"\"><type/><value/><apply_to/></rule>";
    const Case cases[] = {
        {"\r\fOnly\f", "<expression name=\"Only\">" + emptyRule + "</expression>", "\r\fOnly\f\f\f\f\f"},
        {"\r\fOne\fR\f1\fa\f*\f",
         "<expression name=\"One\"><rule name=\"R\"><type>1</type><value>a</value><apply_to>*</apply_to></rule>"
         "</expression>",
         "\r\fOne\fR\f1\fa\f*\f"},
        {"\r\fA\f\r\fB\fR\f1\fa\f*\f",
         "<compound_page_rules><expression name=\"A\">" + emptyRule +
             "</expression><expression name=\"B\"><rule name=\"R\"><type>1</type><value>a</value>"
             "<apply_to>*</apply_to></rule></expression></compound_page_rules>",
         "\r\fA\f\f\f\f\f\r\fB\fR\f1\fa\f*\f"},
        // A site-wide member (flags 16384) names no page: it gets an empty apply_to and the
        // members after it keep their own fields.
        {"\r\fC\fR1\f16384\fabc\fAND\fR2\f1\fdef\f*\f",
         "<expression name=\"C\"><rule name=\"R1\"><type>16384</type><value>abc</value><apply_to/></rule>"
         "<operator>AND</operator><rule name=\"R2\"><type>1</type><value>def</value><apply_to>*</apply_to></rule>"
         "</expression>",
         "\r\fC\fR1\f16384\fabc\f\fAND\fR2\f1\fdef\f*\f"},
        {"\r\fD\fR2\f1\fdef\f*\fOR\fR1\f16386\fAbc\f",
         "<expression name=\"D\"><rule name=\"R2\"><type>1</type><value>def</value><apply_to>*</apply_to></rule>"
         "<operator>OR</operator><rule name=\"R1\"><type>16386</type><value>Abc</value><apply_to/></rule>"
         "</expression>",
         "\r\fD\fR2\f1\fdef\f*\fOR\fR1\f16386\fAbc\f\f"},
    };
    for (const Case& c : cases) {
        TStartupParameters p;
        p.compound_page_rules = c.joined;
        const std::string text = written(p);
        EXPECT_NE(text.find(c.element), std::string::npos) << text;
        TStartupParameters read;
        ASSERT_TRUE(read.ParseXml(text));
        EXPECT_EQ(read.compound_page_rules, c.readBack);
        // The layout read back is written the same way again.
        TStartupParameters again;
        ASSERT_TRUE(again.ParseXml(written(read)));
        EXPECT_EQ(again.compound_page_rules, c.readBack);
    }
}

TEST_F(StartupParametersXml, LiteralEntitiesInPageRuleValuesSurvive)
{
    TStartupParameters p;
    p.page_rules = "\r\fR\f1\f&lt;h1&gt; &amp;amp; <b> & \"x\"\f*\f";
    const std::string text = written(p);
    TStartupParameters read;
    ASSERT_TRUE(read.ParseXml(text));
    EXPECT_EQ(read.page_rules, p.page_rules);
    EXPECT_EQ(written(read), text);
}

TEST_F(StartupParametersXml, PasswordElementForms)
{
    struct Case {
        std::string element;  // the proxy_password element's text
        bool readOk;
        std::string password;
    };
    const Case cases[] = {
        {"VARLO_EP7CEF96E037FD8C1EEC25", true, "proxy-pass"},
        {"VARLO_EP7cef96e037fd8c1eec25", true, "proxy-pass"},
        {"clear text", true, "clear text"},
        {"", true, ""},
        // Nothing behind the marker, or a digit missing: no password, reported.
        {"VARLO_EP", false, ""},
        {"VARLO_EP7CEF9", false, ""},
    };
    for (const Case& c : cases) {
        TStartupParameters p;
        p.proxy_password = "before";
        p.proxy_username = "before";
        EXPECT_EQ(p.ParseXml("<startup_parameters><proxy_username>u</proxy_username><proxy_password>" + c.element +
                             "</proxy_password></startup_parameters>"),
                  c.readOk)
            << c.element;
        EXPECT_EQ(p.proxy_password, c.password) << c.element;
        EXPECT_EQ(p.proxy_username, "u");
    }
}

TEST_F(StartupParametersXml, UnusableKeySettingLosesNoPasswordSilently)
{
    const std::string good = written(fullRecord());
    breakKeySetting();

    TStartupParameters p = fullRecord();
    std::string text;
    EXPECT_FALSE(p.WriteXml(text));
    EXPECT_EQ(text.find("VARLO_EP"), std::string::npos);
    EXPECT_NE(text.find("<proxy_password/>"), std::string::npos);
    EXPECT_NE(text.find("<ftp_password/>"), std::string::npos);

    // An existing file is not replaced by one without its passwords.
    const fs::path file = m_env.root() / "kept.spln";
    testsupport::writeFile(file, "previous");
    EXPECT_FALSE(p.WriteFile(file.string()));
    EXPECT_EQ(testsupport::readFile(file), "previous");
    const fs::path fresh = m_env.root() / "fresh.spln";
    EXPECT_FALSE(p.WriteFile(fresh.string()));
    EXPECT_FALSE(fs::exists(fresh));

    TStartupParameters read;
    EXPECT_FALSE(read.ParseXml(good));
    EXPECT_TRUE(read.proxy_password.empty());
    EXPECT_TRUE(read.ftp_password.empty());
    ASSERT_EQ(read.realms.size(), 2u);
    EXPECT_TRUE(read.realms[0].password.empty());
    EXPECT_EQ(read.realms[0].user_name, "anna");
    EXPECT_EQ(read.start_URI, fullRecord().start_URI);
}

TEST_F(StartupParametersXml, MalformedOrEmptyTextIsAFailureAndChangesNothing)
{
    for (const std::string text : {"", "no markup at all", "<startup_parameters><start_URI>x</start_URI>",
                                   "<startup_parameters><num_scanning_threads>3</num_scanning_threads><agent"}) {
        TStartupParameters p = fullRecord();
        EXPECT_FALSE(p.ParseXml(text)) << text;
        EXPECT_EQ(p, fullRecord()) << text;
    }
    TStartupParameters p;
    EXPECT_FALSE(p.ReadFile((m_env.root() / "missing.spln").string()));
    EXPECT_FALSE(p.WriteFile((m_env.root() / "no" / "folder.spln").string()));
    EXPECT_EQ(p, TStartupParameters());
}

TEST_F(StartupParametersXml, BufferTakesTheTextOnlyWhenItFits)
{
    TStartupParameters p;
    const std::string text = written(p);
    std::string buffer(text.size(), 'x');
    std::uint32_t size = static_cast<std::uint32_t>(text.size());
    p.WriteXmlToBuffer(buffer.data(), size);
    EXPECT_EQ(size, text.size() + 1);
    EXPECT_EQ(buffer[0], '\0');

    buffer.assign(size, 'x');
    p.WriteXmlToBuffer(buffer.data(), size);
    EXPECT_EQ(size, text.size());
    EXPECT_EQ(std::string(buffer.c_str()), text);
}

TEST_F(StartupParametersXml, DocumentCanSitInsideAnotherTree)
{
    CXTag tree;
    tree.insertElementAt("document", "", "", true);
    tree.insertElementAt("header", "", "document", true);
    TStartupParameters p = fullRecord();
    ASSERT_TRUE(p.WriteToXTag(tree, "header"));
    std::string text;
    tree.toText(text, false);
    EXPECT_EQ(text.rfind("<document><header><startup_parameters>", 0), 0u);

    TStartupParameters read;
    ASSERT_TRUE(read.ReadFromXTag(tree));
    EXPECT_EQ(read, fullRecord());

    CXTag other;
    EXPECT_FALSE(p.WriteToXTag(other, "missing"));
}
