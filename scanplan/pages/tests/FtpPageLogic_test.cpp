#include <gtest/gtest.h>

#include "FtpPageLogic.h"
#include "TestEnvironment.h"
#include "com/ClassRegistry.h"

TEST(FtpPage, EmptyStartingPathShowsAsRootAndClearEmptiesAll)
{
    TStartupParameters record;
    CFtpPageLogic page(record);
    page.PrepareFill();
    EXPECT_EQ(record.ftp_strting_path, "/");
    record.ftp_strting_path = "/site/";
    page.PrepareFill();
    EXPECT_EQ(record.ftp_strting_path, "/site/");

    record.ftp_server = "ftp.example";
    record.ftp_username = "u";
    record.ftp_password = "p";
    page.Clear();
    EXPECT_EQ(record.ftp_server + record.ftp_username + record.ftp_password + record.ftp_strting_path, "");
}

TEST(FtpPage, BrowseWithoutTheComponentOrAWindowKeepsThePath)
{
    testsupport::IsolatedEnvironment isolated;
    TStartupParameters record;
    record.ftp_server = "127.0.0.1:1";
    record.ftp_strting_path = "/site/";
    CFtpPageLogic page(record);

    // Not registered (the ProgID is unknown): the message names the failure; nothing changes.
    auto messages = page.Browse();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Failed to load FTP object:\nInvalid class string");
    EXPECT_EQ(record.ftp_strting_path, "/site/");

    // Registered, in a program without a window: the component answers "no window" and the
    // path stays.
    ASSERT_EQ(platform::com::RegisterInprocServer(VSFTPINFO_LIBRARY), S_OK);
    messages = page.Browse();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(record.ftp_strting_path, "/site/");
}
