#pragma once

// A menu command of the main frame that acts on the active site document.

#include <functional>

class CMainFrame;
class CTSLDoc;

// Binds a command to an action on the active document and its enabling to a rule of it;
// without a document the command is disabled.
void BindDocumentCommand(CMainFrame& frame, int id, std::function<void(CTSLDoc&)> action,
                         std::function<bool(CTSLDoc&)> enabled);
