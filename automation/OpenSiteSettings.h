#pragma once

// The settings a single-page check starts from: default scan parameters with the page's
// address as the start address, two levels deep, a web site for an http or https address
// and a local folder for a file address or drive path. Written as scan-parameter XML.

#include <string>

// Empty when the address names no known scheme.
std::string OpenSiteSettings(const std::string& url);
