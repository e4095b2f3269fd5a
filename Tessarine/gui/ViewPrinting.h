#pragma once

// Printing of the views on the program's one print set-up (the document manager's, which
// File > Print Setup edits): printing with the print dialog, direct printing without it on
// the printer chosen last, and the print preview frame. The File menu's Print and Print
// Preview go to the view in front that prints.

#include "TessarinePch.h"

#include <wx/print.h>

#include <memory>

class CMainFrame;

// The program's print set-up.
wxPrintData& ProgramPrintData();

// Prints the printout. With prompt the print dialog comes first and the printer and options
// chosen there become the program's set-up; without it the pages go straight to the set-up's
// printer. False when nothing was printed (cancelled or failed).
bool PrintWithProgramSetup(wxWindow* parent, wxPrintout& printout, bool prompt);

// Opens the print preview frame over two printouts of the same pages: one shown, one for
// the frame's Print button. Null (the user told) when the preview cannot be made.
wxPreviewFrame* ShowPrintPreview(wxWindow* parent, std::unique_ptr<wxPrintout> shown,
                                 std::unique_ptr<wxPrintout> printing, const wxString& title);

// The File menu's Print (wxID_PRINT) and Print Preview (wxID_PREVIEW): whether the view in
// front can, and doing it.
bool CanPrintFrontView(const CMainFrame& frame, int command);
void PrintFrontView(CMainFrame& frame, int command);
