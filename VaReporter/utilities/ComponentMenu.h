#pragma once

// Descriptions of a component's menus as serialisable classes: the data a host would get
// from IFeature::Menus as an archived stream. The reporter hands none out (Menus answers
// E_NOTIMPL); the classes are its building blocks for a component that does.
//
// Archive forms, in order: CMenuItem: command identifier (32 bits), menu text.
// CMenuItemsArray: count (32 bits), then each item. CComponentMenu: menu name, a 32-bit
// number, its item array. CComponentMenuArray: a 32-bit number, count (32 bits), then each
// menu. Counts read are checked against the bytes left before anything is made of them.

#include "framework/Object.h"

#include <cstdint>
#include <string>
#include <vector>

class CMenuItem : public CObject {
    FW_DECLARE_SERIAL(CMenuItem)

public:
    CMenuItem() = default;
    CMenuItem(std::int32_t commandId, std::string text) : m_nCommandId(commandId), m_sText(std::move(text)) {}
    CMenuItem(const CMenuItem&) = default;
    CMenuItem& operator=(const CMenuItem&) = default;

    void Serialize(CArchive& ar) override;

    std::int32_t m_nCommandId = 0;
    std::string m_sText;
};

class CMenuItemsArray : public CObject {
    FW_DECLARE_SERIAL(CMenuItemsArray)

public:
    CMenuItemsArray() = default;
    CMenuItemsArray(const CMenuItemsArray&) = default;
    CMenuItemsArray& operator=(const CMenuItemsArray&) = default;

    void Serialize(CArchive& ar) override;

    std::vector<CMenuItem> m_items;
};

class CComponentMenu : public CObject {
    FW_DECLARE_SERIAL(CComponentMenu)

public:
    CComponentMenu() = default;
    CComponentMenu(const CComponentMenu&) = default;
    CComponentMenu& operator=(const CComponentMenu&) = default;

    void Serialize(CArchive& ar) override;

    std::string m_sName;
    // Carried for the host; nothing of the system gives it a meaning.
    std::int32_t m_nReserved = 0;
    CMenuItemsArray m_items;
};

class CComponentMenuArray : public CObject {
    FW_DECLARE_SERIAL(CComponentMenuArray)

public:
    CComponentMenuArray() = default;

    void Serialize(CArchive& ar) override;

    // Carried for the host; nothing of the system gives it a meaning.
    std::int32_t m_nReserved = 0;
    std::vector<CComponentMenu> m_menus;
};
