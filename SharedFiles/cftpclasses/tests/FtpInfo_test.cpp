/*
 * Pins the archive bytes, the registry form, copying and the behaviour on bad input of CFtpInfo.
 * Expected passwords are computed by the helper scrambled instead of the production routine,
 * because a round trip alone would still pass if both directions changed together. The helpers
 * store and load run Serialize over a memory file, and record builds the input. Since a record
 * takes its key when constructed, a test that changes the key must do so before making any record.
 */
#include <gtest/gtest.h>

#include "FtpInfo.h"
#include "PasswordScrambling.h"
#include "TestEnvironment.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"
#include "registry/Registry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Written out in full so that a changed profile key in the code fails here. Its last part must
// equal the section name "FTP Deploy" that the tests pass.
constexpr const char* kSectionPath = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\FTP Deploy";

// The archive is closed before the bytes are detached, so that the result is complete. The
// parameter is not const because Serialize serves both directions and is not const either.
Bytes store(CFtpInfo& info)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    info.Serialize(ar);
    ar.Close();
    return file.Detach();
}

// Exceptions from Serialize pass through to the caller, which the test for malformed archives
// depends on.
void load(Bytes bytes, CFtpInfo& info)
{
    CMemFile file(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    info.Serialize(ar);
}

CFtpInfo record(const std::string& server, const std::string& user, const std::string& password)
{
    CFtpInfo info;
    info.m_strServer = server;
    info.m_strUserName = user;
    info.m_strPassword = password;
    return info;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Byte i is password[i] XOR key[i % key.size()], so the key repeats when the password is longer:
// with a key of three characters, the fourth byte uses key[0] again. The key must not be empty, or
// the remainder would divide by zero.
Bytes scrambled(const std::string& password, std::string_view key)
{
    Bytes out;
    for (std::size_t i = 0; i < password.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(password[i] ^ key[i % key.size()]));
    return out;
}

class FtpInfoTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each one gets its own environment.
    testsupport::IsolatedEnvironment m_env;
};

}  // namespace

TEST_F(FtpInfoTest, ArchiveLayoutIsTwoTextsALengthAndTheScrambledPassword)
{
    const std::string_view key = kPasswordScrambleKeyDefault;
    const struct {
        std::string password;
        Bytes tail;  // after the two texts
    } cases[] = {
        {"", {0, 0, 0, 0}},
        {"pw", Bytes{2, 0, 0, 0} + scrambled("pw", key)},
        // A character equal to the key's at its position scrambles to a zero byte; the
        // length keeps it.
        {std::string("a") + key[1] + "c", Bytes{3, 0, 0, 0} + scrambled(std::string("a") + key[1] + "c", key)},
    };
    for (const auto& c : cases) {
        CFtpInfo info = record("ftp.example.com:21", "deploy", c.password);
        // Each text is a length byte followed by its characters: 18 for "ftp.example.com:21" and 6
        // for "deploy". The password's length takes four bytes instead, lowest first.
        const Bytes expected = Bytes{18} + text("ftp.example.com:21") + Bytes{6} + text("deploy") + c.tail;
        EXPECT_EQ(store(info), expected);
        EXPECT_EQ(info.m_strPassword, c.password);  // the record's own password stays plain
    }
    // Confirms that the third row really produces a zero byte: a character XORed with itself gives
    // 0.
    EXPECT_EQ(scrambled(std::string("a") + key[1] + "c", key)[1], 0);
}

TEST_F(FtpInfoTest, ArchiveRoundTrips)
{
    const std::string_view key = kPasswordScrambleKeyDefault;
    // The third password has the key's own characters at positions 1 and 2, so two zero bytes
    // stand in the middle of its scrambled form and must not cut it short.
    const std::string passwords[] = {"", "secret", std::string("x") + key[1] + key[2] + "y",
                                     std::string(400, 'p') + "-longer than the key"};
    for (const std::string& password : passwords) {
        // A user name of 300 characters is past the 255 that a single length byte can express, so
        // the longer form of a text's length is covered too.
        CFtpInfo source = record("host:2121", std::string(300, 'u'), password);
        // The target starts filled, so loading the empty password has to replace "old" rather than
        // leave it.
        CFtpInfo loaded = record("old", "old", "old");
        load(store(source), loaded);
        EXPECT_EQ(loaded.m_strServer, "host:2121");
        EXPECT_EQ(loaded.m_strUserName, std::string(300, 'u'));
        EXPECT_EQ(loaded.m_strPassword, password);
    }
}

TEST_F(FtpInfoTest, MalformedArchivesRaiseArchiveExceptions)
{
    CFtpInfo source = record("host", "user", "secret");
    const Bytes whole = store(source);
    // "host" and "user" take one length byte and four characters each, which makes 10 bytes; the
    // password's length starts right after them.
    const Bytes head(whole.begin(), whole.begin() + 10);  // the two texts
    // Read lowest byte first, FF FF FF 7F is 2147483647 and FF FF FF FF is -1. Cutting at 12
    // leaves two of the four length bytes.
    const Bytes cases[] = {
        Bytes(whole.begin(), whole.end() - 1),          // a password byte missing
        head + Bytes{0xFF, 0xFF, 0xFF, 0x7F},           // a length far past the data
        head + Bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3},  // a negative length
        Bytes(whole.begin(), whole.begin() + 12),       // the length cut short
    };
    for (const Bytes& bytes : cases) {
        // A new record for each row, as a failed load may already have set the server and user
        // name.
        CFtpInfo loaded;
        EXPECT_THROW(load(bytes, loaded), CArchiveException);
    }
}

TEST_F(FtpInfoTest, TheKeyComesFromTheSettingsStore)
{
    std::unique_ptr<Key> settings;
    // The key must be stored before record is called, because the constructor reads it. It lies
    // under LocalMachine, while the records themselves are saved under CurrentUser.
    ASSERT_EQ(Key::create(Root::LocalMachine, kPasswordScrambleSettingsKey, Access::ReadWrite, settings), Status::Ok);
    ASSERT_EQ(settings->writeString(kPasswordScrambleValueName, "another key"), Status::Ok);

    CFtpInfo info = record("h", "u", "secret");
    const Bytes bytes = store(info);
    // "secret" has six characters and the password comes last, so the final six bytes are its
    // scrambled form.
    EXPECT_EQ(Bytes(bytes.end() - 6, bytes.end()), scrambled("secret", "another key"));
    CFtpInfo loaded;
    load(bytes, loaded);
    EXPECT_EQ(loaded.m_strPassword, "secret");
}

TEST_F(FtpInfoTest, CopyAssignAndClear)
{
    const CFtpInfo source = record("s", "u", "p");
    CFtpInfo copy(source);
    CFtpInfo assigned;
    assigned = source;
    for (const CFtpInfo* info : {static_cast<const CFtpInfo*>(&copy), static_cast<const CFtpInfo*>(&assigned)}) {
        EXPECT_EQ(info->m_strServer, "s");
        EXPECT_EQ(info->m_strUserName, "u");
        EXPECT_EQ(info->m_strPassword, "p");
    }
    // A copy scrambles with the key as a new record does.
    EXPECT_EQ(store(copy), store(assigned));

    copy.Clear();
    EXPECT_EQ(copy.m_strServer, "");
    EXPECT_EQ(copy.m_strUserName, "");
    EXPECT_EQ(copy.m_strPassword, "");
}

TEST_F(FtpInfoTest, RegistryRoundTripKeepsThePasswordScrambled)
{
    CFtpInfo source = record("ftp.example.com", "deploy", "secret");
    EXPECT_EQ(source.SaveToRegistry("FTP Deploy"), 1);

    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::open(Root::CurrentUser, kSectionPath, Access::Read, key), Status::Ok);
    std::string server;
    EXPECT_EQ(key->readString("FtpServer", server), Status::Ok);
    EXPECT_EQ(server, "ftp.example.com");
    // Reads the raw value, since going through LoadFromRegistry would unscramble it and hide both
    // its type and its bytes.
    platform::registry::Value password;
    ASSERT_EQ(key->queryValue("FtpPassword", password), Status::Ok);
    EXPECT_EQ(password.type, platform::registry::ValueType::Binary);
    // Comparing whole vectors also checks the size: six bytes, with no closing zero.
    EXPECT_EQ(password.data, scrambled("secret", kPasswordScrambleKeyDefault));

    CFtpInfo loaded;
    EXPECT_EQ(loaded.LoadFromRegistry("FTP Deploy"), 1);
    EXPECT_EQ(loaded.m_strServer, "ftp.example.com");
    EXPECT_EQ(loaded.m_strUserName, "deploy");
    EXPECT_EQ(loaded.m_strPassword, "secret");
}

TEST_F(FtpInfoTest, RegistryGapsAndFailures)
{
    // A section without "FtpPassword" gives an empty password.
    std::unique_ptr<Key> key;
    ASSERT_EQ(Key::create(Root::CurrentUser, kSectionPath, Access::ReadWrite, key), Status::Ok);
    ASSERT_EQ(key->writeString("FtpServer", "host"), Status::Ok);
    // The record starts filled, so the empty user name and password below can only come from the
    // load.
    CFtpInfo info = record("s", "u", "kept");
    EXPECT_EQ(info.LoadFromRegistry("FTP Deploy"), 1);
    EXPECT_EQ(info.m_strServer, "host");
    EXPECT_EQ(info.m_strUserName, "");
    EXPECT_EQ(info.m_strPassword, "");

    // A section that does not exist leaves the password as it was.
    info = record("s", "u", "kept");
    EXPECT_EQ(info.LoadFromRegistry("No Such Section"), 1);
    EXPECT_EQ(info.m_strServer, "");
    EXPECT_EQ(info.m_strUserName, "");
    EXPECT_EQ(info.m_strPassword, "kept");

    // A store that cannot be written is reported only in the trace.
    testsupport::ScopedEnv readOnly("VARLO_SETTINGS_READONLY", "1");
    CFtpInfo source = record("other", "user", "secret");
    // The result is 1 even when nothing could be written, so only loading the section again can
    // show that the server was not stored.
    EXPECT_EQ(source.SaveToRegistry("Read Only"), 1);
    CFtpInfo loaded;
    loaded.LoadFromRegistry("Read Only");
    EXPECT_EQ(loaded.m_strServer, "");
}
