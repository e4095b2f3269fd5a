#pragma once

// Printed pages drawn at the screen's size.

#include "TessarinePch.h"

#include <wx/print.h>

// Scales the printout's context so that a screen pixel prints at its size (and shows in a
// preview at the preview's scale), and returns the page in screen pixels less the margin on
// every side.
inline wxRect ScreenSizedPageArea(wxPrintout& printout, int margin)
{
    int screenX = 0, screenY = 0, printerX = 0, printerY = 0, width = 0, height = 0;
    printout.GetPPIScreen(&screenX, &screenY);
    printout.GetPPIPrinter(&printerX, &printerY);
    printout.GetPageSizePixels(&width, &height);
    const double scaleX = screenX > 0 && printerX > 0 ? double(printerX) / screenX : 1.0;
    const double scaleY = screenY > 0 && printerY > 0 ? double(printerY) / screenY : 1.0;
    if (wxDC* dc = printout.GetDC()) {
        // A preview draws the page into a bitmap smaller than the printer's page.
        int dcWidth = 0, dcHeight = 0;
        dc->GetSize(&dcWidth, &dcHeight);
        const double fitX = dcWidth > 0 && width > 0 ? double(dcWidth) / width : 1.0;
        const double fitY = dcHeight > 0 && height > 0 ? double(dcHeight) / height : 1.0;
        dc->SetUserScale(scaleX * fitX, scaleY * fitY);
        dc->SetLogicalOrigin(0, 0);
    }
    wxRect page(0, 0, static_cast<int>(width / scaleX), static_cast<int>(height / scaleY));
    page.Deflate(margin);
    return page;
}
