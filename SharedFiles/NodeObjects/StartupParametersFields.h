#pragma once

// The elements of the scan-parameter XML in document order, with the record member each
// one carries. The writer and the reader both walk this table.

#include "StartupParameters.h"

#include <span>
#include <string>
#include <vector>

struct StartupParameterField {
    enum class Kind {
        Version,        // the fixed version text; no member
        Text,
        Password,       // text, encrypted in the XML
        Int,
        Long,           // int written with "%d", read as by atol
        Switch,         // 0 or 1
        List,           // one child per entry, named childName
        Realms,
        Aliases,
        SessionIds,
        PageRules,
        CompoundRules,
        WebServices,
        Quintor,
    };

    const char* name;
    Kind kind;
    std::string TStartupParameters::* text = nullptr;
    int TStartupParameters::* number = nullptr;
    std::uint8_t TStartupParameters::* flag = nullptr;
    std::vector<std::string> TStartupParameters::* list = nullptr;
    const char* childName = nullptr;
};

std::span<const StartupParameterField> startupParameterFields();
