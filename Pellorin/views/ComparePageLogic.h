#pragma once

// The site-map comparison page without its window: the default report folder and the save
// that checks both site maps and the report folder (an absolute path; a missing one is
// offered for creation) and stores one settings block per site map.

#include "WizardMessage.h"

#include <functional>
#include <string>

class CScheduleInfo;

class ComparePageLogic {
public:
    struct Fields {
        std::string baseline;
        std::string comparison;
        std::string reportFolder;
    };
    // Asks the user a Yes/No question; true for Yes.
    using Confirm = std::function<bool(const WizardMessage& question)>;

    // The boxes of a first show: an event without a report folder gets the data folder's
    // "Compare".
    static Fields Load(CScheduleInfo& event);
    // The site-map paths are stored as typed (they may hold date groups expanded at run
    // time); the three texts are written into the event before the checks.
    static WizardRefusal Save(CScheduleInfo& event, const Fields& fields, const Confirm& confirmCreate);
};
