#pragma once

// The program's icon, drawn in code: a blue tile with a small site tree (a page linked to
// two pages below it) and a green check mark. The installed SVG icon draws the same picture.

#include "TessarinePch.h"

wxBitmap MakeProgramBitmap(int size);
wxIconBundle MakeProgramIcons();
