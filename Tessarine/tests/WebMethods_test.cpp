// The Web Services View and the Web Methods view under Xvfb: a local site with two service
// files, scanned by the engine whose Internet root is a loopback calculator service. The tree
// lists both services and their HTTP GET methods; Add with 2 and 3 calls exactly
// /svc/calc.asmx/Add?a=2&b=3 and shows 5, green against target 5 and red against 6; the
// saved page rule is in the scan parameters byte for byte and still there after the scan
// plan is saved and opened again.

#include "CMainFrame.h"
#include "CTSTabViewContainer.h"
#include "CWorkspaceBar.h"
#include "DesktopIds.h"
#include "DesktopSession.h"
#include "MethodsView.h"
#include "StartupParameters.h"
#include "TSLDoc.h"
#include "UserInput.h"
#include "WebParamsGrids.h"
#include "WebServicesTree.h"

#include "CalcServiceFixture.h"
#include "LoopbackPeers.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using desktoptest::DesktopSession;

namespace {

const std::string kStockDescription =
    "<definitions xmlns:s=\"http://www.w3.org/2001/XMLSchema\" xmlns:s0=\"http://tempuri.org/\" "
    "xmlns=\"http://schemas.xmlsoap.org/wsdl/\"><types><s:schema><s:element name=\"double\" type=\"s:double\"/>"
    "</s:schema></types><message name=\"GetQuoteHTTPGETIN\"><part name=\"symbol\" type=\"s:string\"/></message>"
    "<message name=\"GetQuoteHttpGetOut\"><part name=\"Body\" element=\"s0:double\"/></message>"
    "<message name=\"GetQuoteSoapIn\"/></definitions>";

// The calculator and the stock service: descriptions for "?wsdl", answers for the methods.
void ServiceRoutes(httplib::Server& server, loopback::HttpPeer& peer)
{
    server.Get("/svc/calc.asmx", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        response.set_content(webservicetest::kCalcDescription, "text/xml");
    });
    server.Get("/svc/stock.asmx", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        response.set_content(kStockDescription, "text/xml");
    });
    server.Get("/svc/stock.asmx/GetQuote", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        response.set_content(webservicetest::AnswerOf("double", request.get_param_value("symbol") == "VRL" ? "42" : "17"),
                             "text/xml");
    });
    server.Get("/svc/calc.asmx/Add", [&peer](const httplib::Request& request, httplib::Response& response) {
        peer.record(request);
        const long sum = std::strtol(request.get_param_value("a").c_str(), nullptr, 10) +
                         std::strtol(request.get_param_value("b").c_str(), nullptr, 10);
        response.set_content(webservicetest::AnswerOf("int", std::to_string(sum)), "text/xml");
    });
}

std::vector<std::string> Children(wxTreeCtrl& tree, const wxTreeItemId& parent)
{
    std::vector<std::string> texts;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie))
        texts.push_back(tree.GetItemText(item).utf8_string());
    return texts;
}

wxTreeItemId ChildNamed(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& text)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie))
        if (tree.GetItemText(item).utf8_string() == text)
            return item;
    return {};
}

class WebMethodsWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(session.Start({}));
        frame = session.Frame();
        doc = session.Doc();
        site = session.Folder() / "site";
        fs::create_directories(site / "svc");
        testsupport::writeFile(site / "index.html", "<html><body><a href=\"svc/calc.asmx\">calc</a></body></html>");
        testsupport::writeFile(site / "svc" / "calc.asmx", "<%@ WebService Class=\"Calc\" %>");
        testsupport::writeFile(site / "svc" / "stock.asmx", "<%@ WebService Class=\"Stock\" %>");
        TStartupParameters& parameters = doc->GetScanParameters();
        parameters.start_URI = "file://" + (site / "index.html").string();
        parameters.DeriveHomePageType();
        parameters.internet_site_root = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
        parameters.num_scanning_threads = 2;
        doc->SetPostScanActions(0);
        prepare();
        ASSERT_TRUE(Scan());
        tree = frame->GetWorkspaceBar()->GetWebServicesTree();
        view = dynamic_cast<MethodsView*>(frame->GetView(kViewWebMethods));
        ASSERT_NE(view, nullptr);
    }

    // What a test sets up before the scan.
    virtual void prepare() {}

    bool Scan()
    {
        session.App().CallAfter([this] { doc->OnScanStart(); });
        return session.Pump([&] {
            return doc->GetScanStatus() == CTSLDoc::kScanComplete && frame->GetGUIState() == 0 &&
                   !doc->IsScanStatusShown();
        }, 120s);
    }

    // The user's click on the Web Services View's tab; the tree fills from the engine.
    bool ShowServices()
    {
        frame->GetWorkspaceBar()->GetContainer()->OnSelChange(1);
        return session.Pump([&] { return !tree->IsFilling() && tree->GetCount() > 0 && !tree->IsFilling(); }, 60s);
    }

    bool Click(wxWindow& window) { return input.ClickAt(window, wxPoint(window.GetSize().x / 2, window.GetSize().y / 2)); }
    bool ClickItem(const wxTreeItemId& item)
    {
        wxRect rect;
        return tree->GetBoundingRect(item, rect, true) && input.ClickAt(*tree, rect.GetPosition() + wxPoint(4, rect.height / 2));
    }
    // Types a value into a parameter's cell as the user does: a click on it, the text, Enter.
    bool Type(ParamsGrid& grid, int parameter, int column, const std::string& text)
    {
        const wxRect rect = grid.CellToRect(parameter + ParamsGrid::kHeadingRows, column);
        const wxPoint centre = grid.GetGridWindow()->GetPosition() + rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
        if (!input.ClickAt(grid, centre))
            return false;
        session.Pump([&] { return grid.IsCellEditControlShown(); }, 5s);
        for (const char c : text)
            if (!input.PressKey(c))
                return false;
        return input.PressKey(WXK_RETURN) &&
               session.Pump([&] { return grid.CellText(parameter, column) == text; }, 5s);
    }
    void Shot(const std::string& name)
    {
        session.Pump([] { return false; }, 300ms);
        EXPECT_TRUE(desktoptest::SaveWindowShot(*frame, desktoptest::ArtifactFolder() + "/" + name));
    }
    std::vector<std::string> Requests(const std::string& prefix)
    {
        std::vector<std::string> targets;
        for (const loopback::RecordedRequest& request : peer.requests())
            if (request.target.rfind(prefix, 0) == 0)
                targets.push_back(request.target);
        return targets;
    }

    loopback::HttpPeer peer {ServiceRoutes};
    DesktopSession session;
    desktoptest::UserInput input {session};
    CMainFrame* frame = nullptr;
    CTSLDoc* doc = nullptr;
    fs::path site;
    WebServicesTree* tree = nullptr;
    MethodsView* view = nullptr;
};

TEST_F(WebMethodsWindows, AddIsCalledJudgedAndKeptAsAPageRule)
{
    ASSERT_TRUE(ShowServices());
    EXPECT_EQ(frame->GetCurrentViewIndex(), kViewWebMethods);
    // Both services, their HTTP GET methods only.
    const wxTreeItemId root = tree->GetRootItem();
    std::vector<std::string> services = Children(*tree, root);
    std::sort(services.begin(), services.end());  // in the order the engine walked the folder
    EXPECT_EQ(services, (std::vector<std::string> {"svc/calc.asmx", "svc/stock.asmx"}));
    const wxTreeItemId calc = ChildNamed(*tree, root, "svc/calc.asmx");
    EXPECT_EQ(Children(*tree, calc), (std::vector<std::string> {"Add", "Echo", "Ping"}));
    EXPECT_EQ(Children(*tree, ChildNamed(*tree, root, "svc/stock.asmx")), std::vector<std::string> {"GetQuote"});
    EXPECT_EQ(Requests("/svc/calc.asmx?"), std::vector<std::string> {"/svc/calc.asmx?wsdl"});
    tree->Expand(calc);

    const wxTreeItemId add = ChildNamed(*tree, calc, "Add");
    ASSERT_TRUE(ClickItem(add));
    ASSERT_TRUE(session.Pump([&] { return doc->GetCurrentWebMethod() != nullptr; }, 10s));
    InputParamsGrid& inputs = *view->GetInputGrid();
    OutputParamsGrid& outputs = *view->GetOutputGrid();
    ASSERT_EQ(inputs.ParameterRows(), 2);
    EXPECT_EQ(inputs.CellText(0, 0), "a");
    EXPECT_EQ(wxWindow::FindWindowById(IDC_WS_TITLE, view)->GetLabel(), "   Web Methods View - calc.Add()");
    ASSERT_TRUE(Type(inputs, 0, 2, "2"));
    ASSERT_TRUE(Type(inputs, 1, 2, "3"));
    ASSERT_TRUE(Type(outputs, 0, 2, "5"));
    // The name is no value: it takes no edit.
    EXPECT_FALSE(inputs.IsCellEditable(0, 0));

    wxWindow& test = *wxWindow::FindWindowById(IDC_WS_TEST, view);
    ASSERT_TRUE(Click(test));
    ASSERT_TRUE(session.Pump([&] { return outputs.CellText(0, 3) == "5"; }, 30s));
    EXPECT_EQ(Requests("/svc/calc.asmx/"), std::vector<std::string> {"/svc/calc.asmx/Add?a=2&b=3"});
    EXPECT_EQ(outputs.CellColour(0, 0), wxColour(0, 255, 0));
    Shot("webmethods-add-green.png");

    ASSERT_TRUE(Type(outputs, 0, 2, "6"));
    ASSERT_TRUE(Click(test));
    ASSERT_TRUE(session.Pump([&] { return outputs.CellColour(0, 0) == wxColour(255, 0, 0); }, 30s));
    Shot("webmethods-add-red.png");

    // Saved as the rule "sum" with target 5: selected at once, tested, passed.
    ASSERT_TRUE(Type(outputs, 0, 2, "5"));
    view->GetNameEdit()->SetFocus();
    view->GetNameEdit()->ChangeValue("sum");
    ASSERT_TRUE(Click(*wxWindow::FindWindowById(IDC_WS_SAVE, view)));
    const std::string record = "\r\fsum\fsvc/calc.asmx\fAdd\fa=2&b=3\f5\f";
    ASSERT_TRUE(session.Pump([&] { return doc->GetScanParameters().DotNetWebServices == record; }, 10s))
        << doc->GetScanParameters().DotNetWebServices;
    ASSERT_NE(doc->GetCurrentWebRule(), nullptr);
    EXPECT_EQ(doc->GetCurrentWebRule()->m_nOutcome, CWebServiceAssertion::kPassed);
    EXPECT_EQ(Children(*tree, add), std::vector<std::string> {"sum"});
    EXPECT_EQ(wxWindow::FindWindowById(IDC_WS_TITLE, view)->GetLabel(), "   Web Methods View - calc.Add(2, 3)");
    EXPECT_EQ(test.GetLabel(), "Test Assertion");
    EXPECT_EQ(outputs.CellColour(0, 0), wxColour(0, 255, 0));
    Shot("webmethods-rule-saved.png");

    // A new rule needs a name of its own.
    ASSERT_TRUE(Click(*wxWindow::FindWindowById(IDC_WS_NEW, view)));
    ASSERT_TRUE(session.Pump([&] { return doc->GetCurrentWebRule() == nullptr && inputs.CellText(0, 2).empty(); }, 10s));
    for (const char* name : {"", "sum"}) {
        view->GetNameEdit()->ChangeValue(name);
        const std::size_t before = session.Prompts().size();
        ASSERT_TRUE(Click(*wxWindow::FindWindowById(IDC_WS_SAVE, view)));
        ASSERT_TRUE(session.Pump([&] { return session.Prompts().size() > before; }, 10s));
        EXPECT_NE(session.Prompts().back().find(*name ? "Please enter a unique name for the Assertion"
                                                       : "Please enter a name for the Assertion"),
                  std::string::npos)
            << session.Prompts().back();
    }
    EXPECT_EQ(doc->GetScanParameters().DotNetWebServices, record);
    ASSERT_TRUE(ClickItem(ChildNamed(*tree, add, "sum")));
    ASSERT_TRUE(session.Pump([&] { return doc->GetCurrentWebRule() != nullptr; }, 10s));

    // Editing the rule and saving it under its own name replaces it rather than adding one.
    ASSERT_TRUE(Click(*wxWindow::FindWindowById(IDC_WS_EDIT, view)));
    ASSERT_TRUE(Click(*wxWindow::FindWindowById(IDC_WS_SAVE, view)));
    ASSERT_TRUE(session.Pump([&] { return doc->GetCurrentWebRule() != nullptr; }, 10s));
    EXPECT_EQ(doc->GetScanParameters().DotNetWebServices, record);
    EXPECT_EQ(Children(*tree, add), std::vector<std::string> {"sum"});

    // A name that would end the rule's record early is refused; nothing is stored.
    ASSERT_TRUE(Click(*wxWindow::FindWindowById(IDC_WS_EDIT, view)));
    view->GetNameEdit()->ChangeValue("forged\fname");
    const std::size_t prompts = session.Prompts().size();
    ASSERT_TRUE(Click(*wxWindow::FindWindowById(IDC_WS_SAVE, view)));
    ASSERT_TRUE(session.Pump([&] { return session.Prompts().size() > prompts; }, 10s));
    EXPECT_NE(session.Prompts().back().find("form feeds"), std::string::npos) << session.Prompts().back();
    EXPECT_EQ(doc->GetScanParameters().DotNetWebServices, record);

    // The scan plan keeps it: saved, opened again, byte for byte; a new scan of the opened
    // plan calls the rule's method as the view did, and the tree shows the rule again.
    const std::string plan = (session.Folder() / "calc.spln").string();
    ASSERT_TRUE(doc->OnSaveDocument(plan));
    ASSERT_TRUE(doc->OnOpenDocument(plan));
    EXPECT_EQ(doc->GetScanParameters().DotNetWebServices, record);
    const std::size_t calls = Requests("/svc/calc.asmx/Add").size();
    ASSERT_TRUE(Scan());
    EXPECT_EQ(Requests("/svc/calc.asmx/Add"), std::vector<std::string>(calls + 1, "/svc/calc.asmx/Add?a=2&b=3"));
    ASSERT_TRUE(ShowServices());
    const wxTreeItemId reopened = ChildNamed(*tree, ChildNamed(*tree, tree->GetRootItem(), "svc/calc.asmx"), "Add");
    EXPECT_EQ(Children(*tree, reopened), std::vector<std::string> {"sum"});
    EXPECT_EQ(doc->GetScanParameters().DotNetWebServices, record);
}

// Rules read from the scan plan: the one of a method whose message is named in capitals is
// found, tested when selected and deleted without a trace; the one of a service that is not
// there stays in the text; selecting the method afterwards leaves no rule current.
class WebMethodsStoredRules : public WebMethodsWindows {
protected:
    void prepare() override { doc->GetScanParameters().DotNetWebServices = kQuote + kGone; }

    const std::string kQuote = "\r\fquote\fsvc/stock.asmx\fGetQuote\fsymbol=VRL\f42\f";
    const std::string kGone = "\r\fgone\fsvc/down.asmx\fAdd\fa=1\f2\f";
};

TEST_F(WebMethodsStoredRules, ARuleUnderACapitalisedMethodIsFoundAndOneElsewhereIsKept)
{
    ASSERT_TRUE(ShowServices());
    const wxTreeItemId stock = ChildNamed(*tree, tree->GetRootItem(), "svc/stock.asmx");
    const wxTreeItemId quoteMethod = ChildNamed(*tree, stock, "GetQuote");
    ASSERT_TRUE(quoteMethod.IsOk());
    EXPECT_EQ(Children(*tree, quoteMethod), std::vector<std::string> {"quote"});
    tree->Expand(stock);
    tree->Expand(quoteMethod);

    // The end of the scan called it once already; selecting it calls it again.
    EXPECT_EQ(Requests("/svc/stock.asmx/GetQuote"), std::vector<std::string> {"/svc/stock.asmx/GetQuote?symbol=VRL"});
    ASSERT_TRUE(ClickItem(ChildNamed(*tree, quoteMethod, "quote")));
    OutputParamsGrid& outputs = *view->GetOutputGrid();
    ASSERT_TRUE(session.Pump([&] { return outputs.ParameterRows() == 1 && outputs.CellText(0, 3) == "42"; }, 30s));
    EXPECT_EQ(Requests("/svc/stock.asmx/GetQuote"), std::vector<std::string>(2, "/svc/stock.asmx/GetQuote?symbol=VRL"));
    EXPECT_EQ(outputs.CellColour(0, 0), wxColour(0, 255, 0));
    EXPECT_EQ(view->GetInputGrid()->CellText(0, 2), "VRL");
    EXPECT_FALSE(view->GetInputGrid()->IsCellEditable(0, 2));
    Shot("webmethods-stored-rule.png");

    ASSERT_TRUE(Click(*wxWindow::FindWindowById(IDC_WS_DELETE, view)));
    ASSERT_TRUE(session.Pump([&] { return Children(*tree, quoteMethod).empty(); }, 10s));
    EXPECT_EQ(doc->GetScanParameters().DotNetWebServices, kGone);
    EXPECT_EQ(doc->GetCurrentWebRule(), nullptr);

    ASSERT_TRUE(ClickItem(quoteMethod));
    ASSERT_TRUE(session.Pump([&] { return doc->GetCurrentWebMethod() != nullptr; }, 10s));
    EXPECT_EQ(doc->GetCurrentWebRule(), nullptr);
    EXPECT_EQ(wxWindow::FindWindowById(IDC_WS_TEST, view)->GetLabel(), "Test Method");
}

// A site without web services: one bold item that selects nothing.
TEST(WebServicesView, ASiteWithoutServicesShowsOneBoldItem)
{
    SKIP_WITHOUT_DISPLAY();
    DesktopSession session;
    ASSERT_TRUE(session.Start({}));
    WebServicesTree& tree = *session.Frame()->GetWorkspaceBar()->GetWebServicesTree();
    session.Frame()->GetWorkspaceBar()->GetContainer()->OnSelChange(1);
    ASSERT_TRUE(session.Pump([&] { return tree.GetCount() == 1; }, 30s));
    wxTreeItemIdValue cookie;
    const wxTreeItemId item = tree.GetFirstChild(tree.GetRootItem(), cookie);
    EXPECT_TRUE(tree.IsBold(item));
    EXPECT_EQ(tree.GetItemData(item), nullptr);
    tree.SelectItem(item);
    EXPECT_EQ(session.Doc()->GetCurrentWebMethod(), nullptr);
    EXPECT_EQ(session.Doc()->GetCurrentWebRule(), nullptr);
    session.Pump([] { return false; }, 300ms);
    EXPECT_TRUE(desktoptest::SaveWindowShot(*session.Frame(), desktoptest::ArtifactFolder() + "/webservices-none.png"));
}

}  // namespace
