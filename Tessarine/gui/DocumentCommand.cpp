/*
 * Ties a menu id to two handlers on the main frame, one that runs the command and one that enables
 * it; both fetch the active document afresh at each event.
 */
#include "DocumentCommand.h"

#include "CMainFrame.h"

void BindDocumentCommand(CMainFrame& frame, int id, std::function<void(CTSLDoc&)> action,
                         std::function<bool(CTSLDoc&)> enabled)
{
    frame.Bind(
        wxEVT_MENU,
        [&frame, action](wxCommandEvent&) {
            if (CTSLDoc* doc = frame.GetActiveSiteDocument())
                action(*doc);
        },
        id);
    frame.Bind(
        wxEVT_UPDATE_UI,
        [&frame, enabled](wxUpdateUIEvent& event) {
            CTSLDoc* doc = frame.GetActiveSiteDocument();
            // The null test comes first, so the rule is not called without a document.
            event.Enable(doc && enabled(*doc));
        },
        id);
}
