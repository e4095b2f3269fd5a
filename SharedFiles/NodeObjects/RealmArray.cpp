/*
 * Keeps a list of realms and moves it to and from an archive or the current user's registry. The
 * archive form delegates to CRealm::Serialize, while the registry form writes the fields itself,
 * one subkey per realm. The registry methods share openRealmsKey for the parent key, and saving
 * runs the deletion first so that realms since removed from the array do not come back on the next
 * load.
 */
#include "RealmArray.h"

#include "ArchiveCount.h"
#include "PasswordScrambling.h"
#include "ProfileKeys.h"
#include "framework/Archive.h"
#include "registry/Registry.h"

#include <memory>

FW_IMPLEMENT_SERIAL(CRealmArray, CObject, 1)

namespace {

// A realm's archive form takes at least its two length bytes and its password length.
constexpr std::uint64_t kMinRealmBytes = 6;

using platform::registry::Access;
using platform::registry::Key;
using platform::registry::Root;
using platform::registry::Status;

// Falls back to read access when the key cannot be opened for writing, so that loading still works
// there. Returns null when both attempts fail, which the callers take as no stored realms.
std::unique_ptr<Key> openRealmsKey(const std::string& section)
{
    std::unique_ptr<Key> key;
    const std::string path = ProfileListKeyPath(section, "\\realms");
    if (Key::open(Root::CurrentUser, path, Access::ReadWrite, key) != Status::Ok &&
        Key::open(Root::CurrentUser, path, Access::Read, key) != Status::Ok)
        return nullptr;
    return key;
}

}  // namespace

CRealmArray& CRealmArray::operator=(const CRealmArray& other)
{
    if (this != &other)
        m_elements = other.m_elements;
    return *this;
}

void CRealmArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteItemCount(ar, m_elements.size());
        for (CRealm& realm : m_elements)
            realm.Serialize(ar);
        return;
    }
    // The minimum size bounds the count by the data left: with 60 bytes left, 11 realms would need
    // at least 66 and are refused before the array grows.
    const std::int32_t count = ReadItemCount(ar, kMinRealmBytes);
    // Surviving elements are reused and overwritten by the loop; if a realm throws midway, the
    // array stays at the new size.
    m_elements.resize(static_cast<std::size_t>(count));
    for (CRealm& realm : m_elements)
        realm.Serialize(ar);
}

void CRealmArray::DeleteRegistryRealms(const std::string& section)
{
    std::unique_ptr<Key> realms = openRealmsKey(section);
    if (!realms)
        return;
    // After a deletion the next subkey moves up to the same index.
    std::size_t index = 0;
    for (;;) {
        // The names are read again on each pass because deletions shift them, and index counts the
        // subkeys that could not be deleted. With a, b and c where b resists: a goes at 0, b fails
        // and index becomes 1, c goes at 1, then one name is left and the loop ends.
        const std::vector<std::string> names = realms->subKeyNames();
        if (index >= names.size())
            break;
        if (realms->deleteSubKeyTree(names[index]) != Status::Ok)
            ++index;
    }
}

bool CRealmArray::SaveToRegistry(const std::string& section) const
{
    DeleteRegistryRealms(section);
    const std::string key = PasswordScrambleKey();
    bool written = true;
    for (const CRealm& realm : m_elements) {
        std::unique_ptr<Key> subkey;
        // A realm whose subkey cannot be made is skipped and the rest are still saved; the result
        // stays false.
        if (Key::create(Root::CurrentUser, ProfileListKeyPath(section, "\\realms\\" + realm.m_sRealm), Access::ReadWrite,
                        subkey) != Status::Ok) {
            written = false;
            continue;
        }
        written = subkey->writeString("Username", realm.m_sUserName) == Status::Ok && written;
        written = WriteScrambledRegValue(key, realm.m_sPassword, *subkey, "Password") && written;
    }
    return written;
}

void CRealmArray::LoadFromRegistry(const std::string& section)
{
    m_elements.clear();
    std::unique_ptr<Key> realms = openRealmsKey(section);
    if (!realms)
        return;
    const std::string key = PasswordScrambleKey();
    for (const std::string& name : realms->subKeyNames()) {
        std::unique_ptr<Key> subkey;
        // A subkey that does not open yields no realm at all, whereas a missing value inside an
        // open one still does.
        if (realms->openSubKey(name, Access::Read, subkey) != Status::Ok)
            continue;
        CRealm realm;
        realm.m_sRealm = name;
        if (subkey->readString("Username", realm.m_sUserName) != Status::Ok)
            realm.m_sUserName.clear();
        ReadScrambledRegValue(realm.m_sPassword, key, *subkey, "Password");
        m_elements.push_back(std::move(realm));
    }
}
