/*
 * Turns a report row into texts and sort keys, one field number at a time. FieldText serves
 * filters and text sort keys, rowText serves the cells that BuildRow collects; each handles the
 * fields where the two differ and passes the rest to commonText. A row may carry its own address,
 * which then replaces that of its node and makes the row count as a broken link. The total size is
 * remembered for the last node asked about, so the size, time and defect fields of one row share a
 * single lookup.
 */
#include "ReportFieldValues.h"

#include "ReportTexts.h"

#include "ElementKinds.h"
#include "GraphNode.h"
#include "LinkText.h"
#include "SiteManager.h"
#include "TransferTime.h"
#include "Uri.h"
#include "UrlText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

using namespace reportfields;

namespace {

// The arguments reach snprintf unconverted, so callers cast them to the type the format names.
// Output is cut at 63 characters, which suits numbers; FormatText handles strings of any length.
std::string Format(const char* format, auto... values)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Replaces the first "%s" by plain text insertion, so percent signs in the value do no harm: "Rule
// %s" with "a%b" gives "Rule a%b". A format without the marker is returned as it is and the value
// is left out.
std::string FormatText(const std::string& format, const std::string& value)
{
    const std::size_t at = format.find("%s");
    if (at == std::string::npos)
        return format;
    return format.substr(0, at) + value + format.substr(at + 2);
}

// A time (seconds since 1970) as a local date "%Y/%m/%d"; empty when it cannot be converted.
std::string LocalDate(std::int32_t seconds)
{
    const std::time_t time = seconds;
    std::tm parts {};
    if (!::localtime_r(&time, &parts))
        return {};
    char buffer[32];
    // The parts are zero-padded and run from year to day, and 32-bit seconds stay within the years
    // 1901 to 2038, so comparing these texts also orders them by date. FieldSortKey relies on this
    // for fields 8 and 9.
    return std::strftime(buffer, sizeof buffer, "%Y/%m/%d", &parts) ? buffer : std::string();
}

bool IsImageKind(int kind)
{
    return kind == kElementGif || kind == kElementJpeg || kind == kElementBitmap || kind == kElementPng;
}

// The fields whose text of a row needs the page's total size.
bool NeedsTotalSize(int field)
{
    // Field 25 belongs here because the defect text of a slow page is worked out from the total
    // size.
    return field == 10 || field == 17 || field == 18 || field == 19 || field == 25;
}

}  // namespace

CReportFieldValues::CReportFieldValues(CSiteManager& manager, const std::vector<ReportColumn>& columns)
    : m_manager(manager), m_columns(columns), m_na(ReportText(kNotApplicableText))
{
}

bool CReportFieldValues::SameTextNoCase(std::string_view a, std::string_view b)
{
    // The size test must come first, since std::equal gets no end for b and would read past a
    // shorter one. The unsigned char casts are needed because tolower is undefined for negative
    // values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The ownAddress test here is repeated in PathOf, KeyOf and LinkStateOf. The four must agree, or a
// row would mix its own address with its node's data.
std::string CReportFieldValues::UrlOf(const ReportRow& row)
{
    if (row.texts && row.texts->ownAddress)
        return row.texts->url;
    return row.node->element.path_text_of();
}

std::string CReportFieldValues::PathOf(const ReportRow& row)
{
    if (row.texts && row.texts->ownAddress)
        return row.texts->path;
    // A node is a page or file, listed by its own address: the fragment of the link that
    // first reached it is no part of it.
    const CUri* uri = row.node->element.uri();
    return uri ? uri->fullOriginal() : std::string();
}

std::string CReportFieldValues::AddressWithFragment(const CUri& uri)
{
    return uri.fragment().empty() ? uri.fullOriginal() : uri.fullOriginal() + "#" + std::string(uri.fragment());
}

std::string CReportFieldValues::KeyOf(const ReportRow& row)
{
    if (row.texts && row.texts->ownAddress)
        return row.texts->key;
    // A node without a URI gives an empty key.
    const CUri* uri = row.node->element.uri();
    return uri ? uri->normalized() : std::string();
}

int CReportFieldValues::LinkStateOf(const ReportRow& row)
{
    // A row with its own address counts as broken whatever the state of its node, so its counts
    // read as not applicable and its total size is 0. The int braces give both branches one type.
    return row.texts && row.texts->ownAddress ? int {kLinkBroken} : int {row.node->element.m_nLinkState};
}

std::string CReportFieldValues::FileNameText(const std::string& url)
{
    const std::size_t queryAt = url.find('?');
    // The query is cut off before the search for the last slash, so a slash inside it cannot be
    // taken for a path separator. Without a query, npos makes substr return the whole URL.
    std::string path = url.substr(0, queryAt);
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || (slash > 0 && path[slash - 1] == '/'))
        return {};
    std::string name = path.substr(slash + 1);
    if (queryAt != std::string::npos) {
        static const std::string kNotesQuery = "?OpenElement&FieldElemFormat=";
        // The Notes query stays part of the name, in its original letter case; others are dropped,
        // so a/b.htm?x=1 gives b.htm.
        if (SameTextNoCase(url.substr(queryAt), kNotesQuery))
            name += url.substr(queryAt);
    }
    return name;
}

std::string CReportFieldValues::ExtensionText(const std::string& url)
{
    std::string text = FileNameText(url);
    if (!(StartsWithNoCase(text, "mailto:") || StartsWithNoCase(text, "news:") ||
          StartsWithNoCase(text, "telnet:") || StartsWithNoCase(text, "gopher:")))
        text = GetUrlExtension(url);
    // The placeholder keeps the text from being empty and lets a filter pick files without an
    // extension by the value "***".
    return text.empty() ? "***" : text;
}

std::string CReportFieldValues::TitleText(const std::string& title)
{
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(title.begin(), title.end(), blank);
    // The backward search stops at first, so for a title of blanks alone last equals first and the
    // loop does not run.
    auto last = std::find_if_not(title.rbegin(), std::string::const_reverse_iterator(first), blank).base();
    std::string text;
    for (auto it = first; it < last; ++it) {
        // Dropping the carriage return and turning the line feed into a space makes a "\r\n" pair
        // a single space: "A\r\nB" becomes "A B".
        if (*it == '\r')
            continue;
        text += *it == '\n' ? ' ' : *it;
    }
    return text;
}

std::string CReportFieldValues::RuleTypeText(std::uint32_t flags)
{
    std::string text;
    // This flag replaces both the base text and the kind; the 0x2 suffix is still added below.
    if (flags & 0x2000) {
        text = ReportText(8070);
    } else {
        text = ReportText(flags & 0x1 ? 8058 : 8059);
        static const std::pair<std::uint32_t, unsigned> kKinds[] = {
            {0x10, 8060}, {0x20, 8061}, {0x1000, 8071}, {0x80, 8062},  {0x40, 8063},
            {0x100, 8064}, {0x200, 8066}, {0x400, 8065}, {0x800, 8067}, {0x8000, 8129},
        };
        // The table order is the precedence, since the first match ends the search. Flags 0x13
        // give texts 8058 (0x1), 8060 (0x10) and 8068 (0x2); with 0x20 set as well the result is
        // the same.
        for (const auto& [flag, id] : kKinds) {
            if (flags & flag) {
                text += ReportText(id);
                break;
            }
        }
    }
    if (flags & 0x2)
        text += ReportText(8068);
    return text;
}

std::string CReportFieldValues::DefectText(int problem)
{
    switch (problem) {
    case kProblemInternalNotFound: return ReportText(8075);
    case kProblemExternalNotFound: return ReportText(8076);
    case kProblemBrokenLink: return ReportText(8077);
    case kProblemOrphan: return ReportText(8079);
    case kProblemFailedRule: return FormatText(ReportText(8074), "Vettic");
    case kProblemMoved: return ReportText(8085);
    case kProblemVirus: return ReportText(8078);
    case kProblemSlow: return ReportText(8084);
    case kProblemBrokenAnchor: return ReportText(8080);
    case kProblemPageBrokenAnchor: return ReportText(8082);
    default: return ReportText(kNotApplicableText);
    }
}

// Field 3 shows this text when the node's status code is 0.
std::string CReportFieldValues::ConnectFailureText(int outcome)
{
    switch (outcome) {
    case 1: return ReportText(8054);
    case 3: return ReportText(8069);
    case 2: return ReportText(8055);
    default: return ReportText(kNotApplicableText);
    }
}

std::int64_t CReportFieldValues::totalSize(const ReportRow& row)
{
    const int linkState = LinkStateOf(row);
    // The link state is part of the cache key because one node can have both plain rows and rows
    // with their own address, and the latter must get size 0.
    if (m_sizeNode == row.node && m_sizeLinkState == linkState)
        return m_size;
    std::int64_t size = 0;
    // The size stays 0 unless the row is valid and internal. A negative total is raised to 0 too,
    // so callers can treat 0 as "no size".
    if (linkState == kLinkValid && row.node->element.m_bExternal == 0)
        size = std::max<std::int32_t>(0, m_manager.total_size_of(row.node->key_text()));
    m_sizeNode = row.node;
    m_sizeLinkState = linkState;
    m_size = size;
    return size;
}

std::string CReportFieldValues::defectInfoText(const ReportRow& row)
{
    const std::string info = row.texts ? row.texts->defectInfo : std::string();
    switch (row.problem) {
    case kProblemSlow: {
        const std::int64_t size = totalSize(row);
        // Text 8104 is used as a printf format and must hold exactly one floating-point conversion
        // for the seconds. A size of 0 gives no time to show.
        return size != 0 ? Format(ReportText(8104).c_str(), SecondsAt28k(size)) : m_na;
    }
    case kProblemBrokenAnchor:
        return FormatText(ReportText(8081), info);
    case kProblemOrphan:
    case kProblemMoved:
        return m_na;
    default:
        return notApplicableOr(info);
    }
}

std::string CReportFieldValues::customText(int field, const ReportRow& row, bool caseSensitive) const
{
    // The field number leads to a column, and the column's title is the meta name to look for. The
    // first matching entry wins; an unknown column or a page without that name gives an empty
    // text. Cells match the name exactly, while filters and sort keys ignore case.
    const auto column = std::find_if(m_columns.begin(), m_columns.end(),
                                     [field](const ReportColumn& c) { return c.id == field; });
    if (column == m_columns.end())
        return {};
    const CElement& element = row.node->element;
    for (const auto meta : element.m_MetaData) {
        if (caseSensitive ? meta.name == column->title : SameTextNoCase(meta.name, column->title))
            return std::string(meta.content);
    }
    return {};
}

// The texts that rows and filters share.
std::string CReportFieldValues::commonText(int field, const ReportRow& row)
{
    const CGraphNode& node = *row.node;
    const CElement& element = node.element;
    const bool valid = LinkStateOf(row) == kLinkValid;
    // Size and time fields need a valid internal page and are otherwise empty; the link and anchor
    // counts need just a valid one and otherwise read as not applicable.
    const bool internalValid = valid && element.m_bExternal == 0;
    switch (field) {
    case 0: return PathOf(row);
    case 1: return FileNameText(UrlOf(row));
    case 2: return ExtensionText(UrlOf(row));
    case 3: {
        const int code = node.request_data.GetStatusCode();
        return code != 0 ? Format("%d", code) : ConnectFailureText(node.request_data.GetOutcome());
    }
    case 4: return notApplicableOr(TitleText(element.m_sTitle));
    case 5: return notApplicableOr(element.rare_texts().author);
    case 6: return notApplicableOr(element.rare_texts().background);
    // The cast to 32 unsigned bits makes a length with the top bit set print as a large number
    // instead of a negative one. FieldSortKey uses the same cast, so order and text agree.
    case 7: return Format("%lu", static_cast<unsigned long>(static_cast<std::uint32_t>(element.m_lLength)));
    case 10: return internalValid ? Format("%ld", static_cast<long>(totalSize(row))) : std::string();
    case 11: return valid ? Format("%ld", static_cast<long>(node.inbound_links.size())) : m_na;
    case 12: return valid ? Format("%ld", static_cast<long>(node.outbound_links.size())) : m_na;
    case 13: {
        if (!valid)
            return m_na;
        long external = 0;
        for (const CGraphNode* target : node.outbound_links)
            external += target->element.m_bExternal != 0 ? 1 : 0;
        return Format("%ld", external);
    }
    case 14: return valid ? Format("%ld", static_cast<long>(node.in_anchors.size())) : m_na;
    case 15: return valid ? Format("%ld", static_cast<long>(node.out_anchors.size())) : m_na;
    case 17: return internalValid ? Format("%.2f", SecondsAt28k(totalSize(row))) : std::string();
    case 18: return internalValid ? Format("%.2f", SecondsAtIsdn(totalSize(row))) : std::string();
    case 19: return internalValid ? Format("%.2f", SecondsAtT1(totalSize(row))) : std::string();
    case 20:
    case 21: {
        const int value = field == 20 ? node.image_data().m_nWidth : node.image_data().m_nHeight;
        return IsImageKind(element.m_nKind) && value != 0 ? Format("%d", value) : m_na;
    }
    case 22: return notApplicableOr(row.texts ? row.texts->ruleType : std::string());
    case 23: return notApplicableOr(row.texts ? row.texts->ruleValue : std::string());
    case 24: return DefectText(row.problem);
    case 25: return defectInfoText(row);
    // Fields that only rowText knows, such as 16 or 26 to 38, end here when asked for through
    // FieldText, so a filter on them compares with an empty text.
    default: return {};
    }
}

std::string CReportFieldValues::FieldText(int field, const ReportRow& row)
{
    switch (field) {
    case 8: return LocalDate(row.node->element.m_lLastModified);
    case 9: return LocalDate(row.node->element.m_lCreated);
    default:
        if (field >= kFirstCustomField && field <= kLastCustomField)
            return customText(field, row, false);
        return commonText(field, row);
    }
}

std::string CReportFieldValues::rowText(int field, const ReportRow& row, bool speedFieldsSelected)
{
    const CGraphNode& node = *row.node;
    const CElement& element = node.element;
    switch (field) {
    // A time of zero or less leaves the cell empty, whereas FieldText formats it as a date around
    // 1970 or earlier.
    case 8: return element.m_lLastModified > 0 ? LocalDate(element.m_lLastModified) : std::string();
    case 9: return element.m_lCreated > 0 ? LocalDate(element.m_lCreated) : std::string();
    case 16:
        // Field 16 has no value of its own: it reads as not applicable for a valid internal page
        // when a size, time or defect column is selected, and is empty otherwise.
        return speedFieldsSelected && LinkStateOf(row) == kLinkValid && element.m_bExternal == 0 ? m_na
                                                                                                    : std::string();
    case 26: return Format("%d", LinkStateOf(row));
    case 27: return Format("%d", element.m_bExternal);
    case 28: return Format("%d", element.m_bRobotsExcluded);
    case 29: return Format("%d", element.m_nFlags);
    case 30: return Format("%d", node.post_request);
    case 31: return element.rare_texts().problem;
    case 32: return Format("%d", node.level);
    case 33: return Format("%d", m_manager.request_time_of(node.key_text()));
    case 34: return Format("%d", m_manager.read_time_of(node.key_text()));
    case 35: return Format("%d", node.retry_count);
    case 36: return Format("%d", node.request_data.GetOutcome());
    case 37: return element.rare_texts().generator;
    case 38: return Format("%d", m_manager.attributes_of(node.key_text()));
    default:
        if (field >= kFirstCustomField && field <= kLastCustomField)
            return customText(field, row, true);
        return commonText(field, row);
    }
}

// Each field gives the same type of key for all rows, so two keys of one report stay comparable.
// Number keys put 9 before 10, which their texts would not, and use 0 where the text reads as not
// applicable.
SortKey CReportFieldValues::FieldSortKey(int field, const ReportRow& row)
{
    const CGraphNode& node = *row.node;
    const CElement& element = node.element;
    const bool valid = LinkStateOf(row) == kLinkValid;
    switch (field) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 8: case 9: case 22: case 23: case 24: case 25:
        return SortKey::Text(FieldText(field, row));
    case 3: return SortKey::Number(node.request_data.GetStatusCode());
    case 7: return SortKey::Number(static_cast<std::uint32_t>(element.m_lLength));
    case 10: return SortKey::Number(static_cast<double>(totalSize(row)));
    case 11: return SortKey::Number(valid ? static_cast<double>(node.inbound_links.size()) : 0);
    case 12: return SortKey::Number(valid ? static_cast<double>(node.outbound_links.size()) : 0);
    case 13: {
        double external = 0;
        if (valid)
            for (const CGraphNode* target : node.outbound_links)
                external += target->element.m_bExternal != 0 ? 1 : 0;
        return SortKey::Number(external);
    }
    case 14: return SortKey::Number(valid ? static_cast<double>(node.in_anchors.size()) : 0);
    case 15: return SortKey::Number(valid ? static_cast<double>(node.out_anchors.size()) : 0);
    // No validity test is needed for the three times, since totalSize already returns 0 for rows
    // that are not valid and internal.
    case 17: return SortKey::Number(SecondsAt28k(totalSize(row)));
    case 18: return SortKey::Number(SecondsAtIsdn(totalSize(row)));
    case 19: return SortKey::Number(SecondsAtT1(totalSize(row)));
    case 20:
    case 21:
        return SortKey::Number(!IsImageKind(element.m_nKind) ? 0
                               : field == 20                 ? node.image_data().m_nWidth
                                                             : node.image_data().m_nHeight);
    default:
        if (field >= kFirstCustomField && field <= kLastCustomField)
            return SortKey::Text(FieldText(field, row));
        // Fields without a sort order get equal keys, so sorting by them does not tell rows apart.
        return SortKey::Number(0);
    }
}

std::vector<std::string> CReportFieldValues::BuildRow(const ReportRow& row)
{
    // The flag takes a full pass of its own, because field 16 depends on it and may stand before
    // the size columns.
    bool speedFieldsSelected = false;
    for (const ReportColumn& column : m_columns)
        speedFieldsSelected = speedFieldsSelected || (column.selected && NeedsTotalSize(column.id));
    std::vector<std::string> texts;
    for (const ReportColumn& column : m_columns) {
        // Unselected columns add nothing, so positions in the result differ from those in
        // m_columns: with columns 0, 7 and 17 and 7 unselected, the text of 17 is at index 1.
        if (column.selected)
            texts.push_back(rowText(column.id, row, speedFieldsSelected));
    }
    return texts;
}
