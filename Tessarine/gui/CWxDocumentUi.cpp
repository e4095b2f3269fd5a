/*
 * Carries the document's requests to the user: messages, view updates, progress, modal dialogs and
 * file choices, forwarded largely to the main frame or the application. Many of the methods that
 * would open a dialog ask MayShowPrompts first and, in a run that may not prompt, return at once
 * with a declining answer. The progress calls share one dialog pointer and one step counter, so
 * ProgressOpen has to come first and ProgressClose last. The scan status window can be reached by
 * other calls only while RunScanStatusWindow is inside its modal loop.
 */
#include "CWxDocumentUi.h"

#include "CDlgDeploy.h"
#include "CDlgFtpProblem.h"
#include "ToolCommands.h"

#include "CGridView.h"

#include "CDlgCompareSites.h"
#include "CDlgMoveRenameDelete.h"
#include "CDlgProgress.h"
#include "CDlgScanStatus.h"
#include "CDlgUndoConfirm.h"
#include "CDlgResultText.h"
#include "CMainFrame.h"
#include "CTSLApp.h"
#include "CTSTabViewContainer.h"
#include "CTSTreeView.h"
#include "CWebViews.h"
#include "CWorkspaceBar.h"
#include "DesktopStrings.h"
#include "DocumentStrings.h"
#include "ShellCommands.h"
#include "TSLDoc.h"
#include "VarloRunTime.h"
#include "framework/MessageBoxRouter.h"

#include <wx/timer.h>
// Mail, orphans, page rules, list export.
#include "CDlgAssertionEditor.h"
#include "CDlgOrphans.h"
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

CWxDocumentUi::CWxDocumentUi(CMainFrame& frame) : m_frame(frame) {}

void CWxDocumentUi::FatalMessage(const std::string& text)
{
    // The runtime has reported it (and shown it when the run is attended); the application
    // remembers it so that an unattended run ends with its own exit code.
    wxGetApp().NoteFatalMessage(text);
}

void CWxDocumentUi::MessageBox(const std::string& text)
{
    platform::framework::ShowMessageBox(text, kProductName, platform::framework::MB_OK);
}

void CWxDocumentUi::BeginWaitCursor()
{
    wxBeginBusyCursor();
}

void CWxDocumentUi::EndWaitCursor()
{
    // The toolkit counts nested busy cursors, so two begins need two ends. The test keeps an end
    // without a begin from upsetting that count.
    if (wxIsBusy())
        wxEndBusyCursor();
}

void CWxDocumentUi::SetStatusText(const std::string& text)
{
    m_frame.SetStatusText(wxString::FromUTF8(text));
}

void CWxDocumentUi::UpdateAllViews(int hint)
{
    m_frame.UpdateAllViews(hint);
}

void CWxDocumentUi::ShowTab(int tab)
{
    if (CTSTabViewContainer* views = m_frame.GetViewContainer())
        views->ActivatePage(tab);
}

void CWxDocumentUi::ShowFileView()
{
    if (CWorkspaceBar* bar = m_frame.GetWorkspaceBar()) {
        bar->ShowTab(0);
        // Showing the File View also empties the other tree, even if the File View was already in
        // front.
        bar->ClearWebServicesTree();
    }
}

void CWxDocumentUi::ScanStatusChanged()
{
    // The frame reads the status when it needs it.
}

void CWxDocumentUi::EditStartupParms(int flags)
{
    // The editor runs once the command that asks for it (a New, the start-up) has returned.
    if (!wxGetApp().MayShowPrompts())
        return;
    // The task captures the frame and looks the document up when it runs, so a document replaced
    // in the meantime is not the one edited.
    CMainFrame* frame = &m_frame;
    PostTask([frame, flags] {
        if (CTSLDoc* doc = frame->GetActiveSiteDocument())
            doc->EditStartupParms(flags);
    });
}

bool CWxDocumentUi::RunCompareSitesDialog(CCompareSitesModel& model)
{
    // False is also what Cancel gives, so a caller handles a run without prompts and a declined
    // dialog alike.
    if (!wxGetApp().MayShowPrompts())
        return false;
    CDlgCompareSites dialog(&m_frame, model);
    return dialog.ShowModal() == wxID_OK;
}

void CWxDocumentUi::PostTaskAfter(int milliseconds, std::function<void()> task)
{
    // A one-shot timer of the frame that deletes itself after the task.
    auto* timer = new wxTimer;
    timer->Bind(wxEVT_TIMER, [timer, task = std::move(task)](wxTimerEvent&) {
        task();
        // The timer is still handling its own event here, and deleting it now would destroy the
        // very function that is running. The deletion therefore waits in the event queue.
        wxTheApp->CallAfter([timer] { delete timer; });
    });
    // Timers belong to the window thread, so unlike PostTask this method may not be called from
    // another one.
    timer->StartOnce(milliseconds);
}

void CWxDocumentUi::SetGUIState(int state)
{
    m_frame.SetGUIState(state);
}

bool CWxDocumentUi::ProcessingCommandLine() const
{
    return wxGetApp().m_bProcessingCommandLine;
}

void CWxDocumentUi::EngineMessage(std::uint32_t message, std::uint32_t param1, std::uint32_t param2)
{
    m_frame.OnEngineMessage(message, param1, param2);
}

// Without an application object the task is dropped silently. Otherwise it runs after this call
// has returned, so whatever it captures must live until then.
void CWxDocumentUi::PostTask(std::function<void()> task)
{
    // CallAfter queues an event; it may be called from any thread.
    if (wxTheApp)
        wxTheApp->CallAfter([task = std::move(task)] { task(); });
}

void CWxDocumentUi::EndProgram(int exitCode)
{
    wxGetApp().EndProgram(exitCode);
}

void CWxDocumentUi::RunScanStatusWindow(CScanStatusModel& model, std::function<void(CScanStatusModel::Action)> onAction)
{
    CDlgScanStatus window(&m_frame, model, std::move(onAction));
    // The pointer refers to a local object and is valid only during ShowModal, which blocks but
    // keeps handling events. Changes and the request to end arrive through those events; once it
    // is null again, late calls do nothing.
    m_pStatusWindow = &window;
    window.ShowModal();
    m_pStatusWindow = nullptr;
}

void CWxDocumentUi::ScanStatusWindowChanged()
{
    if (m_pStatusWindow)
        m_pStatusWindow->ModelChanged();
}

void CWxDocumentUi::EndScanStatusWindow()
{
    if (m_pStatusWindow)
        m_pStatusWindow->End();
}

void CWxDocumentUi::PrepareViewsForScan(const std::string& startUri)
{
    m_frame.ShowInBrowser(kViewBrowser);
    // This calls the frame's method directly. The method of the same name in this class would also
    // open the address in the desktop's browser.
    m_frame.NavigateBrowser(startUri);
    ShowFileView();
    // ShowFileView has emptied the Web Services tree, so after this line both trees are empty for
    // the new scan.
    EmptyFileTree();
}

void CWxDocumentUi::MarkSitePropertiesStale()
{
    if (auto* view = dynamic_cast<CSitepropertiesView*>(m_frame.GetView(kViewSiteProperties)))
        view->SetStale();
}

IListReportView* CWxDocumentUi::ListReportView()
{
    return m_frame.GetListView();
}

void CWxDocumentUi::EmptyFileTree()
{
    if (CWorkspaceBar* bar = m_frame.GetWorkspaceBar())
        bar->ClearFileTree();
}

bool CWxDocumentUi::AskYesNo(const std::string& text)
{
    // An unattended run's router answers without showing anything; 0 (nothing shown) lets
    // the command go on.
    const int answer = platform::framework::ShowMessageBox(
        text, kProductName, platform::framework::MB_YESNO | platform::framework::MB_ICONQUESTION);
    return answer != platform::framework::IDNO;
}

int CWxDocumentUi::CurrentTab() const
{
    return m_frame.GetCurrentViewIndex();
}

void CWxDocumentUi::ProgressOpen(const std::string& text)
{
    // Held by another operation: this one runs without a dialog (and cannot be cancelled).
    m_pProgress = GetProgressDialog();
    m_nProgressStep = 0;
    if (m_pProgress)
        m_pProgress->Start(kProductName, text.c_str(), "", &m_nProgressStep);
    // The running operation keeps the event loop waiting, so the dialog can draw and react only in
    // these yields. The argument true makes a nested yield return quietly instead of raising an
    // error. Other handlers may run here, so callers must expect state to change across a progress
    // call.
    wxTheApp->Yield(true);
}

void CWxDocumentUi::ProgressRange(int count, const std::string& text)
{
    m_nProgressStep = 0;
    if (m_pProgress) {
        // The counter is back at 0 before the new range is set, so a position left from a longer
        // phase is not shown against a shorter range.
        m_pProgress->SetRange(0, count);
        m_pProgress->SetStatus(text.c_str(), "", &m_nProgressStep);
    }
    wxTheApp->Yield(true);
}

void CWxDocumentUi::ProgressDetail(const std::string& text)
{
    // The step counter is not advanced, so one step may show several details in turn.
    if (m_pProgress)
        m_pProgress->SetStatus(nullptr, text.c_str(), nullptr);
    wxTheApp->Yield(true);
}

void CWxDocumentUi::ProgressStep(const std::string& text)
{
    // The count rises before it is shown: with a range of 3, three calls show 1, 2 and 3, and the
    // last one reaches the end.
    ++m_nProgressStep;
    if (m_pProgress)
        m_pProgress->SetStatus(nullptr, text.c_str(), &m_nProgressStep);
    wxTheApp->Yield(true);
}

bool CWxDocumentUi::ProgressCancelled()
{
    // Cancel is read from the window's own events: let them run first.
    wxTheApp->Yield(true);
    return m_pProgress && m_pProgress->Cancelled();
}

void CWxDocumentUi::ProgressClose()
{
    // The dialog is handed back and not deleted, because operations share it; that is also why
    // ProgressOpen may have come away with none.
    ReleaseProgressDialog(m_pProgress);
}

int CWxDocumentUi::AskYesNoCancel(const std::string& text)
{
    using namespace platform::framework;
    // A run that cannot ask writes nothing and lets the close go on.
    if (!wxGetApp().MayShowPrompts())
        return kAnswerNo;
    switch (ShowMessageBox(text, kProductName, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return kAnswerYes;
    case IDCANCEL: return kAnswerCancel;
    // Takes both No and a router that showed nothing. This is the opposite of AskYesNo, where an
    // answer of 0 counts as consent.
    default: return kAnswerNo;
    }
}

bool CWxDocumentUi::AskSiteMapSavePath(std::string& path)
{
    if (!wxGetApp().MayShowPrompts())
        return false;
    // The path serves both ways: it supplies the folder and name the dialog starts with, and it is
    // overwritten only when true is returned.
    const wxFileName initial(wxString::FromUTF8(path));
    wxFileDialog dialog(&m_frame, "Save Site Map As", initial.GetPath(), initial.GetFullName(),
                        wxString::FromUTF8(DocumentText(IDS_SITE_MAP_FILTER)),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxFileName chosen(dialog.GetPath());
    // "site" becomes "site.vts", while a name that already has an extension, such as "site.old",
    // is kept as typed.
    if (chosen.GetExt().empty())
        chosen.SetExt("vts");
    path = chosen.GetFullPath().utf8_string();
    return true;
}

bool CWxDocumentUi::ShowsReports() const
{
    // The reports setting alone is not enough: a run that may not prompt shows none even when it
    // is on.
    return wxGetApp().m_bShowReports && wxGetApp().MayShowPrompts();
}

void CWxDocumentUi::NavigateBrowser(const std::string& address)
{
    m_frame.NavigateBrowser(address);
    // The Browser View of this version shows no pages: the desktop's browser shows the
    // report instead of an empty tab.
    OpenWithShell(address);
}

void CWxDocumentUi::OpenWithShell(const std::string& address)
{
    // The opener may fail long after it started (a browser that will not start): the user
    // is told which report and why, on the window thread, whenever that is known.
    ShellOpenFileWatched(address, [address](const std::string& reason) {
        // The address was captured by value because the caller's string may be gone by now.
        // Nothing of this object is captured either, so the report does not depend on it still
        // existing.
        const std::string text = "The report " + address + " could not be shown: " + reason;
        RuntimeError("%s\n", text.c_str());
        if (wxTheApp)
            wxTheApp->CallAfter([text] { platform::framework::ShowMessageBox(text, kProductName, platform::framework::MB_OK); });
    });
}

// FTP transfers, deployment and opening files.
bool CWxDocumentUi::RunFtpProblemDialog(const ftpdoc::FtpProblem& problem)
{
    if (!wxGetApp().MayShowPrompts())
        return false;
    CDlgFtpProblem dialog(&m_frame, problem);
    return dialog.ShowModal() == wxID_OK;
}

bool CWxDocumentUi::RunDeployDialog(CTSLDoc& doc, int fileCount)
{
    if (!wxGetApp().MayShowPrompts())
        return false;
    CDlgDeploy dialog(&m_frame, &doc, fileCount);
    return dialog.ShowModal() == wxID_OK;
}

bool CWxDocumentUi::AskProgramPath(std::string& program)
{
    if (!wxGetApp().MayShowPrompts())
        return false;
    wxFileDialog dialog(&m_frame, "Open With", wxEmptyString, wxEmptyString, "Programs|*|All files|*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The caller's string is written only here, so a cancelled dialog leaves it as it was.
    program = dialog.GetPath().utf8_string();
    return true;
}

void CWxDocumentUi::ShowPreferencesPage(int page)
{
    if (wxGetApp().MayShowPrompts())
        RunPreferences(m_frame, page);
}

int CWxDocumentUi::CurrentGUIState() const
{
    return m_frame.GetGUIState();
}

// Site maintenance.
int CWxDocumentUi::RunMoveRenameDeleteDialog(CMoveRenameDeleteModel& model)
{
    if (!wxGetApp().MayShowPrompts())
        return 0;
    CDlgMoveRenameDelete dialog(&m_frame, model);
    // 0 stands for no choice, whether the user cancelled or could not be asked; the model's result
    // is read only after OK.
    return dialog.ShowModal() == wxID_OK ? model.Result() : 0;
}

bool CWxDocumentUi::ConfirmUndo(CUndoQuestion& question)
{
    if (!wxGetApp().MayShowPrompts())
        return false;
    CDlgUndoConfirm dialog(&m_frame, question);
    return dialog.ShowModal() == wxID_OK;
}

IFileTreeItems* CWxDocumentUi::FileTreeItems()
{
    CTSTreeView* tree = m_frame.GetFileTree();
    // A tree without a document counts as no tree, so callers must handle null. The logic still
    // belongs to the tree and must not be deleted.
    return tree && tree->GetDocument() ? &tree->Logic() : nullptr;
}

void CWxDocumentUi::ShowResultText(const std::string& text, const std::string& caption)
{
    if (!wxGetApp().MayShowPrompts()) {
        // The class name in front calls the base version; without it this override would call
        // itself without end.
        IDocumentUi::ShowResultText(text, caption);
        return;
    }
    CDlgResultText dialog(nullptr, text, caption);
    dialog.ShowModal();
}

// ---- mail, orphans, page rules, list export ----

bool CWxDocumentUi::SetClipboardText(const std::string& text)
{
    // Opening fails while another program holds the clipboard, and nothing is changed then.
    if (!wxTheClipboard->Open())
        return false;
    // The clipboard takes ownership of the data object, so it is not deleted here. Close has to
    // follow even when SetData fails, or the clipboard would stay locked for other programs.
    const bool set = wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
    wxTheClipboard->Close();
    return set;
}

bool CWxDocumentUi::AskExportPath(std::string& path)
{
    if (!wxGetApp().MayShowPrompts())
        return false;
    wxFileDialog dialog(nullptr, "Export As", "", wxString::FromUTF8(path),
                        "HTML File (*.htm;*.html)|*.htm;*.html|Comma Separated Text File (*.csv)|*.csv|"
                        "XML File (*.xml)|*.xml",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxFileName chosen(dialog.GetPath());
    // The chosen filter is not consulted: a path returned as "list" becomes "list.txt", while
    // "list.csv" keeps its extension.
    if (chosen.GetExt().empty())
        chosen.SetExt("txt");
    path = chosen.GetFullPath().utf8_string();
    return true;
}

bool CWxDocumentUi::RunOrphansDialog(COrphansModel& model)
{
    if (!wxGetApp().MayShowPrompts())
        return false;
    CDlgOrphans dialog(&m_frame, model);
    return dialog.ShowModal() == wxID_OK;
}

bool CWxDocumentUi::RunAssertionEditor(CAssertionEditorModel& model)
{
    if (!wxGetApp().MayShowPrompts())
        return false;
    // The dialog holds the caller's model by reference and lives on the stack. ShowModal returns
    // only after it is closed, so the model outlasts it.
    CDlgAssertionEditor dialog(&m_frame, model);
    return dialog.ShowModal() == wxID_OK;
}
