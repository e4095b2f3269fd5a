#pragma once

// Printouts drawn into PDF files as printing to a file does, the text read back, and the
// print preview frame a command opened.

#include <string>

class wxPrintout;
class wxPreviewFrame;
class wxWindow;

namespace desktoptest {

// Draws a printout's pages into a PDF file of A4 pages; the number of pages drawn.
int PrintToPdf(wxPrintout& printout, const std::string& path);
// The text of a PDF file (pdftotext), pages separated by form feeds.
std::string PdfText(const std::string& path);
// The print preview frame on screen; null when none shows.
wxPreviewFrame* ShownPreviewFrame();
class DesktopSession;
// Sends File > Print Preview to the frame: the number of pages the preview frame shows, which
// is then closed again; 0 when no preview opened or it did not close.
int PagesOfFilePrintPreview(DesktopSession& session, wxWindow& frame);

}  // namespace desktoptest
