/*
 * Checks how alias arrays, realm arrays and string sets are archived, and how the two arrays are
 * copied and kept in the registry. Small helpers return pieces of archive data that the tests join
 * with + and compare with what store returns, or hand to load. A realm's password is written XORed
 * with a repeating key, in the archive as in the registry, and scrambled works out the same bytes
 * separately from the code under test. The two registry round trips call DetectWindowsNT before
 * they save.
 */
#include <gtest/gtest.h>

#include "AliasArray.h"
#include "HelperSwitches.h"
#include "PasswordScrambling.h"
#include "RealmArray.h"
#include "StringSet.h"
#include "TestEnvironment.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"
#include "registry/Registry.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The arrays take a section name such as "Settings", which is relative to this path under
// CurrentUser. The trailing backslash lets tests append the section directly when they open a key
// themselves.
constexpr const char* kProfile = "Software\\Varlo Software Inc.\\VARLO Tessarine\\6.0\\";

Bytes store(CObject& object)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
    return file.Detach();
}

// Loads bytes into object; returns the bytes it consumed.
std::uint64_t load(const Bytes& bytes, CObject& object)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
    return ar.GetPosition();
}

// The left operand comes by value and is returned, so a chain of pieces keeps growing one vector.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A short text in the archive's form: its length byte and its characters.
Bytes text(const std::string& s)
{
    // One length byte is enough up to 254 characters; longer texts need a different prefix, which
    // is not written here.
    Bytes out(s.size() + 1);
    out[0] = static_cast<std::uint8_t>(s.size());
    std::copy(s.begin(), s.end(), out.begin() + 1);
    return out;
}

Bytes int32(std::int32_t value)
{
    // Shifting is done on the unsigned value, so negative counts come out in two's complement: -2
    // gives FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8), static_cast<std::uint8_t>(u >> 16),
            static_cast<std::uint8_t>(u >> 24)};
}

// The key starts over when the password is longer, so with a 9-character key the tenth byte uses
// key[0] again. The key must not be empty unless the password is. XOR undoes itself, so the same
// step restores the clear text.
Bytes scrambled(const std::string& password, std::string_view key)
{
    Bytes out;
    for (std::size_t i = 0; i < password.size(); ++i)
        out.push_back(static_cast<std::uint8_t>(password[i] ^ key[i % key.size()]));
    return out;
}

// GoogleTest builds a new fixture object, and with it a new environment, for each test. The tests
// rely on this: one sets a scramble key of its own, while others expect the default.
class ParameterListsTest : public ::testing::Test {
protected:
    testsupport::IsolatedEnvironment m_env;
};

}  // namespace

TEST_F(ParameterListsTest, RealmArchivesItsPasswordScrambled)
{
    const std::string_view key = kPasswordScrambleKeyDefault;
    // The middle character equals the key byte at its own position, so XOR turns it into 0. The
    // stored length, not a terminator, has to decide where the password ends.
    const std::string withZero = std::string("a") + key[1] + "c";  // scrambles to a zero byte
    const std::string passwords[] = {"", "abcde", withZero, std::string(300, 'p')};
    for (const std::string& password : passwords) {
        SCOPED_TRACE(password.size());
        CRealm realm("Members", "alice", password);
        // Unlike the two texts, the password has a 32-bit length in front, so 300 characters start
        // with 2C 01 00 00.
        const Bytes expected = text("Members") + text("alice") + int32(static_cast<std::int32_t>(password.size())) +
                               scrambled(password, key);
        EXPECT_EQ(store(realm), expected);
        EXPECT_EQ(realm.m_sPassword, password);  // the member keeps the clear password

        // The old password is there so that loading the empty one has to clear it.
        CRealm loaded("old", "old", "old password");
        EXPECT_EQ(load(expected, loaded), expected.size());
        EXPECT_TRUE(loaded == realm);
    }
}

TEST_F(ParameterListsTest, RealmUsesTheConfiguredScrambleKey)
{
    // The scramble key is read from LocalMachine, apart from the aliases and realms under
    // CurrentUser, and has to be in place before the realm is stored.
    std::unique_ptr<Key> settings;
    ASSERT_EQ(Key::create(Root::LocalMachine, kPasswordScrambleSettingsKey, Access::ReadWrite, settings), Status::Ok);
    ASSERT_EQ(settings->writeString(kPasswordScrambleValueName, "other key"), Status::Ok);

    CRealm realm("r", "u", "secret");
    const Bytes bytes = store(realm);
    EXPECT_EQ(bytes, text("r") + text("u") + int32(6) + scrambled("secret", "other key"));
    CRealm loaded;
    load(bytes, loaded);
    EXPECT_EQ(loaded.m_sPassword, "secret");
}

TEST_F(ParameterListsTest, ArraysArchiveA32BitCountAndTheirElements)
{
    CAliasArray aliases;
    aliases.Add(CAlias("http://a/", "http://r/"));
    aliases.Add(CAlias("", "x"));
    // An empty text still takes one byte, its zero length.
    EXPECT_EQ(store(aliases), int32(2) + text("http://a/") + text("http://r/") + text("") + text("x"));

    CRealmArray realms;
    realms.Add(CRealm("one", "u1", "p"));
    realms.Add(CRealm("two", "", ""));
    // An empty password adds nothing after its 32-bit length of zero.
    EXPECT_EQ(store(realms), int32(2) + text("one") + text("u1") + int32(1) +
                                 scrambled("p", kPasswordScrambleKeyDefault) + text("two") + text("") + int32(0));

    // store takes a non-const reference, which cannot bind to a temporary. The object behind the
    // pointer can be passed and lives until the end of the statement.
    EXPECT_EQ(store(*std::make_unique<CAliasArray>()), int32(0));
    EXPECT_EQ(store(*std::make_unique<CRealmArray>()), int32(0));
    EXPECT_EQ(store(*std::make_unique<TStringSet>()), int32(0));
}

TEST_F(ParameterListsTest, ArraysRoundTripAndTakeTheStoredLength)
{
    CAliasArray aliases;
    // Alias i has a target of i characters, so the list runs from an empty text past 254, where
    // the length prefix changes form.
    for (int i = 0; i < 300; ++i)
        aliases.Add(CAlias("alias" + std::to_string(i), std::string(static_cast<std::size_t>(i), 'r')));
    CAliasArray loadedAliases;
    loadedAliases.Add(CAlias("stale", "stale"));
    const Bytes aliasBytes = store(aliases);
    EXPECT_EQ(load(aliasBytes, loadedAliases), aliasBytes.size());
    EXPECT_TRUE(loadedAliases == aliases);

    CRealmArray realms;
    realms.Add(CRealm("Members", "alice", "wonderland"));
    CRealmArray loadedRealms;
    // Three old realms against one stored means the array has to shrink, not just overwrite its
    // first element.
    for (int i = 0; i < 3; ++i)
        loadedRealms.Add(CRealm("stale", "stale", "stale"));
    load(store(realms), loadedRealms);
    EXPECT_TRUE(loadedRealms == realms);

    CAliasArray emptied;
    emptied.Add(CAlias("stale", "stale"));
    load(int32(0), emptied);
    EXPECT_TRUE(emptied.IsEmpty());
}

TEST_F(ParameterListsTest, StringSetHoldsDistinctTextsInByteOrder)
{
    TStringSet set;
    // Insert tells whether the text was new. In byte order "B" (0x42) comes before "a" (0x61), so
    // capitals sort first.
    EXPECT_TRUE(set.Insert("b"));
    EXPECT_TRUE(set.Insert("a"));
    EXPECT_FALSE(set.Insert("b"));
    EXPECT_TRUE(set.Insert("B"));
    EXPECT_EQ(set.GetSize(), 3u);
    EXPECT_EQ(store(set), int32(3) + text("B") + text("a") + text("b"));

    // In the first case the count of 3 includes a repeated text: the set keeps two, but all the
    // bytes must still be consumed.
    const struct {
        Bytes bytes;
        std::vector<std::string> expected;
    } cases[] = {
        {int32(3) + text("x") + text("x") + text("y"), {"x", "y"}},
        {int32(0), {}},
        {int32(2) + text("") + text("z"), {"", "z"}},
    };
    for (const auto& c : cases) {
        TStringSet loaded;
        loaded.Insert("stale");
        EXPECT_EQ(load(c.bytes, loaded), c.bytes.size());
        EXPECT_EQ(std::vector<std::string>(loaded.begin(), loaded.end()), c.expected);
    }
}

TEST_F(ParameterListsTest, MalformedCountsAndLengthsRaiseArchiveExceptions)
{
    using Loader = std::function<void(const Bytes&)>;
    const Loader aliasArray = [](const Bytes& b) { CAliasArray a; load(b, a); };
    const Loader realmArray = [](const Bytes& b) { CRealmArray a; load(b, a); };
    const Loader realm = [](const Bytes& b) { CRealm r; load(b, r); };
    const Loader stringSet = [](const Bytes& b) { TStringSet s; load(b, s); };
    const Bytes realmHead = text("r") + text("u");
    // A negative count or length is reported as generic, and data that runs out as endOfFile. In
    // the case that is one realm short, the last five zero bytes make two empty texts and only
    // three of the four bytes of the second password length.
    const struct {
        const char* name;
        Loader loader;
        Bytes bytes;
        int cause;
    } cases[] = {
        {"alias array, negative count", aliasArray, int32(-1) + text("a") + text("r"), CArchiveException::generic},
        {"realm array, negative count", realmArray, int32(-2), CArchiveException::generic},
        {"string set, negative count", stringSet, int32(-1) + text("a"), CArchiveException::generic},
        {"realm, negative password length", realm, realmHead + int32(-5) + Bytes(8, 'x'), CArchiveException::generic},
        // Counts that the data left cannot hold fail before anything is allocated for them.
        {"alias array, huge count", aliasArray, int32(0x7FFFFFFF) + text("a") + text("r"), CArchiveException::endOfFile},
        {"realm array, huge count", realmArray, int32(0x7FFFFFFF) + Bytes(12, 0), CArchiveException::endOfFile},
        {"string set, huge count", stringSet, int32(0x7FFFFFFF) + text("a"), CArchiveException::endOfFile},
        {"realm, huge password length", realm, realmHead + int32(0x7FFFFFFF) + Bytes(3, 'x'), CArchiveException::endOfFile},
        // Counts that only just pass the bound still fail where the data ends.
        {"alias array, one alias short", aliasArray, int32(2) + text("a") + text("r") + text("b"), CArchiveException::endOfFile},
        {"realm array, one realm short", realmArray, int32(2) + realmHead + int32(0) + Bytes(5, 0), CArchiveException::endOfFile},
        {"string set, one text short", stringSet, int32(2) + text("abc"), CArchiveException::endOfFile},
        {"realm, password cut short", realm, realmHead + int32(5) + Bytes(4, 'x'), CArchiveException::endOfFile},
        {"alias array, count cut short", aliasArray, Bytes{1, 0}, CArchiveException::endOfFile},
        {"empty data", stringSet, Bytes{}, CArchiveException::endOfFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.loader(c.bytes);
            // Reached only when loading returns normally. An exception of another type is not
            // caught here and fails the test through GoogleTest.
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

TEST_F(ParameterListsTest, CopiesAreIndependentValues)
{
    CRealmArray realms;
    realms.Add(CRealm("r", "u", "p"));
    CRealmArray copy(realms);
    copy[0].m_sPassword = "changed";
    EXPECT_EQ(realms[0].m_sPassword, "p");
    copy = realms;
    EXPECT_TRUE(copy == realms);

    CAliasArray aliases;
    aliases.Add(CAlias("a", "r"));
    CAliasArray assigned;
    assigned = aliases;
    // Growing the assigned array must leave the source at one element, and the added elements must
    // equal a default alias.
    assigned.SetSize(3);
    EXPECT_EQ(aliases.GetSize(), 1u);
    EXPECT_TRUE(assigned[2] == CAlias());
}

TEST_F(ParameterListsTest, AliasesRoundTripThroughTheRegistry)
{
    DetectWindowsNT();
    CAliasArray aliases;
    aliases.Add(CAlias("http://mirror.example.com/", "http://www.example.com/"));
    aliases.Add(CAlias("http://old.example.com/", "http://www.example.com/old/"));
    aliases.Add(CAlias("http://mirror.example.com/", "http://www.example.com/later/"));
    EXPECT_TRUE(aliases.SaveToRegistry("Sites\\http://www.example.com/"));

    CAliasArray loaded;
    loaded.Add(CAlias("stale", "stale"));
    loaded.LoadFromRegistry("Sites\\http://www.example.com/");
    ASSERT_EQ(loaded.GetSize(), 2u);  // the later of two equal alias texts wins
    EXPECT_TRUE(loaded[0] == CAlias("http://mirror.example.com/", "http://www.example.com/later/"));
    EXPECT_TRUE(loaded[1] == CAlias("http://old.example.com/", "http://www.example.com/old/"));

    // Saving an empty list leaves an empty key.
    EXPECT_TRUE(CAliasArray().SaveToRegistry("Sites\\http://www.example.com/"));
    std::unique_ptr<Key> key;
    // The slashes of the site address are ordinary characters in a key name; only backslashes
    // separate levels. The aliases are held as values of this one key.
    ASSERT_EQ(Key::open(Root::CurrentUser, std::string(kProfile) + "Sites\\http://www.example.com/\\aliases",
                        Access::Read, key),
              Status::Ok);
    EXPECT_TRUE(key->valueNames().empty());
    loaded.LoadFromRegistry("Sites\\http://www.example.com/");
    EXPECT_TRUE(loaded.IsEmpty());

    // With an entry already in the list, the empty result has to come from loading a section that
    // does not exist.
    loaded.Add(CAlias("stale", "stale"));
    loaded.LoadFromRegistry("Sites\\never saved");
    EXPECT_TRUE(loaded.IsEmpty());
}

TEST_F(ParameterListsTest, RealmsRoundTripThroughTheRegistryWithScrambledPasswords)
{
    DetectWindowsNT();
    CRealmArray realms;
    realms.Add(CRealm("Members", "alice", "wonderland"));
    realms.Add(CRealm("Staff", "bob", ""));
    realms.Add(CRealm("Old", "carol", "x"));
    EXPECT_TRUE(realms.SaveToRegistry("Settings"));

    std::unique_ptr<Key> members;
    // Each realm is a subkey named after it, with the password in a binary value.
    ASSERT_EQ(Key::open(Root::CurrentUser, std::string(kProfile) + "Settings\\realms\\Members", Access::Read, members),
              Status::Ok);
    platform::registry::Value password;
    ASSERT_EQ(members->queryValue("Password", password), Status::Ok);
    EXPECT_EQ(password.type, platform::registry::ValueType::Binary);
    // No length goes in front of the password here, unlike in the archive, since a registry value
    // has its own size.
    EXPECT_EQ(password.data, scrambled("wonderland", kPasswordScrambleKeyDefault));

    CRealmArray loaded;
    loaded.LoadFromRegistry("Settings");
    // Subkeys come back in name order.
    ASSERT_EQ(loaded.GetSize(), 3u);
    EXPECT_TRUE(loaded[0] == CRealm("Members", "alice", "wonderland"));
    EXPECT_TRUE(loaded[1] == CRealm("Old", "carol", "x"));
    EXPECT_TRUE(loaded[2] == CRealm("Staff", "bob", ""));

    // A later save drops the realms that are gone.
    CRealmArray fewer;
    // "Staff" is already stored with another user and password, so this save has to replace one
    // subkey's values and remove the other two subkeys.
    fewer.Add(CRealm("Staff", "dave", "pw"));
    EXPECT_TRUE(fewer.SaveToRegistry("Settings"));
    loaded.LoadFromRegistry("Settings");
    EXPECT_TRUE(loaded == fewer);

    CRealmArray::DeleteRegistryRealms("Settings");
    std::unique_ptr<Key> realmsKey;
    // Deleting the realms removes the subkeys but leaves the key above them, which must still
    // open.
    ASSERT_EQ(Key::open(Root::CurrentUser, std::string(kProfile) + "Settings\\realms", Access::Read, realmsKey),
              Status::Ok);
    EXPECT_TRUE(realmsKey->subKeyNames().empty());
}

TEST_F(ParameterListsTest, RegistryRealmWithoutValuesReadsEmpty)
{
    std::unique_ptr<Key> bare;
    // The realm's name comes from the subkey itself, so a subkey without values still gives a
    // realm, with an empty user and password, and is not skipped.
    ASSERT_EQ(Key::create(Root::CurrentUser, std::string(kProfile) + "Settings\\realms\\Bare", Access::ReadWrite, bare),
              Status::Ok);
    CRealmArray loaded;
    loaded.LoadFromRegistry("Settings");
    ASSERT_EQ(loaded.GetSize(), 1u);
    EXPECT_TRUE(loaded[0] == CRealm("Bare", "", ""));
}
