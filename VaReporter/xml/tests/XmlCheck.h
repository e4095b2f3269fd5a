#pragma once

// Checks a document with xmllint: well-formed, namespaces included.

#include "TestEnvironment.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace reportxml_test {

// xmllint's verdict on a document text: empty when it parses, else its messages.
inline std::string XmllintErrors(const std::string& text)
{
    testsupport::TempDir dir;
    const auto path = dir / "document.xml";
    std::ofstream(path, std::ios::binary) << text;
    const std::string command = "xmllint --noout '" + path.string() + "' 2>&1";
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            output += buffer;
        if (::pclose(pipe) != 0 && output.empty())
            output = "xmllint failed";
    } else {
        output = "xmllint could not be run";
    }
    return output;
}

}  // namespace reportxml_test
