/*
 * Draws printouts into PDF files, reads their text back and counts the pages of a print preview.
 * PrintToPdf plays the part of the print framework: it gives the printout a cairo device context
 * and page measures, then asks for its pages one by one. PagesOfFilePrintPreview sends the menu
 * command and uses ShownPreviewFrame both to find the frame and to see it go.
 */
#include "PdfPrintout.h"

#include "DesktopSession.h"

#include "TessarinePch.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <wx/dcgraph.h>
#include <wx/print.h>

#include <cstdio>

namespace desktoptest {

int PrintToPdf(wxPrintout& printout, const std::string& path)
{
    constexpr int kWidth = 595, kHeight = 842;  // A4 in points
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    int pages = 0;
    {
        wxGraphicsContext* context = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr);
        // The dc owns the context and deletes it at the end of this block, before the cairo
        // objects beneath it are released.
        wxGCDC dc(context);
        printout.SetDC(&dc);
        printout.SetPPIScreen(96, 96);
        // At 72 pixels per inch a printer pixel is one point: 210 mm / 25.4 * 72 is about 595, the
        // page width.
        printout.SetPPIPrinter(72, 72);
        printout.SetPageSizePixels(kWidth, kHeight);
        printout.SetPageSizeMM(210, 297);
        printout.SetPaperRectPixels(wxRect(0, 0, kWidth, kHeight));
        printout.OnPreparePrinting();
        int minPage = 0, maxPage = 0, from = 0, to = 0;
        printout.GetPageInfo(&minPage, &maxPage, &from, &to);
        for (int page = from; page <= to && printout.HasPage(page); ++page) {
            if (!printout.OnPrintPage(page))
                break;
            // Drawing still held by the context must reach cairo before the page is ended.
            context->Flush();
            cairo_show_page(cr);
            ++pages;
        }
        printout.SetDC(nullptr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pages;
}

std::string PdfText(const std::string& path)
{
    std::string text;
    if (FILE* pipe = ::popen(("pdftotext -layout '" + path + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

wxPreviewFrame* ShownPreviewFrame()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(window); preview && preview->IsShown())
            return preview;
    return nullptr;
}

int PagesOfFilePrintPreview(DesktopSession& session, wxWindow& frame)
{
    wxCommandEvent command(wxEVT_MENU, wxID_PREVIEW);
    frame.ProcessWindowEvent(command);
    wxPreviewFrame* preview = nullptr;
    if (!session.Pump([&] { return (preview = ShownPreviewFrame()) != nullptr; }) || !preview->GetControlBar())
        return 0;
    // Read before Close, because closing the frame destroys its preview too.
    const int pages = preview->GetControlBar()->GetPrintPreview()->GetMaxPage();
    preview->Close(true);
    return session.Pump([] { return ShownPreviewFrame() == nullptr; }) ? pages : 0;
}

}  // namespace desktoptest
