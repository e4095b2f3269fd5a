// The archive forms of the component menu descriptions.

#include "ComponentMenu.h"

#include "framework/Archive.h"

namespace {

// Every archived item and menu takes at least this many bytes (a number and a text prefix).
constexpr std::uint64_t kSmallestElement = 5;

// Reads a 32-bit count and refuses one that the bytes left cannot hold.
std::size_t ReadElementCount(CArchive& ar)
{
    std::int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw CArchiveException(CArchiveException::generic);
    if (static_cast<std::uint64_t>(count) > ar.GetBytesLeft() / kSmallestElement)
        throw CArchiveException(CArchiveException::endOfFile);
    return static_cast<std::size_t>(count);
}

template <class Element>
void SerializeElements(CArchive& ar, std::vector<Element>& elements)
{
    if (ar.IsStoring()) {
        ar << static_cast<std::int32_t>(elements.size());
        for (Element& element : elements)
            element.Serialize(ar);
        return;
    }
    std::vector<Element> loaded(ReadElementCount(ar));
    for (Element& element : loaded)
        element.Serialize(ar);
    elements = std::move(loaded);
}

}  // namespace

FW_IMPLEMENT_SERIAL(CMenuItem, CObject, 1)
FW_IMPLEMENT_SERIAL(CMenuItemsArray, CObject, 1)
FW_IMPLEMENT_SERIAL(CComponentMenu, CObject, 1)
FW_IMPLEMENT_SERIAL(CComponentMenuArray, CObject, 1)

void CMenuItem::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nCommandId << m_sText;
    else
        ar >> m_nCommandId >> m_sText;
}

void CMenuItemsArray::Serialize(CArchive& ar)
{
    SerializeElements(ar, m_items);
}

void CComponentMenu::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_sName << m_nReserved;
    else
        ar >> m_sName >> m_nReserved;
    m_items.Serialize(ar);
}

void CComponentMenuArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nReserved;
    else
        ar >> m_nReserved;
    SerializeElements(ar, m_menus);
}
