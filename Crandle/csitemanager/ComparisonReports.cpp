// The four HTML reports of a site comparison, written from the templates "tplcompare.htm"
// (summary), "tplcompadded.htm" (added and deleted files) and "tplcompmodified.htm"
// (modified files) of the template folder. Every text that comes from a scanned site (page
// addresses, the site address) goes in escaped, as text or as a link.

#include "SiteComparison.h"

#include "Element.h"
#include "Filter.h"
#include "GraphNode.h"
#include "LinkText.h"
#include "LinkTextCoding.h"
#include "NumberText.h"
#include "PathHelpers.h"
#include "ReportTemplate.h"
#include "SiteManager.h"
#include "UrlText.h"
#include "VarloRunTime.h"
#include "framework/FileException.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

constexpr const char* kMainTemplate = "tplcompare.htm";
constexpr const char* kAddedTemplate = "tplcompadded.htm";
constexpr const char* kModifiedTemplate = "tplcompmodified.htm";
constexpr const char* kNotAvailable = "n/a";

std::string Number(long long value) { return std::to_string(value); }

// A length of 0 is shown as n/a, so a file whose size was not recorded and an empty file look the
// same in the added and deleted reports.
std::string SizeText(std::int32_t length)
{
    return length == 0 ? std::string(kNotAvailable) : FormatByteSizeText(static_cast<double>(length), true);
}

// The user name and password part of an address is stripped here, so pass report addresses through
// this function instead of using URL_of directly; otherwise a login stored in a scanned address
// would end up in the HTML.
std::string UrlOf(CGraphNode& node)
{
    std::string url;
    node.element.URL_of(url);
    return UrlWithoutUserInfo(url);
}

// "%s<br>%s" of the two values, both highlighted when they differ.
std::string ChangePair(const std::string& baseline, const std::string& compared, bool differ)
{
    // Both texts go into the row as they are, so a caller must pass text that is already fit for
    // HTML. The callers here pass formatted dates, sizes and status codes.
    if (differ)
        return CTemplateReport::MakeRed(baseline) + "<br>" + CTemplateReport::MakeRed(compared);
    return baseline + "<br>" + compared;
}

// One section of the added, deleted and modified reports: its markers and its row's link tag.
struct Section {
    const char* name;  // HTML, IMAGES, ORPHAN, EXTERNAL, OTHER
    const char* linkTag;
};
// The order must match GroupLists, because the list reports pair kSections[i] with list i. A
// swapped entry would put, say, the image rows into the ORPHAN block.
constexpr Section kSections[] = {
    {"HTML", "<HTMLLINK>"},         {"IMAGES", "<IMAGELINK>"}, {"ORPHAN", "<ORPHANLINK>"},
    {"EXTERNAL", "<EXTERNALLINK>"}, {"OTHER", "<OTHERLINK>"},
};

// Cuts the section's block out of text; false when it is missing.
bool CutSection(std::string& text, const Section& section, std::string& block)
{
    std::size_t position = 0;
    const std::string name = section.name;
    return CTemplateReport::ExtractSection(text, block, position, "<DO" + name + ">", "</DO" + name + ">");
}

// Cuts out a block marked by a pair of HTML comments, an opening one with the name and a closing
// one with a slash before it. Whether the block was found is not passed on to the caller.
std::string CutNamedBlock(std::string& text, const std::string& name)
{
    std::string block;
    std::size_t position = 0;
    CTemplateReport::ExtractSection(text, block, position, "<!--" + name + "-->", "<!--/" + name + "-->");
    return block;
}

// Writes the section's head, one filled row per item and its foot; nothing for no items.
template <typename Items, typename FillRow>
void AppendSection(std::string& out, std::string& text, const Section& section, const Items& items, FillRow fill)
{
    std::string block;
    // CutSection runs before the test for items, so the block leaves text even when the group is
    // empty. The section then adds nothing to the report, not even its heading.
    if (!CutSection(text, section, block) || items.empty())
        return;
    const std::string name = section.name;
    out += CutNamedBlock(block, "HEAD" + name);
    std::string row;
    std::size_t position = 0;
    // The row pattern is what stands between the REPEAT markers; three items give three filled
    // copies of it, each ending in a newline.
    CTemplateReport::ExtractSection(block, row, position, "<REPEAT>", "</REPEAT>");
    for (const auto& item : items) {
        // Each item needs a fresh copy, because fill replaces the tags in place and a row already
        // filled has no tags left for the next item.
        std::string filled = row;
        fill(filled, item);
        out += filled;
        out += '\n';
    }
    out += CutNamedBlock(block, "FOOT" + name);
}

// Gives the five lists of a Groups or of its modified counterpart in one fixed order, so loops can
// go by index. That order is shared with kSections and with groupNames in WriteMainReport; change
// all three together. The array holds pointers into groups, which must therefore outlive it.
template <typename Groups>
auto GroupLists(const Groups& groups)
{
    return std::array {&groups.html, &groups.images, &groups.orphans, &groups.external, &groups.other};
}

}  // namespace

std::string CSiteComparison::TemplatePath(const char* name) const
{
    std::string path;
    AppendPathPart(m_sTemplateFolder, name, path);
    return path;
}

// Stops at the first template that fails and puts its full path into missing; on success missing
// keeps its old value. The regular file test comes first because opening a directory as a stream
// can succeed on some platforms, and the error_code form keeps a failing lookup from throwing.
bool CSiteComparison::TemplatesReadable(std::string& missing) const
{
    for (const char* name : {kMainTemplate, kAddedTemplate, kModifiedTemplate}) {
        const std::string path = TemplatePath(name);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec) || !std::ifstream(path, std::ios::binary)) {
            missing = path;
            return false;
        }
    }
    return true;
}

// Turns an address as stored in a scan into a link that works from the report folder. Without a
// side or its manager there is no site root to resolve against, and an address that already has a
// scheme, or is a drive or UNC path, needs none; both go to the template class unchanged.
// Everything else is resolved below against the root of the given side, so the same relative
// address leads to different files for the baseline and the compared scan.
std::string CSiteComparison::MakeLink(std::string_view address, std::string_view linkText, const Side* side)
{
    if (side == nullptr || side->manager == nullptr || HasKnownScheme(address) || StartsWith(address, "file:") ||
        IsDriveOrUncPath(address))
        return CTemplateReport::MakeLink(address, linkText);
    // A relative address is taken below the scan's site root. An absolute path is a file of
    // a local site, or on a web site a path from the server's root.
    const std::string root = side->manager->site_root_of();
    std::string target(address);
    const bool localSite = side->manager->site_kind() == CSiteManager::kLocalSite || StartsWithNoCase(root, "file:");
    if (StartsWith(address, "/") && localSite) {
        target = "file://" + target;
    } else if (StartsWith(address, "/") && HasKnownScheme(root)) {
        // Skips the two slashes of the scheme and looks for the next one, which ends the host
        // name. With a root of host h and path /docs/, the address /a.htm gives h/a.htm, not
        // h/docs/a.htm. If the root has no slash after the host, hostEnd is npos and substr takes
        // the whole root.
        const std::size_t hostEnd = root.find('/', root.find("//") + 2);
        target = root.substr(0, hostEnd) + target;
        PercentEncodeChar(target, ' ', 1);
    } else if (!root.empty() && !StartsWith(address, root)) {
        // An address that already begins with the root is left out of this branch, since joining
        // it again would double the root. With an empty root the address stays relative.
        AppendPathPart(root, address, target);
        if (HasKnownScheme(target))
            PercentEncodeChar(target, ' ', 1);
    }
    if (IsDriveOrUncPath(target))
        target = (StartsWith(target, "//") ? "file:" : "file://") + target;
    // Without a link text the reader sees the address as it was passed in, not the resolved
    // target.
    return HtmlLink(target, linkText.empty() ? address : linkText);
}

std::string CSiteComparison::SiteLink(const Side& side, const std::string& time) const
{
    return MakeLink(side.site, side.site + " - " + time, &side);
}

// Builds the list of pages that link to the node, one link per line, looked up by key in the
// manager of the given side. The node must come from that same scan, and side.manager must not be
// null, as it is used without a test.
std::string CSiteComparison::ReferencesOf(const Side& side, const CGraphNode& node) const
{
    CGraphNodePtrList inbound;
    side.manager->inbound_nodes_of(inbound, node.key_text(), CFilter(CFilter::kAnyState, CFilter::kAnyPlace));
    std::set<std::string> seen;
    std::string text;
    for (CGraphNode* page : inbound) {
        // insert reports false for a key already in the set, so a page that turns up several times
        // among the inbound nodes is listed once, at its first place.
        if (!seen.insert(page->key_text()).second)
            continue;
        const std::string url = UrlOf(*page);
        text += MakeLink(url, url, &side);
        text += "<br>\n";
    }
    return text;
}

// Fills the tags shared by the summary and the list reports. Run it after any replacement whose
// text brings in one of these tags, such as the toolbar of the added and deleted reports, or that
// tag stays unfilled.
void CSiteComparison::ReplaceCommonTags(std::string& text, const CTemplateReport& report) const
{
    const std::string maker = CTemplateReport::MakerWebAddress();
    CTemplateReport::ReplaceAllTags(text, "<VARLOWEBSITE>", CTemplateReport::MakeLink(maker, maker));
    // The colour values carry their own double quotes, so the template must use these tags as a
    // whole attribute value without quotes around them.
    CTemplateReport::ReplaceAllTags(text, "<TEXT_COLOR>", "\"104A7B\"");
    CTemplateReport::ReplaceAllTags(text, "<TABLE_HEADER_COLOR>", "\"428494\"");
    CTemplateReport::ReplaceAllTags(text, "<SITECOMPARISON>", CTemplateReport::MakeLink(m_sMainName, "Summary"));
    CTemplateReport::ReplaceAllTags(text, "<COMPARISONADDED>", CTemplateReport::MakeLink(m_sAddedName, "Added Files"));
    CTemplateReport::ReplaceAllTags(text, "<COMPARISONMODIFIED>",
                                    CTemplateReport::MakeLink(m_sModifiedName, "Modified Files"));
    CTemplateReport::ReplaceAllTags(text, "<COMPARISONDELETED>",
                                    CTemplateReport::MakeLink(m_sDeletedName, "Deleted Files"));
    CTemplateReport::ReplaceAllTags(text, "<TIMEGENERATED>", FormatTimeValue(report.GenerationTime(), 2, 1, false));
}

// Entry point for writing: creates the folder, then lets WriteMainReport write the summary and,
// after it, the three list reports. Returns the name of the summary, or an empty string with the
// reason in m_sFailure. Exceptions derived from std::exception and CFileException end here and
// become such a reason.
std::string CSiteComparison::WriteReports()
{
    // An empty report folder means the current directory.
    if (!CreatePathFolders(m_sReportFolder.empty() ? std::string("./") : m_sReportFolder)) {
        m_sFailure = "the report folder " + m_sReportFolder + " cannot be created";
        return {};
    }
    try {
        CError error;
        std::string main = WriteMainReport(error);
        // WriteMainReport returns an empty name when its template cannot be loaded. A reason
        // already stored in m_sFailure is kept rather than overwritten.
        if (main.empty() && m_sFailure.empty())
            m_sFailure = "the report template " + TemplatePath(kMainTemplate) + " could not be read";
        return main;
    } catch (const CFileException& failure) {
        m_sFailure = "the report " + failure.m_strFileName + " cannot be written: " +
                     CFileException::CauseText(failure.m_cause);
    } catch (const std::exception& failure) {
        m_sFailure = std::string("the reports could not be written: ") + failure.what();
    }
    return {};
}

// Unlike the list reports, which are put together from blocks, the summary is the whole template
// with its tags replaced. If that template cannot be loaded, the function returns before any of
// the four reports is written.
std::string CSiteComparison::WriteMainReport(CError& error)
{
    CTemplateReport report;
    report.SetOutputFolder(m_sReportFolder);
    report.SetSourceFolder(m_sTemplateFolder);
    report.CopyHeaderImage();
    report.CopySitePropertyImages();
    std::string text;
    if (!report.LoadTemplate(TemplatePath(kMainTemplate), text)) {
        error.set(6, "UNKNOWN", "UNKNOWN", "UNKNOWN");
        return {};
    }
    ReplaceCommonTags(text, report);
    report.ReplaceStyleTags(text, error);

    // These names form the tags and must stay in the order of GroupLists, because the loops below
    // use one index for both.
    const char* groupNames[] = {"HTML", "IMAGES", "ORPHAN", "EXTERNAL", "OTHER"};
    const auto added = GroupLists(m_added);
    const auto deleted = GroupLists(m_deleted);
    const auto modified = GroupLists(m_modified);
    for (const char* kind : {"ADDED", "DELETED", "MODIFIED"}) {
        const std::string prefix = std::string("<") + kind + "_";
        for (std::size_t group = 0; group < 5; ++group) {
            // The first letter of kind picks the lists: A for added, D for deleted, otherwise
            // modified. With kind ADDED and group 1 the tag is ADDED_IMAGES and the number is the
            // size of added[1].
            const std::size_t count = kind[0] == 'A'   ? added[group]->size()
                                      : kind[0] == 'D' ? deleted[group]->size()
                                                       : modified[group]->size();
            CTemplateReport::ReplaceTemplateTag(text, prefix + groupNames[group] + ">", Number(count));
        }
        const std::size_t total = kind[0] == 'A' ? m_added.total() : kind[0] == 'D' ? m_deleted.total() : m_modified.total();
        CTemplateReport::ReplaceTemplateTag(text, prefix + "TOTAL>", Number(total));
    }
    for (std::size_t group = 0; group < 5; ++group) {
        // The total of a group counts all changes to it: 2 added, 1 deleted and 3 modified pages
        // give 6.
        const std::size_t sum = deleted[group]->size() + modified[group]->size() + added[group]->size();
        CTemplateReport::ReplaceTemplateTag(text, std::string("<TOTAL_") + groupNames[group] + ">", Number(sum));
    }
    CTemplateReport::ReplaceTemplateTag(text, "<TOTAL_TOTAL>",
                                        Number(m_added.total() + m_modified.total() + m_deleted.total()));
    CTemplateReport::ReplaceAllTags(text, "<COMPARISONSITE2>", SiteLink(m_compared, m_compared.startTime));
    CTemplateReport::ReplaceAllTags(text, "<COMPARISONSITE1>", SiteLink(m_baseline, m_baseline.startTime));

    // The measures of both scans, highlighted where they differ.
    auto measures = [](const Side& side) {
        const TSiteCounts& c = side.stats.counts();
        // The depth starts at the current level of the manager and is raised to the deepest node
        // of the side; nodes without a level are skipped. With a current level of 2 and nodes at
        // 1, 4 and not set, the result is 4.
        int levels = side.manager->current_level_of();
        for (const CGraphNode* node : side.nodes)
            if (node->level != CGraphNode::kLevelNotSet)
                levels = std::max(levels, node->level);
        // The first part of each pair is the tail of the tag name, used behind both BASELINE_ and
        // COMPARISON_. Both scans go through this one list, which is why the loop below may match
        // their values by index. The values are inserted as HTML, so a new text entry must be
        // escaped here, as the start time is.
        return std::vector<std::pair<const char*, std::string>> {
            {"STARTTIME", EscapeHtml(side.startTime)},
            {"LEVELS", Number(levels)},
            {"FILES", Number(c.m_all_files)},
            {"SIZE", FormatByteSizeText(side.manager->GetTotalSiteSize(), true)},
            {"HTML", FormatWithThousands(c.m_kinds[1] + c.m_kinds[10] + c.m_kinds[39] + c.m_kinds[43])},
            {"JPEGS", FormatWithThousands(c.m_kinds[4])},
            {"GIFS", FormatWithThousands(c.m_kinds[3])},
            {"MAILTO", FormatWithThousands(c.m_kinds[9])},
            {"EXTERNAL", FormatWithThousands(c.m_external)},
            {"BROKEN", FormatWithThousands(c.m_broken_links + c.m_broken_anchors)},
            {"JAVA", FormatWithThousands(c.m_pages_with_java)},
            {"JAVASCRIPT", FormatWithThousands(c.m_pages_with_java_script)},
            {"ACTIVEX", FormatWithThousands(c.m_pages_with_activex)},
            {"VBSCRIPT", FormatWithThousands(c.m_pages_with_vbscript)},
            {"FORMS", FormatWithThousands(c.m_pages_with_forms)},
            {"FRAMES", FormatWithThousands(c.m_pages_with_frames)},
            {"ACTIVECONTENT", FormatWithThousands(c.m_pages_with_activecontent)},
        };
    };
    const auto baselineValues = measures(m_baseline);
    const auto comparedValues = measures(m_compared);
    for (std::size_t i = 0; i < baselineValues.size(); ++i) {
        std::string first = baselineValues[i].second;
        std::string second = comparedValues[i].second;
        // The formatted texts are compared, not the numbers behind them, so two sizes that round
        // to the same text are not highlighted.
        if (first != second) {
            first = CTemplateReport::MakeRed(first);
            second = CTemplateReport::MakeRed(second);
        }
        CTemplateReport::ReplaceTemplateTag(text, std::string("<BASELINE_") + baselineValues[i].first + ">", first);
        CTemplateReport::ReplaceTemplateTag(text, std::string("<COMPARISON_") + baselineValues[i].first + ">", second);
    }
    // The summary is written before the list reports start. If one of them throws, this file stays
    // in the folder although WriteReports returns an empty name.
    report.WriteFile(text, m_sMainName);

    // Each list is written against the scan that holds its files: added files exist only in the
    // compared scan and deleted ones only in the baseline, so links, references and sizes must
    // come from that side.
    WriteAddedOrDeletedReport(m_compared, m_added, true, error);
    WriteAddedOrDeletedReport(m_baseline, m_deleted, false, error);
    WriteModifiedReport(error);
    return m_sMainName;
}

// Shared start of the three list reports. On success text holds the rest of the template with its
// sections and footer, and header holds the block cut from it; on false the caller must stop.
bool CSiteComparison::StartListReport(CTemplateReport& report, const std::string& fileName, const char* templateName,
                                      std::string& text, std::string& header, CError& error) const
{
    report.SetOutputFolder(m_sReportFolder);
    report.SetSourceFolder(m_sTemplateFolder);
    // An empty report is put in place before the template is read, so after a failed load the link
    // from the summary leads to an empty page and not to the report of an earlier run.
    report.WriteFile("", fileName);
    if (!report.LoadTemplate(TemplatePath(templateName), text)) {
        error.set(6, "UNKNOWN", "UNKNOWN", "UNKNOWN");
        return false;
    }
    // The header is cut out first, so from here on it is a separate string and the style tags have
    // to be replaced in both.
    header = CutNamedBlock(text, "HEADER");
    report.ReplaceStyleTags(text, error);
    report.ReplaceStyleTags(header, error);
    error.clear();
    CTemplateReport::ReplaceTemplateTag(header, "<COMPARISONSUMMARY>", CTemplateReport::MakeLink(m_sMainName, "Summary"));
    return true;
}

void CSiteComparison::WriteAddedOrDeletedReport(const Side& listing, const Groups& groups, bool addedReport,
                                                CError& error)
{
    CTemplateReport report;
    const std::string& fileName = addedReport ? m_sAddedName : m_sDeletedName;
    std::string text;
    std::string header;
    if (!StartListReport(report, fileName, kAddedTemplate, text, header, error))
        return;
    // This must come before ReplaceCommonTags, because the inserted toolbar contains a tag for the
    // link to the sister report, which only that call fills.
    CTemplateReport::ReplaceTemplateTag(header, "<TOOLBARTAG>",
                                        addedReport ? "<strong>Added Files</strong>&nbsp; <COMPARISONDELETED>&nbsp;"
                                                    : "<COMPARISONADDED>&nbsp; <strong>Deleted Files</strong>&nbsp;");
    CTemplateReport::ReplaceTemplateTag(header, "<TITLESTRING>", addedReport ? "Added Files" : "Deleted Files");
    CTemplateReport::ReplaceAllTags(header, "<COMPARISONSITE1>", SiteLink(m_baseline, m_baseline.endTime));
    CTemplateReport::ReplaceAllTags(header, "<COMPARISONSITE2>", SiteLink(m_compared, m_compared.endTime));
    // SITE1 names the scan that has the listed files and SITE2 the one that lacks them, so they
    // swap between the two reports. COMPARISONSITE1 and COMPARISONSITE2 do not swap: they are the
    // baseline and the compared site in both.
    CTemplateReport::ReplaceAllTags(header, "<SITE1>", addedReport ? "Comparison" : "Baseline");
    CTemplateReport::ReplaceAllTags(header, "<SITE2>", addedReport ? "Baseline" : "Comparison");
    ReplaceCommonTags(header, report);
    // The report is built from the header, the filled sections and the footer alone; template text
    // outside these blocks does not reach the file.
    std::string out = header;

    const auto lists = GroupLists(groups);
    for (std::size_t i = 0; i < 5; ++i) {
        const Section& section = kSections[i];
        AppendSection(out, text, section, *lists[i], [&](std::string& row, CGraphNode* node) {
            const std::string url = UrlOf(*node);
            CTemplateReport::ReplaceTemplateTag(row, section.linkTag, MakeLink(url, url, &listing));
            // The tag is looked for first because the arguments are worked out before the call:
            // without the test, the inbound pages would be collected for each row even when the
            // template does not show them.
            if (row.find("<REFERENCES>") != std::string::npos)
                CTemplateReport::ReplaceTemplateTag(row, "<REFERENCES>", ReferencesOf(listing, *node));
            if (row.find("<LINKSIZE>") != std::string::npos)
                CTemplateReport::ReplaceTemplateTag(row, "<LINKSIZE>",
                                                    SizeText(listing.manager->length_of(node->key_text())));
        });
    }
    std::string footer = CutNamedBlock(text, "FOOTER");
    ReplaceCommonTags(footer, report);
    out += footer;
    report.WriteFile(out, fileName);
}

// Works like the added and deleted reports, but each item is a pair of nodes, the baseline one
// first, and each value is read from the manager of its own scan.
void CSiteComparison::WriteModifiedReport(CError& error)
{
    CTemplateReport report;
    std::string text;
    std::string header;
    if (!StartListReport(report, m_sModifiedName, kModifiedTemplate, text, header, error))
        return;
    ReplaceCommonTags(header, report);
    CTemplateReport::ReplaceAllTags(header, "<COMPARISONSITE1>", SiteLink(m_baseline, m_baseline.startTime));
    CTemplateReport::ReplaceAllTags(header, "<COMPARISONSITE2>", SiteLink(m_compared, m_compared.startTime));
    std::string out = header;

    const auto lists = GroupLists(m_modified);
    for (std::size_t i = 0; i < 5; ++i) {
        AppendSection(out, text, kSections[i], *lists[i], [&](std::string& row, const NodePair& pair) {
            CGraphNode& b = *pair.first;
            CGraphNode& c = *pair.second;
            // The address of the baseline node serves both links. MakeLink resolves it against the
            // root of each side, so a relative address opens the old and the new copy, while a
            // full address gives the same target twice.
            const std::string url = UrlOf(b);
            CTemplateReport::ReplaceTemplateTag(row, "<HTMLLINK>", EscapeHtml(url));
            CTemplateReport::ReplaceTemplateTag(row, "<SITE>",
                                                MakeLink(url, "Baseline", &m_baseline) + "<br>" +
                                                    MakeLink(url, "Comparison", &m_compared));
            const std::int32_t dateB = m_baseline.manager->last_modified(b.key_text());
            const std::int32_t dateC = m_compared.manager->last_modified(c.key_text());
            CTemplateReport::ReplaceTemplateTag(row, "<LASTMODCHANGE>",
                                                ChangePair(FormatDateTimeText(dateB, 1, 2, false),
                                                           FormatDateTimeText(dateC, 1, 2, false), dateB != dateC));
            const std::int32_t lengthB = m_baseline.manager->length_of(b.key_text());
            const std::int32_t lengthC = m_compared.manager->length_of(c.key_text());
            // Here the raw lengths decide, not their texts, so a change of a few bytes is
            // highlighted even if both sizes read the same. The dates above are treated likewise.
            CTemplateReport::ReplaceTemplateTag(
                row, "<SIZECHANGE>",
                ChangePair(FormatByteSizeText(lengthB, true), FormatByteSizeText(lengthC, true), lengthB != lengthC));
            auto code = [](const CGraphNode& node) {
                // A status of 0 is shown as n/a. Against a 200 in the other scan it counts as a
                // difference, and both values are highlighted.
                const int status = node.request_data.GetStatusCode();
                return status == 0 ? std::string(kNotAvailable) : Number(status);
            };
            const std::string codeB = code(b);
            const std::string codeC = code(c);
            CTemplateReport::ReplaceTemplateTag(row, "<RETURNCODECHANGE>", ChangePair(codeB, codeC, codeB != codeC));
        });
    }
    std::string footer = CutNamedBlock(text, "FOOTER");
    ReplaceCommonTags(footer, report);
    out += footer;
    report.WriteFile(out, m_sModifiedName);
}
