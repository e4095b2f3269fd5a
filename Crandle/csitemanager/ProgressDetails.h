#pragma once

// What a client reads from one progress message (see ProgressXml.h).

#include <string>
#include <string_view>

class CProgressDetails {
public:
    CProgressDetails() = default;

    // Fills the members of the message's kind from its elements; an element that is missing
    // leaves its member unchanged. A text that is not XML, or has no "K", changes nothing
    // and answers true; a kind other than 1 to 4 is stored and answers false.
    bool readXml(std::string_view xml);

    std::string m_sThread;       // "I" of kind 2
    std::string m_sUrl;          // "U"
    std::string m_sState;        // "S" of kind 2
    std::string m_sLevel;        // "L"
    std::string m_sDone;         // "D"
    std::string m_sRemaining;    // "T" of kind 1
    std::string m_sMessage;      // "S" of kind 3
    int m_nStartMark = 0;        // "R"
    int m_nPercent = 0;          // "I" of kind 3
    std::string m_sStatusText;   // "T" of kind 4
    double m_dKind = 0;          // "K"
};
