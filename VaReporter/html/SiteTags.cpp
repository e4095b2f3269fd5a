// The maker and site tags of the template reports.

#include "SiteTags.h"

#include "Error.h"
#include "RuntimeScope.h"
#include "TemplateText.h"
#include "VarloRunTime.h"
#include "framework/StringTable.h"

#include <cstdio>

namespace {

// SiteTagTable looks this id up through TextOrResource, so the id here and the row in kStrings
// must stay together.
constexpr unsigned IDS_NOT_APPLICABLE = 11363;

const platform::framework::StringRow kStrings[] = {
    {IDS_NOT_APPLICABLE, "n/a"},
};
// The initializer exists for its side effect: it registers the row while static objects are set
// up, before a report asks for the text. Nothing reads the variable, hence maybe_unused.
[[maybe_unused]] const bool g_stringsRegistered = platform::framework::RegisterStrings(kStrings);

constexpr const char* kProductName = "VARLO Tessarine";
constexpr const char* kCompanyName = "Varlo Software Inc.";
constexpr const char* kUnknownCount = "?";
constexpr const char* kNonBreakingSpace = "&nbsp;";

std::string Count(int value)
{
    return std::to_string(value);
}

// A count, or "?" when its report is off.
std::string CountIf(bool on, int value)
{
    // The question mark keeps a report that is switched off apart from one that ran and counted 0.
    return on ? Count(value) : kUnknownCount;
}

std::string Percent(double value)
{
    // The widest value two int counts can give, -2147483648 of 1, prints as -214748364800.00% and
    // takes 17 characters, so 64 leave ample room.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%%", value);
    return text;
}

// part × 100 / whole in the percentage format; 0 in that format when either is 0.
std::string Share(int part, int whole)
{
    // A zero whole must leave here, because the floating-point division below would otherwise put
    // an infinity or a NaN into the report.
    if (part == 0 || whole == 0)
        return Percent(0);
    // The cast comes before the multiplication: in int, part * 100 would overflow from 21474837
    // on. For 3 of 12 this is 300.0 / 12.0, shown as 25.00%.
    return Percent(static_cast<double>(part) * 100.0 / static_cast<double>(whole));
}

// A report's percentage: removed (empty) when its switch is off.
std::string ShareIf(bool on, int part, int whole)
{
    // An empty value makes the tag vanish, unlike the question mark of CountIf, so with the switch
    // off NUMBROKENLINKS shows a mark while BROKENPRCNT leaves nothing behind.
    return on ? Share(part, whole) : std::string();
}

// The failure percentages of the page rules: "0%" when there are none at all.
std::string FailureShare(bool on, int failed, int total)
{
    // Off is tested before the total, so a switched-off report shows the question mark even when
    // there is nothing to count.
    if (!on)
        return kUnknownCount;
    // Only a zero total gives the short form without decimals; 0 failures of 8 go through Percent
    // and read 0.00%.
    if (total == 0)
        return "0%";
    return Percent(static_cast<double>(failed) * 100.0 / static_cast<double>(total));
}

// A report link, followed by a non-breaking space when the report is on.
std::string LinkIf(bool on, const std::string& link)
{
    // The switch governs only the space. An off report disappears from the page because its link
    // is empty by the rule of TemplateReportLinks; a link that is filled in all the same is still
    // written.
    return on ? link + kNonBreakingSpace : link;
}

}  // namespace

void ReplaceVARLOTags(std::string& document, CError& status)
{
    CRuntimeScope scope(crGeneral2, "ReplaceVARLOTags()");
    // MakeLink gets an empty caption and then shows the address itself, which is why the address
    // is passed only once.
    const std::string address = CTemplateText::MakerWebAddress();
    CTemplateText::ReplaceTags(document, {{"<VARLOWEBSITE>", CTemplateText::MakeLink(address, "", ""), true}});
    // Whatever the caller's status held before is dropped here, so an earlier error must be read
    // before this call.
    status.clear();
}

// Builds the table without touching a document. The last member of each entry chooses the reach of
// the replacement: true for every occurrence, false for the first one only, so a template that
// repeats such a tag keeps the later ones as text.
std::vector<TemplateTagValue> SiteTagTable(const SiteTagValues& v)
{
    const TemplateReportSwitches& on = v.switches;
    const TemplateReportCounters& n = v.counters;
    const TemplateReportLinks& links = v.links;
    std::string viruses;
    // The scan parameter outranks the report switch. Without a virus scan the value is n/a even if
    // the report is on; with a scan it is the count, or a question mark when the report is off.
    if (!v.scanForViruses)
        viruses = TextOrResource(IDS_NOT_APPLICABLE).text();
    else
        viruses = CountIf(on.viruses, n.filesWithViruses);

    // Plain texts such as the site string are escaped here, while the site link and report links
    // are already HTML and go in as they are; escaping them again would show their markup to the
    // reader. The two colour values carry their own double quotes, so templates write these tags
    // without quotes around them.
    std::vector<TemplateTagValue> table = {
        {"<DOCUMENT_TITLE>", EscapeHtml(v.siteString), false},
        {"<THEWEBSITE>", v.siteLink, true},
        {"<MIRVO_AUTHOR>", EscapeHtml(v.authorText), false},
        {"<TEXT_COLOR>", "\"104A7B\"", true},
        {"<TABLE_HEADER_COLOR>", "\"428494\"", true},
        {"<APPNAME>", kProductName, true},
        {"<PRODUCTNAME>", kProductName, false},
        {"<COMPANYNAME>", kCompanyName, false},
        {"<BROKENPAGES>", LinkIf(on.brokenLinks, links.brokenLinks), false},
        {"<SCANDETAILS>", links.scanDetails, false},
        {"<PAGESWITHBROKEN>", LinkIf(on.pagesWithBrokenLinks, links.pagesWithBrokenLinks), false},
        {"<SLOWPAGES>", LinkIf(on.slowPages, links.slowPages), false},
        {"<PERMANENTMOVEDPAGES>", LinkIf(on.permanentlyMoved, links.permanentlyMoved), false},
        {"<VETTICFAIL>", LinkIf(on.failedVettics, links.failedVettics), false},
        {"<ORPHANFILES>", LinkIf(on.orphanFiles, links.orphanFiles), false},
        {"<PROBLEMSREP>", links.problemReports, false},
        {"<SITEREP>", links.siteProperties, false},
    };
    // The sentinel report keeps its summary tag as it stands.
    if (v.mode != 2)
        table.push_back({"<SITESUMMARY>", links.executiveSummary, false});
    // A second list is needed because the summary entry before it is conditional. A count and its
    // base hang on the same switch, so a pair such as 3/12 turns into question marks together.
    // TOTALNUMVETTICFAILURES adds failed vettics and pages with failed global vettics, for example
    // 2 + 1 = 3.
    const std::vector<TemplateTagValue> rest = {
        {"<TIMECOMPLETED>", EscapeHtml(v.endTime), false},
        {"<TIMEGENERATED>", FormatTimeValue(v.created, 2, 1, false), false},
        {"<IMAGE_SRC>", v.imagesAddress, true},
        {"<HEADER_JPG>", "VARLOHeader.jpg", true},
        {"<NUMBROKENLINKS>", CountIf(on.brokenLinks, n.brokenLinks), false},
        {"<NUMPAGESWBROKENLINKS>", CountIf(on.pagesWithBrokenLinks, n.pagesWithBrokenLinks), false},
        {"<NUMSLOWLINKS>", CountIf(on.slowPages, n.slowPages), false},
        {"<NUMPOSSIBLESLOWPAGES>", CountIf(on.slowPages, n.pagesBaseOfSlowPages), false},
        {"<NUMPOSSIBLEBROKENLINKS>", CountIf(on.brokenLinks, n.linksBaseOfBrokenLinks), false},
        {"<NUMPOSSIBLEPAGESWITHBROKENLINKS>", CountIf(on.pagesWithBrokenLinks, n.pagesBaseOfPagesWithBrokenLinks),
         false},
        {"<NUMPOSSIBLEORPHANS>", CountIf(on.orphanFiles, n.filesBaseOfOrphans), false},
        {"<NUMPOSSIBLEPERMMOVED>", CountIf(on.permanentlyMoved, n.linksBaseOfMovedPages), false},
        {"<NUMPOSSIBLEVIRUS>", CountIf(on.viruses, n.filesBaseOfViruses), false},
        {"<NUMORPHANS>", CountIf(on.orphanFiles, n.orphanFiles), false},
        {"<NUMVIRUSES>", viruses, false},
        {"<SLOWTHRESHOLD>", CountIf(on.slowPages, v.slowThreshold), false},
        {"<NUMPERMMOVED>", CountIf(on.permanentlyMoved, n.movedPages), false},
        {"<NUMVETTICFAILURES>", CountIf(on.failedVettics, n.failedVettics), false},
        {"<TOTALNUMVETTICFAILURES>", CountIf(on.failedVettics, n.failedVettics + n.pagesWithFailedGlobalVettics),
         false},
        {"<NUMTOTALVETTICS>", CountIf(on.failedVettics, n.totalVettics), false},
        {"<PERCENTVETTICFAILURES>", FailureShare(on.failedVettics, n.failedVettics, n.totalVettics), false},
        {"<NUMGLOBALVETTICFAILURES>", CountIf(on.failedVettics, n.failedGlobalVettics), false},
        {"<NUMTOTALGLOBALVETTICS>", CountIf(on.failedVettics, n.totalGlobalVettics), false},
        {"<PERCENTGLOBALVETTICFAILURES>",
         FailureShare(on.failedVettics, n.failedGlobalVettics, n.totalGlobalVettics), false},
        {"<NUMPAGESWITHGLOBALVETTICFAILURES>", CountIf(on.failedVettics, n.pagesWithFailedGlobalVettics), false},
        {"<SLOWPRCNT>", ShareIf(on.slowPages, n.slowPages, n.pagesBaseOfSlowPages), false},
        {"<BROKENPRCNT>", ShareIf(on.brokenLinks, n.brokenLinks, n.linksBaseOfBrokenLinks), false},
        {"<PAGESWITHBROKENPRCNT>",
         ShareIf(on.pagesWithBrokenLinks, n.pagesWithBrokenLinks, n.pagesBaseOfPagesWithBrokenLinks), false},
        {"<ORPHANPRCNT>", ShareIf(on.orphanFiles, n.orphanFiles, n.filesBaseOfOrphans), false},
        {"<PERMMOVEDPRCNT>", ShareIf(on.permanentlyMoved, n.movedPages, n.linksBaseOfMovedPages), false},
        {"<VIRUSPRCNT>", ShareIf(on.viruses, n.filesWithViruses, n.filesBaseOfViruses), false},
    };
    // Appending last keeps the summary entry, when there is one, between the two lists.
    table.insert(table.end(), rest.begin(), rest.end());
    return table;
}

void ReplaceSiteTags(std::string& document, const SiteTagValues& values, CError& status)
{
    CRuntimeScope scope(crGeneral2, "ReplaceSiteTags()");
    // The table is built anew on each call, so changes made to the values since the last call take
    // effect.
    CTemplateText::ReplaceTags(document, SiteTagTable(values));
    status.clear();
}
