#pragma once

// Whether the calling thread can show windows: the process runs a wx GUI application and
// this is its main thread. The wx libraries are shared, so a component loaded into a wx
// program sees the program's application here; a console client or a worker thread does not.

namespace platform::gui {

bool CanShowWindows();

}  // namespace platform::gui
