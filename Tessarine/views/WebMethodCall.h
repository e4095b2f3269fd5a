#pragma once

// Calling a web method and judging its answer, without a window: the request text the
// engine fetches (service "/" method "?" query), the query with its names and values
// percent-encoded (a value may hold "&", "=", "#", "%", "+" or blanks and still arrive as
// one parameter; plain values read as before), the title of the methods view, the
// parameter grids' rows and colours, and the verdict of a page rule.

#include "WebServiceModel.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class XMLReader;

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// Every byte but letters, digits and "-._~" as %XX.
std::string PercentEncode(std::string_view text);
// %XX sequences decoded (but %00); anything else (a "+", a "%" without two hex digits) kept.
std::string PercentDecode(std::string_view text);

// name=value pairs joined by "&", names and values encoded.
std::string JoinQuery(const QueryPairs& pairs);
// The pairs of a query, decoded: each token up to "&" is name "=" value; a token without "="
// is both name and value.
QueryPairs ParseQuery(std::string_view query);
// What the engine fetches to call the method: service "/" method "?" query.
std::string BuildMethodRequest(const std::string& service, const std::string& method, const QueryPairs& pairs);

// The service's file name without its extension ("svc/calc.asmx" gives calc).
std::string ShortServiceName(std::string_view service);
// "   Web Methods View - calc.Add(1, 2)": the rule's values, "()" without a rule.
std::string BuildMethodTitle(const WsdlMessage& method, const CWebServiceAssertion* rule);

// True when the text may go into a page-rule record: no CR and no FF.
bool FitsRuleRecord(std::string_view text);

// The answer's top-level elements named as the output parameters give their values (an
// element without text an empty one); parameters without such an element keep theirs.
// Returns the value read last ("" when none was read).
std::string ApplyAnswer(const XMLReader& answer, WsdlMessage& output);

// ---- The parameter grids' rows ----

enum class CellStyle { Label, Entry, Notice };
enum class CellColour { Grey, White, Green, Red };

struct GridCell {
    std::string text;
    CellStyle style = CellStyle::Label;
    CellColour colour = CellColour::Grey;
};

// -1 not compared (target or returned empty), 0 equal, 1 different.
int CompareRow(const std::string& target, const std::string& returned, const std::string& value);
CellColour ColourOfStatus(int status);
// A rule's status from its rows' statuses: 1 when any compared row differs, 0 when rows were
// compared and all matched, -1 when none was compared.
int RuleStatus(const std::vector<int>& rowStatuses);

// Name, Type, Value; one notice row without a method.
std::vector<std::array<GridCell, 3>> InputGridRows(const WsdlMessage* method, const CWebServiceAssertion* rule);
// Name, Type, Target Value, Returned Value; one notice row without a message. With a rule,
// its status becomes RuleStatus of the rows.
std::vector<std::array<GridCell, 4>> OutputGridRows(const WsdlMessage* output, CWebServiceAssertion* rule);
