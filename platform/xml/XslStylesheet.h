#pragma once

// A compiled XSLT 1.0 style sheet over libxslt, kept and reused for any number of
// transforms. Transforms run inside the guard rails of XmlSafety.h: a sheet may read files
// of its own folder only (its imports, includes and document('') of its neighbours), never
// the network, and may write nothing; a transform that tries is refused as a whole.

#include "XmlDocument.h"

#include <libxslt/xsltInternals.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::xml {

// A top-level parameter: its name and its value, passed as a string.
using XslParameters = std::vector<std::pair<std::string, std::string>>;

// The value as an XPath string literal: in apostrophes, in quotes when it holds an
// apostrophe, as concat() of both kinds when it holds both.
std::string XPathStringLiteral(const std::string& value);

class XslStylesheet {
public:
    // Compiles a copy of the sheet; on failure errors holds libxslt's reasons.
    bool Compile(const XmlDocument& sheet, std::string& errors);
    bool Compiled() const { return m_style != nullptr; }
    void Reset() { m_style.reset(); }

    // Applies the sheet to the document with the parameters (quoted here as string
    // literals) and serialises the result as UTF-8 text by the sheet's xsl:output method.
    bool Transform(const XmlDocument& data, const XslParameters& parameters, std::string& output,
                   std::string& errors) const;

private:
    struct FreeStyle {
        void operator()(xsltStylesheetPtr style) const { xsltFreeStylesheet(style); }
    };
    std::unique_ptr<xsltStylesheet, FreeStyle> m_style;
    std::string m_folder;  // the sheet's own folder, empty for a sheet loaded from text
};

}  // namespace platform::xml
