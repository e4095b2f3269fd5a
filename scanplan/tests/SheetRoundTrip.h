#pragma once

// Envelope texts through the sheet as the dialog takes them through: the text is opened, the
// pages a row names are shown (their logic initialised as at a first showing) and edited,
// and the sheet saves. The result is read back into a record and the envelope's own values,
// so that rows compare what a page changed and nothing else.

#include "ScanplanSheet.h"
#include "XTag.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace scanplan_test {

// What an envelope text carries, read back.
struct EnvelopeContent {
    TStartupParameters record;
    int showAtStartup = -1;
    int setAsDefault = -1;
    int doReport = -1;
    std::string reportName;
    int doSaveMap = -1;
    std::string siteMap;
};

inline EnvelopeContent ReadBack(const std::string& text)
{
    EnvelopeContent content;
    CXTag tree;
    EXPECT_TRUE(tree.parse(text)) << text;
    if (tree.findFirstTag("startup_parameters")) {
        EXPECT_TRUE(content.record.ReadFromXTag(tree));
    }
    tree.getTagInt("show_at_startup", content.showAtStartup);
    tree.getTagInt("set_as_default", content.setAsDefault);
    tree.getTagInt("do_report", content.doReport);
    tree.getTagText("report_name", content.reportName);
    tree.getTagInt("do_save_map", content.doSaveMap);
    tree.getTagText("site_map", content.siteMap);
    return content;
}

// The page's logic shown as its window's first showing shows it (then edited by the row).
template <class Page>
Page& ShowPage(CScanplanSheet& sheet, int dialogId)
{
    CPageLogic* page = sheet.Page(dialogId);
    EXPECT_NE(page, nullptr) << "no page " << dialogId;
    page->SetHasWindow(true);
    page->Initialize();
    return dynamic_cast<Page&>(*page);
}

// The text through a sheet whose pages the edit shows and changes; the saved text. A failed
// page check fails the test.
inline std::string ThroughSheet(const std::string& text, const std::function<void(CScanplanSheet&)>& edit = {},
                                int flags = 0)
{
    CScanplanSheet sheet(text, flags, "");
    std::string reason;
    EXPECT_TRUE(sheet.Open(reason)) << reason;
    if (edit)
        edit(sheet);
    int failedPage = 0;
    const PageCheck check = sheet.Save(failedPage);
    EXPECT_TRUE(check.ok) << "page " << failedPage << ": " << check.message;
    return sheet.Text();
}

}  // namespace scanplan_test
