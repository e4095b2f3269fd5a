#pragma once

// The pages of the scan-parameter sheet: the fixed table of the thirteen pages (dialog
// number, tab title, the scans that show them, the order in which they are added and the
// order in which they are checked when the sheet saves), and the makers of their logic
// objects. Each group of pages registers its makers in a file of its own (the Register...
// functions below), which the catalogue calls; a page without a maker is left out.

#include "PageLogic.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Dialog numbers of the pages.
enum ScanplanPageId : int {
    IDD_URL_PAGE = 107,
    IDD_SETTINGS_PAGE = 203,
    IDD_PROXY_PAGE = 204,
    IDD_EXCLUDE_PAGE = 205,
    IDD_EXTENSIONS_PAGE = 206,
    IDD_SERVERS_PAGE = 207,
    IDD_REALMS_PAGE = 208,
    IDD_VETTICS_PAGE = 209,
    IDD_SESSION_ID_PAGE = 210,
    IDD_ALIAS_PAGE = 211,
    IDD_REPORTS_PAGE = 214,
    IDD_FTP_PAGE = 217,
    IDD_RECOVERY_PAGE = 218,
};

struct PageSlot {
    int dialogId;
    const char* title;
    bool web;    // part of the page set of a web scan
    bool local;  // part of the page set of a local scan
};

class CPageCatalogue {
public:
    using Maker = std::function<std::unique_ptr<CPageLogic>(CScanplanState&)>;

    // The thirteen pages in the order in which they are added to the sheet.
    static const std::vector<PageSlot>& Slots();
    // The dialog numbers in the order in which the sheet checks its pages when it saves.
    static const std::vector<int>& SaveOrder();
    // The slot of a dialog number; nullptr for none.
    static const PageSlot* SlotOf(int dialogId);
    // The dialog number at an index of the page set of a web or local scan; 0 past the end.
    static int DialogAt(int index, bool localScan);

    // The catalogue with every page group registered.
    static const CPageCatalogue& Standard();

    void Register(int dialogId, Maker maker);
    bool Has(int dialogId) const { return m_makers.count(dialogId) != 0; }
    // The page's logic on the state; nullptr when no maker is registered.
    std::unique_ptr<CPageLogic> Make(int dialogId, CScanplanState& state) const;

private:
    std::map<int, Maker> m_makers;
};

// The page groups, each in its own file.
void RegisterUrlAndSettingsPages(CPageCatalogue& catalogue);
void RegisterListPages(CPageCatalogue& catalogue);
void RegisterPageRulePage(CPageCatalogue& catalogue);
void RegisterProxyAndFtpPages(CPageCatalogue& catalogue);
void RegisterReportsAndRecoveryPages(CPageCatalogue& catalogue);
