#pragma once

// The parts of a URI object that the virtual folder hierarchy reads to key a page and to
// fill its item.

#include <string>

struct HierarchyUri {
    bool isWeb = false;      // an http or https address
    std::string authority;   // host, optionally ":" and the port
    std::string path;
    std::string fileName;    // last path segment without query; "<default>" for a web
                             // address whose last segment holds no '.'
    std::string query;       // without "?"
    std::string normalized;  // the text that keys the page's node in the link graph
};
