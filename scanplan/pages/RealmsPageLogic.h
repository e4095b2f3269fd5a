#pragma once

// The logic of the "Realms" page (web scans): authentication realms with the user name and
// password the crawler answers them with. The list shows one "*" per password character.
//
// "Remo&ve" puts the removed realm back into the fields so that "&Add" re-enters it; the
// password field then shows only "*" characters. When "&Add" finds that mask unchanged it
// stores the removed realm's real password, not the "*" characters.

#include "StartupParameters.h"

#include <optional>
#include <string>
#include <vector>

class CRealmsPageLogic {
public:
    explicit CRealmsPageLogic(TStartupParameters& record) : m_record(&record) {}

    // realm + " - " + user + " - " + one "*" per password character.
    std::vector<std::string> Lines() const;
    // Appends the realm of the three fields and empties them all; false when any is empty.
    bool Add();
    // Removes that realm and puts its name, user name and a mask of its password into the
    // fields; false when the line is out of range.
    bool Remove(int line);

    std::string m_sRealmName = "ROOT";  // "Realm &name:"
    std::string m_sUserName;            // "&User name:"
    std::string m_sPassword;            // "Pass&word:"

private:
    TStartupParameters* m_record;
    // The password of the realm last removed, while its mask stands in the password field.
    std::optional<std::string> m_removedPassword;
};
