// Orphan management and the web-service queries of the document, with the engine server on a
// private bus: two of a local site's orphans adopted leave the engine's orphan list and stay
// in the scan plan across a save and a reopen; an engine gone before OK is told to the user;
// service descriptions come back as UTF-8 whatever their declared encoding.

#include "OrphansModel.h"
#include "ScanUi.h"

#include "NginxPeer.h"

#include <functional>

namespace {

using namespace doctest;

// Drives the model without a document or engine, one list state leading to the next. The first
// list is what the dialog displays, the second is the set of current orphans and the third is the
// ignore list, whose own order is kept: "y", "gone", "x" becomes "y", "x".
TEST(OrphansDialogModel, MovesKeepTheOrderInWhichFilesWereAdded)
{
    // Ignore entries that are no longer orphans are not shown (and so dropped on OK).
    COrphansModel model({"a", "b", "c", "d"}, {"a", "b", "c", "d", "x", "y"}, {"y", "gone", "x"});
    EXPECT_EQ(model.Adopted(), (std::vector<std::string>{"y", "x"}));
    EXPECT_FALSE(model.CanConfirm());
    // Row numbers refer to the displayed list as it stands before the call. Rows 1 and 3 are "b"
    // and "d", appended in list order although 3 is given first; row 9 is past the end and is
    // passed over.
    model.Adopt({3, 1, 9});
    EXPECT_EQ(model.Displayed(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(model.Adopted(), (std::vector<std::string>{"y", "x", "b", "d"}));
    EXPECT_TRUE(model.CanConfirm());
    // Row 0 of the adopted list is "y", which goes to the end of the displayed list and not back
    // to a sorted place.
    model.GiveBack({0});
    EXPECT_EQ(model.Displayed(), (std::vector<std::string>{"a", "c", "y"}));
    model.AdoptAll();
    EXPECT_TRUE(model.Displayed().empty());
    EXPECT_EQ(model.Adopted(), (std::vector<std::string>{"x", "b", "d", "a", "c", "y"}));
    model.GiveBackAll();
    EXPECT_TRUE(model.Adopted().empty());
    EXPECT_EQ(model.Displayed().size(), 6u);

    COrphansModel none({}, {}, {});
    EXPECT_FALSE(none.CanConfirm());
    none.AdoptAll();
    // Adopting all of nothing still enables OK, so confirmation does not depend on the lists
    // having changed.
    EXPECT_TRUE(none.CanConfirm());
}

// Answers the orphans dialog from a script that can edit the model as a user would; its result
// stands for OK (true) or Cancel (false).
class OrphansUi : public ScanUi {
public:
    bool RunOrphansDialog(COrphansModel& dialog) override
    {
        // Recorded before the script runs, so it holds the rows as first offered, not what the
        // script left.
        dialogs.push_back(dialog.Displayed());
        return script ? script(dialog) : false;
    }
    // While this is empty the dialog counts as cancelled.
    std::function<bool(COrphansModel&)> script;
    std::vector<std::vector<std::string>> dialogs;
};

// Gives each test an open document over a scanned site of five pages: index.html links to a.html,
// and the three old pages have no link to them.
class SiteOrphans : public DocumentOnPrivateBus<OrphansUi> {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the site is built below its environment's root.
        DocumentOnPrivateBus::SetUp();
        site = environment.root() / "site";
        std::filesystem::create_directories(site);
        testsupport::writeFile(site / "index.html", "<html><body><a href=\"a.html\">a</a></body></html>");
        testsupport::writeFile(site / "a.html", "<html><body>linked</body></html>");
        for (const char* orphan : {"old1.html", "old2.html", "old3.html"})
            testsupport::writeFile(site / orphan, "<html><body>nobody links here</body></html>");
        const std::filesystem::path map = environment.root() / "site.vts";
        // The pages must all be written by now, as the map is made from a scan of the folder and
        // then opened like a saved one.
        ScanFolderIntoMap(site, map);
        ASSERT_TRUE(doc.OnOpenDocument(map.string())) << (ui.fatal.empty() ? "" : ui.fatal.front());
        ASSERT_TRUE(ui.runUntil([&] { return idle(); }, 60s));
        ASSERT_EQ(doc.GetScanStatus(), CTSLDoc::kSiteMapLoaded);
        // As after a save: only the orphan changes make it modified.
        doc.SetModifiedFlag(false);
    }
    std::vector<std::string> shownOrphans()
    {
        bool ok = false;
        std::vector<std::string> texts = doc.OrphanTexts(315, ok);
        EXPECT_TRUE(ok);
        // Sorted so that the comparisons do not depend on the order in which the orphans are
        // reported.
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    // A plain file path, the form in which the orphans of a local site are listed.
    std::string url(const char* name) const { return (site / name).string(); }

    std::filesystem::path site;
};

TEST_F(SiteOrphans, AdoptedOrphansLeaveTheReportAndSurviveASaveAndReopen)
{
    EXPECT_TRUE(doc.OnUpdateManageOrphans());
    const std::vector<std::string> before = shownOrphans();
    ASSERT_EQ(before, (std::vector<std::string>{url("old1.html"), url("old2.html"), url("old3.html")}));

    // Cancel changes nothing.
    doc.OnToolsManageOrphans();
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_TRUE(doc.GetScanParameters().orphans_to_ignore.empty());
    EXPECT_FALSE(doc.IsModified());

    std::vector<std::string> adopted;
    // Adopts every row but old2.html. The rows are gathered first and moved in one call, since
    // moving them one by one would shift the row numbers during the loop.
    ui.script = [&](COrphansModel& dialog) {
        std::set<std::size_t> rows;
        for (std::size_t row = 0; row < dialog.Displayed().size(); ++row) {
            if (dialog.Displayed()[row] != url("old2.html"))
                rows.insert(row);
        }
        dialog.Adopt(rows);
        adopted = dialog.Adopted();
        return true;
    };
    doc.OnToolsManageOrphans();
    // Compared with the model's own list, so the order of adoption counts as well as the names.
    EXPECT_EQ(doc.GetScanParameters().orphans_to_ignore, adopted);
    EXPECT_EQ(adopted.size(), 2u);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetCurrentReportCommand(), 32828);
    EXPECT_EQ(shownOrphans(), std::vector<std::string>{url("old2.html")});
    EXPECT_TRUE(ui.messages.empty());

    // The next dialog shows them as adopted; the scan plan keeps them.
    ui.script = [&](COrphansModel& dialog) {
        EXPECT_EQ(dialog.Adopted(), adopted);
        return false;
    };
    doc.OnToolsManageOrphans();
    const std::filesystem::path plan = environment.root() / "site.spln";
    ASSERT_TRUE(doc.OnSaveDocument(plan.string()));
    EXPECT_FALSE(doc.IsModified());
    // A second document starts without the adopted list, so what it holds after reading can come
    // only from the plan file.
    CTSLDoc reopened(ui);
    std::string reason;
    bool missing = false;
    ASSERT_TRUE(reopened.ReadScanPlanFile(plan.string(), reason, missing)) << reason;
    EXPECT_EQ(reopened.GetScanParameters().orphans_to_ignore, adopted);
}

TEST_F(SiteOrphans, AnUpdateTheEngineRefusesIsToldAndTheListIsKept)
{
    ui.script = [&](COrphansModel& dialog) {
        dialog.AdoptAll();
        // The engine goes while the dialog is open.
        doc.CloseScanner();
        // OK is still answered, so the document takes the new list and then fails to pass it on:
        // all three orphans stay in its parameters, it is marked modified and one message is
        // shown.
        return true;
    };
    doc.OnToolsManageOrphans();
    EXPECT_EQ(doc.GetScanParameters().orphans_to_ignore.size(), 3u);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("UpdateOrphansToIgnore() failed"), std::string::npos) << ui.messages[0];
    // The report that a successful update switches to is not selected here.
    EXPECT_NE(doc.GetCurrentReportCommand(), 32828);
}

class WebServiceQueries : public DocumentOnPrivateBus<> {};

TEST_F(WebServiceQueries, DescriptionsArriveAsUtf8AndAFailureLeavesTheOutputAlone)
{
    testsupport::TempDir root;
    // The byte E9 is "é" in ISO-8859-1; in UTF-8 the same letter is C3 A9.
    testsupport::writeFile(root.path() / "latin1.wsdl",
                           "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><definitions name=\"Caf\xE9\"/>");
    testsupport::writeFile(root.path() / "utf8.wsdl", "<?xml version=\"1.0\"?><definitions name=\"Caf\xC3\xA9\"/>");
    // With no encoding declared XML is read as UTF-8, where E9 followed by a quote is not a valid
    // sequence.
    testsupport::writeFile(root.path() / "wrong.wsdl", "<?xml version=\"1.0\"?><definitions name=\"Caf\xE9\"/>");
    loopback::NginxPeer::Options options;
    options.root = root.path();
    // Declared after the folder it serves, so it is destroyed before that folder.
    loopback::NginxPeer peer(options);

    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.EnumWebServices(), "");
    const std::string settings =
        "<scan_parameters><internet_site_root>" + peer.url("/") + "</internet_site_root></scan_parameters>";
    // The services are asked for by bare file name below, so the engine needs the peer's address
    // as site root first.
    ASSERT_EQ(doc.GetCrandle()->call([&](CCrandleProxy& e) { return e.SetXScanSettings(settings); }), S_OK);
    std::string description;
    ASSERT_EQ(doc.GetWSDLForService("latin1.wsdl", description), 0);
    // The declaration is rewritten along with the bytes, as the old encoding name would now be
    // false. The next description, already UTF-8, comes back unchanged.
    EXPECT_EQ(description, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><definitions name=\"Caf\xC3\xA9\"/>");
    ASSERT_EQ(doc.GetWSDLForService("utf8.wsdl", description), 0);
    EXPECT_EQ(description, "<?xml version=\"1.0\"?><definitions name=\"Caf\xC3\xA9\"/>");
    EXPECT_TRUE(ui.fatal.empty());
    for (const char* failing : {"wrong.wsdl", "missing.wsdl"}) {
        // Set again for each case, so a partly written or cleared result would show.
        description = "untouched";
        EXPECT_EQ(doc.GetWSDLForService(failing, description), 1);
        EXPECT_EQ(description, "untouched");
    }
    // One message for each of the two failures; the successful queries added none.
    EXPECT_EQ(ui.fatal.size(), 2u);
}

}  // namespace
