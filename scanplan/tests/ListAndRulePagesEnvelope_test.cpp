// The list, page-rule, proxy and FTP pages through the sheet and the envelope: parameter
// documents come back with exactly the change a page made, passwords encrypted.

#include "SheetRoundTrip.h"

#include "AliasPageLogic.h"
#include "InPlacePageLogic.h"
#include "PageCatalogue.h"
#include "RealmsPageLogic.h"
#include "SessionIdPageLogic.h"
#include "TestEnvironment.h"
#include "TextListPageLogic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace scanplan_test;
namespace fs = std::filesystem;

std::string EveryFieldDocument()
{
    return testsupport::readFile(fs::path(VARLO_PARAMETER_FIXTURES) / "all_elements.spln");
}

std::string ClearPasswordDocument()
{
    return testsupport::readFile(fs::path(VARLO_TEST_SOURCE_DIR) / "fixtures" / "v1-clear-passwords.spln");
}

template <class Logic>
Logic& Shown(CScanplanSheet& sheet, int dialogId)
{
    return ShowPage<CInPlacePageLogic<Logic>>(sheet, dialogId).Page();
}

TStartupParameters RecordOf(const std::string& text)
{
    return ReadBack(text).record;
}

struct Row {
    const char* name;
    std::function<std::string()> input;
    std::function<void(CScanplanSheet&)> edit;
    // The input's record changed as the page should have changed it.
    std::function<void(TStartupParameters&)> expect;
};

}  // namespace

class ListAndRulePagesEnvelopeTest : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment environment;
};

TEST_F(ListAndRulePagesEnvelopeTest, EachPageChangesOnlyItsFields)
{
    const std::string ruleEntry = "\r\fNo frames\f16448\f\f\f";  // absence of frames, site-wide
    const Row rows[] = {
        {"exclude: a path added", EveryFieldDocument,
         [](CScanplanSheet& s) {
             auto& page = Shown<CTextListPageLogic>(s, IDD_EXCLUDE_PAGE);
             page.m_sEntry = "/drafts/";
             page.Add();
         },
         [](TStartupParameters& r) { r.exclude_paths.push_back("/drafts/"); }},
        {"extensions: the first own extension removed", EveryFieldDocument,
         [](CScanplanSheet& s) { Shown<CTextListPageLogic>(s, IDD_EXTENSIONS_PAGE).Remove(11); },
         [](TStartupParameters& r) { r.HTML_extensions.erase(r.HTML_extensions.begin()); }},
        {"servers: a server added", ClearPasswordDocument,
         [](CScanplanSheet& s) {
             auto& page = Shown<CTextListPageLogic>(s, IDD_SERVERS_PAGE);
             page.m_sEntry = "cdn.example.com";
             page.Add();
         },
         [](TStartupParameters& r) { r.server_names.push_back("cdn.example.com"); }},
        {"aliases: the alias edited by remove and add", EveryFieldDocument,
         [](CScanplanSheet& s) {
             auto& page = Shown<CAliasPageLogic>(s, IDD_ALIAS_PAGE);
             page.Remove(0);
             page.m_sAlias = "https://example.com/";
             page.Add();
         },
         [](TStartupParameters& r) { r.aliases[0].alias = "https://example.com/"; }},
        {"session IDs: the first rule removed", EveryFieldDocument,
         [](CScanplanSheet& s) { Shown<CSessionIdPageLogic>(s, IDD_SESSION_ID_PAGE).Remove(0); },
         [](TStartupParameters& r) { r.session_id.erase(0, r.session_id.find("||") + 2); }},
        {"realms: removed and added again under another user, password kept", EveryFieldDocument,
         [](CScanplanSheet& s) {
             auto& page = Shown<CRealmsPageLogic>(s, IDD_REALMS_PAGE);
             page.Remove(0);
             page.m_sUserName = "berta";
             page.Add();
         },
         [](TStartupParameters& r) {
             TRealmEntry moved = r.realms[0];
             moved.user_name = "berta";
             r.realms.erase(r.realms.begin());
             r.realms.push_back(moved);
         }},
        {"page rules: a rule added", EveryFieldDocument,
         [](CScanplanSheet& s) {
             auto& page = ShowPage<CVetticPageInSheet>(s, IDD_VETTICS_PAGE).Page();
             page.m_nRule = CVetticPageLogic::kAbsence;
             page.m_nType = CVetticPageLogic::kFrame;
             page.m_sName = "No frames";
             EXPECT_TRUE(page.Add().empty());
         },
         [&](TStartupParameters& r) { r.page_rules += ruleEntry; }},
        {"page rules: a malformed record stays as it came", [] {
             std::string text = EveryFieldDocument();
             const std::string bad = "<rule name=\"Bad\"><type>presence</type><value>v</value><apply_to/></rule>";
             text.insert(text.find("</page_rules>"), bad);
             return text;
         },
         [](CScanplanSheet& s) {
             auto& page = ShowPage<CVetticPageInSheet>(s, IDD_VETTICS_PAGE).Page();
             EXPECT_EQ(page.Lines().size(), 2u);
             EXPECT_TRUE(page.Remove(1));  // the second good rule: the malformed one is no line
         },
         [](TStartupParameters& r) {
             const auto literal = r.page_rules.find("\r\fLiteral");
             r.page_rules.erase(literal, r.page_rules.find("\r\fBad") - literal);
         }},
        {"FTP: cleared", EveryFieldDocument,
         [](CScanplanSheet& s) { ShowPage<CFtpPageInSheet>(s, IDD_FTP_PAGE).Page().Clear(); },
         [](TStartupParameters& r) {
             r.ftp_server.clear();
             r.ftp_username.clear();
             r.ftp_password.clear();
             r.ftp_strting_path.clear();
         }},
        {"FTP: an empty starting path shown becomes /", [] { return std::string(); },
         [](CScanplanSheet& s) { ShowPage<CFtpPageInSheet>(s, IDD_FTP_PAGE); },
         [](TStartupParameters& r) { r.ftp_strting_path = "/"; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string input = row.input();
        TStartupParameters expected = RecordOf(ThroughSheet(input));
        row.expect(expected);
        const std::string output = ThroughSheet(input, row.edit);
        EXPECT_TRUE(RecordOf(output) == expected);
        EXPECT_EQ(RecordOf(output).realms, expected.realms);
        EXPECT_EQ(RecordOf(output).page_rules, expected.page_rules);
        for (const TRealmEntry& realm : expected.realms)
            if (!realm.password.empty()) {
                EXPECT_EQ(output.find(">" + realm.password + "<"), std::string::npos) << "password in clear";
            }
    }
}

TEST_F(ListAndRulePagesEnvelopeTest, ProxyCopiedFromTheEnvironment)
{
    testsupport::ScopedEnv backend("GSETTINGS_BACKEND", "memory");
    testsupport::ScopedEnv proxy("http_proxy", "http://someone:secret@proxy.test:3128/");
    testsupport::ScopedEnv noProxy("no_proxy", "localhost,.test");
    const std::string output = ThroughSheet(EveryFieldDocument(), [](CScanplanSheet& s) {
        auto& page = Shown<CProxyPageLogic>(s, IDD_PROXY_PAGE);
        EXPECT_EQ(page.CopyButtonText(), "Get Proxy Information From Environment");
        EXPECT_TRUE(page.Copy().empty());
    });
    TStartupParameters expected = RecordOf(EveryFieldDocument());
    expected.DeriveHomePageType();
    expected.proxy_address = "proxy.test:3128";
    expected.proxy_exceptions = "localhost;.test";
    expected.proxy_username.clear();
    expected.proxy_password.clear();
    EXPECT_TRUE(RecordOf(output) == expected);
    EXPECT_EQ(output.find("secret"), std::string::npos);
}

TEST_F(ListAndRulePagesEnvelopeTest, TheRulePageOpensWithTheScopeTheFlagsAsk)
{
    struct Case {
        int flags;
        int scope;
        const char* path;
    };
    for (const Case& c : {Case{0, CVetticPageLogic::kGlobal, ""},
                          Case{kOpenRuleRelative, CVetticPageLogic::kRelative, "/dir/page.htm"},
                          Case{kOpenRuleRelative | kOpenRuleGlobal, CVetticPageLogic::kGlobal, ""},
                          Case{kOpenRuleRelative | kShowCustomRules, CVetticPageLogic::kRelative, "/dir/page.htm"}}) {
        CScanplanSheet sheet(EveryFieldDocument(), c.flags, "/dir/page.htm");
        std::string reason;
        ASSERT_TRUE(sheet.Open(reason)) << reason;
        auto& logic = ShowPage<CVetticPageInSheet>(sheet, IDD_VETTICS_PAGE);
        EXPECT_EQ(logic.Page().m_nScope, c.scope) << c.flags;
        EXPECT_EQ(logic.Page().m_sPath, c.path) << c.flags;
        EXPECT_EQ(logic.Page().m_bShowCustom, (c.flags & kShowCustomRules) != 0);
        logic.Load();  // a later activation checks Global
        EXPECT_EQ(logic.Page().m_nScope, CVetticPageLogic::kGlobal);
    }
}
