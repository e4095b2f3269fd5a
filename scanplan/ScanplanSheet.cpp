/*
 * Carries the scan parameters from text to text. Open fills the state and makes the pages on that
 * same state, the pages' Save calls check them, and the sheet's Save writes the state out as the
 * new text. Open therefore has to succeed before the pages or Save are used.
 */
#include "ScanplanSheet.h"

CScanplanSheet::CScanplanSheet(std::string text, int flags, std::string selectedPage, const CPageCatalogue& catalogue)
    : m_text(std::move(text)), m_selectedPage(std::move(selectedPage)), m_catalogue(catalogue)
{
    m_state.flags = flags;
    m_state.selectedPage = m_selectedPage;
    if (m_state.HasFlag(kOtherApplicationName))
        m_state.applicationName = CScanplanState::kOtherApplicationName;
}

bool CScanplanSheet::Open(std::string& reason)
{
    if (!ReadScanplanEnvelope(m_text, m_state, m_envelope, reason))
        return false;
    m_bPageSetLocal = m_state.localScan;
    m_pages.clear();
    // A slot for which the catalogue makes no page is left out; Page then answers nullptr for it
    // and PageSet skips it.
    for (const PageSlot& slot : CPageCatalogue::Slots())
        if (auto page = m_catalogue.Make(slot.dialogId, m_state))
            m_pages.emplace(slot.dialogId, std::move(page));
    return true;
}

CPageLogic* CScanplanSheet::Page(int dialogId)
{
    const auto found = m_pages.find(dialogId);
    return found == m_pages.end() ? nullptr : found->second.get();
}

std::vector<int> CScanplanSheet::PageSet() const
{
    std::vector<int> set;
    // Walks the slots and not the map, because the map is sorted by dialog number and would lose
    // the display order.
    for (const PageSlot& slot : CPageCatalogue::Slots())
        if ((m_bPageSetLocal ? slot.local : slot.web) && m_pages.count(slot.dialogId))
            set.push_back(slot.dialogId);
    return set;
}

bool CScanplanSheet::TakeLocalScanFlag()
{
    if (m_state.localScan == m_bPageSetLocal)
        return false;
    m_bPageSetLocal = m_state.localScan;
    return true;
}

PageCheck CScanplanSheet::CheckPages(int& failedPage, const BeforeCheck& beforeCheck)
{
    failedPage = 0;
    for (const int dialogId : CPageCatalogue::SaveOrder()) {
        CPageLogic* page = Page(dialogId);
        if (!page || !page->HasWindow())
            continue;
        // Calling an empty std::function would throw, and the default argument is an empty one.
        if (beforeCheck)
            beforeCheck(*page);
        if (PageCheck check = page->Save(); !check.ok) {
            failedPage = dialogId;
            return check;
        }
    }
    return PageCheck::Ok();
}

PageCheck CScanplanSheet::Save(int& failedPage, const BeforeCheck& beforeCheck)
{
    if (PageCheck check = CheckPages(failedPage, beforeCheck); !check.ok)
        return check;
    std::string text, reason;
    if (!WriteScanplanEnvelope(m_state, m_envelope, text, reason))
        return PageCheck::Fail(0, reason, true);
    // Replaced only once everything has succeeded, so after a failed save Text still gives the
    // earlier text.
    m_text = std::move(text);
    return PageCheck::Ok();
}
