/*
 * Checks how CFTPInfo passes values between its callers and the dialogs, and the dialog logic that
 * needs no window. A scripted host stands in for the real dialogs: a test sets how the next dialog
 * ends, calls the component and looks at what the host was shown and what came back. The logic
 * tests call plain functions on field values. The last test makes the object through the class
 * registry without setting a host.
 */
#include "FTPInfo.h"
#include "FtpComponentFixture.h"
#include "FtpDialogHost.h"
#include "FtpInfoDialogLogic.h"

namespace {

using namespace ftp_test;

// Answers every dialog with a set end value and records what it was shown.
class ScriptedHost : public IFtpDialogHost {
public:
    int RunFtpInfoDialog(FtpInfoFields& fields) override
    {
        // The copy is taken before the answer is written, so shownFields holds what the dialog was
        // opened with and not what it gave back.
        shownFields = fields;
        if (end == kOk)
            fields = answerFields;
        return end;
    }
    int RunBrowseDialog(const std::string& server, const std::string& userName, const std::string& password,
                        const std::string& startFolder, std::string& chosenFolder) override
    {
        // The bars make an empty argument visible: with no start folder the text ends in a bar.
        shownBrowse = server + "|" + userName + "|" + password + "|" + startFolder;
        if (end == kOk)
            chosenFolder = "/chosen/";
        return end;
    }

    // Read anew on each call, so a test can change it between two calls and play several endings
    // with one host.
    int end = kOk;
    FtpInfoFields answerFields{"ftp.example.com", "user", "pw", "/www/index.htm"};
    FtpInfoFields shownFields;
    std::string shownBrowse;
};

class FTPInfoTest : public ::testing::Test {
protected:
    void SetUp() override { SetFtpDialogHost(host); }
    // SetFtpDialogHost is a free function, so the host outlasts the fixture unless it is taken
    // out. The registry test below expects that no window can be made, which a leftover scripted
    // host could spoil.
    void TearDown() override { SetFtpDialogHost(nullptr); }

    std::shared_ptr<ScriptedHost> host = std::make_shared<ScriptedHost>();
    ComPtr<CFTPInfo> info = ComPtr<CFTPInfo>::Adopt(new CFTPInfo());
};

TEST_F(FTPInfoTest, InformationDialogHandsBackItsFieldsOnlyAfterOk)
{
    BSTR server = "old.example.com", user = "old", password = "oldpw", path = "/old/";
    EXPECT_EQ(info->ShowFtpInfoDialog(&server, &user, &password, &path), 1);
    EXPECT_EQ(host->shownFields.server, "old.example.com");
    EXPECT_EQ(server, "ftp.example.com");
    EXPECT_EQ(path, "/www/index.htm");

    host->end = IFtpDialogHost::kCancel;
    // Cancel gives 2 and leaves the four strings alone, so they still hold the values from the OK
    // before, not the old ones from the start of the test.
    EXPECT_EQ(info->ShowFtpInfoDialog(&server, &user, &password, &path), 2);
    EXPECT_EQ(server, "ftp.example.com");
    EXPECT_EQ(user, "user");

    host->end = IFtpDialogHost::kNoWindow;
    EXPECT_EQ(info->ShowFtpInfoDialog(&server, &user, &password, &path), -1);
    EXPECT_EQ(server, "ftp.example.com");
}

TEST_F(FTPInfoTest, BrowseDialogStartsAtHomeAndReplacesThePathOnlyAfterOk)
{
    BSTR path = "/given/start/";
    EXPECT_EQ(info->ShowBrowseDialog("ftp.example.com", "user", "pw", &path), S_OK);
    EXPECT_EQ(host->shownBrowse, "ftp.example.com|user|pw|");  // the starting path is not used
    EXPECT_EQ(path, "/chosen/");

    host->end = IFtpDialogHost::kCancel;
    path = "/kept/";
    // The status is S_OK for all three endings, so only the path tells them apart: replaced after
    // OK, unchanged after Cancel, and emptied when no window could be made.
    EXPECT_EQ(info->ShowBrowseDialog("ftp.example.com", "user", "pw", &path), S_OK);
    EXPECT_EQ(path, "/kept/");

    host->end = IFtpDialogHost::kNoWindow;
    EXPECT_EQ(info->ShowBrowseDialog("ftp.example.com", "user", "pw", &path), S_OK);
    EXPECT_EQ(path, "");
}

TEST(FtpInfoDialogLogic, OkNeedsServerAndUserName)
{
    EXPECT_EQ(FtpInfoOkMessage({"", "u", "p", "/"}), "You must supply an FTP server to log in to.");
    EXPECT_EQ(FtpInfoOkMessage({"s", "", "p", "/"}),
              "You must supply a username for logging into the server.  If you can log in anonymously, set the "
              "username to 'anonymous'.");
    // Password and starting path may be empty; an empty message means that the dialog may close.
    EXPECT_EQ(FtpInfoOkMessage({"s", "u", "", ""}), "");
    FtpInfoFields fields{"s", "u", "p", "/x"};
    ClearFtpInfoFields(fields);
    EXPECT_EQ(fields.server + fields.userName + fields.password + fields.startingPath, "");
}

TEST(FtpInfoDialogLogic, BrowsingKeepsTheFileNameOfTheStartingPath)
{
    struct Case {
        std::string startingPath;
        std::string startFolder;
        std::string afterChoosing;  // "/chosen/" picked in the browser
    };
    // The first row splits at the last slash into /www/site and index.htm, and the name is put
    // behind the chosen folder. A path ending in a slash has no name to keep. Text without a slash
    // counts as neither folder nor file name, so nofolder is dropped.
    const Case cases[] = {
        {"/www/site/index.htm", "/www/site", "/chosen/index.htm"},
        {"/www/site/", "/www/site", "/chosen/"},
        {"/", "", "/chosen/"},
        {"nofolder", "", "/chosen/"},
        {"", "", "/chosen/"},
    };
    for (const Case& c : cases) {
        const FtpBrowseStart start = BrowseStartOf(c.startingPath);
        EXPECT_EQ(start.startFolder, c.startFolder) << c.startingPath;
        EXPECT_EQ(StartingPathAfterBrowse("/chosen/", start), c.afterChoosing) << c.startingPath;
    }
}

// Created through the class registry, the library has no window toolkit yet: no dialog
// window can be made, which both operations report as the interface says.
TEST_F(RegisteredComponent, WithoutAWindowToolkitTheDialogsReportNoWindow)
{
    ComPtr<IFTPInfo> created = Create<IFTPInfo>(vsftpinfo::kFTPInfoProgId, vsftpinfo::IID_IFTPInfo);
    ASSERT_TRUE(created);
    BSTR server = "s", user = "u", password = "p", path = "/p/";
    EXPECT_EQ(created->ShowFtpInfoDialog(&server, &user, &password, &path), -1);
    // Joining the four strings checks in one go that none of them changed: s, u, p and /p/ give
    // sup/p/.
    EXPECT_EQ(server + user + password + path, "sup/p/");
    EXPECT_EQ(created->ShowBrowseDialog(server, user, password, &path), S_OK);
    EXPECT_EQ(path, "");
}

}  // namespace
