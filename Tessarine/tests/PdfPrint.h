#pragma once

// Printouts drawn into PDF files as printing to a file does, and read back as text.

#include <string>

class wxPrintout;

namespace desktoptest {

// Draws the printout's pages into a PDF file of A4 pages; the number of pages drawn.
int PrintToPdf(wxPrintout& printout, const std::string& path);
// The text of a PDF file (pdftotext), pages separated by form feeds.
std::string PdfText(const std::string& path);

}  // namespace desktoptest
