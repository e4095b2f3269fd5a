// The sheet without its window: the page sets of web and local scans, the rebuild flag, and
// the pages checked on saving (only those shown, in the saving order, stopping at the first
// that fails).

#include "ScanplanSheet.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A page that records its checks and fails when told to.
class RecordingPage : public CPageLogic {
public:
    RecordingPage(CScanplanState& state, int dialogId, std::vector<int>& checked)
        : CPageLogic(state, dialogId), m_checked(checked)
    {
    }
    void Load() override {}
    PageCheck Save() override
    {
        m_checked.push_back(DialogId());
        return fail ? PageCheck::Fail(1, "refused") : PageCheck::Ok();
    }
    bool fail = false;

private:
    std::vector<int>& m_checked;
};

class ScanplanSheetTest : public ::testing::Test {
protected:
    ScanplanSheetTest()
    {
        for (const PageSlot& slot : CPageCatalogue::Slots())
            catalogue.Register(slot.dialogId, [this, id = slot.dialogId](CScanplanState& state) {
                return std::make_unique<RecordingPage>(state, id, checked);
            });
    }

    testsupport::IsolatedEnvironment environment;
    CPageCatalogue catalogue;
    std::vector<int> checked;
};

TEST_F(ScanplanSheetTest, WebAndLocalScansShowTheirPageSets)
{
    CScanplanSheet web("", 0, "", catalogue);
    std::string reason;
    ASSERT_TRUE(web.Open(reason));
    EXPECT_EQ(web.PageSet(), (std::vector<int>{107, 203, 214, 205, 209, 208, 207, 210, 206, 204, 217, 218}));
    EXPECT_EQ(CPageCatalogue::DialogAt(4, false), IDD_VETTICS_PAGE);
    EXPECT_EQ(CPageCatalogue::DialogAt(10, false), IDD_FTP_PAGE);

    CScanplanSheet local("<startup_parameters><start_URI>/home/web/index.html</start_URI></startup_parameters>", 0,
                         "", catalogue);
    ASSERT_TRUE(local.Open(reason));
    EXPECT_TRUE(local.PageSetLocal());
    EXPECT_EQ(local.PageSet(), (std::vector<int>{107, 203, 214, 205, 209, 210, 206, 211, 204, 217, 218}));
    EXPECT_EQ(CPageCatalogue::DialogAt(10, true), IDD_RECOVERY_PAGE);
    EXPECT_EQ(CPageCatalogue::DialogAt(11, true), 0);

    // A switch to a web scheme: the set follows once, then nothing more is to do.
    local.State().localScan = false;
    EXPECT_TRUE(local.TakeLocalScanFlag());
    EXPECT_FALSE(local.TakeLocalScanFlag());
    EXPECT_EQ(local.PageSet(), web.PageSet());
}

TEST_F(ScanplanSheetTest, SavingChecksTheShownPagesInTheirOrderAndStopsAtTheFirstFailure)
{
    CScanplanSheet sheet("", 0, "", catalogue);
    std::string reason;
    ASSERT_TRUE(sheet.Open(reason));
    for (const int id : {107, 203, 214, 205, 218, 209})
        sheet.Page(id)->SetHasWindow(true);
    int failed = -1;
    EXPECT_TRUE(sheet.Save(failed).ok);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(checked, (std::vector<int>{218, 205, 209, 203, 107, 214}));
    const std::string saved = sheet.Text();
    EXPECT_EQ(saved.rfind("<scan_parameters_dialog>", 0), 0u);

    checked.clear();
    dynamic_cast<RecordingPage*>(sheet.Page(209))->fail = true;
    std::vector<int> taken;
    const PageCheck check = sheet.Save(failed, [&](CPageLogic& page) { taken.push_back(page.DialogId()); });
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.message, "refused");
    EXPECT_EQ(failed, 209);
    EXPECT_EQ(checked, (std::vector<int>{218, 205, 209}));
    EXPECT_EQ(taken, checked) << "each page's controls are taken just before its check";
    EXPECT_EQ(sheet.Text(), saved) << "a failed save keeps the last text";
}

}  // namespace
