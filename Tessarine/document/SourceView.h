#pragma once

// The source view as the document fills it with the selected page's text.

#include <string>

class ISourceView {
public:
    virtual ~ISourceView() = default;
    // The file the text is of, the text (or the failure shown in its place) and whether the
    // view may edit it.
    virtual void SetSource(const std::string& file, const std::string& text, bool readOnly) = 0;
};
