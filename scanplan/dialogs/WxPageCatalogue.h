#pragma once

// The makers of the pages' windows, by dialog number. Each group of pages registers its
// makers in a file of its own (the RegisterWx... functions below); a page without a maker
// is left out of the sheet.

#include "ScanplanWxPage.h"

#include <functional>
#include <map>

class CWxPageCatalogue {
public:
    using Maker = std::function<CScanplanWxPage*(wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host)>;

    // The catalogue with every page group registered.
    static const CWxPageCatalogue& Standard();

    void Register(int dialogId, Maker maker);
    bool Has(int dialogId) const { return m_makers.count(dialogId) != 0; }
    // The page's window as a child of parent; nullptr when no maker is registered.
    CScanplanWxPage* Make(int dialogId, wxWindow* parent, CPageLogic& logic, IScanplanSheetHost& host) const;

private:
    std::map<int, Maker> m_makers;
};

// The page groups, each in its own file.
void RegisterWxUrlAndSettingsPages(CWxPageCatalogue& catalogue);
void RegisterWxListPages(CWxPageCatalogue& catalogue);
void RegisterWxPageRulePage(CWxPageCatalogue& catalogue);
void RegisterWxProxyAndFtpPages(CWxPageCatalogue& catalogue);
void RegisterWxReportsAndRecoveryPages(CWxPageCatalogue& catalogue);
