#pragma once

// The Source View (tab 3): the selected page's source in an editor under a one-line
// caption and a small tool bar. The text is bytes: it is loaded and saved as the file holds
// it (any encoding, CR LF line ends, NUL bytes), and the editor's positions are byte
// offsets, shared with the regular-expression tester and find and replace. The view saves a
// local page into its file; a page loaded through FTP goes to the upload.

#include "CHTMLEditCtl.h"
#include "ContentViews.h"
#include "FtpSourceEditor.h"
#include "SourceSave.h"
#include "SourceView.h"
#include "TessarinePch.h"

#include <wx/stc/stc.h>

#include <string>

class CMainFrame;
class CTSLDoc;

enum SourceViewCommand : int {
    ID_SOURCE_SAVE = 32851,
    ID_SOURCE_EDIT_VIA_FTP = 32868,
    ID_SOURCE_CUT = 32872,
    ID_SOURCE_COPY = 32873,
    ID_SOURCE_PASTE = 32875,
    ID_SOURCE_DELETE = 40113,
    ID_SOURCE_PRINT = 32876,
};

class CSourceView : public wxPanel,
                    public ISourceView,
                    public IActivatableView,
                    private ISourceSaveSide,
                    private IFtpSourceEditor {
public:
    CSourceView(wxWindow* parent, CMainFrame& frame);

    // ISourceView: the document's load of the selected page.
    void SetSource(const std::string& file, const std::string& text, bool readOnly) override;
    void OnActivateView(bool activate) override;
    void OnDocumentUpdate(int hint) override;

    // Saves a modified text (asking first when ask is set): 0 nothing saved, 1 saved, 2 the
    // user declined. A failed write is shown and the text stays modified.
    int SaveSourceViewData(bool rescan, bool ask);
    void SetCaption(const std::string& path);
    // Selects the range of byte offsets and scrolls its line to the top.
    void ShowMatch(std::size_t start, std::size_t end);
    // Replaces the selection by the text (in the page's bytes) as one step of the undo history; the new text is
    // selected.
    void ReplaceSelection(const std::string& text);
    bool Undo();
    bool CanUndo() const;
    // Prints the text (the selection only when asked) on as many pages as it needs, each with
    // the caption above and "Page n" below; into the printer the dialog chooses.
    void Print(bool selectionOnly);
    // The printout of the text, for a caller that prints it elsewhere.
    wxPrintout* MakePrintout(bool selectionOnly) const;

    // The page's bytes as the editor holds them now (a Latin-1 page in Latin-1).
    std::string GetTextBytes() const;
    // The selection as offsets into those bytes.
    std::pair<std::size_t, std::size_t> GetSelectionBytes() const;
    CHTMLEditCtl* Editor() const { return m_editor; }
    // The page is no UTF-8: the editor shows its bytes as Latin-1.
    bool IsLatin1() const { return m_bLatin1; }
    // An editor position as an offset into the page's bytes, and back.
    std::size_t ByteOffsetOf(int position) const;
    int PositionOfByte(std::size_t offset) const;
    wxString GetCaption() const { return m_caption->GetLabel(); }
    bool IsStale() const { return m_bStale; }
    bool IsRemoteFile() const { return m_bRemote; }
    void SetRemoteFile(bool remote) { m_bRemote = remote; }
    const SourcePage& Page() const { return m_page; }

private:
    // ISourceSaveSide.
    bool AskYesNo(const std::string& question) override;
    void ShowSaveFailure(const std::string& message) override;
    bool UploadThroughFtp(const std::string& localFile, std::string& why) override;
    void RescanPage(const std::string& key) override;
    // IFtpSourceEditor: the page as the FTP server holds it (Edit via FTP).
    void ShowNotice(const std::string& text) override;
    void ShowRemotePage(const std::string& url, const std::string& text) override;
    void FillFromDocument() override;

    // The source of the selected page from the document.
    void Reload();
    CTSLDoc* Doc() const;
    void OnCommand(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);

    CMainFrame& m_frame;
    wxStaticText* m_caption = nullptr;
    wxToolBar* m_tools = nullptr;
    CHTMLEditCtl* m_editor = nullptr;
    bool m_bStale = false;
    bool m_bRemote = false;
    bool m_bLatin1 = false;  // the page is no UTF-8: the editor shows its bytes as Latin-1
    SourcePage m_page;
    bool m_bFileUri = false;
};
