// CTSLDoc: find and replace. The find dialog searches the page in the Source View (find mode
// 0) or the files selected in the List View (1); the global run searches every HTML page of
// the site map and replaces and writes back what it found (2). Each searched text gets its
// own finder (findr::CFindReplace); local pages are read and written only below the site's
// root, the pages of a web site through FTP below the FTP root.

#include "TSLDoc.h"

#include "CrandleClient.h"
#include "FileTreePaths.h"
#include "FindReplace.h"
#include "FindReplacePorts.h"
#include "FtpTransferRules.h"
#include "HResultText.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"

#include "VarloRunTime.h"

#include <algorithm>
#include <list>

namespace {

// The value 3 appears three times with unrelated meanings: a report number passed to SelectReport,
// a hint passed to UpdateAllViews, and a tab number compared with CurrentTab. Changing one must
// not change the others.
constexpr int kHtmlPagesReport = 3;
constexpr int kHintFindReplace = 3;
constexpr int kSourceViewTab = 3;
constexpr std::uint32_t kFindTrace = 1;
constexpr const char* kNoFilesToSearch =
    "Could not perform requested search (are the specified files binary?). Check selected list view entries.";
constexpr const char* kGlobalWarning =
    "Warning:\r\nThe replace operation cannot be undone and can take a while. Are you sure you wish to proceed?";
constexpr const char* kSelectedBadPattern = "There is an error in the search pattern. Please change it and try again.";
constexpr const char* kGlobalBadPattern = "The search pattern contains an error. Please verify it and try again.";
constexpr const char* kStaleMatch =
    "The page's text no longer holds the match found by the search. Please search again.";

// A path qualifies for the selected-files search by one of these extensions (any case).
constexpr const char* kSearchableExtensions[] = {".html", ".htm", ".shtml", ".css", ".xml", ".xsl",
                                                 ".jsp",  ".js",  ".asp",   ".aspx", ".cgi", ".cfm",
                                                 ".php",  ".php3", ".php4", ".txt", ".pl"};

// Compares the end of the path with each table entry, lowering only the path's characters, so the
// table itself must stay in lower case. "/a/INDEX.HTM" ends in ".htm" and qualifies; "/a/logo.png"
// matches no entry and is left out.
bool IsSearchableTextFile(std::string_view path)
{
    return std::any_of(std::begin(kSearchableExtensions), std::end(kSearchableExtensions), [&](const char* extension) {
        const std::string_view ext(extension);
        // The length test has to come first: for a path shorter than the extension the iterator
        // arithmetic below would start before the beginning of the text.
        return path.size() >= ext.size() &&
               std::equal(ext.begin(), ext.end(), path.end() - static_cast<std::ptrdiff_t>(ext.size()),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    });
}

std::string DecodedText(std::string_view text)
{
    std::string out(text);
    percentDecode(out);
    return out;
}

// A path below a root never climbs out of it.
bool ClimbsOut(std::string_view relative)
{
    // Walks the segments between slashes and compares each one whole. "a/../b" gives "a", then
    // "..", and returns true; "a..b/c" gives "a..b" and "c" and returns false. When no slash is
    // left, min turns npos into the text's length, so the last segment is tested too and the next
    // start ends the loop.
    std::size_t start = 0;
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        if (relative.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

// One file of the List View search or of the global run. The finder stays null until OnEditFind
// searches the entry in find mode 1, and it is destroyed with the entry. The global run uses a
// temporary finder for each file and leaves this one null.
struct FindResultEntry {
    std::string filePath;
    std::string url;
    // Empty until OpenFindResult first opens the entry, which then fills it from the URL.
    std::string pageKey;
    // Identifies the entry towards the dialog. RemoveFindResult does not renumber the remaining
    // entries, so lookups compare this field and never use the position in the list.
    int index = 0;
    std::unique_ptr<findr::CFindReplace> finder;
};

// Everything find and replace keeps between commands. The mode decides who owns the finder in use:
// in mode 0 it is the one held in owned, in mode 1 it belongs to an entry of results. Whoever
// destroys or replaces either must clear current first or along with it.
struct CTSLDoc::FindState {
    std::unique_ptr<IFindDialog> findDialog;
    std::unique_ptr<IFindDialog> globalDialog;
    // Does not own its target. It is null when there is no search to step through, which makes
    // OnEditFindNext and OnEditReplace start a new search instead.
    findr::CFindReplace* current = nullptr;
    // The single-page search's finder (the current one in find mode 0).
    std::unique_ptr<findr::CFindReplace> owned;
    bool cancel = false;
    int mode = 0;
    std::list<FindResultEntry> results;
    // True only while OpenFindResult switches the page; ReleaseFindResult reads it to tell that
    // switch from other page changes.
    bool opening = false;
    // Filled from the scan parameters before each search of a web site, since MakeFinder hands its
    // address to the remote finders.
    findr::FtpLoginRecord login;

    bool hasWindow() const
    {
        return (findDialog && findDialog->HasWindow()) || (globalDialog && globalDialog->HasWindow());
    }
    // Forgets the current finder; in find mode 0 it goes with it.
    void forgetCurrent()
    {
        if (mode == 0)
            owned.reset();
        current = nullptr;
    }
    // Appends the page's entry, numbered in listing order, and its line in the dialog.
    void list(const std::string& url, const std::string& path, IFindDialog* dialog)
    {
        FindResultEntry& entry = results.emplace_back();
        entry.filePath = path;
        entry.url = url;
        entry.index = static_cast<int>(results.size()) - 1;
        if (dialog)
            dialog->AddFile(entry.index, entry.filePath);
    }
    void deleteEntryFinders()
    {
        // Cleared before the finders go, because in find mode 1 it may point to one of them.
        current = nullptr;
        for (FindResultEntry& entry : results)
            entry.finder.reset();
    }
};

// FindState is a complete type only in this source file, so the delete has to be compiled here,
// where its members' destructors are known.
void CTSLDoc::FindStateDeleter::operator()(FindState* state) const
{
    delete state;
}

// Creates the state on first use. The const queries and ReleaseFindResult test m_find directly
// instead, so asking about a search never creates one.
CTSLDoc::FindState& CTSLDoc::Find()
{
    if (!m_find)
        m_find.reset(new FindState);
    return *m_find;
}

int CTSLDoc::GetFindMode() const
{
    return m_find ? m_find->mode : 0;
}

const findr::CFindReplace* CTSLDoc::GetCurrentFinder() const
{
    return m_find ? m_find->current : nullptr;
}

std::vector<std::string> CTSLDoc::FindResultFiles() const
{
    std::vector<std::string> files;
    if (m_find)
        for (const FindResultEntry& entry : m_find->results)
            files.push_back(entry.filePath);
    return files;
}

// Turns a page address into the path its finder reads: a remote path below the FTP starting folder
// for a web site, otherwise a local absolute path. An empty result means the page cannot be
// mapped, and callers leave it out of their list.
std::optional<std::string> CTSLDoc::FindFilePathOfPage(const std::string& url)
{
    const std::unique_ptr<CUri> uri = createURIObject(url, {}, false);
    if (!uri)
        return std::nullopt;
    if (m_ScanParameters.home_page_type == TStartupParameters::kHttpSite) {
        const std::string siteRoot = m_pSiteRoot ? m_pSiteRoot->fullOriginal() : std::string();
        // Decoding comes before the test for "..", so that a segment written as %2E%2E is compared
        // in its plain form. Testing the encoded text would let it through as an ordinary name.
        const std::string relative = DecodedText(ftpdoc::RelativePartOfPage(siteRoot, uri->fullOriginal(), uri->path()));
        if (ClimbsOut(relative)) {
            RuntimeError("utl::assembleRootAndRelativePaths threw an exception on %s and %s",
                         m_ScanParameters.ftp_strting_path.c_str(), relative.c_str());
            return std::nullopt;
        }
        return ftpdoc::JoinRemotePath(m_ScanParameters.ftp_strting_path, relative);
    }
    // Local files come only from file: addresses, by their decoded absolute path.
    if (uri->kind != kUriKindFile)
        return std::nullopt;
    const std::string path = DecodedText(uri->path());
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    return RealCasePath(path);
}

// Builds a finder from the dialog's present texts and options but does not run it. The caller
// still has to supply the buffer or file path and then call operate. The wait hook captures this
// document, so a finder must not outlive it.
std::unique_ptr<findr::CFindReplace> CTSLDoc::MakeFinder(int kind, const FindDialogOptions& options,
                                                         IFindDialog& dialog)
{
    auto finder = std::make_unique<findr::CFindReplace>();
    finder->setSourceKind(static_cast<findr::FindSourceKind>(kind));
    finder->setIgnoreCase(options.ignoreCase);
    finder->setWholeWord(options.wholeWord);
    // Both tag options at once cancel each other.
    if (!(options.skipTags && options.insideTags)) {
        finder->setSkipTags(options.skipTags);
        finder->setInsideTags(options.insideTags);
    }
    // Only the address of the shared login is passed on, so callers fill the login in before they
    // make a remote finder.
    if (kind == findr::kSourceRemoteFile)
        finder->setRemoteLogin(&Find().login);
    if (kind == findr::kSourceLocalFile)
        finder->setSiteRoot(LocalSiteRoot());
    finder->setWaitHook([this] { m_ui.WhileSearching(); });
    std::string text = dialog.FindText();
    // The finder works on regular expressions, so plain text is escaped first. Without this a
    // search for "a.b" would also find "axb", and a lone "(" would be a bad pattern.
    if (!options.regularExpression)
        findr::EscapeRegex(text);
    finder->setFindText(text);
    finder->setReplaceText(dialog.ReplaceText());
    return finder;
}

// Chooses the find mode from the current tab. In the Source View it only opens the dialog; in the
// List View it also lists the selected pages that have a searchable extension and a known path.
// Any other tab returns false without a message.
bool CTSLDoc::OpenFindDialog()
{
    FindState& find = Find();
    // Runs before the mode is changed, because CloseFindDialog uses the old mode to decide whether
    // the finder is dropped as well.
    CloseFindDialog();
    const int tab = m_ui.CurrentTab();
    if (tab == kSourceViewTab) {
        find.mode = 0;
        find.findDialog = m_ui.MakeFindDialog(*this, kFindLayoutSinglePage);
        return find.findDialog != nullptr;
    }
    if (tab != kTabListView)
        return false;
    find.mode = 1;
    // Must precede the clearing of the list, which destroys the finders this pointer may refer to.
    find.current = nullptr;
    find.results.clear();
    const std::vector<std::string> urls = m_ui.SelectedListUrls();
    if (!urls.empty())
        find.findDialog = m_ui.MakeFindDialog(*this, kFindLayoutFiles);
    if (find.findDialog) {
        for (const std::string& url : urls) {
            const std::unique_ptr<CUri> uri = createURIObject(url, {}, false);
            if (!uri || !IsSearchableTextFile(uri->path()))
                continue;
            if (const std::optional<std::string> path = FindFilePathOfPage(url))
                find.list(url, *path, find.findDialog.get());
        }
    }
    // Covers an empty selection, a dialog that was not created, and a selection in which no page
    // qualified. In the last case an open dialog with no files is closed again.
    if (find.results.empty()) {
        m_ui.MessageBox(kNoFilesToSearch);
        CloseFindDialog();
        return false;
    }
    return true;
}

void CTSLDoc::CloseFindDialog()
{
    FindState& find = Find();
    if (find.findDialog) {
        if (find.findDialog->HasWindow())
            find.findDialog->DestroyWindow();
        find.findDialog.reset();
    }
    // In the other modes the entries and their finders outlive the dialog; they go when the list
    // is next cleared.
    if (find.mode == 0)
        find.forgetCurrent();
}

void CTSLDoc::ReleaseFindResult()
{
    if (!m_find)
        return;
    FindState& find = *m_find;
    // While OpenFindResult shows a listed page, the finder it has just made current must survive
    // the page change. Dropping it here would leave Find Next and Replace without the file's
    // matches.
    if (find.opening && find.findDialog && find.findDialog->HasWindow())
        return;
    find.forgetCurrent();
}

// The first call opens the dialog; a later call, with its window still there, runs the search.
// Mode 1 searches every listed file and reports each in the dialog, otherwise the text of the
// Source View is searched and a match is shown there.
void CTSLDoc::OnEditFind()
{
    FindState& find = Find();
    if (!find.findDialog || !find.findDialog->HasWindow()) {
        OpenFindDialog();
        return;
    }
    IFindDialog& dialog = *find.findDialog;
    dialog.Show();
    const FindDialogOptions options = dialog.Options();
    if (find.mode == 1) {
        // The loop below replaces the entries' finders, so a pointer to one from the previous
        // search would dangle.
        find.current = nullptr;
        const bool webSite = m_ScanParameters.home_page_type == TStartupParameters::kHttpSite;
        if (webSite) {
            if (!EnsureFtpServer()) {
                CloseFindDialog();
                return;
            }
            find.login = {m_ScanParameters.ftp_username, m_ScanParameters.ftp_password, m_ScanParameters.ftp_server, {}};
        }
        try {
            for (FindResultEntry& entry : find.results) {
                // The Source View holds a file's bytes as they are: no CR is added.
                entry.finder = MakeFinder(webSite ? findr::kSourceRemoteFile : findr::kSourceLocalFile, options, dialog);
                entry.finder->setFilePath(entry.filePath);
                entry.finder->operate();
                // All files share the same pattern, so the first rejection ends the search. The
                // finders already made are dropped too, so that no entry keeps matches from a
                // half-finished run.
                if (entry.finder->isBadPattern()) {
                    m_ui.MessageBox(kSelectedBadPattern);
                    find.deleteEntryFinders();
                    return;
                }
                dialog.UpdateFileResult(entry.index, entry.finder->isCompleted() ? "Completed" : "Failed",
                                        entry.finder->getMatchCount());
            }
        } catch (const std::exception&) {
            CloseFindDialog();
        }
        return;
    }
    IFindSourceEditor* editor = m_ui.CurrentTab() == kSourceViewTab ? m_ui.FindSourceEditor() : nullptr;
    if (!editor)
        return;
    try {
        find.forgetCurrent();
        find.owned = MakeFinder(findr::kSourceBuffer, options, dialog);
        find.owned->setBuffer(editor->TextBytes());
        find.current = find.owned.get();
        // A search that fails or finds nothing keeps no finder, so the next Find Next searches
        // again and the indexing below always has at least one match.
        if (find.current->operate() && find.current->getMatchCount() > 0) {
            dialog.SetCaption("Find and Replace: found " + std::to_string(find.current->getMatchCount()) + " matches");
            IncrementFRIBasedOnSV();
            const findr::FindMatch& match = find.current->getMatches()[find.current->getCurrentIndex()];
            editor->ShowMatch(static_cast<std::size_t>(match.start), static_cast<std::size_t>(match.end));
        } else {
            find.forgetCurrent();
        }
    } catch (const std::exception&) {
        find.forgetCurrent();
        RuntimeError("CTSLDoc::OnEditFind :Fatal exception caught. Find fails. ");
    }
}

void CTSLDoc::IncrementFRIBasedOnSV()
{
    FindState& find = Find();
    if (!find.current)
        return;
    IFindSourceEditor* editor = m_ui.FindSourceEditor();
    // Without an editor the position is given as -1, which no real caret has.
    const long caret = editor ? editor->Caret() : -1;
    find.current->setCurrentIndex(
        findr::IncrementAtCaret(find.current->getMatches(), find.current->getCurrentIndex(), caret));
}

void CTSLDoc::SelectFRIBasedOnSV()
{
    FindState& find = Find();
    IFindSourceEditor* editor = m_ui.FindSourceEditor();
    // The empty list is ruled out here because the match is indexed directly further down.
    if (!editor || !find.current || find.current->getMatches().empty())
        return;
    findr::CFindReplace& finder = *find.current;
    finder.setCurrentIndex(findr::SelectAtCaret(finder.getMatches(), finder.getCurrentIndex(), editor->Caret()));
    const findr::FindMatch& match = finder.getMatches()[finder.getCurrentIndex()];
    editor->ShowMatch(static_cast<std::size_t>(match.start), static_cast<std::size_t>(match.end));
}

void CTSLDoc::OnEditFindNext()
{
    FindState& find = Find();
    IFindSourceEditor* editor = m_ui.CurrentTab() == kSourceViewTab ? m_ui.FindSourceEditor() : nullptr;
    // With no search to continue, or outside the Source View, this becomes a full find, which may
    // in turn only open the dialog.
    if (!editor || !find.current) {
        OnEditFind();
        return;
    }
    if (!find.current->isCompleted() || find.current->getMatches().empty())
        return;
    IncrementFRIBasedOnSV();
    const findr::FindMatch& match = find.current->getMatches()[find.current->getCurrentIndex()];
    editor->ShowMatch(static_cast<std::size_t>(match.start), static_cast<std::size_t>(match.end));
}

// Replaces in the view, not in the file, and keeps finder and view in step by applying each
// replacement to both. A single replace returns after one match and keeps the finder, so the next
// call carries on; replacing all repeats until the match list is empty.
void CTSLDoc::OnEditReplace(bool all)
{
    FindState& find = Find();
    IFindSourceEditor* editor = m_ui.CurrentTab() == kSourceViewTab ? m_ui.FindSourceEditor() : nullptr;
    if (!editor)
        return;
    if (!find.current || !find.findDialog || !find.findDialog->HasWindow()) {
        OnEditFind();
        return;
    }
    findr::CFindReplace& finder = *find.current;
    if (!finder.isCompleted() || finder.getMatches().empty() || editor->ReadOnlyByItself())
        return;
    // Read again at each command, since the user may have changed the replacement after the search
    // was run.
    finder.setReplaceText(find.findDialog->ReplaceText());
    while (!finder.getMatches().empty()) {
        // Wraps round to the first match. With two matches left and the index at 2, it returns to
        // 0, so replacing all also reaches matches that lie before the starting one.
        if (finder.getCurrentIndex() >= finder.getMatches().size())
            finder.setCurrentIndex(0);
        // Taken by value, because iterateReplace works on the same list and a reference into it
        // might not survive the call.
        const findr::FindMatch match = finder.getMatches()[finder.getCurrentIndex()];
        const std::size_t start = static_cast<std::size_t>(match.start);
        const std::size_t length = static_cast<std::size_t>(match.end - match.start);
        // The view's text at the range must still be what was found (the offsets of a listed
        // file come from the file, and the user may have edited the text since).
        const std::string& found = finder.getBuffer();
        const std::string viewed = editor->TextBytes();
        // The length is tested first, since compare throws when the start lies beyond the text. A
        // match from 10 to 14 in a view cut down to 12 bytes gives 10 + 4 > 12 and counts as
        // stale.
        if (start + length > viewed.size() || viewed.compare(start, length, found, start, length) != 0) {
            m_ui.MessageBox(kStaleMatch);
            find.forgetCurrent();
            return;
        }
        findr::FindMatch range;
        if (!all) {
            if (!finder.iterateReplace(range, false))
                return;
        } else {
            // One match at a time, so the view replaces each at its shifted place.
            range = match;
            finder.iterateReplace(range, false);
        }
        // ReplaceSelection takes no range, so the match has to be selected first.
        editor->ShowMatch(static_cast<std::size_t>(range.start), static_cast<std::size_t>(range.end));
        editor->ReplaceSelection(finder.getReplaceText());
        if (!all)
            return;
    }
    if (find.mode == 0)
        find.findDialog->SetCaption("Find Replace");
    find.forgetCurrent();
}

bool CTSLDoc::OnUpdateEditFind() const
{
    const int tab = m_ui.CurrentTab();
    return !(m_find && m_find->hasWindow()) && (tab == kSourceViewTab || tab == kTabListView);
}

bool CTSLDoc::OnUpdateEditFindNext() const
{
    return !(m_find && m_find->hasWindow()) && m_ui.CurrentTab() == kSourceViewTab;
}

bool CTSLDoc::OnUpdateEditReplace() const
{
    const bool webSiteWithoutFtp =
        m_ScanParameters.home_page_type == TStartupParameters::kHttpSite && m_ScanParameters.ftp_server.empty();
    // The pages of a web site are written back through FTP, so replacing is not offered until a
    // server is set.
    return !(m_find && m_find->hasWindow()) && m_ui.CurrentTab() == kSourceViewTab && !webSiteWithoutFtp;
}

bool CTSLDoc::OnUpdateGlobalFindReplace() const
{
    return !(m_find && m_find->hasWindow()) && HasSiteMap();
}

// Works in two steps: without a dialog window it only asks, lists the pages and opens the dialog,
// ignoring findOnly. The search itself runs when the command comes again with the window open.
void CTSLDoc::OnGlobalFindReplace(bool findOnly)
{
    FindState& find = Find();
    if (!find.globalDialog || !find.globalDialog->HasWindow()) {
        BeginGlobalFindReplace();
        return;
    }
    PerformGlobalFindReplace(findOnly);
    m_ui.UpdateAllViews(kHintFindReplace);
}

void CTSLDoc::BeginGlobalFindReplace()
{
    FindState& find = Find();
    if (find.globalDialog) {
        find.globalDialog->EndProgress();
        if (find.globalDialog->HasWindow())
            find.globalDialog->DestroyWindow();
        find.globalDialog.reset();
    }
    find.cancel = false;
    if (!m_ui.AskYesNo(kGlobalWarning))
        return;
    if (m_ScanParameters.home_page_type == TStartupParameters::kHttpSite && !EnsureFtpServer()) {
        CloseFindDialog();
        return;
    }
    // Cleared before the list, whose entries may own the finder it points to.
    find.current = nullptr;
    find.results.clear();
    SetupGlobalFindReplace();
    find.globalDialog = m_ui.MakeFindDialog(*this, kFindLayoutGlobal);
    for (std::string url = GetNextGlobalFindReplacefile(); !url.empty() && !find.cancel;
         url = GetNextGlobalFindReplacefile()) {
        if (const std::optional<std::string> path = FindFilePathOfPage(url))
            find.list(url, *path, find.globalDialog.get());
    }
    find.mode = 2;
}

// Prepares the engine's enumeration: the report is selected first, then the enumeration is reset
// to it, and only then can GetNextGlobalFindReplacefile fetch rows.
void CTSLDoc::SetupGlobalFindReplace()
{
    if (!m_pCrandle)
        return;
    HRESULT status = m_pCrandle->call(
        [](CCrandleProxy& e) { return e.org::varlo::Crandle::IFields_proxy::SelectReport(kHtmlPagesReport); });
    if (FAILED(status)) {
        NoteCallStatus(status);
        RuntimeError("%s", TextWithStatus("IFields::SelectReport() failed in CTSLDoc::SetupGlobalFindReplace():\n%s",
                                          status).c_str());
        return;
    }
    // Each row carries only the page's URL (field 0).
    status = m_pCrandle->call([](CCrandleProxy& e) { return e.EnumReset(sdbus::Variant(std::vector<std::int32_t>{0})); });
    if (FAILED(status)) {
        NoteCallStatus(status);
        RuntimeError("%s", TextWithStatus("IFields::EnumReset() failed in CTSLDoc::SetupGlobalFindReplace():\n%s",
                                          status).c_str());
    }
}

// Fetches one row per call. An empty string is the caller's end mark, and it stands for the end of
// the rows, a failed call and an absent engine alike.
std::string CTSLDoc::GetNextGlobalFindReplacefile()
{
    if (!m_pCrandle)
        return {};
    std::vector<sdbus::Struct<std::vector<std::string>, std::int32_t, std::int32_t>> rows;
    const HRESULT status = m_pCrandle->call([](CCrandleProxy& e) { return e.EnumNext(1); }, rows);
    // S_FALSE is a success code, so FAILED would not catch it and it needs its own test.
    if (status == S_FALSE || rows.empty())
        return {};
    if (FAILED(status)) {
        NoteCallStatus(status);
        RuntimeWarning(4, "%s",
                       TextWithStatus("IFields::EnumNext() failed in CTSLDoc::GetNextGlobalFindReplacefile():\n%s",
                                      status).c_str());
        return {};
    }
    const std::vector<std::string>& texts = std::get<0>(rows.front());
    return texts.empty() ? std::string() : texts.front();
}

// Handles one file at a time with a finder that lives for a single pass: search, replace and write
// back if asked, then report the line. Only files with at least one match are written, and with
// findOnly none are.
void CTSLDoc::PerformGlobalFindReplace(bool findOnly)
{
    FindState& find = Find();
    IFindDialog& dialog = *find.globalDialog;
    try {
        if (find.results.empty()) {
            m_ui.MessageBox("There are no files to operate on.");
            return;
        }
        if (dialog.FindText().empty())
            return;
        const bool webSite = m_ScanParameters.home_page_type == TStartupParameters::kHttpSite;
        if (webSite) {
            // The settings are opened only when no server is set, and the server is then tested
            // again; if it is still empty, the run ends before any file is touched.
            if (m_ScanParameters.ftp_server.empty() && (EditFtpSettings(), m_ScanParameters.ftp_server.empty()))
                return;
            find.login = {m_ScanParameters.ftp_username, m_ScanParameters.ftp_password, m_ScanParameters.ftp_server, {}};
        }
        // Unsaved edits of the Source View would be lost when it shows the stored pages again.
        IFindSourceEditor* editor = m_ui.CurrentTab() == kSourceViewTab ? m_ui.FindSourceEditor() : nullptr;
        if (editor && editor->IsModified())
            editor->OfferToSave();
        const FindDialogOptions options = dialog.Options();
        auto entry = find.results.begin();
        for (; entry != find.results.end(); ++entry) {
            if (find.cancel)
                break;
            // The file at hand is finished even when the user cancelled during the last one.
            find.cancel = dialog.IsCancelled();
            std::unique_ptr<findr::CFindReplace> finder =
                MakeFinder(webSite ? findr::kSourceRemoteFile : findr::kSourceLocalFile, options, dialog);
            finder->setFilePath(entry->filePath);
            finder->operate();
            std::string status;
            // The line shows how many matches the file had, also after they were replaced.
            const int found = finder->isCompleted() ? finder->getMatchCount() : 0;
            if (finder->isCompleted()) {
                if (findOnly) {
                    status = "Find completed";
                } else if (finder->getMatchCount() > 0) {
                    findr::FindMatch unused;
                    finder->iterateReplace(unused, true);
                    const bool saved = webSite ? finder->putBufferToRemoteFile() : finder->putbuffertolocalfile();
                    status = saved ? "Find and Replace completed" : "Error: Unable to save";
                } else {
                    status = "No changes made";
                }
            } else if (finder->isBadPattern()) {
                m_ui.MessageBox(kGlobalBadPattern);
                // The run ends here; its progress window and the cancel flag go with it.
                dialog.EndProgress();
                find.cancel = false;
                return;
            } else {
                status = finder->isTextMissing() ? "Could not retrieve file" : "Failed";
            }
            dialog.UpdateFileResult(entry->index, status, found);
            dialog.StepProgress();
        }
        // Continues with the same iterator, so it touches only the entries not reached; after a
        // full run there are none.
        for (; entry != find.results.end(); ++entry)
            dialog.UpdateFileResult(entry->index, "Stopped", 0);
        dialog.EndProgress();
        find.cancel = false;
        if (m_ui.CurrentTab() == kSourceViewTab)
            m_ui.UpdateAllViews(kHintReloadFromDocument);
    } catch (const std::exception&) {
        dialog.EndProgress();
        find.cancel = false;
        RuntimeError("An exception was thrown in CTSLDoc::PerformGlobalFindReplace");
    }
}

void CTSLDoc::OpenFindResult(int index)
{
    FindState& find = Find();
    if (find.mode != 1 && find.mode != 2)
        return;
    if (!find.hasWindow())
        return;
    m_ui.ShowTab(kSourceViewTab);
    const auto entry = std::find_if(find.results.begin(), find.results.end(),
                                    [&](const FindResultEntry& e) { return e.index == index; });
    if (entry == find.results.end())
        return;
    find.opening = true;
    if (entry->pageKey.empty())
        entry->pageKey = entry->url;
    // Null for an entry of the global run, or one not yet searched; the page is then shown without
    // matches to step through. It is set before the page changes so that the views already find it
    // during the update.
    find.current = entry->finder.get();
    SetCurrentSelectedPage(entry->pageKey);
    m_ui.UpdateAllViews(kHintReloadFromDocument);
    find.opening = false;
}

void CTSLDoc::RemoveFindResult(int index)
{
    FindState& find = Find();
    const auto entry = std::find_if(find.results.begin(), find.results.end(),
                                    [&](const FindResultEntry& e) { return e.index == index; });
    if (entry == find.results.end())
        return;
    // The entry owns its finder, so the pointer has to be cleared before the entry is erased.
    if (find.current == entry->finder.get())
        find.current = nullptr;
    find.results.erase(entry);
}
