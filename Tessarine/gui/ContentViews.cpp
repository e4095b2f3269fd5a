/*
 * Creates the view windows for tab indices and passes document updates and activation on to them.
 * Both notifications find their target with a dynamic_cast to IActivatableView, so a page that is
 * null or lacks the interface is skipped silently.
 */
#include "ContentViews.h"

#include "CMainFrame.h"
#include "CQuintorView.h"
#include "CSourceView.h"
#include "CWebViews.h"
#include "DesktopIds.h"
#include "MethodsView.h"

wxWindow* CreateContentView(wxWindow* parent, CMainFrame& frame, int index)
{
    switch (index) {
    case kViewScanParameters: return new CScanPropertiesView(parent, frame);
    case kViewBrowser: return new CWebView(parent, frame);
    case kViewSource: return new CSourceView(parent, frame);
    case kViewSiteProperties: return new CSitepropertiesView(parent, frame);
    case kViewQuintor: return new CQuintorSplitter(parent, frame);  // active-content review
    case kViewWebMethods: return new MethodsView(parent, frame);
    // Indices without a case, such as kViewList (2) and kViewPage (4), give null, so the result
    // needs a test before use.
    default: return nullptr;
    }
}

void UpdateContentViews(CMainFrame& frame, int hint)
{
    // Repeats the cases of CreateContentView: a view added there gets no updates until its index
    // is listed here too.
    for (const int index : {kViewScanParameters, kViewBrowser, kViewSource, kViewSiteProperties, kViewQuintor, kViewWebMethods})
        if (auto* view = dynamic_cast<IActivatableView*>(frame.GetView(index)))
            view->OnDocumentUpdate(hint);
}

void ActivateContentView(wxWindow* page, bool activate)
{
    if (auto* view = dynamic_cast<IActivatableView*>(page))
        view->OnActivateView(activate);
}
