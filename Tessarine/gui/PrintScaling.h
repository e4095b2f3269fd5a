#pragma once

// Printed pages drawn at the screen's size.

#include "TessarinePch.h"

#include <wx/print.h>

// Scales the printout's context so that a screen pixel prints at its size, and returns the
// page in screen pixels less the margin on every side.
wxRect ScreenSizedPageArea(wxPrintout& printout, int margin);
