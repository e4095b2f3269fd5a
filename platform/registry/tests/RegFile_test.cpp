// Registry export files: every kind of value in both encodings, continued lines and
// escapes, and refusals that name the line and leave the store as it was.

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "registry/RegFile.h"

#include <filesystem>

using namespace platform::registry;

namespace {

// The keys an import may touch, the largest value (64 bytes), the largest file (4096 bytes) and
// whether deletions are taken. The limits are small so that short texts can exceed them. Keys
// match by whole names: VARLOX is refused although it starts with VARLO, and the trailing
// backslash of the second entry does not shut out that key itself, which a later test names in a
// deletion line.
const RegFileRules kRegRules{{"Software\\VARLO", "Software\\Varlo Software Inc.\\"}, 64, 4096, true};

std::vector<std::uint8_t> RegBytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The text as UTF-16 (little-endian, with its byte-order mark); the text is ASCII or UTF-8
// of the Basic Multilingual Plane.
std::vector<std::uint8_t> RegUtf16(const std::string& text)
{
    std::vector<std::uint8_t> bytes{0xFF, 0xFE};
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t code = static_cast<unsigned char>(text[i]);
        // A lead byte from 0xE0 up is followed by two more bytes, one from 0xC0 up by one; the
        // mask then keeps the lead byte's own bits. For ü, C3 BC, that gives 03, then (03 << 6) |
        // 3C = FC, stored as FC 00.
        int extra = code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        if (extra)
            code &= extra == 2 ? 0x0F : 0x1F;
        // The first ++i steps past the lead byte even when no byte follows it, so this loop is
        // also what moves the outer one on for ASCII.
        for (++i; extra-- > 0; ++i)
            code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
        bytes.push_back(static_cast<std::uint8_t>(code));
        bytes.push_back(static_cast<std::uint8_t>(code >> 8));
    }
    return bytes;
}

// A key that does not open yields a default Value, and the status of the query is dropped, so
// callers judge by the type and data alone.
Value StoredValue(const std::string& key, const std::string& name)
{
    std::unique_ptr<Key> open;
    Value value;
    if (Key::open(Root::CurrentUser, key, Access::Read, open) == Status::Ok)
        open->queryValue(name, value);
    return value;
}

}  // namespace

// Imports the same settings in two forms and holds both to one set of expectations. The header,
// the character encoding and the bytes of the two text types differ between the forms; the stored
// result must not.
TEST(RegFile, ValuesOfEveryKindInBothEncodings)
{
    // "Zürich" as UTF-16 bytes, and a multi-string "a", "bc".
    const std::string body =
        "\r\n; a comment\r\n"
        "[HKEY_CURRENT_USER\\Software\\VARLO\\VARLO Pellorin\\Scheduling Information]\r\n"
        "@=\"default\"\r\n"
        "\"Task0000\"=\"1,2,\\\"quoted\\\",C:\\\\path\"\r\n"
        "\"Number\"=dword:0000001f\r\n"
        "\"Task0000-0\"=hex:56,54,53,46,\\\r\n"
        "  08,00,00,00\r\n"
        "\"Empty\"=hex:\r\n"
        "\"Four\"=hex(4):01,00,00,00\r\n"
        "\"Gone\"=-\r\n";
    // A key line with no values under it must still create its key. The slashes belong to the last
    // name, since only a backslash separates names.
    const std::string sites = "[HKCU\\Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Sites\\http://old.example/]\r\n";
    // In version 5 files these bytes are UTF-16, low byte first: 5a,00 is Z and fc,00 is ü. In the
    // multi-string each text ends with 00,00 and one more 00,00 ends the list.
    const std::string wide =
        "\"Expand\"=hex(2):5a,00,fc,00,72,00,69,00,63,00,68,00,00,00\r\n"
        "\"Multi\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\r\n";
    // In REGEDIT4 files the same texts take one byte a character, so the single byte fc must be
    // converted to ü and one 00 ends each text.
    const std::string narrow =
        "\"Expand\"=hex(2):5a,fc,72,69,63,68,00\r\n"
        "\"Multi\"=hex(7):61,00,62,63,00,00\r\n";
    const struct {
        const char* form;
        std::vector<std::uint8_t> bytes;
    } files[] = {
        {"version 5, UTF-16", RegUtf16("Windows Registry Editor Version 5.00" + body + wide + sites)},
        {"REGEDIT4, 8-bit", RegBytes("REGEDIT4" + body + narrow + sites)},
    };
    for (const auto& file : files) {
        // A new environment for each form, so that values left by the first import cannot satisfy
        // the checks on the second.
        testsupport::IsolatedEnvironment environment;
        const std::string key = "Software\\VARLO\\VARLO Pellorin\\Scheduling Information";
        {
            std::unique_ptr<Key> open;
            ASSERT_EQ(Key::create(Root::CurrentUser, key, Access::ReadWrite, open), Status::Ok);
            // Gone has to exist before the import, or finding it absent afterwards would say
            // nothing about the deletion line.
            ASSERT_EQ(open->writeString("Gone", "x"), Status::Ok);
        }
        const std::filesystem::path path = environment.root() / "old.reg";
        testsupport::writeFile(path, std::string(file.bytes.begin(), file.bytes.end()));
        std::string problem;
        std::size_t written = 0;
        ASSERT_TRUE(ImportRegFile(path.string(), kRegRules, problem, &written)) << file.form << ": " << problem;
        // Six values in body plus Expand and Multi make eight; the deletion of Gone and the key
        // lines are not counted.
        EXPECT_EQ(written, 8u) << file.form;

        std::unique_ptr<Key> open;
        ASSERT_EQ(Key::open(Root::CurrentUser, key, Access::Read, open), Status::Ok);
        std::string text;
        EXPECT_EQ(open->readString("", text), Status::Ok);
        EXPECT_EQ(text, "default");
        EXPECT_EQ(open->readString("Task0000", text), Status::Ok);
        EXPECT_EQ(text, "1,2,\"quoted\",C:\\path") << file.form;
        std::uint32_t number = 0;
        EXPECT_EQ(open->readDword("Number", number), Status::Ok);
        // Hexadecimal 1f is 16 + 15 = 31.
        EXPECT_EQ(number, 31u);
        // hex(4) is a dword given as bytes, low byte first, so 01,00,00,00 reads back as 1.
        EXPECT_EQ(open->readDword("Four", number), Status::Ok);
        EXPECT_EQ(number, 1u);
        // The first four bytes stand before the backslash that continues the line and the last
        // four after it, so both halves must be joined.
        EXPECT_EQ(StoredValue(key, "Task0000-0").data, (std::vector<std::uint8_t>{'V', 'T', 'S', 'F', 8, 0, 0, 0}));
        EXPECT_EQ(StoredValue(key, "Task0000-0").type, ValueType::Binary);
        EXPECT_TRUE(StoredValue(key, "Empty").data.empty());
        EXPECT_EQ(StoredValue(key, "Expand").type, ValueType::ExpandString);
        EXPECT_EQ(open->readString("Expand", text), Status::Ok);
        EXPECT_EQ(text, "Zürich") << file.form;
        std::vector<std::string> texts;
        EXPECT_EQ(open->readMultiString("Multi", texts), Status::Ok);
        EXPECT_EQ(texts, (std::vector<std::string>{"a", "bc"})) << file.form;
        EXPECT_EQ(open->readString("Gone", text), Status::NotFound);
        EXPECT_EQ(Key::open(Root::CurrentUser, "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\Sites\\http://old.example/",
                            Access::Read, open),
                  Status::Ok);
    }
}

// Each text breaks a rule in a store that already holds one key with one value; the import must
// fail with the expected message and leave that value as the only one.
TEST(RegFile, RefusalsNameTheLineAndChangeNothing)
{
    const std::string key = "[HKEY_CURRENT_USER\\Software\\VARLO\\Old]\n";
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {"REGEDIT5\n", "line 1: not a registry export file"},
        {"REGEDIT4\n\"a\"=\"b\"\n", "line 2: a value before the first key"},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\VARLO]\n", "line 2: the root HKEY_LOCAL_MACHINE is refused"},
        {"REGEDIT4\n[HKEY_NOWHERE\\Software\\VARLO]\n", "line 2: \"HKEY_NOWHERE\" is no registry root"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Other]\n", "line 2: the key \"HKEY_CURRENT_USER\\Software\\Other\" is outside"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\VARLOX]\n", "line 2: the key"},
        {"REGEDIT4\n[-HKEY_CURRENT_USER\\Software]\n", "line 2: the key"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\VARLO\\\\x]\n", "line 2: the key \"HKEY_CURRENT_USER\\Software\\VARLO\\\\x\" has an empty name"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\VARLO\n", "line 2: a key line must end with ']'"},
        {"REGEDIT4\n" + key + "\n\"a\"=\"unclosed\n", "line 4: a quoted text has no closing quote"},
        {"REGEDIT4\n" + key + "\"a\"=\"bad \\n escape\"\n", "line 3: a backslash in a quoted text"},
        {"REGEDIT4\n" + key + "\"a\"=\"b\" tail\n", "line 3: text follows the closing quote"},
        {"REGEDIT4\n" + key + "\"a\"=dword:123456789\n", "line 3: a dword needs one to eight hexadecimal digits"},
        {"REGEDIT4\n" + key + "\"a\"=hex:01,\\\n  0g\n", "line 3: \"0g\" is no hexadecimal byte"},
        {"REGEDIT4\n" + key + "\"a\"=hex(b):01,00,00,00,00,00,00,00\n", "line 3: values of type hex(b) are not taken"},
        {"REGEDIT4\n" + key + "\"a\"=hex(4):01\n", "line 3: hex(4) needs exactly four bytes"},
        {"REGEDIT4\n" + key + "\"a\"=\"" + std::string(65, 'x') + "\"\n", "line 3: the value is larger than 64 bytes"},
        {"REGEDIT4\n" + key + "\"a\"=sz:x\n", "line 3: unknown value data"},
        {"REGEDIT4\n" + key + "a=\"b\"\n", "line 3: a line must be a key, a value or a comment"},
        {"REGEDIT4\n" + key + "\"a\" \"b\"\n", "line 3: '=' is missing"},
        {"REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\VARLO\\Old]\n\"a\"=\"b\"\n", "line 3: a value of a key that the file deletes"},
        {"REGEDIT4\n" + key + std::string(4096, ';') + "\n", "the file is larger than 4096 bytes"},
    };
    for (const auto& c : cases) {
        testsupport::IsolatedEnvironment environment;
        {
            std::unique_ptr<Key> open;
            ASSERT_EQ(Key::create(Root::CurrentUser, "Software\\VARLO\\Old", Access::ReadWrite, open), Status::Ok);
            ASSERT_EQ(open->writeString("kept", "yes"), Status::Ok);
        }
        const std::string& text = c.text;
        const std::filesystem::path path = environment.root() / "bad.reg";
        testsupport::writeFile(path, text);
        std::string problem;
        EXPECT_FALSE(ImportRegFile(path.string(), kRegRules, problem)) << text;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << "got: " << problem << "\nfor: " << text.substr(0, 200);
        std::unique_ptr<Key> open;
        ASSERT_EQ(Key::open(Root::CurrentUser, "Software\\VARLO\\Old", Access::Read, open), Status::Ok);
        // Comparing the whole list catches a value that was added as well as one that was lost.
        EXPECT_EQ(open->valueNames(), std::vector<std::string>{"kept"});
    }
}

TEST(RegFile, AFileThatWritesPartlyBeforeARefusedLineLeavesTheStoreUnchanged)
{
    testsupport::IsolatedEnvironment environment;
    const std::filesystem::path path = environment.root() / "half.reg";
    testsupport::writeFile(path, "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\VARLO\\New]\n\"a\"=\"b\"\n"
                                 "[-HKEY_CURRENT_USER\\Software\\Varlo Software Inc.]\n"
                                 "[HKEY_CURRENT_USER\\Software\\VARLO\\New]\n\"c\"=hex:zz\n");
    std::string problem;
    EXPECT_FALSE(ImportRegFile(path.string(), kRegRules, problem));
    EXPECT_EQ(problem, "line 6: \"zz\" is no hexadecimal byte");
    std::unique_ptr<Key> open;
    EXPECT_EQ(Key::open(Root::CurrentUser, "Software\\VARLO\\New", Access::Read, open), Status::NotFound);
    // A file that cannot be read has no line to name, and its message must replace the one left in
    // problem by the previous call.
    EXPECT_FALSE(ImportRegFile((environment.root() / "missing.reg").string(), kRegRules, problem));
    EXPECT_EQ(problem, "the file " + (environment.root() / "missing.reg").string() + " cannot be read");
}

// Turns deletions off and expects both kinds, of a whole key and of a single value, to be refused
// with the offending line quoted in the message.
TEST(RegFile, DeletionsAreRefusedWithTheirLineUnlessTheRulesAllowThem)
{
    testsupport::IsolatedEnvironment environment;
    {
        std::unique_ptr<Key> open;
        ASSERT_EQ(Key::create(Root::CurrentUser, "Software\\Varlo Software Inc.\\Kept", Access::ReadWrite, open), Status::Ok);
        ASSERT_EQ(open->writeString("kept", "yes"), Status::Ok);
    }
    RegFileRules rules = kRegRules;
    rules.deletions = false;
    const struct {
        std::string text;
        std::string problem;
    } cases[] = {
        {"REGEDIT4\n[-HKEY_CURRENT_USER\\Software\\Varlo Software Inc.]\n",
         "line 2: the key deletion \"[-HKEY_CURRENT_USER\\Software\\Varlo Software Inc.]\" is not taken"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Varlo Software Inc.\\Kept]\n\"new\"=\"x\"\n\"kept\"=-\n",
         "line 4: the value deletion \"\"kept\"=-\" is not taken"},
    };
    // The cases can share one environment because each must leave the store as it found it. In the
    // second, the value "new" precedes the refused line, so the check on the names also shows that
    // it was not kept.
    for (const auto& c : cases) {
        const std::filesystem::path path = environment.root() / "delete.reg";
        testsupport::writeFile(path, c.text);
        std::string problem;
        EXPECT_FALSE(ImportRegFile(path.string(), rules, problem)) << c.text;
        EXPECT_EQ(problem, c.problem);
        std::unique_ptr<Key> open;
        ASSERT_EQ(Key::open(Root::CurrentUser, "Software\\Varlo Software Inc.\\Kept", Access::Read, open), Status::Ok);
        EXPECT_EQ(open->valueNames(), std::vector<std::string>{"kept"});
    }
}
