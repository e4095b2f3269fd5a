// A library with its own copy of platform/xml, loaded by the tests as the program loads an
// in-process component that links one: XmlSecondCopyTransform transforms with this copy.

#include "XmlDocument.h"
#include "XslStylesheet.h"

#include <cstring>
#include <string>

// Applies the sheet file to the data text; 1 and the output, or 0 and the errors, in text
// (cut to size).
extern "C" __attribute__((visibility("default"))) int XmlSecondCopyTransform(const char* sheetPath,
                                                                             const char* dataText, char* text,
                                                                             unsigned long size)
{
    using namespace platform::xml;
    XmlDocument sheet(XmlPurpose::Stylesheet);
    XmlDocument data;
    XslStylesheet style;
    std::string output;
    std::string errors;
    const bool done = sheet.LoadFile(sheetPath) && data.LoadText(dataText) && style.Compile(sheet, errors) &&
                      style.Transform(data, {}, output, errors);
    const std::string& result = done ? output : (errors.empty() ? sheet.LastError().reason : errors);
    if (size > 0) {
        const std::size_t length = std::min<std::size_t>(result.size(), size - 1);
        std::memcpy(text, result.data(), length);
        text[length] = '\0';
    }
    return done ? 1 : 0;
}
