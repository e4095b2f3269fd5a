#pragma once

// The scan-parameter sheet without its window: the envelope read into the record and the
// sheet's values, the logic of every registered page on them, the page set of a web or a
// local scan, the checks of the pages when the sheet saves and the envelope text it hands
// back. The dialog (scanplan/dialogs) shows it; tests drive it directly.

#include "PageCatalogue.h"
#include "ScanplanEnvelope.h"
#include "ScanplanState.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CScanplanSheet {
public:
    // How the sheet ended (the caller's pnOperations).
    enum EndValue : int { kOk = 1, kCancel = 2, kSetupFailed = 3, kStart = 10, kNoWindow = -1 };

    CScanplanSheet(std::string text, int flags, std::string selectedPage,
                   const CPageCatalogue& catalogue = CPageCatalogue::Standard());
    CScanplanSheet(const CScanplanSheet&) = delete;
    CScanplanSheet& operator=(const CScanplanSheet&) = delete;

    // Reads the envelope text and makes the pages. False, with the reason, when the text
    // cannot be read: the sheet must then not open.
    bool Open(std::string& reason);

    CScanplanState& State() { return m_state; }
    ScanplanEnvelope& Envelope() { return m_envelope; }
    // The text given, and after a successful Save the text to hand back.
    const std::string& Text() const { return m_text; }

    // The page's logic; nullptr when the page has none registered.
    CPageLogic* Page(int dialogId);
    // The dialog numbers of the pages shown for the page-set flag, in their order.
    std::vector<int> PageSet() const;
    bool PageSetLocal() const { return m_bPageSetLocal; }
    // After a scheme switch: true when the local-scan flag no longer matches the page set,
    // which then takes the flag's value (the caller adds the pages again).
    bool TakeLocalScanFlag();

    // Called for a page just before its check (the dialog takes the page's controls).
    using BeforeCheck = std::function<void(CPageLogic&)>;

    // Checks every page whose window exists in the save order; the first failure stops
    // the checks and names its page in failedPage.
    PageCheck CheckPages(int& failedPage, const BeforeCheck& beforeCheck = {});
    // Checks the pages and writes the envelope text. Fails when a page failed (failedPage
    // names it) or the text could not be written (failedPage 0).
    PageCheck Save(int& failedPage, const BeforeCheck& beforeCheck = {});

private:
    std::string m_text;
    std::string m_selectedPage;
    CScanplanState m_state;
    ScanplanEnvelope m_envelope;
    bool m_bPageSetLocal = false;
    const CPageCatalogue& m_catalogue;
    std::map<int, std::unique_ptr<CPageLogic>> m_pages;
};
