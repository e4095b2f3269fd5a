/*
 * Shows the current page's source in an editor, writes the edits back to disk or through FTP, and
 * prints it. The editor holds UTF-8 throughout, so a page in another encoding is converted on the
 * way in and back on the way out, and m_bLatin1 decides whether byte offsets need translating too.
 * Reload hands the view to the document, while SetSource fills the editor and the page record that
 * saving works from. Whoever loads a page must set m_bRemote before SetSource, which copies it
 * into that record and the caption. Saving runs through SaveSourceText, which gets the view itself
 * to put questions, report failures, upload and rescan.
 */
#include "CSourceView.h"

#include "CMainFrame.h"
#include "DesktopIds.h"
#include "DesktopStrings.h"
#include "SourceBytes.h"
#include "TSLDoc.h"
#include "Uri.h"

#include "VarloRunTime.h"
#include "framework/MessageBoxRouter.h"

#include <wx/artprov.h>
#include <wx/datetime.h>
#include <wx/print.h>

#include <algorithm>
#include <ctime>

namespace {

constexpr int kSourceCaptionHeight = 20;

// A text of the editor's bytes for drawing: UTF-8 when it is, else Latin-1.
wxString SourceBytesAsText(const std::string& bytes)
{
    // FromUTF8 gives an empty string for invalid input, so an empty result from bytes that are not
    // empty means they are not UTF-8. The single byte E9 fails here and is drawn as "é" by the
    // Latin-1 line below.
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (!text.empty() || bytes.empty())
        return text;
    return wxString(bytes.data(), wxConvISO8859_1, bytes.size());
}

// The source printed on as many pages as it needs: the caption and a rule at the top, the
// page number, the date and a rule at the bottom of each page.
class CSourcePrintout : public wxPrintout {
public:
    // The base class gets its copy of the caption before the member moves it away. Line ends are
    // reduced to "\n" because Layout splits there.
    CSourcePrintout(wxString caption, const std::string& bytes)
        : wxPrintout(caption), m_caption(std::move(caption)), m_text(SourceBytesAsText(bytes))
    {
        m_text.Replace("\r\n", "\n");
        // A tab becomes four spaces wherever it stands in the line; it is not aligned to a tab
        // stop.
        m_text.Replace("\t", "    ");
    }

    // The toolkit calls this before it asks for the page range, so HasPage and GetPageInfo can
    // rely on m_pages. Without a device context m_pages stays empty and HasPage refuses every
    // page.
    void OnPreparePrinting() override
    {
        wxDC* dc = GetDC();
        if (!dc)
            return;
        Layout(*dc);
    }
    bool HasPage(int page) override { return page >= 1 && page <= static_cast<int>(m_pages.size()); }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *from = 1;
        *maxPage = *to = std::max(1, static_cast<int>(m_pages.size()));
    }
    bool OnPrintPage(int page) override
    {
        wxDC* dc = GetDC();
        if (!dc || !HasPage(page))
            return false;
        // PrintArea sets the scale and LineHeight the font, so both must run, in this order,
        // before anything is measured or drawn.
        const wxRect area = PrintArea(*dc);
        const int cy = LineHeight(*dc);
        // Header: the caption centred, a rule below it.
        dc->DrawLabel(m_caption, wxRect(area.x, area.y, area.width, cy), wxALIGN_CENTRE_HORIZONTAL);
        dc->DrawLine(area.x, area.y + cy + 2, area.GetRight(), area.y + cy + 2);
        // The page's lines.
        int y = area.y + 2 * cy;
        // Pages count from 1, m_pages from 0. The range is half open: last is the first line of
        // the next page.
        const auto [first, last] = m_pages[static_cast<std::size_t>(page - 1)];
        for (std::size_t line = first; line < last; ++line, y += cy)
            dc->DrawText(m_lines[line], area.x, y);
        // Footer: a rule, "Page n" centred and the date at the right.
        const int footer = area.GetBottom() - cy;
        dc->DrawLine(area.x, footer - 2, area.GetRight(), footer - 2);
        const wxRect band(area.x, footer, area.width, cy);
        dc->DrawLabel(wxString::Format("Page %d", page), band, wxALIGN_CENTRE_HORIZONTAL);
        dc->DrawLabel(wxDateTime::Now().Format("%A, %B %d, %Y %H:%M"), band, wxALIGN_RIGHT);
        return true;
    }

private:
    // The page in screen-sized units (a screen pixel prints at its size), less a margin of
    // a twentieth of its smaller side all round.
    wxRect PrintArea(wxDC& dc)
    {
        int screen = 0, unused = 0, printer = 0, width = 0, height = 0;
        GetPPIScreen(&screen, &unused);
        GetPPIPrinter(&printer, &unused);
        GetPageSizePixels(&width, &height);
        // With a 96 dpi screen and a 600 dpi printer the scale is 6.25, so a sheet of 5100 by 6600
        // pixels becomes 816 by 1056 units. The margin is 816 / 20 = 40, which leaves 736 by 976.
        // A resolution of zero falls back to a scale of 1.
        const double scale = screen > 0 && printer > 0 ? static_cast<double>(printer) / screen : 1.0;
        dc.SetUserScale(scale, scale);
        wxRect page(0, 0, static_cast<int>(width / scale), static_cast<int>(height / scale));
        page.Deflate(std::min(page.width, page.height) / 20);
        return page;
    }
    // Leaves its font selected in the device context; the wrapping in Layout and the drawing in
    // OnPrintPage depend on that.
    int LineHeight(wxDC& dc)
    {
        dc.SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
        return dc.GetTextExtent("Ag").y;
    }
    // Wraps the text at the area's width and cuts it into pages.
    void Layout(wxDC& dc)
    {
        const wxRect area = PrintArea(dc);
        // At least 1, because the page capacity below is divided by it.
        const int cy = std::max(1, LineHeight(dc));
        m_lines.clear();
        // The null escape character switches off wxSplit's backslash escaping, so a source line
        // ending in a backslash is not joined to the next.
        for (const wxString& paragraph : wxSplit(m_text, '\n', '\0')) {
            wxString rest = paragraph;
            // The body runs once even for an empty paragraph, which keeps blank lines in the
            // printout.
            do {
                std::size_t fits = rest.length();
                // Shortens the line until it fits, at the last space if there is one. If eight
                // characters fit, "aaa bbb ccc" is cut at the space at index 7, giving "aaa bbb"
                // and then " ccc". A space at index 0 would give an empty line and no progress, so
                // one character is dropped instead. Stopping at 1 takes a character even when it
                // is wider than the area, so the outer loop ends.
                while (fits > 1 && dc.GetTextExtent(rest.Left(fits)).x > area.width) {
                    const std::size_t space = rest.Left(fits - 1).find_last_of(' ');
                    fits = space == wxString::npos || space == 0 ? fits - 1 : space;
                }
                m_lines.push_back(rest.Left(fits));
                rest = rest.Mid(fits);
            } while (!rest.empty());
        }
        // Two line heights go to the header and one to the footer, with 4 units for the rules. A
        // height of 700 with lines of 14 gives 654 / 14 = 46 lines; they end at 672, above the
        // footer's rule at 683.
        const int perPage = std::max(1, (area.height - 3 * cy - 4) / cy);
        m_pages.clear();
        // 100 lines at 46 a page become the ranges 0 to 46, 46 to 92 and 92 to 100.
        for (std::size_t first = 0; first < m_lines.size(); first += static_cast<std::size_t>(perPage))
            m_pages.emplace_back(first, std::min(m_lines.size(), first + static_cast<std::size_t>(perPage)));
        // An empty text still gets one page, with header and footer only.
        if (m_pages.empty())
            m_pages.emplace_back(0, 0);
    }

    wxString m_caption;
    wxString m_text;
    std::vector<wxString> m_lines;
    // For each page, the index of its first line in m_lines and the index after its last.
    std::vector<std::pair<std::size_t, std::size_t>> m_pages;
};

}  // namespace

CSourceView::CSourceView(wxWindow* parent, CMainFrame& frame) : wxPanel(parent, wxID_ANY), m_frame(frame)
{
    m_caption = new wxStaticText(this, 1001, "   Source View", wxDefaultPosition, wxSize(-1, kSourceCaptionHeight),
                                 wxST_NO_AUTORESIZE | wxBORDER_SUNKEN);
    m_tools = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    const wxSize size(16, 16);
    m_tools->AddTool(ID_SOURCE_SAVE, "Save", wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_TOOLBAR, size),
                     "Save the page's source");
    m_tools->AddTool(ID_SOURCE_EDIT_VIA_FTP, "Edit via FTP", wxArtProvider::GetBitmap(wxART_GO_DOWN, wxART_TOOLBAR, size),
                     "Load the page through FTP to edit it");
    m_tools->AddSeparator();
    m_tools->AddTool(ID_SOURCE_CUT, "Cut", wxArtProvider::GetBitmap(wxART_CUT, wxART_TOOLBAR, size), "Cut");
    m_tools->AddTool(ID_SOURCE_COPY, "Copy", wxArtProvider::GetBitmap(wxART_COPY, wxART_TOOLBAR, size), "Copy");
    m_tools->AddTool(ID_SOURCE_PASTE, "Paste", wxArtProvider::GetBitmap(wxART_PASTE, wxART_TOOLBAR, size), "Paste");
    m_tools->AddSeparator();
    m_tools->AddTool(ID_SOURCE_PRINT, "Print", wxArtProvider::GetBitmap(wxART_PRINT, wxART_TOOLBAR, size),
                     "Print the source");
    m_tools->Realize();

    m_editor = new CHTMLEditCtl(*this, frame, 1000);
    m_editor->StyleSetFont(wxSTC_STYLE_DEFAULT, wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    // Copies the default style to all the others, so the font must be set before this call and the
    // colours after it.
    m_editor->StyleClearAll();
    m_editor->SetWrapMode(wxSTC_WRAP_WORD);
    m_editor->SetMarginWidth(1, 0);
    // Tags, attributes and values in colour.
    m_editor->SetLexer(wxSTC_LEX_HTML);
    for (const int style : {wxSTC_H_DEFAULT, wxSTC_H_OTHER, wxSTC_H_ENTITY, wxSTC_H_VALUE})
        m_editor->StyleSetForeground(style, *wxBLACK);
    m_editor->StyleSetForeground(wxSTC_H_TAG, wxColour(0, 0, 160));
    m_editor->StyleSetForeground(wxSTC_H_TAGUNKNOWN, wxColour(0, 0, 160));
    m_editor->StyleSetForeground(wxSTC_H_ATTRIBUTE, wxColour(160, 0, 0));
    m_editor->StyleSetForeground(wxSTC_H_DOUBLESTRING, wxColour(0, 120, 0));
    m_editor->StyleSetForeground(wxSTC_H_SINGLESTRING, wxColour(0, 120, 0));
    m_editor->StyleSetForeground(wxSTC_H_COMMENT, wxColour(128, 128, 128));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_caption, 0, wxEXPAND);
    sizer->Add(m_tools, 0, wxEXPAND);
    sizer->Add(m_editor, 1, wxEXPAND);
    SetSizer(sizer);

    // A new tool needs its id in this list as well, or neither its command nor its enabling
    // reaches the view.
    for (const int id : {ID_SOURCE_SAVE, ID_SOURCE_EDIT_VIA_FTP, ID_SOURCE_CUT, ID_SOURCE_COPY, ID_SOURCE_PASTE,
                         ID_SOURCE_PRINT}) {
        Bind(wxEVT_TOOL, &CSourceView::OnCommand, this, id);
        Bind(wxEVT_UPDATE_UI, &CSourceView::OnUpdateCommand, this, id);
    }
}

// Asked of the frame on each call and not kept, so the view follows the active site. It can be
// null.
CTSLDoc* CSourceView::Doc() const
{
    return m_frame.GetActiveSiteDocument();
}

void CSourceView::SetSource(const std::string& file, const std::string& text, bool readOnly)
{
    // The editor ignores changes while it is read-only, so the lock left by the previous page is
    // lifted first and the new state set after the text is in.
    m_editor->SetReadOnly(false);
    m_editor->ClearAll();
    m_bLatin1 = !IsUtf8Text(text);
    const std::string shown = m_bLatin1 ? Latin1ToUtf8(text) : text;
    // The length is passed along, so a null byte in the page does not end the text.
    m_editor->AddTextRaw(shown.data(), static_cast<int>(shown.size()));
    m_editor->GotoPos(0);
    m_editor->SetReadOnly(readOnly);
    // Without this, Undo could bring back the previous page's text under the new page's name. The
    // save point then makes IsModified report an unedited page.
    m_editor->EmptyUndoBuffer();
    m_editor->SetSavePoint();
    m_editor->DoSyntaxHighlighting(Doc(), text, m_bLatin1);

    // Starts from a fresh record, so that without a document or a current node no key, file name
    // or site root of the previous page is left for a save to use.
    m_page = SourcePage();
    m_page.readOnly = readOnly;
    m_page.remote = m_bRemote;
    m_page.path = file;
    m_bFileUri = false;
    if (CTSLDoc* doc = Doc()) {
        m_page.homePageType = doc->GetScanParameters().home_page_type;
        if (const CUri* uri = doc->GetCurrentNode()) {
            m_page.key = uri->normalized();
            m_page.fileName = std::string(uri->fileName());
            m_bFileUri = uri->scheme() == "file";
        }
        // Nothing outside the site's folder is written.
        std::string root = doc->GetSiteRootUriText(1);
        if (root.starts_with("file://"))
            root.erase(0, 7);
        m_page.siteRoot = root;
    }
    SetCaption(file);
}

void CSourceView::SetCaption(const std::string& path)
{
    m_caption->SetLabel(wxString::FromUTF8(SourceCaption(m_bRemote, path)));
}

namespace {

// The editor's whole text, UTF-8.
std::string EditorText(wxStyledTextCtrl& editor)
{
    // GetLength counts bytes, not characters, which is the unit GetTextRangeRaw takes.
    const int length = editor.GetLength();
    if (length <= 0)
        return {};
    const wxCharBuffer text = editor.GetTextRangeRaw(0, length);
    return std::string(text.data(), std::min(text.length(), static_cast<std::size_t>(length)));
}

}  // namespace

// Gives the text in the page's own encoding, undoing the conversion made in SetSource. The flag is
// not worked out again after edits.
std::string CSourceView::GetTextBytes() const
{
    const std::string text = EditorText(*m_editor);
    return m_bLatin1 ? Utf8ToLatin1(text) : text;
}

std::size_t CSourceView::ByteOffsetOf(int position) const
{
    // In a Latin-1 page starting with "é", that letter takes two bytes in the editor but one in
    // the page, so position 2 is byte 1. A negative position counts as 0.
    const auto at = static_cast<std::size_t>(std::max(0, position));
    return m_bLatin1 ? Utf8PositionToLatin1(EditorText(*m_editor), at) : at;
}

int CSourceView::PositionOfByte(std::size_t offset) const
{
    return static_cast<int>(m_bLatin1 ? Latin1OffsetToUtf8(GetTextBytes(), offset) : offset);
}

std::pair<std::size_t, std::size_t> CSourceView::GetSelectionBytes() const
{
    const auto start = static_cast<std::size_t>(m_editor->GetSelectionStart());
    const auto end = static_cast<std::size_t>(m_editor->GetSelectionEnd());
    if (!m_bLatin1)
        return {start, end};
    const std::string text = EditorText(*m_editor);
    return {Utf8PositionToLatin1(text, start), Utf8PositionToLatin1(text, end)};
}

void CSourceView::Reload()
{
    // Without a document the old text stays and so does the stale mark, so the next activation
    // tries again.
    CTSLDoc* doc = Doc();
    if (!doc)
        return;
    m_bRemote = false;
    doc->UpdateSource(*this);
    m_bStale = false;
}

void CSourceView::OnDocumentUpdate(int hint)
{
    // Find and replace changes the text itself.
    if (hint == 3)
        return;
    // In front, the edits are offered for saving before Reload replaces the text. Behind another
    // tab the reload waits for OnActivateView.
    if (m_frame.GetCurrentViewIndex() == kViewSource) {
        SaveSourceViewData(true, true);
        Reload();
    } else {
        m_bStale = true;
    }
}

void CSourceView::OnActivateView(bool activate)
{
    if (activate && m_bStale)
        Reload();
    // Leaving the tab offers to save the edits; declined, they go and the page is shown as
    // its file holds it.
    if (!activate && SaveSourceViewData(true, true) == kSourceDeclined)
        Reload();
}

int CSourceView::SaveSourceViewData(bool rescan, bool ask)
{
    // Taken afresh, since m_bRemote can have changed after SetSource filled the record.
    m_page.remote = m_bRemote;
    const SourceSaveResult result = SaveSourceText(m_page, m_editor->IsModified(), GetTextBytes(), rescan, ask, *this);
    // After any other result the save point stays where it was, so the edits still count as
    // unsaved.
    if (result == kSourceSaved)
        m_editor->SetSavePoint();
    return result;
}

bool CSourceView::AskYesNo(const std::string& question)
{
    return platform::framework::ShowMessageBox(question, kProductName,
                                               platform::framework::MB_YESNO | platform::framework::MB_ICONQUESTION) ==
           platform::framework::IDYES;
}

void CSourceView::ShowSaveFailure(const std::string& message)
{
    platform::framework::ShowMessageBox(message, kProductName,
                                        platform::framework::MB_OK | platform::framework::MB_ICONERROR);
}

// A page loaded through FTP goes back to its folder on the server; the document tells the
// user why when it does not.
bool CSourceView::UploadThroughFtp(const std::string& localFile, std::string& why)
{
    CTSLDoc* doc = Doc();
    if (doc && doc->UploadFileThroughFTP(localFile))
        return true;
    why = "the FTP server did not take the page";
    return false;
}

// A saved page is read again by the engine, so the site map follows the edit.
void CSourceView::RescanPage(const std::string& key)
{
    CTSLDoc* doc = Doc();
    if (!doc || key.empty())
        return;
    // The key is a normalized address. While its page is still the selected one, the engine gets
    // the address in its original form; otherwise the key has to do.
    const CUri* page = doc->GetCurrentNode();
    doc->RefreshState({page && page->normalized() == key ? page->fullOriginal() : key});
}

void CSourceView::ShowNotice(const std::string& text)
{
    m_editor->SetReadOnly(false);
    m_editor->SetText(wxString::FromUTF8(text));
    m_editor->SetReadOnly(true);
    // The notice must not count as an edit, or it would look like unsaved page text.
    m_editor->SetSavePoint();
    m_editor->Update();
}

void CSourceView::ShowRemotePage(const std::string& url, const std::string& text)
{
    m_bRemote = true;
    SetSource(url, text, false);
}

void CSourceView::FillFromDocument()
{
    m_bRemote = false;
    Reload();
}

void CSourceView::ShowMatch(std::size_t start, std::size_t end)
{
    // The match comes as offsets into the page's bytes, and both ends must be converted before
    // they can serve as editor positions.
    if (m_bLatin1) {
        const std::string bytes = GetTextBytes();
        start = Latin1OffsetToUtf8(bytes, start);
        end = Latin1OffsetToUtf8(bytes, end);
    }
    const int from = static_cast<int>(start);
    m_editor->SetSelection(from, static_cast<int>(end));
    // With word wrap a document line can fill several display lines, so its number is translated
    // before it is scrolled to the top.
    m_editor->SetFirstVisibleLine(m_editor->VisibleFromDocLine(m_editor->LineFromPosition(from)));
    m_editor->Refresh();
    m_editor->Update();
}

void CSourceView::ReplaceSelection(const std::string& text)
{
    const std::string shown = m_bLatin1 ? Latin1ToUtf8(text) : text;
    const int start = m_editor->GetSelectionStart();
    // Groups the replacement so that one Undo takes it back.
    m_editor->BeginUndoAction();
    m_editor->ReplaceSelectionRaw(shown.c_str());
    m_editor->EndUndoAction();
    // Selects the new text by its length in the editor: a Latin-1 "é" arrives as one byte but is
    // two here.
    m_editor->SetSelection(start, start + static_cast<int>(shown.size()));
    m_editor->Refresh();
    m_editor->Update();
}

bool CSourceView::Undo()
{
    if (!m_editor->CanUndo())
        return false;
    m_editor->Undo();
    return true;
}

bool CSourceView::CanUndo() const
{
    return m_editor->CanUndo();
}

wxPrintout* CSourceView::MakePrintout(bool selectionOnly) const
{
    // Works on the editor's UTF-8, in which selection positions are plain byte offsets, so no
    // conversion is needed even for a Latin-1 page. An empty selection prints everything. The
    // caller owns the result.
    std::string bytes = EditorText(*m_editor);
    if (selectionOnly && m_editor->GetSelectionStart() < m_editor->GetSelectionEnd()) {
        const auto from = static_cast<std::size_t>(m_editor->GetSelectionStart());
        bytes = bytes.substr(from, static_cast<std::size_t>(m_editor->GetSelectionEnd()) - from);
    }
    return new CSourcePrintout(m_caption->GetLabel(), bytes);
}

void CSourceView::Print(bool selectionOnly)
{
    wxPrintDialogData data;
    data.EnableSelection(m_editor->GetSelectionStart() < m_editor->GetSelectionEnd());
    data.EnablePageNumbers(false);
    data.SetSelection(selectionOnly);
    wxPrinter printer(&data);
    // Print does not take the printout over, so it is freed here.
    std::unique_ptr<wxPrintout> printout(MakePrintout(selectionOnly));
    printer.Print(this, printout.get(), true);
}

void CSourceView::OnCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_SOURCE_SAVE:
        // Pressing the button is the consent, so no question is asked.
        SaveSourceViewData(true, false);
        break;
    case ID_SOURCE_EDIT_VIA_FTP:
        if (CTSLDoc* doc = Doc())
            doc->LoadSourceViaFtp(*this);
        break;
    case ID_SOURCE_CUT:
    case ID_SOURCE_COPY: {
        // A selection that runs past the end is cut back to the text.
        const int length = m_editor->GetLength();
        if (m_editor->GetSelectionEnd() > length)
            m_editor->SetSelectionEnd(length);
        event.GetId() == ID_SOURCE_CUT ? m_editor->Cut() : m_editor->Copy();
        break;
    }
    case ID_SOURCE_PASTE:
        m_editor->Paste();
        m_editor->Update();
        break;
    case ID_SOURCE_PRINT:
        Print(m_editor->GetSelectionStart() < m_editor->GetSelectionEnd());
        break;
    default:
        break;
    }
}

void CSourceView::OnUpdateCommand(wxUpdateUIEvent& event)
{
    // Copy needs only a selection, so it also works on a read-only notice; Cut and Paste need an
    // editable text as well.
    const bool selection = m_editor->GetSelectionStart() != m_editor->GetSelectionEnd();
    const bool editable = !m_editor->GetReadOnly();
    switch (event.GetId()) {
    case ID_SOURCE_SAVE:
        m_page.remote = m_bRemote;
        event.Enable(SourceSaveEnabled(m_page, m_editor->IsModified(), m_bFileUri));
        break;
    case ID_SOURCE_EDIT_VIA_FTP:
        // A page of a web site, editable, not yet loaded through FTP.
        event.Enable(Doc() != nullptr && Doc()->OnUpdateEditPage() && m_page.homePageType != 2 && !m_bRemote);
        break;
    case ID_SOURCE_CUT:
        event.Enable(selection && editable);
        break;
    case ID_SOURCE_COPY:
        event.Enable(selection);
        break;
    case ID_SOURCE_PASTE:
        event.Enable(editable && m_editor->CanPaste());
        break;
    default:
        event.Enable(true);
        break;
    }
}
