#include "ViewPrinting.h"

#include "CMainFrame.h"
#include "CGridView.h"
#include "CPageView.h"
#include "CSourceView.h"
#include "DesktopIds.h"
#include "DesktopStrings.h"

#include "VarloRunTime.h"
#include "framework/MessageBoxRouter.h"

#include <wx/docview.h>

#include <libintl.h>

wxPrintData& ProgramPrintData()
{
    wxDocManager* manager = wxDocManager::GetDocumentManager();
    if (manager)
        return manager->GetPageSetupDialogData().GetPrintData();
    // Without a document manager (no program window) the set-up lasts for the run.
    static wxPrintData fallback;
    return fallback;
}

namespace {

// The toolkit's print-to-file printer (its name as the toolkit shows it, or untranslated).
bool IsFilePrinter(const wxString& name)
{
    return name == "Print to File" || name == wxString::FromUTF8(dgettext("gtk30", "Print to File"));
}

}  // namespace

bool PrintWithProgramSetup(wxWindow* parent, wxPrintout& printout, bool prompt)
{
    // Direct printing goes to the printer chosen before. While none was, or when it is the
    // file printer, the dialog asks: without its dialog the toolkit looks among the real
    // printers alone, and waits for one that may never answer.
    const wxString chosen = ProgramPrintData().GetPrinterName();
    const bool ask = prompt || chosen.empty() || IsFilePrinter(chosen);
    wxPrintDialogData data(ProgramPrintData());
    // The toolkit's dialog prints a single page of a "selection" range: the views print
    // whole page ranges only.
    data.EnableSelection(false);
    wxPrinter printer(&data);
    const bool printed = printer.Print(parent, &printout, ask);
    // The dialog leaves its choices in the toolkit's settings, which the program's set-up
    // shares: they become the set-up's printer and options.
    if (printed && ask)
        ProgramPrintData().ConvertFromNative();
    if (!printed && wxPrinter::GetLastError() == wxPRINTER_ERROR)
        RuntimeError("Printing \"%s\" failed.", printout.GetTitle().utf8_string().c_str());
    return printed;
}

wxPreviewFrame* ShowPrintPreview(wxWindow* parent, std::unique_ptr<wxPrintout> shown,
                                 std::unique_ptr<wxPrintout> printing, const wxString& title)
{
    if (!shown)
        return nullptr;
    wxPrintDialogData data(ProgramPrintData());
    data.EnableSelection(false);
    // The preview owns both printouts from here on.
    auto* preview = new wxPrintPreview(shown.release(), printing.release(), &data);
    if (!preview->IsOk()) {
        delete preview;
        RuntimeError("The print preview of \"%s\" could not be made.", title.utf8_string().c_str());
        platform::framework::ShowMessageBox("There was a problem previewing the pages.\nPlease check the printer set-up.",
                                            kProductName,
                                            platform::framework::MB_OK | platform::framework::MB_ICONERROR);
        return nullptr;
    }
    wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
    auto* frame = new wxPreviewFrame(preview, top, title, wxDefaultPosition, top ? top->GetSize() : wxSize(900, 700));
    frame->Centre(wxBOTH);
    frame->Initialize();
    frame->Show();
    return frame;
}

namespace {

CPageView* PrintingPageView(const CMainFrame& frame)
{
    CPageView* view = frame.GetPageView();
    return view && frame.GetCurrentViewIndex() == kViewPage && view->CanPrint() ? view : nullptr;
}

// The Source View when it is in front.
CSourceView* PrintingSourceView(const CMainFrame& frame)
{
    return frame.GetCurrentViewIndex() == kViewSource ? dynamic_cast<CSourceView*>(frame.GetView(kViewSource))
                                                      : nullptr;
}

}  // namespace

bool CanPrintFrontView(const CMainFrame& frame, int command)
{
    if (PrintingPageView(frame) || PrintingSourceView(frame))
        return true;
    return (command == wxID_PRINT || command == wxID_PREVIEW) && frame.CanPrintList();
}

void PrintFrontView(CMainFrame& frame, int command)
{
    if (CPageView* view = PrintingPageView(frame)) {
        if (command == wxID_PREVIEW)
            view->Preview();
        else
            view->Print(true);
        return;
    }
    if (CSourceView* view = PrintingSourceView(frame)) {
        if (command == wxID_PREVIEW)
            ShowPrintPreview(view, std::unique_ptr<wxPrintout>(view->MakePrintout(false)),
                             std::unique_ptr<wxPrintout>(view->MakePrintout(false)), "Print Preview - Source View");
        else
            view->Print(false);
        return;
    }
    if (!frame.CanPrintList())
        return;
    if (command == wxID_PRINT) {
        frame.PrintList();
        return;
    }
    // The preview shows what File > Print prints: the selected rows when there are any.
    CGridView* list = frame.GetListView();
    const bool selection = list->GetSelectedRowCount() > 0;
    const auto selected = [selection] { return selection; };
    ShowPrintPreview(list, list->MakePrintout(selected), list->MakePrintout(selected), "Print Preview - List View");
}
