#pragma once

// The authentication realms of a scan, in order, held by value.

#include "Realm.h"

#include <cstddef>
#include <string>
#include <vector>

class CRealmArray : public CObject {
    FW_DECLARE_SERIAL(CRealmArray)

public:
    using Elements = std::vector<CRealm>;

    CRealmArray() = default;
    CRealmArray(const CRealmArray& other) : CObject(other), m_elements(other.m_elements) {}
    CRealmArray& operator=(const CRealmArray& other);
    ~CRealmArray() override = default;

    std::size_t GetSize() const { return m_elements.size(); }
    bool IsEmpty() const { return m_elements.empty(); }
    // Grows with empty realms or drops the surplus at the end.
    void SetSize(std::size_t size) { m_elements.resize(size); }
    void Add(const CRealm& realm) { m_elements.push_back(realm); }
    void RemoveAll() { m_elements.clear(); }
    CRealm& operator[](std::size_t index) { return m_elements.at(index); }
    const CRealm& operator[](std::size_t index) const { return m_elements.at(index); }
    Elements::iterator begin() { return m_elements.begin(); }
    Elements::iterator end() { return m_elements.end(); }
    Elements::const_iterator begin() const { return m_elements.begin(); }
    Elements::const_iterator end() const { return m_elements.end(); }

    bool operator==(const CRealmArray& other) const { return m_elements == other.m_elements; }

    // A 32-bit count, then each realm. Loading resizes the array to the count and reads
    // every realm into it; a negative count raises CArchiveException(generic), a count the
    // data left cannot hold CArchiveException(endOfFile).
    void Serialize(CArchive& ar) override;

    // The profile key of section followed by "\realms" holds one subkey per realm, named by
    // the realm name, with the text "Username" and the scrambled binary "Password". Saving
    // first deletes the realm subkeys of earlier saves. False when a key cannot be made.
    bool SaveToRegistry(const std::string& section) const;
    // Empties the array, then reads one realm per subkey that opens, in subkey order; an
    // absent user name or an unreadable password reads as empty.
    void LoadFromRegistry(const std::string& section);
    // Deletes every subkey of the "\realms" key of section; the key itself stays.
    static void DeleteRegistryRealms(const std::string& section);

private:
    Elements m_elements;
};
