#pragma once

// An independent reading of a site folder for the fixture tests: follows every href and
// src from the start page the way a crawl would (redirects and robots exclusions given by
// the caller) and gathers the same facts the fixtures promise.

#include "FixtureSite.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sitewalk {

struct Rules {
    std::map<std::string, std::string> redirects;  // address -> target
    std::vector<std::string> disallowed;           // path prefixes not fetched
};

testsupport::FixtureFacts walk(const std::filesystem::path& root, const std::string& start, const Rules& rules = {});

}  // namespace sitewalk
