#include <gtest/gtest.h>

#include "AliasPageLogic.h"
#include "RealmsPageLogic.h"
#include "SessionIdPageLogic.h"
#include "TextListPageLogic.h"

#include <functional>

using Lines = std::vector<std::string>;

TEST(TextListPages, AddRemoveAndEmptyFieldForEachList)
{
    struct Case {
        const char* page;
        std::function<CTextListPageLogic(TStartupParameters&)> make;
        std::vector<std::string> TStartupParameters::*list;
        std::size_t builtIns;
    };
    const Case cases[] = {
        {"Exclude", CTextListPageLogic::ForExclude, &TStartupParameters::exclude_paths, 0},
        {"Extensions", CTextListPageLogic::ForExtensions, &TStartupParameters::HTML_extensions, 11},
        {"Servers", CTextListPageLogic::ForServers, &TStartupParameters::server_names, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        TStartupParameters record;
        record.*c.list = {"first"};
        CTextListPageLogic page = c.make(record);

        EXPECT_FALSE(page.Add());  // empty field: nothing happens
        for (const char* text : {"second", "second"}) {  // the same text twice is kept twice
            page.m_sEntry = text;
            EXPECT_TRUE(page.Add());
            EXPECT_EQ(page.m_sEntry, "");
        }
        EXPECT_EQ(record.*c.list, (Lines{"first", "second", "second"}));
        ASSERT_EQ(page.Lines().size(), c.builtIns + 3);
        EXPECT_EQ(page.Lines()[c.builtIns], "first");

        EXPECT_TRUE(page.Remove(static_cast<int>(c.builtIns)));  // Remove then Add edits an entry
        EXPECT_EQ(page.m_sEntry, "first");
        EXPECT_EQ(record.*c.list, (Lines{"second", "second"}));
        EXPECT_FALSE(page.Remove(static_cast<int>(c.builtIns) + 2));
        EXPECT_FALSE(page.Remove(-1));
    }
}

TEST(TextListPages, BuiltInExtensionsComeFirstAndCannotBeRemoved)
{
    TStartupParameters record;
    record.HTML_extensions = {"php"};
    CTextListPageLogic page = CTextListPageLogic::ForExtensions(record);
    EXPECT_EQ(page.Lines(), (Lines{"html", "htm", "stml", "stm", "shtml", "shtm", "htp", "asp", "sml", "cfm", "jsp",
                                   "php"}));
    page.m_sEntry = "typed";
    for (int line : {0, 10})
        EXPECT_FALSE(page.Remove(line));
    EXPECT_EQ(page.m_sEntry, "typed");
    EXPECT_EQ(record.HTML_extensions, Lines{"php"});
    EXPECT_TRUE(page.Remove(11));
    EXPECT_TRUE(record.HTML_extensions.empty());
}

TEST(AliasPage, BothFieldsRequiredAndRemoveKeepsSeparatorInsideLocation)
{
    TStartupParameters record;
    CAliasPageLogic page(record);
    page.m_sReference = "/srv/a - b";
    EXPECT_FALSE(page.Add());
    page.m_sAlias = "/images";
    EXPECT_TRUE(page.Add());
    EXPECT_EQ(page.m_sReference + page.m_sAlias, "");
    EXPECT_EQ(page.Lines(), Lines{"/srv/a - b - /images"});

    ASSERT_TRUE(page.Remove(0));
    EXPECT_EQ(page.m_sReference, "/srv/a - b");
    EXPECT_EQ(page.m_sAlias, "/images");
    EXPECT_TRUE(record.aliases.empty());
    EXPECT_FALSE(page.Remove(0));
}

TEST(SessionIdPage, RulesInTheJoinedText)
{
    const std::string three = "sid|=|/||jsessionid|;|/app||token|==|/x||";
    struct Case {
        int line;
        std::string left;
        std::string name, delimiter, scope;
    };
    const Case cases[] = {
        {0, "jsessionid|;|/app||token|==|/x||", "sid", "=", "/"},
        {1, "sid|=|/||token|==|/x||", "jsessionid", ";", "/app"},
        {2, "sid|=|/||jsessionid|;|/app||", "token", "=", "/x"},  // two characters stored, one put back
    };
    for (const Case& c : cases) {
        TStartupParameters record;
        record.session_id = three;
        CSessionIdPageLogic page(record);
        EXPECT_EQ(page.Lines(), (Lines{"sid - = - /", "jsessionid - ; - /app", "token - = - /x"}));
        ASSERT_TRUE(page.Remove(c.line));
        EXPECT_EQ(record.session_id, c.left) << c.line;
        EXPECT_EQ(page.m_sName, c.name);
        EXPECT_EQ(page.m_sDelimiter, c.delimiter);
        EXPECT_EQ(page.m_sScope, c.scope);
        EXPECT_EQ(page.Lines().size(), 2u);
    }
}

TEST(SessionIdPage, AddNeedsAllThreeFieldsAndKeepsDelimiterAndScope)
{
    TStartupParameters record;
    CSessionIdPageLogic page(record);
    EXPECT_EQ(page.m_sDelimiter + page.m_sScope, "=/");
    EXPECT_FALSE(page.Add());  // no name
    page.m_sName = "sid";
    page.m_sDelimiter = "=:";
    EXPECT_TRUE(page.Add());
    EXPECT_EQ(record.session_id, "sid|=:|/||");
    EXPECT_EQ(page.m_sName, "");
    EXPECT_EQ(page.m_sDelimiter, "=:");
    EXPECT_EQ(page.Lines(), Lines{"sid - = - /"});
    page.m_sName = "x";
    page.m_sScope.clear();
    EXPECT_FALSE(page.Add());
    // A text whose last rule lacks its "||" still lists and removes that rule.
    record.session_id += "tail|=|/y";
    EXPECT_EQ(page.Lines(), (Lines{"sid - = - /", "tail - = - /y"}));
    EXPECT_TRUE(page.Remove(1));
    EXPECT_EQ(record.session_id, "sid|=:|/||");
}

TEST(RealmsPage, MasksPasswordsAndKeepsAReAddedRealmsPassword)
{
    TStartupParameters record;
    CRealmsPageLogic page(record);
    EXPECT_EQ(page.m_sRealmName, "ROOT");
    page.m_sUserName = "ann";
    EXPECT_FALSE(page.Add());  // no password
    page.m_sPassword = "s3cret";
    EXPECT_TRUE(page.Add());
    EXPECT_EQ(page.m_sRealmName + page.m_sUserName + page.m_sPassword, "");  // "ROOT" is not put back
    EXPECT_EQ(page.Lines(), Lines{"ROOT - ann - ******"});

    // Removing and adding again without retyping keeps the real password.
    ASSERT_TRUE(page.Remove(0));
    EXPECT_EQ(page.m_sRealmName, "ROOT");
    EXPECT_EQ(page.m_sUserName, "ann");
    EXPECT_EQ(page.m_sPassword, "******");
    page.m_sUserName = "bob";
    EXPECT_TRUE(page.Add());
    ASSERT_EQ(record.realms.size(), 1u);
    EXPECT_EQ(record.realms[0], (TRealmEntry{"ROOT", "bob", "s3cret"}));

    // A password typed over the mask is the new password; the removed one is forgotten.
    ASSERT_TRUE(page.Remove(0));
    page.m_sPassword = "changed";
    EXPECT_TRUE(page.Add());
    EXPECT_EQ(record.realms[0].password, "changed");
    page.m_sRealmName = "other";
    page.m_sUserName = "u";
    page.m_sPassword = "*******";
    EXPECT_TRUE(page.Add());
    EXPECT_EQ(record.realms[1].password, "*******");
    EXPECT_FALSE(page.Remove(2));
}
