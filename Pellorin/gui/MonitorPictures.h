#pragma once

// The monitor's pictures, drawn rather than loaded: the ten row images (none, failure,
// success, warning, five frames of the running animation), the tray pictures by their
// numbers (idle, idle with an unseen failure, the running frames with and without one) and
// the program icon.

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/imaglist.h>

#include <memory>

std::unique_ptr<wxImageList> MakeRowImages();
wxBitmap TrayPicture(int picture, int size = 22);
wxIcon ProgramIcon(int size = 32);
