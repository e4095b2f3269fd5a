/*
 * Turns names and values into the query of a web method call and back, copies an answer's values
 * into the output parameters, and builds the grid rows that show them. Requests are joined from
 * encoded pairs, and a rule's stored query is parsed back into pairs for the title and the input
 * grid. Each output row's comparison gives a status, which sets its colour, and together the
 * statuses give the rule's outcome.
 */
#include "WebMethodCall.h"

#include "UriUtils.h"
#include "XMLReader.h"

#include <algorithm>

std::string PercentEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // The unsigned value keeps the shift below within the sixteen hex digits; a negative char
        // would index outside the table.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

std::string PercentDecode(std::string_view text)
{
    std::string decoded(text);
    percentDecode(decoded);
    return decoded;
}

// Encoding happens before joining, so every bare "&" and "=" in the result is a separator.
std::string JoinQuery(const QueryPairs& pairs)
{
    std::string query;
    for (const auto& [name, value] : pairs) {
        if (!query.empty())
            query += '&';
        query += PercentEncode(name) + "=" + PercentEncode(value);
    }
    return query;
}

// The text is split first and decoded afterwards, so an encoded separator stays inside its value:
// "a=1%262&b" gives ("a", "1&2") and ("b", "b"). An empty token between two "&" gives a pair of
// empty strings, while a single trailing "&" adds nothing.
QueryPairs ParseQuery(std::string_view query)
{
    QueryPairs pairs;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view token = query.substr(0, end);
        // Only the first "=" separates; later ones belong to the value.
        const std::size_t equals = token.find('=');
        if (equals == std::string_view::npos)
            pairs.emplace_back(PercentDecode(token), PercentDecode(token));
        else
            pairs.emplace_back(PercentDecode(token.substr(0, equals)), PercentDecode(token.substr(equals + 1)));
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    return pairs;
}

std::string BuildMethodRequest(const std::string& service, const std::string& method, const QueryPairs& pairs)
{
    return service + "/" + method + "?" + JoinQuery(pairs);
}

std::string ShortServiceName(std::string_view service)
{
    const std::size_t slash = service.find_last_of("/\\");
    if (slash != std::string_view::npos)
        service.remove_prefix(slash + 1);
    // Without a dot, rfind gives npos and the whole name is kept. The folders are cut off first,
    // so a dot in a folder name does not count.
    return std::string(service.substr(0, service.rfind('.')));
}

std::string BuildMethodTitle(const WsdlMessage& method, const CWebServiceAssertion* rule)
{
    std::string title = "   Web Methods View - ";
    title += ShortServiceName(method.m_pService ? method.m_pService->m_sName : std::string()) + "." +
             MethodNameOf(method.m_sName) + "(";
    if (rule) {
        const QueryPairs pairs = ParseQuery(rule->m_sQuery);
        for (std::size_t i = 0; i < pairs.size(); ++i)
            title += (i ? ", " : "") + pairs[i].second;
    }
    return title + ")";
}

// Rule records are framed with these two characters, so a field holding either would be split
// differently when read back.
bool FitsRuleRecord(std::string_view text)
{
    return text.find_first_of("\r\f") == std::string_view::npos;
}

std::string ApplyAnswer(const XMLReader& answer, WsdlMessage& output)
{
    std::string last;
    for (WebParam& param : output.m_params) {
        XmlNode node = nullptr;
        if (!answer.FindChild(param.m_sName, node, nullptr))
            continue;
        std::string text;
        answer.GetNodeText(node, text);
        param.m_sValue = last = text;
    }
    return last;
}

// returned only decides whether there is anything to compare; the comparison itself is between
// target and value. The two can differ in a rule's rows, where returned is the rule's stored
// response.
int CompareRow(const std::string& target, const std::string& returned, const std::string& value)
{
    if (target.empty() || returned.empty())
        return -1;
    return target == value ? 0 : 1;
}

CellColour ColourOfStatus(int status)
{
    return status == 0 ? CellColour::Green : status == 1 ? CellColour::Red : CellColour::Grey;
}

// One difference outweighs any number of matches: {-1, 0, 1} gives 1, {-1, 0} gives 0, and an
// empty list gives -1.
int RuleStatus(const std::vector<int>& rowStatuses)
{
    if (std::find(rowStatuses.begin(), rowStatuses.end(), 1) != rowStatuses.end())
        return 1;
    return std::find(rowStatuses.begin(), rowStatuses.end(), 0) != rowStatuses.end() ? 0 : -1;
}

std::vector<std::array<GridCell, 3>> InputGridRows(const WsdlMessage* method, const CWebServiceAssertion* rule)
{
    if (!method)
        return {{GridCell {{}, CellStyle::Notice}, GridCell {{}, CellStyle::Notice}, GridCell {{}, CellStyle::Notice}}};
    const QueryPairs pairs = rule ? ParseQuery(rule->m_sQuery) : QueryPairs();
    std::vector<std::array<GridCell, 3>> rows;
    for (const WebParam& param : method->m_params) {
        std::array<GridCell, 3> row {GridCell {param.m_sName}, GridCell {param.m_sType}, GridCell {}};
        // The placeholder row of a method without parameters keeps its empty label, so nothing can
        // be typed there.
        if (param.m_sName != kNoParameter) {
            row[2] = {param.m_sValue, CellStyle::Entry, CellColour::White};
            // The first pair with the parameter's name wins. Its value replaces the editable cell
            // with a plain grey label, so under a rule only parameters missing from its query stay
            // editable.
            const auto pair = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == param.m_sName; });
            if (pair != pairs.end())
                row[2] = {pair->second};
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::array<GridCell, 4>> OutputGridRows(const WsdlMessage* output, CWebServiceAssertion* rule)
{
    if (!output) {
        const GridCell notice {{}, CellStyle::Notice};
        return {{notice, notice, notice, notice}};
    }
    std::vector<std::array<GridCell, 4>> rows;
    std::vector<int> statuses;
    for (const WebParam& param : output->m_params) {
        // A rule has one expected value and one response, so all its rows show the same pair;
        // without a rule each parameter brings its own.
        const std::string& target = rule ? rule->m_sExpected : param.m_sTarget;
        const std::string& returned = rule ? rule->m_sResponse : param.m_sValue;
        const int status = CompareRow(target, returned, param.m_sValue);
        statuses.push_back(status);
        const CellColour colour = ColourOfStatus(status);
        std::array<GridCell, 4> row {GridCell {param.m_sName, CellStyle::Label, colour},
                                     GridCell {param.m_sType, CellStyle::Label, colour}, GridCell {},
                                     GridCell {returned, CellStyle::Label, colour}};
        // An empty target stays white and editable even with a rule, so that one can be entered.
        if (target.empty())
            row[2] = {{}, CellStyle::Entry, CellColour::White};
        else
            row[2] = {target, rule ? CellStyle::Label : CellStyle::Entry, colour};
        rows.push_back(std::move(row));
    }
    // Building the rows also updates the rule: its outcome is overwritten on each call, with -1
    // when no row could be compared.
    if (rule)
        rule->m_nOutcome = RuleStatus(statuses);
    return rows;
}
