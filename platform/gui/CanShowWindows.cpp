/*
 * Tests the application pointer first, so a process without a wx application gets false.
 */
#include "CanShowWindows.h"

#include <wx/app.h>
#include <wx/thread.h>

namespace platform::gui {

bool CanShowWindows()
{
    const wxAppConsole* app = wxAppConsole::GetInstance();
    return app && app->IsGUI() && wxIsMainThread();
}

}  // namespace platform::gui
