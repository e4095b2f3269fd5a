#include <gtest/gtest.h>

#include "ParameterPassword.h"
#include "StartupParameters.h"
#include "StartupParms.h"
#include "TestEnvironment.h"

#include <cstdio>
#include <string>
#include <vector>

// A password is the user's bytes: whatever an encrypted form decrypts to (NUL bytes,
// control characters, markup, bytes that are no UTF-8) is kept byte for byte by both key
// sets of the parameter XML and written back encrypted, under any root element name.

namespace {

using namespace std::string_literals;

std::string allBytes()
{
    std::string bytes;
    for (int c = 0; c < 256; ++c)
        bytes.push_back(static_cast<char>(c));
    return bytes;
}

const std::vector<std::string>& passwordBytes()
{
    static const std::vector<std::string> cases{
        "\0"s,          "a\0b"s,       "\0\0\0"s,         "\x01\x1f\x7f"s, "<&>\"'"s,    " padded \t"s,
        "\xff\xfe\x80"s, "\r\n"s,      "VARLO_EP41"s,     "]]>"s,          "&#0;&amp;"s, allBytes(),
    };
    return cases;
}

const std::vector<std::string>& rootNames()
{
    static const std::vector<std::string> names{"startup_parameters"s, "start\0up_parameters"s, "\0"s,
                                                "startup_parameters\0\0"s};
    return names;
}

std::string encrypted(const std::string& password)
{
    std::string text;
    EXPECT_TRUE(EncryptParameterPassword(password, text));
    return text;
}

// A parameter text whose three passwords are the encrypted forms of the given bytes.
std::string parameterText(const std::string& root, const std::string& password)
{
    const std::string form = encrypted(password);
    return "<" + root + "><proxy_username>u</proxy_username><proxy_password>" + form +
           "</proxy_password><ftp_password>" + form +
           "</ftp_password><realms><realm_entry><real_name>R</real_name><user_name>n</user_name><password>" + form +
           "</password></realm_entry></realms></" + root + ">";
}

std::string visible(const std::string& bytes)
{
    std::string out;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

class ParameterPasswordBytes : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment m_env;
};

}  // namespace

TEST_F(ParameterPasswordBytes, RecordKeepsDecryptedBytesAndReadsBackEqual)
{
    for (const std::string& root : rootNames()) {
        for (const std::string& password : passwordBytes()) {
            SCOPED_TRACE("root " + visible(root) + ", password " + visible(password));
            TStartupParameters read;
            ASSERT_TRUE(read.ParseXml(parameterText(root, password)));
            EXPECT_EQ(read.proxy_password, password);
            EXPECT_EQ(read.ftp_password, password);
            ASSERT_EQ(read.realms.size(), 1u);
            EXPECT_EQ(read.realms[0].password, password);

            std::string written;
            ASSERT_TRUE(read.WriteXml(written));
            TStartupParameters again;
            ASSERT_TRUE(again.ParseXml(written));
            EXPECT_EQ(again, read);
        }
    }
}

TEST_F(ParameterPasswordBytes, OlderKeySetKeepsDecryptedBytesAndWritesTheSameText)
{
    for (const std::string& root : rootNames()) {
        for (const std::string& password : passwordBytes()) {
            SCOPED_TRACE("root " + visible(root) + ", password " + visible(password));
            CStartupParms read;
            ASSERT_TRUE(read.ParseXml(parameterText(root, password)));
            EXPECT_EQ(read.m_sProxyPassword, password);
            ASSERT_EQ(read.m_realms.GetSize(), 1u);
            EXPECT_EQ(read.m_realms[0].m_sPassword, password);

            std::string written;
            read.WriteXmlText(written);
            CStartupParms again;
            ASSERT_TRUE(again.ParseXml(written));
            EXPECT_EQ(again.m_sProxyPassword, password);
            ASSERT_EQ(again.m_realms.GetSize(), 1u);
            EXPECT_EQ(again.m_realms[0].m_sPassword, password);
            std::string rewritten;
            again.WriteXmlText(rewritten);
            EXPECT_EQ(rewritten, written);
        }
    }
}
