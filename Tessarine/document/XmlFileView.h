#pragma once

// A view that shows an XML file through the style sheet it names (the Scan Parameters and
// Site Properties tabs), as the document hands it a file.

#include <string>

class IXmlFileView {
public:
    virtual ~IXmlFileView() = default;
    virtual void LoadXmlFile(const std::string& path) = 0;
};
