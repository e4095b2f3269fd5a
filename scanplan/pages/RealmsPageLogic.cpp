/*
 * Lists, adds and removes the realms held in the scan record. Remove moves a realm back into the
 * edit fields and keeps its real password aside, so that a following Add can restore it from the
 * unchanged mask.
 */
#include "RealmsPageLogic.h"

namespace {

std::string maskOf(const std::string& password)
{
    return std::string(password.size(), '*');
}

}  // namespace

std::vector<std::string> CRealmsPageLogic::Lines() const
{
    std::vector<std::string> lines;
    for (const TRealmEntry& realm : m_record->realms)
        lines.push_back(realm.realm_name + " - " + realm.user_name + " - " + maskOf(realm.password));
    return lines;
}

bool CRealmsPageLogic::Add()
{
    if (m_sRealmName.empty() || m_sUserName.empty() || m_sPassword.empty())
        return false;
    // After removing a realm with password "abc" the field holds "***"; left so, "abc" is stored,
    // while "***x" is stored as typed.
    const bool maskUnchanged = m_removedPassword && m_sPassword == maskOf(*m_removedPassword);
    m_record->realms.push_back({m_sRealmName, m_sUserName, maskUnchanged ? *m_removedPassword : m_sPassword});
    m_removedPassword.reset();
    m_sRealmName.clear();
    m_sUserName.clear();
    m_sPassword.clear();
    return true;
}

bool CRealmsPageLogic::Remove(int line)
{
    auto& realms = m_record->realms;
    if (line < 0 || line >= static_cast<int>(realms.size()))
        return false;
    m_sRealmName = realms[line].realm_name;
    m_sUserName = realms[line].user_name;
    m_removedPassword = realms[line].password;
    m_sPassword = maskOf(realms[line].password);
    // Erasing comes last because the fields are filled from this entry.
    realms.erase(realms.begin() + line);
    return true;
}
