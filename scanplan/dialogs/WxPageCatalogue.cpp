/*
 * Builds one shared catalogue on first use, then looks up a maker by dialog number to create each
 * page window.
 */
#include "WxPageCatalogue.h"

const CWxPageCatalogue& CWxPageCatalogue::Standard()
{
    static const CWxPageCatalogue catalogue = [] {
        CWxPageCatalogue made;
        RegisterWxUrlAndSettingsPages(made);
        RegisterWxListPages(made);
        RegisterWxPageRulePage(made);
        RegisterWxProxyAndFtpPages(made);
        RegisterWxReportsAndRecoveryPages(made);
        return made;
    }();
    return catalogue;
}

void CWxPageCatalogue::Register(int dialogId, Maker maker)
{
    // Registering a number again replaces its earlier maker.
    m_makers[dialogId] = std::move(maker);
}

CScanplanWxPage* CWxPageCatalogue::Make(int dialogId, wxWindow* parent, CPageLogic& logic,
                                        IScanplanSheetHost& host) const
{
    const auto found = m_makers.find(dialogId);
    // The parent window owns the new page and deletes it with its other children.
    return found == m_makers.end() ? nullptr : found->second(parent, logic, host);
}
