#pragma once

// The content views of the view container (Scan Parameters, Browser View, Source View, Site
// Properties, Quintor View and Web Methods): how the frame makes them, tells them of document updates and of their
// activation.

#include "TessarinePch.h"

class CMainFrame;

// A tab that reloads on activation what changed while it was hidden.
class IActivatableView {
public:
    virtual ~IActivatableView() = default;
    virtual void OnActivateView(bool activate) = 0;
    // A document update with its hint.
    virtual void OnDocumentUpdate(int hint) = 0;
};

// The view of a tab index, or null for the tabs these views do not serve.
wxWindow* CreateContentView(wxWindow* parent, CMainFrame& frame, int index);
// Every content view of the frame learns of a document update.
void UpdateContentViews(CMainFrame& frame, int hint);
// The tab at the index was left (activate false) or came forward (true).
void ActivateContentView(wxWindow* page, bool activate);
