#pragma once

// Printouts drawn into PDF files as printing to a file does, the text read back, and the
// print preview frame a command opened.

#include <string>

class wxPrintout;
class wxPreviewFrame;

namespace desktoptest {

// Draws a printout's pages into a PDF file of A4 pages; the number of pages drawn.
int PrintToPdf(wxPrintout& printout, const std::string& path);
// The text of a PDF file (pdftotext), pages separated by form feeds.
std::string PdfText(const std::string& path);
// The print preview frame on screen; null when none shows.
wxPreviewFrame* ShownPreviewFrame();

}  // namespace desktoptest
