/*
 * Pins down the stored form of each value type and the rules for reading, refusing, naming and
 * ordering values. The tests write through the typed methods, then compare the raw bytes from
 * queryValue or readBinary with bytes spelled out by hand, so writer and reader cannot agree on a
 * wrong format unnoticed. Other tests store deliberately unfitting data and expect a particular
 * status, or overwrite and delete values and look at the order of valueNames.
 */
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "registry/Registry.h"

#include <string>
#include <vector>

using namespace platform::registry;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies by the string's length, so zero bytes inside the text are kept.
Bytes bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::unique_ptr<Key> createKey(const std::string& path)
{
    std::unique_ptr<Key> key;
    EXPECT_EQ(Key::create(Root::CurrentUser, path, Access::ReadWrite, key), Status::Ok) << path;
    return key;
}

}  // namespace

TEST(RegistryValues, EachTypeIsStoredInItsOwnFormAndReadBack)
{
    testsupport::IsolatedEnvironment env;
    auto key = createKey("Software\\Types");
    ASSERT_EQ(key->writeString("Text", "hello"), Status::Ok);
    ASSERT_EQ(key->writeString("Empty", ""), Status::Ok);
    // Neither the $ nor the % form is replaced on writing or on reading; the type only marks the
    // text as expandable.
    ASSERT_EQ(key->writeString("Expand", "$HOME/%TEMP%", ValueType::ExpandString), Status::Ok);
    ASSERT_EQ(key->writeDword("Number", 0xDEADBEEFu), Status::Ok);
    // Zero bytes and bytes from 0x80 up would come back changed if the data were handled as text
    // anywhere on the way.
    const Bytes blob = {0x00, 0xFF, 0x00, 0x7F, 0x80};
    ASSERT_EQ(key->writeBinary("Blob", blob.data(), blob.size()), Status::Ok);
    ASSERT_EQ(key->writeBinary("NoBytes", nullptr, 0), Status::Ok);
    ASSERT_EQ(key->writeMultiString("List", {"one", "two/2", "drei"}), Status::Ok);
    ASSERT_EQ(key->writeMultiString("NoTexts", {}), Status::Ok);

    struct Case {
        const char* name;
        ValueType type;
        Bytes stored;
    };
    // Texts are stored with a closing zero, lists with a zero after each text and one more at the
    // end: 3 + 1 + 5 + 1 + 4 + 1 + 1 = 16 bytes for "List". The lengths are given explicitly
    // because a std::string made from the literal alone would stop at its first zero. The dword is
    // stored lowest byte first, so 0xDEADBEEF begins with 0xEF.
    const Case cases[] = {
        {"Text", ValueType::String, bytes(std::string("hello\0", 6))},
        {"Empty", ValueType::String, Bytes{0}},
        {"Expand", ValueType::ExpandString, bytes(std::string("$HOME/%TEMP%\0", 13))},
        {"Number", ValueType::Dword, Bytes{0xEF, 0xBE, 0xAD, 0xDE}},
        {"Blob", ValueType::Binary, blob},
        {"NoBytes", ValueType::Binary, Bytes{}},
        {"List", ValueType::MultiString, bytes(std::string("one\0two/2\0drei\0\0", 16))},
        {"NoTexts", ValueType::MultiString, Bytes{0}},
    };
    for (const auto& c : cases) {
        Value value;
        ASSERT_EQ(key->queryValue(c.name, value), Status::Ok) << c.name;
        EXPECT_EQ(value.type, c.type) << c.name;
        EXPECT_EQ(value.data, c.stored) << c.name;
        Bytes raw;
        // readBinary takes a value of any type and returns its stored bytes, closing zeros
        // included.
        EXPECT_EQ(key->readBinary(c.name, raw), Status::Ok) << c.name;
        EXPECT_EQ(raw, c.stored) << c.name;
    }

    std::string text;
    EXPECT_EQ(key->readString("Text", text), Status::Ok);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(key->readString("Empty", text), Status::Ok);
    EXPECT_EQ(text, "");
    EXPECT_EQ(key->readString("Expand", text), Status::Ok);
    EXPECT_EQ(text, "$HOME/%TEMP%");
    EXPECT_EQ(key->readString("List", text), Status::Ok);
    // readString removes just one closing zero, so a list of 16 bytes comes back as 15 with its
    // inner zeros intact.
    EXPECT_EQ(text, std::string("one\0two/2\0drei\0", 15));
    std::uint32_t number = 0;
    EXPECT_EQ(key->readDword("Number", number), Status::Ok);
    EXPECT_EQ(number, 0xDEADBEEFu);
    std::vector<std::string> texts;
    EXPECT_EQ(key->readMultiString("List", texts), Status::Ok);
    EXPECT_EQ(texts, (std::vector<std::string>{"one", "two/2", "drei"}));
    // texts still holds the three entries of the previous read, so this also shows that a read
    // replaces the contents instead of appending.
    EXPECT_EQ(key->readMultiString("NoTexts", texts), Status::Ok);
    EXPECT_TRUE(texts.empty());
}

TEST(RegistryValues, TypedReadsRefuseValuesOfAnotherTypeOrSize)
{
    testsupport::IsolatedEnvironment env;
    auto key = createKey("Software\\Types");
    ASSERT_EQ(key->writeString("Text", "1234"), Status::Ok);
    // Exactly the size of a dword, so that only the type can be the reason for the refusal below.
    ASSERT_EQ(key->writeBinary("FourBytes", "\x01\x02\x03\x04", 4), Status::Ok);
    // setValue stores the bytes as given and does not check that a dword has four of them; the
    // wrong size is noticed on reading.
    ASSERT_EQ(key->setValue("ShortDword", ValueType::Dword, "\x01\x02\x03", 3), Status::Ok);
    ASSERT_EQ(key->writeDword("Number", 7), Status::Ok);

    // Recognisable starting values: the checks at the end show that a refused read leaves its
    // output untouched.
    std::uint32_t number = 99;
    std::string text = "unchanged";
    std::vector<std::string> texts;
    Bytes raw;
    struct Case {
        const char* what;
        Status status;
        Status expected;
    };
    // The reads run here, in the order written, while the array is filled; the loop afterwards
    // only compares the collected statuses.
    const Case cases[] = {
        {"dword from string", key->readDword("Text", number), Status::WrongType},
        {"dword from 4-byte binary", key->readDword("FourBytes", number), Status::WrongType},
        {"dword of 3 bytes", key->readDword("ShortDword", number), Status::WrongType},
        {"dword missing", key->readDword("Missing", number), Status::NotFound},
        {"string from dword", key->readString("Number", text), Status::WrongType},
        {"string from binary", key->readString("FourBytes", text), Status::WrongType},
        {"string missing", key->readString("Missing", text), Status::NotFound},
        {"multi-string from string", key->readMultiString("Text", texts), Status::WrongType},
        {"binary missing", key->readBinary("Missing", raw), Status::NotFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.status, c.expected) << c.what;
    EXPECT_EQ(number, 99u);
    EXPECT_EQ(text, "unchanged");
}

TEST(RegistryValues, WritesThatTheStoredFormCannotCarryAreRefused)
{
    testsupport::IsolatedEnvironment env;
    auto key = createKey("Software\\Types");
    EXPECT_EQ(key->writeString("Wrong", "x", ValueType::Dword), Status::InvalidArgument);
    // A text without characters would put two zeros in a row, which is how a list ends, and "b"
    // would be lost on reading.
    EXPECT_EQ(key->writeMultiString("Hole", {"a", "", "b"}), Status::InvalidArgument);
    // The zero inside would split this one text into "a" and "b" when read back.
    EXPECT_EQ(key->writeMultiString("Nul", {std::string("a\0b", 3)}), Status::InvalidArgument);
    // A null pointer is refused only together with a length; the first test writes null with
    // length 0 successfully.
    EXPECT_EQ(key->setValue("Null", ValueType::Binary, nullptr, 3), Status::InvalidArgument);
    // A refused write must not leave a value behind, not even its name.
    EXPECT_TRUE(key->valueNames().empty());
}

TEST(RegistryValues, NamesCompareWithoutCaseAndTheDefaultValueHasTheEmptyName)
{
    testsupport::IsolatedEnvironment env;
    auto key = createKey("Software\\Names");
    Value value;
    EXPECT_EQ(key->queryValue("", value), Status::NotFound);
    ASSERT_EQ(key->writeString("", "default"), Status::Ok);
    ASSERT_EQ(key->writeDword("Log", 1), Status::Ok);
    ASSERT_EQ(key->writeDword("LOG", 2), Status::Ok);
    ASSERT_EQ(key->writeString("http://a.example:81/", "site"), Status::Ok);

    std::string text;
    EXPECT_EQ(key->readString("", text), Status::Ok);
    EXPECT_EQ(text, "default");
    std::uint32_t number = 0;
    EXPECT_EQ(key->readDword("log", number), Status::Ok);
    EXPECT_EQ(number, 2u);
    EXPECT_EQ(key->readString("HTTP://A.EXAMPLE:81/", text), Status::Ok);
    // "LOG" changed the number to 2 but neither added an entry nor renamed the first, which keeps
    // its spelling "Log".
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"", "Log", "http://a.example:81/"}));

    EXPECT_EQ(key->deleteValue("lOg"), Status::Ok);
    // The name was already removed under another spelling, so there is nothing left to delete.
    EXPECT_EQ(key->deleteValue("Log"), Status::NotFound);
    EXPECT_EQ(key->queryValue("Log", value), Status::NotFound);
    EXPECT_EQ(key->deleteValue(""), Status::Ok);
    EXPECT_EQ(key->valueNames(), std::vector<std::string>{"http://a.example:81/"});
}

TEST(RegistryValues, ValuesAreListedInTheOrderTheyWereFirstSet)
{
    testsupport::IsolatedEnvironment env;
    auto key = createKey("Software\\Order");
    for (const char* name : {"zeta", "alpha", "Mid", "beta"})
        ASSERT_EQ(key->writeString(name, name), Status::Ok);
    // Setting again, even with another type or spelling, keeps the place.
    ASSERT_EQ(key->writeDword("ZETA", 5), Status::Ok);
    ASSERT_EQ(key->writeString("mid", "again"), Status::Ok);
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"zeta", "alpha", "Mid", "beta"}));
    // A value deleted and set again goes to the end.
    ASSERT_EQ(key->deleteValue("alpha"), Status::Ok);
    // Deleting forgets the old spelling along with the place, so the value is listed as "Alpha"
    // from here on.
    ASSERT_EQ(key->writeString("Alpha", "back"), Status::Ok);
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"zeta", "Mid", "beta", "Alpha"}));

    // Another key's values keep their own order, unaffected by this one's.
    auto other = createKey("Software\\Other");
    for (const char* name : {"b", "a"})
        ASSERT_EQ(other->writeDword(name, 0), Status::Ok);
    // Written after the other key's values, so the writes to the two keys interleave; neither list
    // may pick up a name or a place from the other.
    ASSERT_EQ(key->writeDword("last", 0), Status::Ok);
    EXPECT_EQ(other->valueNames(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"zeta", "Mid", "beta", "Alpha", "last"}));
}
