/*
 * Moves a list of alias pairs between memory, a binary archive and the current user's registry.
 * The archive form keeps order and duplicates, while the registry form names each value by its
 * alias text and so holds one pair per name. Both ways of loading replace the elements held
 * before.
 */
#include "AliasArray.h"

#include "ArchiveCount.h"
#include "ProfileKeys.h"
#include "framework/Archive.h"
#include "registry/Registry.h"

#include <memory>

FW_IMPLEMENT_SERIAL(CAliasArray, CObject, 1)

namespace {

// An alias's archive form takes at least its two length bytes.
constexpr std::uint64_t kMinAliasBytes = 2;

}  // namespace

CAliasArray& CAliasArray::operator=(const CAliasArray& other)
{
    if (this != &other)
        m_elements = other.m_elements;
    return *this;
}

void CAliasArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        WriteItemCount(ar, m_elements.size());
        for (CAlias& alias : m_elements)
            alias.Serialize(ar);
        return;
    }
    // The count is checked before the resize: 1000 aliases need at least 2000 bytes left,
    // otherwise this throws and the array keeps its old elements.
    const std::int32_t count = ReadItemCount(ar, kMinAliasBytes);
    m_elements.resize(static_cast<std::size_t>(count));
    for (CAlias& alias : m_elements)
        alias.Serialize(ar);
}

bool CAliasArray::SaveToRegistry(const std::string& section) const
{
    using namespace platform::registry;
    const std::string path = ProfileListKeyPath(section, "\\aliases");
    // Without this, values of aliases no longer in the array would stay in the key and come back
    // on loading.
    Key::deleteTree(Root::CurrentUser, path);
    std::unique_ptr<Key> key;
    if (Key::create(Root::CurrentUser, path, Access::ReadWrite, key) != Status::Ok)
        return false;
    bool written = true;
    // The write stands left of &&, so one failed value does not keep the later ones from being
    // written.
    for (const CAlias& alias : m_elements)
        written = key->writeString(alias.m_sAlias, alias.m_sReference) == Status::Ok && written;
    return written;
}

void CAliasArray::LoadFromRegistry(const std::string& section)
{
    using namespace platform::registry;
    m_elements.clear();
    std::unique_ptr<Key> key;
    // Reading is all that is needed here, so a key that refuses write access is opened again for
    // reading only.
    if (Key::open(Root::CurrentUser, ProfileListKeyPath(section, "\\aliases"), Access::ReadWrite, key) != Status::Ok &&
        Key::open(Root::CurrentUser, ProfileListKeyPath(section, "\\aliases"), Access::Read, key) != Status::Ok)
        return;
    for (const std::string& name : key->valueNames()) {
        Value value;
        if (key->queryValue(name, value) != Status::Ok)
            continue;
        // The data as text, whatever its type; a stored terminating zero is not part of it.
        std::string reference(value.data.begin(), value.data.end());
        if (!reference.empty() && reference.back() == '\0')
            reference.pop_back();
        m_elements.emplace_back(name, std::move(reference));
    }
}
