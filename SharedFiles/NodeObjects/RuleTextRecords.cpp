// Splitting the joined rule texts of the scan parameters into records and fields.

#include "RuleTextRecords.h"

#include "StartupParameters.h"

namespace {

constexpr std::string_view kRecordSeparator = "\r\f";

}  // namespace

// The text "\r\fA\fB\r\fC" gives the records "A\fB" and "C". The views point into the caller's
// text, which must outlive them.
std::vector<std::string_view> SplitRuleRecords(std::string_view text)
{
    std::vector<std::string_view> records;
    auto at = text.find(kRecordSeparator);
    while (at != std::string_view::npos) {
        const auto start = at + kRecordSeparator.size();
        at = text.find(kRecordSeparator, start);
        records.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    }
    return records;
}

// From "a\fb" it returns "a" and leaves "b". A last field leaves rest empty with or without its
// closing FF.
std::string NextRuleField(std::string_view& rest)
{
    const auto end = rest.find(TStartupParameters::kFF);
    std::string field(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return field;
}
