// Parameter documents through the envelope and the sheet and back: what no page changed
// comes back unchanged (passwords encrypted), the envelope's own values follow their rules.

#include "SheetRoundTrip.h"

#include "SettingsPageLogic.h"
#include "StartupParameters.h"
#include "UrlPageLogic.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace scanplan_test;
namespace fs = std::filesystem;

std::string Fixture(const fs::path& path)
{
    return testsupport::readFile(path);
}

// The folder comes from a macro set at build time, so the tests find their files whatever
// directory they are started from.
std::string OwnFixture(const std::string& name)
{
    return Fixture(fs::path(VARLO_TEST_SOURCE_DIR) / "fixtures" / name);
}

// The text is a bare record without the envelope. Callers that need the envelope put it through
// Wrapped.
std::string EveryFieldDocument()
{
    return Fixture(fs::path(VARLO_PARAMETER_FIXTURES) / "all_elements.spln");
}

// The outer text goes before SPLN and the spln text before the record, all inserted as they are,
// so callers must escape special characters themselves. Empty parts leave nothing behind: with all
// three empty the result is an envelope around an empty SPLN.
std::string Wrapped(const std::string& parameters, const std::string& spln = {}, const std::string& outer = {})
{
    return "<scan_parameters_dialog>" + outer + "<SPLN>" + spln + parameters + "</SPLN></scan_parameters_dialog>";
}

// Builds a record from values at the edges of what the fields can hold and writes it as a bare
// document. No page is shown in the test that uses it, so nothing may correct, trim or merge these
// values on the way.
std::string OddValuesDocument()
{
    TStartupParameters odd;
    // The address holds non-ASCII letters, a space and all five characters that XML reserves, so
    // both encoding and escaping must be undone exactly on reading.
    odd.start_URI = "https://例え.jp/päth with space/?q=<&>\"'";
    odd.select_name = std::string(5000, 'x');
    // A tab and a line break inside the text are lost if writing or reading normalises white
    // space.
    odd.select_onchange = "a\tb\nc";
    odd.level_limit = 0;
    odd.num_scanning_threads = 0;
    odd.slow_threshold = -1;
    // This is the greatest value of a 32-bit signed int; one more would overflow. The -1 above
    // covers the other side of zero.
    odd.problems_per_page = 2147483647;
    // The empty path is an entry of its own. Dropping it would leave two paths instead of three.
    odd.exclude_paths = {"", "/<odd>&/", "/ü/"};
    // Both realms have the same name and differ in user and password, so a reader that keyed them
    // by name would lose one. The second also has an empty password, which must come back empty
    // after encryption.
    odd.realms = {{"Realm <&>", "us\"er", "pä&ss<word>"}, {"Realm <&>", "second", ""}};
    // A long password shows that encrypting and decrypting do not cut the text short.
    odd.proxy_password = std::string(300, 'p');
    odd.session_id = "sid|;|/||";
    std::string text;
    EXPECT_TRUE(odd.WriteXml(text));
    return text;
}

// The input is a function, so a row's text is built only when its turn comes. A row that leaves
// expect out wants just the content worked out by ExpectedOf.
struct Row {
    const char* name;
    std::function<std::string()> input;
    // The expected content after the round trip, from the content of the input.
    std::function<void(EnvelopeContent&)> expect = {};
};

// The content of an input as the sheet should give it back when nothing is edited.
EnvelopeContent ExpectedOf(const std::string& input)
{
    EnvelopeContent expected;
    // These four values are what the sheet writes when the input says nothing. The reads below
    // replace them only where the element exists.
    expected.showAtStartup = 1;
    // No read of set_as_default follows: an input with 1 still comes back with 0.
    expected.setAsDefault = 0;
    expected.doReport = 0;
    expected.doSaveMap = 0;
    // Empty text is a valid input that opens with a default record, so there is nothing to parse
    // and the values above stand.
    if (!input.empty()) {
        CXTag tree;
        EXPECT_TRUE(tree.parse(input));
        // The result is not checked because an envelope may hold no record at all, as in the row
        // about set_as_default. The record then keeps its defaults.
        expected.record.ReadFromXTag(tree);
        tree.getTagInt("show_at_startup", expected.showAtStartup);
        tree.getTagInt("do_report", expected.doReport);
        // The rule works one way only. do_report 1 with generate_html_report 0 becomes 0, but a
        // missing do_report stays 0 even where the record does generate a report.
        if (!expected.record.generate_html_report)
            expected.doReport = 0;
        tree.getTagText("report_name", expected.reportName);
        tree.getTagInt("do_save_map", expected.doSaveMap);
        tree.getTagText("site_map", expected.siteMap);
    }
    // This must come after the record is read, since it depends on start_URI.
    expected.record.DeriveHomePageType();
    return expected;
}

void ExpectSame(const EnvelopeContent& actual, const EnvelopeContent& expected, const char* row)
{
    SCOPED_TRACE(row);
    // A failed comparison of records would say only that they differ, so both are written as XML
    // and compared as text first.
    if (!(actual.record == expected.record)) {
        // The records' texts name the field that differs.
        TStartupParameters a = actual.record, e = expected.record;
        std::string actualText, expectedText;
        a.WriteXml(actualText);
        e.WriteXml(expectedText);
        EXPECT_EQ(actualText, expectedText);
        // This repeats the failing comparison, so the test still fails if the records differ in
        // something their XML does not show.
        EXPECT_TRUE(actual.record == expected.record);
    }
    EXPECT_EQ(actual.record.start_URI, expected.record.start_URI);
    EXPECT_EQ(actual.record.realms, expected.record.realms);
    EXPECT_EQ(actual.record.proxy_password, expected.record.proxy_password);
    EXPECT_EQ(actual.showAtStartup, expected.showAtStartup);
    EXPECT_EQ(actual.setAsDefault, expected.setAsDefault);
    EXPECT_EQ(actual.doReport, expected.doReport);
    EXPECT_EQ(actual.reportName, expected.reportName);
    EXPECT_EQ(actual.doSaveMap, expected.doSaveMap);
    EXPECT_EQ(actual.siteMap, expected.siteMap);
}

class ScanplanEnvelopeTest : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
};

TEST_F(ScanplanEnvelopeTest, DocumentsComeBackUnchangedWhenNoPageIsEdited)
{
    // The ampersand is escaped in the text but must be a plain "&" in the value read back, so one
    // that is escaped twice on output shows up here.
    const std::string spln = "<do_report>1</do_report><report_name>/srv/reports &amp; more</report_name>"
                             "<do_save_map>1</do_save_map><site_map>/srv/maps/site.vts</site_map>";
    const Row rows[] = {
        {"empty text", [] { return std::string(); }},
        {"defaults", [] {
             std::string text;
             TStartupParameters().WriteXml(text);
             return Wrapped(text);
         }},
        {"every field set, bare", EveryFieldDocument},
        {"every field set, in the envelope", [&] {
             // The 0 for show_at_startup differs from the 1 the sheet uses by itself, which proves
             // that the input's value is kept.
             return Wrapped(EveryFieldDocument(), spln, "<show_at_startup>0</show_at_startup>");
         }},
        {"odd values", OddValuesDocument},
        {"older form with clear passwords", [] { return OwnFixture("v1-clear-passwords.spln"); }},
        {"set_as_default in the input has no effect",
         [] { return Wrapped("", "", "<show_at_startup>1</show_at_startup><set_as_default>1</set_as_default>"); }},
        {"a site-map file as the start address", [] {
             return Wrapped("<startup_parameters><start_URI>/home/web/site.vts</start_URI></startup_parameters>");
         }},
    };
    for (const Row& row : rows) {
        const std::string input = row.input();
        // Without an edit no page has a window, so saving checks none of them and only opening and
        // writing can change the content.
        const std::string output = ThroughSheet(input);
        EnvelopeContent expected = ExpectedOf(input);
        if (row.expect)
            row.expect(expected);
        ExpectSame(ReadBack(output), expected, row.name);
        // rfind with position 0 matches only at the very start of the text. Bare records and empty
        // text must come out in the envelope too, with show_at_startup as its first element.
        EXPECT_EQ(output.rfind("<scan_parameters_dialog><show_at_startup>", 0), 0u) << row.name << ": " << output;
    }
}

// Each row shows pages and changes their values as a user does; the document comes back with
// exactly those fields changed.
struct EditRow {
    const char* name;
    std::function<void(CScanplanSheet&)> edit;
    // ExpectEdits calls this without testing it, and an empty std::function throws, so every row
    // must set it.
    std::function<void(EnvelopeContent&)> expect;
};

// Each row gets a new sheet and a new expectation from the same input, so no edit carries over to
// the next row.
void ExpectEdits(const std::string& input, const std::vector<EditRow>& rows)
{
    for (const EditRow& row : rows) {
        EnvelopeContent expected = ExpectedOf(input);
        row.expect(expected);
        ExpectSame(ReadBack(ThroughSheet(input, row.edit)), expected, row.name);
    }
}

TEST_F(ScanplanEnvelopeTest, TheUrlAndSettingsPagesChangeTheirFieldsAndNothingElse)
{
    testsupport::TempDir site;
    // The local row needs a start file that exists, and the directory object keeps it there until
    // the test ends.
    testsupport::writeFile(site / "index.html", "<html></html>");
    const std::string local = "file://" + (site / "index.html").string();
    ExpectEdits(EveryFieldDocument(), {
        {"the URL page shown and left alone clears smart_rescan",
         [](CScanplanSheet& sheet) { ShowPage<CUrlPageLogic>(sheet, IDD_URL_PAGE); },
         [](EnvelopeContent& expected) { expected.record.smart_rescan = 0; }},
        {"a new HTTPS address, user agent and level",
         [](CScanplanSheet& sheet) {
             auto& url = ShowPage<CUrlPageLogic>(sheet, IDD_URL_PAGE);
             url.scheme = CUrlPageLogic::kHttps;
             url.address = "secure.example.com/start.html";
             url.agentIndex = 3;
             url.levelText = "2";
         },
         [](EnvelopeContent& expected) {
             expected.record.smart_rescan = 0;
             expected.record.start_URI = "https://secure.example.com/start.html";
             // ExpectedOf derived the type from the old address, so it has to be derived again
             // once start_URI has changed.
             expected.record.DeriveHomePageType();
             // The list position counts from 0 and the stored agent from 1 here: index 3 becomes
             // agent 4.
             expected.record.agent = 4;
             expected.record.level_limit = 2;
         }},
        {"a local start file",
         [&](CScanplanSheet& sheet) {
             auto& url = ShowPage<CUrlPageLogic>(sheet, IDD_URL_PAGE);
             url.ChooseScheme(CUrlPageLogic::kLocal);
             // The address is set after the scheme is chosen, so nothing the switch does to the
             // page can replace it.
             url.address = (site / "index.html").string();
         },
         [&](EnvelopeContent& expected) {
             expected.record.smart_rescan = 0;
             expected.record.start_URI = local;
             expected.record.DeriveHomePageType();
         }},
        {"the Settings page's switches and connections",
         [](CScanplanSheet& sheet) {
             auto& settings = ShowPage<CSettingsPageLogic>(sheet, IDD_SETTINGS_PAGE);
             settings.checkExternalLinks = true;
             settings.manageCookies = true;
             // The connections field is text on the page and becomes num_scanning_threads in the
             // record, here the number 2.
             settings.connections = "2";
             settings.selectOnchange = "go(this)";
         },
         [](EnvelopeContent& expected) {
             expected.record.check_external_links = 1;
             expected.record.manage_cookies = 1;
             expected.record.num_scanning_threads = 2;
             expected.record.select_onchange = "go(this)";
             // Saving the page writes the rules it always applies: no orphans of a web scan.
             expected.record.parse_orphans = 0;
             // No value of this row touches these two fields either; saving the page turns them
             // off for this web scan. smart_rescan keeps its value here because the URL page is
             // not shown.
             expected.record.slash_sensitive = 0;
             expected.record.scan_for_viruses = 0;
         }},
    });
}

TEST_F(ScanplanEnvelopeTest, PasswordsGoOutEncryptedAlsoWhenTheyCameInClear)
{
    // No page is shown, so the encryption belongs to writing the record and does not depend on a
    // page being saved.
    const std::string output = ThroughSheet(OwnFixture("v1-clear-passwords.spln"));
    // The FTP password is searched for both escaped and plain, because written in clear it would
    // appear in its escaped form and a search for the plain one alone would miss it.
    for (const char* clear : {"proxy-pass", "realm pass", "ftp&amp;&lt;pw&gt;", "ftp&<pw>"})
        EXPECT_EQ(output.find(clear), std::string::npos) << clear;
    const EnvelopeContent back = ReadBack(output);
    // Reading the output decrypts the passwords, which shows that the text carries them whole and
    // not just that they are gone.
    EXPECT_EQ(back.record.proxy_password, "proxy-pass");
    EXPECT_EQ(back.record.ftp_password, "ftp&<pw>");
    // The size must be asserted, not merely expected, because the next line reads element 0.
    ASSERT_EQ(back.record.realms.size(), 1u);
    EXPECT_EQ(back.record.realms[0].password, "realm pass");
    EXPECT_NE(output.find("<proxy_password>VARLO_EP"), std::string::npos) << output;
}

TEST_F(ScanplanEnvelopeTest, TheEnvelopeValuesFollowTheirRules)
{
    // do_report is cleared where the record generates no HTML report; show_at_startup 0 is
    // kept; the record's elements are found anywhere in the document.
    const std::string input = "<outer><scan_parameters_dialog><show_at_startup>0</show_at_startup><SPLN>"
                              "<do_report>1</do_report><report_name>r</report_name>"
                              "<startup_parameters><generate_html_report>0</generate_html_report>"
                              "<start_URI>http://example.com/</start_URI></startup_parameters>"
                              "</SPLN></scan_parameters_dialog></outer>";
    const EnvelopeContent back = ReadBack(ThroughSheet(input));
    EXPECT_EQ(back.showAtStartup, 0);
    EXPECT_EQ(back.doReport, 0);
    // Only the switch is cleared; the report name stays although no report will be written.
    EXPECT_EQ(back.reportName, "r");
    EXPECT_EQ(back.record.start_URI, "http://example.com/");
}

TEST_F(ScanplanEnvelopeTest, TheHomePageTypeDecidesTheLocalScanFlag)
{
    // The empty address gives type 0, web addresses in either case of letters give 1, and a local
    // HTML file gives 2. A local .vts file counts as type 1, so a path on disk alone does not make
    // a scan local.
    const struct {
        const char* start;
        bool local;
        int type;
    } rows[] = {
        {"", false, 0},
        {"http://example.com/", false, 1},
        {"HTTPS://example.com/a.html", false, 1},
        {"/home/web/index.html", true, 2},
        {"/home/web/site.vts", false, 1},
    };
    for (const auto& row : rows) {
        // For the empty address the whole text is left empty, which tests the sheet's own defaults
        // instead of a start_URI element with nothing in it.
        const std::string input =
            *row.start ? Wrapped("<startup_parameters><start_URI>" + std::string(row.start) + "</start_URI></startup_parameters>")
                       : std::string();
        CScanplanSheet sheet(input, 0, "");
        std::string reason;
        ASSERT_TRUE(sheet.Open(reason)) << reason;
        // The state is read straight after Open, before any page is shown or saved, so the flag
        // must be right by then.
        EXPECT_EQ(sheet.State().localScan, row.local) << row.start;
        EXPECT_EQ(sheet.State().record.home_page_type, row.type) << row.start;
        EXPECT_EQ(sheet.Envelope().showAtStartup, 1) << row.start;
    }
}

TEST_F(ScanplanEnvelopeTest, ATextThatIsNoCompleteDocumentDoesNotOpen)
{
    // The three texts end with elements still open, hold no XML at all, and break off in the
    // middle of a closing tag. The last has a complete beginning, which must not be accepted on
    // its own.
    for (const char* text : {"<scan_parameters_dialog><SPLN>", "not xml at all", "<scan_parameters_dialog><show_at_startup>1</show_at"}) {
        CScanplanSheet sheet(text, 0, "");
        std::string reason;
        EXPECT_FALSE(sheet.Open(reason)) << text;
        EXPECT_FALSE(reason.empty());
        // A refused text is still handed back unchanged, so the caller loses nothing when Open
        // fails.
        EXPECT_EQ(sheet.Text(), text);
    }
}

}  // namespace
