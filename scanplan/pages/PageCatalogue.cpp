#include "PageCatalogue.h"

#include <algorithm>

const std::vector<PageSlot>& CPageCatalogue::Slots()
{
    static const std::vector<PageSlot> slots = {
        {IDD_URL_PAGE, "URL", true, true},
        {IDD_SETTINGS_PAGE, "Settings", true, true},
        {IDD_REPORTS_PAGE, "Reports", true, true},
        {IDD_EXCLUDE_PAGE, "Exclude", true, true},
        {IDD_VETTICS_PAGE, "Vettics", true, true},
        {IDD_REALMS_PAGE, "Realms", true, false},
        {IDD_SERVERS_PAGE, "Servers", true, false},
        {IDD_SESSION_ID_PAGE, "Session IDs", true, true},
        {IDD_EXTENSIONS_PAGE, "Extensions", true, true},
        {IDD_ALIAS_PAGE, "Aliases", false, true},
        {IDD_PROXY_PAGE, "Proxy", true, true},
        {IDD_FTP_PAGE, "FTP", true, true},
        {IDD_RECOVERY_PAGE, "Recovery", true, true},
    };
    return slots;
}

const std::vector<int>& CPageCatalogue::SaveOrder()
{
    static const std::vector<int> order = {
        IDD_RECOVERY_PAGE, IDD_FTP_PAGE,   IDD_ALIAS_PAGE,   IDD_EXCLUDE_PAGE,      IDD_EXTENSIONS_PAGE,
        IDD_VETTICS_PAGE,  IDD_PROXY_PAGE, IDD_REALMS_PAGE,  IDD_SERVERS_PAGE,      IDD_SESSION_ID_PAGE,
        IDD_SETTINGS_PAGE, IDD_URL_PAGE,   IDD_REPORTS_PAGE,
    };
    return order;
}

const PageSlot* CPageCatalogue::SlotOf(int dialogId)
{
    const auto& slots = Slots();
    const auto found =
        std::find_if(slots.begin(), slots.end(), [dialogId](const PageSlot& slot) { return slot.dialogId == dialogId; });
    return found == slots.end() ? nullptr : &*found;
}

int CPageCatalogue::DialogAt(int index, bool localScan)
{
    int position = 0;
    for (const PageSlot& slot : Slots()) {
        if (!(localScan ? slot.local : slot.web))
            continue;
        if (position++ == index)
            return slot.dialogId;
    }
    return 0;
}

const CPageCatalogue& CPageCatalogue::Standard()
{
    static const CPageCatalogue catalogue = [] {
        CPageCatalogue made;
        RegisterUrlAndSettingsPages(made);
        RegisterListPages(made);
        RegisterPageRulePage(made);
        RegisterProxyAndFtpPages(made);
        RegisterReportsAndRecoveryPages(made);
        return made;
    }();
    return catalogue;
}

void CPageCatalogue::Register(int dialogId, Maker maker)
{
    m_makers[dialogId] = std::move(maker);
}

std::unique_ptr<CPageLogic> CPageCatalogue::Make(int dialogId, CScanplanState& state) const
{
    const auto found = m_makers.find(dialogId);
    return found == m_makers.end() ? nullptr : found->second(state);
}
