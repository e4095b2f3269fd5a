#pragma once

// What a page parser reads of the scan it works for. The site manager answers for a scan;
// a parser made without an owner (a single-page re-parse, the engine's tools) uses the
// defaults of ParseScanSettings, resolves no BASE and never stops early.

#include <cstdint>
#include <string>

// The scan parameters that shape tokens: agent 6 escapes blanks of anchor names as "%20";
// OPTION values are followed only with parse_option_value, and then only for the SELECT
// whose NAME or ONCHANGE equals the non-empty filter (both filters empty: every SELECT).
struct ParseScanSettings {
    std::int32_t agent = 0;
    bool parse_option_value = false;
    std::string select_name;
    std::string select_onchange;
    bool case_sensitive = false;  // URLs are compared as they are written
};

class IParseOwner {
public:
    virtual ~IParseOwner() = default;

    // The scan's stop flag; read at a document's first token, then every few dozen tokens.
    virtual bool stop_requested() const = 0;
    virtual const ParseScanSettings& parse_settings() const = 0;

    // Texts of the site root URI and of the site string (start) URI.
    virtual std::string site_root_text() const = 0;
    virtual std::string site_string_text() const = 0;

    // Resolves a relative reference against a base, localPrefix being the root folder of
    // local file sites; empty when either text cannot be parsed.
    virtual std::string resolve_relative_path(const std::string& base, const std::string& relative,
                                              const std::string& localPrefix) const = 0;
};
