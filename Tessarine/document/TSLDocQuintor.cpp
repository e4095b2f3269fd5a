// Active-content review: navigations the browser caught in a page, recorded as the page's
// active-content entries in the scan parameters and handed to the engine.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "HResultText.h"
#include "PreferenceValues.h"
#include "Uri.h"

#include "VarloRunTime.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr int kHintActiveContent = 6;

// Form data as urlencoded text: bytes urlencoding uses stay, every other byte is encoded.
std::string UrlencodedData(const std::string& data)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const char c : data) {
        // Where char is signed, a byte from 0x80 up would be negative, and the shift and mask
        // below would not give a valid pair of digits.
        const auto byte = static_cast<unsigned char>(c);
        // The percent sign counts as plain, so data that is already encoded is not encoded twice:
        // "%20" stays "%20".
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || std::string_view("-._~*=&+%").find(c) != std::string_view::npos;
        if (plain) {
            out += c;
        } else {
            out += '%';
            // The high four bits give the first digit and the low four the second: a space, 0x20,
            // becomes "%20", and 0xE9 becomes "%E9".
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

}  // namespace

// Records a post with its encoded form data after a question mark: url "/send" with data "a=b c"
// is stored as "/send?a=b%20c". Every other method is recorded as "get", and its posted data is
// ignored.
bool CTSLDoc::AddActiveNavigation(const std::string& url, const std::string& method, const std::string& postedData)
{
    if (method != "post")
        return AddActiveEntry(url, "get");
    // The limit is checked on the raw data. Encoding can make the recorded text up to three times
    // as long.
    if (postedData.size() > kMaxQuintorData) {
        m_ui.MessageBox("The form sends more than " + std::to_string(kMaxQuintorData) +
                        " bytes of data; it is not recorded as active content.");
        return false;
    }
    return AddActiveEntry(url + "?" + UrlencodedData(postedData), "post");
}

// Adds the path to the entry of the selected page, creating that entry when needed. Returns true
// only when a path was really added; just then the document is marked as modified and the scan
// plan dump is written again.
bool CTSLDoc::AddActiveEntry(const std::string& url, const std::string& method)
{
    if (!m_pSelectedPage)
        return false;
    const std::unique_ptr<CUri> uri = MakeSiteUri(url);
    if (!uri)
        return false;
    const std::string pageKey = m_pSelectedPage->normalized();
    // Stays 0 without an engine, so the address is then treated as not yet linked and only AddPath
    // can turn it down.
    std::int32_t outbound = 0;
    if (m_pCrandle)
        m_pCrandle->call([&](CCrandleProxy& e) { return e.IsOutboundOf(pageKey, uri->normalized()); }, outbound);
    bool added = false;
    if (!outbound) {
        // try_emplace leaves an existing entry untouched, and inserted tells whether this call
        // made it.
        auto [entry, inserted] = m_ScanParameters.quintor.try_emplace(pageKey, TQuintorEntry(pageKey));
        // The page navigation below selects a page by the key held in its entry and stops at an
        // empty one, so a missing key is filled in here.
        if (entry->second.key().empty())
            entry->second.setKey(pageKey);
        added = entry->second.AddPath(url, method);
        // An entry made just now that took no path is removed again, so a refused address leaves
        // no empty page in the map. An entry that was there before stays.
        if (inserted && !added)
            m_ScanParameters.quintor.erase(entry);
    }
    if (added) {
        SetModifiedFlag();
        SaveScanPlanFile(m_sScanPlanDumpPath);
        return true;
    }
    // Reached both when the engine already lists the address as an outbound link and when AddPath
    // did not take it.
    MessagePreferences messages;
    messages.Read();
    if (messages.stopActiveLinkExistsWarning)
        m_ui.MessageBox(uri->fullOriginal() + " is a link of this page already; it is not recorded again.");
    return false;
}

std::string CTSLDoc::QuintorListHeading() const
{
    return m_pSelectedPage ? "Quintor entries for: " + m_pSelectedPage->fullOriginal() : std::string();
}

// Gives path and method pairs for the selected page, or no rows when it has no entry. It is not
// const because it also fills in a missing key.
std::vector<std::pair<std::string, std::string>> CTSLDoc::QuintorListRows()
{
    std::vector<std::pair<std::string, std::string>> rows;
    if (!m_pSelectedPage)
        return rows;
    const auto entry = m_ScanParameters.quintor.find(m_pSelectedPage->normalized());
    if (entry == m_ScanParameters.quintor.end())
        return rows;
    if (entry->second.key().empty())
        entry->second.setKey(entry->first);
    for (const TQuintorPath& path : entry->second.paths())
        rows.emplace_back(path.path, path.method);
    return rows;
}

std::string CTSLDoc::QuintorPageAddress() const
{
    return m_pSelectedPage ? GetCurrentNodeUrl() : m_sNoActiveContentPage;
}

// Returns bits: 2 when there is a page to go back to, 4 when there is one to go forward to, 8 when
// the selected page has an entry and at least one page in the map has a path. With three pages
// that have paths, the first gives 4 + 8 = 12, the middle one 14 and the last 10. A selected page
// outside the map gives 2 + 4 = 6, and an empty map gives 0.
int CTSLDoc::GetQuintorNavState() const
{
    const auto& map = m_ScanParameters.quintor;
    if (map.empty())
        return 0;
    const auto found = m_pSelectedPage ? map.find(m_pSelectedPage->normalized()) : map.end();
    int state = 0;
    if (found == map.end() || found != map.begin())
        state |= 2;
    if (found == map.end() || std::next(found) != map.end())
        state |= 4;
    const bool anyEntries =
        std::any_of(map.begin(), map.end(), [](const auto& page) { return !page.second.paths().empty(); });
    if (found != map.end() && anyEntries)
        state |= 8;
    return state;
}

bool CTSLDoc::NextPageWithActiveContent()
{
    const auto& map = m_ScanParameters.quintor;
    if (map.empty()) {
        RuntimeError("CTSLDoc::NextPageWithActiveContent() - no active entries ??\n");
        return false;
    }
    auto page = m_pSelectedPage ? map.find(m_pSelectedPage->normalized()) : map.end();
    // With no selection, or a selected page without an entry, the walk starts at the first page.
    // It does not wrap: after the last page the method returns false.
    page = page == map.end() ? map.begin() : std::next(page);
    if (page == map.end() || page->second.key().empty())
        return false;
    SetCurrentSelectedPage(page->second.key());
    return true;
}

bool CTSLDoc::PreviousPageWithActiveContent()
{
    const auto& map = m_ScanParameters.quintor;
    if (map.empty())
        return false;
    // A page without an entry leaves the iterator at the end, so the step back below lands on the
    // last page. The map is not empty here, so end and begin differ and std::prev is valid.
    auto page = m_pSelectedPage ? map.find(m_pSelectedPage->normalized()) : map.end();
    if (page == map.begin())
        return false;
    page = std::prev(page);
    if (page->second.key().empty())
        return false;
    SetCurrentSelectedPage(page->second.key());
    return true;
}

void CTSLDoc::RemoveSelectedQuintorEntries(const std::vector<std::string>& urls)
{
    if (!m_pSelectedPage)
        return;
    const auto entry = m_ScanParameters.quintor.find(m_pSelectedPage->normalized());
    if (entry == m_ScanParameters.quintor.end())
        return;
    // The removal works on a copy of the paths, which is put back only if something is left in it.
    std::vector<TQuintorPath> paths = entry->second.paths();
    for (const std::string& url : urls) {
        // Each url removes at most one path, the first that matches, whatever its method. A path
        // recorded for both get and post needs its url twice in the list to lose both.
        const auto first = std::find_if(paths.begin(), paths.end(), [&](const TQuintorPath& p) { return p.path == url; });
        if (first != paths.end())
            paths.erase(first);
    }
    // A page whose last path is gone leaves the map, so the page navigation no longer stops at it.
    if (paths.empty())
        m_ScanParameters.quintor.erase(entry);
    else
        entry->second.setPaths(std::move(paths));
    SetModifiedFlag();
    SaveScanPlanFile(m_sScanPlanDumpPath);
}

// Sends the whole scan parameters as XML, not just the entries of the selected page. Progress is
// shown and the views are told only after the engine has accepted them.
void CTSLDoc::OnProcessQuintorEntries()
{
    if (m_ScanParameters.home_page_type == TStartupParameters::kLocalSite && m_ScanParameters.internet_site_root.empty()) {
        m_ui.MessageBox("The entries of a site in a folder can only be processed when the site's Internet root is "
                        "set in the scan parameters.");
        return;
    }
    std::string xml;
    m_ScanParameters.WriteXml(xml);
    // A missing engine is reported through the same failure path, as E_POINTER.
    const HRESULT status =
        m_pCrandle ? m_pCrandle->call([&](CCrandleProxy& e) { return e.ProcessActiveEntries(xml); }) : E_POINTER;
    if (FAILED(status)) {
        NoteCallStatus(status);
        char text[512];
        std::snprintf(text, sizeof text, "Scanner failed to process Quintor entries.\nFile: %s\nLine: %d\n", __FILE__,
                      __LINE__);
        RuntimeError("%s", text);
        m_ui.MessageBox(TextWithStatus("The scanner did not take the Quintor entries:\n%s", status));
        return;
    }
    ShowScanStatus("Processing Quintor Entries.", true, true, 0);
    UpdateScanStatus();
    m_ui.UpdateAllViews(kHintActiveContent);
}
