#include "ViewCommands.h"

#include "CDlgRegExTester.h"
#include "CDlgTips.h"
#include "CMainFrame.h"
#include "CPropertiesSheet.h"
#include "CSourceView.h"
#include "DocumentCommand.h"
#include "TSLDoc.h"
#include "ToolCommands.h"

namespace {

CSourceView* ActiveSourceView(CMainFrame& frame)
{
    return frame.GetCurrentViewIndex() == kViewSource ? dynamic_cast<CSourceView*>(frame.GetView(kViewSource))
                                                      : nullptr;
}

}  // namespace

void ShowTipOfTheDay(CMainFrame& frame)
{
    CDlgTips tips(&frame);
    tips.ShowModal();
}

void AddViewCommands(CMainFrame& frame)
{
    wxMenuBar* bar = frame.GetMenuBar();
    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, "&Undo\tCtrl+Z");
    edit->AppendSeparator();
    edit->Append(wxID_CUT, "Cu&t\tCtrl+X");
    edit->Append(wxID_COPY, "&Copy\tCtrl+C");
    edit->Append(wxID_PASTE, "&Paste\tCtrl+V");
    edit->Append(wxID_DELETE, "&Delete\tDel");
    edit->AppendSeparator();
    edit->Append(wxID_SELECTALL, "Select &All\tCtrl+A");
    edit->AppendSeparator();
    edit->Append(ID_ITEM_PROPERTIES, "P&roperties...", "Properties of the selected page");
    bar->Insert(1, edit, "&Edit");

    const int toolsIndex = bar->FindMenu("Tools");
    if (toolsIndex != wxNOT_FOUND) {
        wxMenu* tools = bar->GetMenu(static_cast<size_t>(toolsIndex));
        tools->AppendSeparator();
        tools->Append(ID_REGEX_TESTER, "Regular &Expression Tester...", "Try a regular expression on the page's source");
        tools->Append(ID_TIP_OF_THE_DAY, "&Tip of the Day...", "Show a tip");
    }

    // The Source View's edit commands while it is in front.
    const auto sourceCommand = [&frame](int id, auto action, auto enabled) {
        frame.Bind(wxEVT_MENU, [&frame, action](wxCommandEvent&) {
            if (CSourceView* view = ActiveSourceView(frame))
                action(*view);
        }, id);
        frame.Bind(wxEVT_UPDATE_UI, [&frame, enabled](wxUpdateUIEvent& event) {
            CSourceView* view = ActiveSourceView(frame);
            event.Enable(view && enabled(*view));
        }, id);
    };
    sourceCommand(wxID_UNDO, [](CSourceView& v) { v.Undo(); }, [](CSourceView& v) { return v.CanUndo(); });
    sourceCommand(wxID_CUT, [](CSourceView& v) { v.Editor()->Cut(); },
                  [](CSourceView& v) { return !v.Editor()->GetReadOnly() && !v.Editor()->GetSelectedText().empty(); });
    sourceCommand(wxID_COPY, [](CSourceView& v) { v.Editor()->Copy(); },
                  [](CSourceView& v) { return !v.Editor()->GetSelectedText().empty(); });
    sourceCommand(wxID_PASTE, [](CSourceView& v) { v.Editor()->Paste(); },
                  [](CSourceView& v) { return !v.Editor()->GetReadOnly() && v.Editor()->CanPaste(); });
    sourceCommand(wxID_DELETE, [](CSourceView& v) { v.Editor()->CmdKeyExecute(wxSTC_CMD_CLEAR); },
                  [](CSourceView&) { return true; });
    frame.Bind(wxEVT_MENU, [&frame](wxCommandEvent&) {
        if (CSourceView* view = ActiveSourceView(frame); view && view->Editor()->GetLength() > 0)
            view->Editor()->SelectAll();
    }, wxID_SELECTALL);
    frame.Bind(wxEVT_UPDATE_UI, [&frame](wxUpdateUIEvent& event) {
        CSourceView* view = dynamic_cast<CSourceView*>(frame.GetView(kViewSource));
        const auto rule = CTSLDoc::SelectAllRule(frame.GetCurrentViewIndex(),
                                                 view ? static_cast<std::size_t>(view->Editor()->GetLength()) : 0);
        if (rule)
            event.Enable(*rule);
    }, wxID_SELECTALL);

    BindDocumentCommand(frame, ID_ITEM_PROPERTIES, [&frame](CTSLDoc&) { ShowSelectedPageProperties(frame); },
                        [](CTSLDoc& doc) { return doc.OnUpdateItemProperties(doc.GetCurrentNode() ? 1 : 0); });
    BindDocumentCommand(frame, ID_REGEX_TESTER, [&frame](CTSLDoc& doc) { CDlgRegExTester::Open(frame, doc); },
                        [](CTSLDoc& doc) { return doc.OnUpdateLoadedMapCommands(); });
    frame.Bind(wxEVT_MENU, [&frame](wxCommandEvent&) { ShowTipOfTheDay(frame); }, ID_TIP_OF_THE_DAY);
}
