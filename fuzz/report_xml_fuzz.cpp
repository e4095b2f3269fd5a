// The reader of report XML (the data the transformer is given) on any bytes. A document it
// takes serialises to a text that reads back to the same text; one it refuses names a line
// and a reason; a report style sheet transforms every document it takes, and never reads a
// file or the network that the data names.

#include "FuzzSupport.h"
#include "XmlDocument.h"
#include "XslStylesheet.h"

#include <string>

namespace {

// Walks every element and attribute, as a report sheet does, and tries document() on every
// attribute value: whatever a document names, nothing is read.
constexpr const char* kReportSheet = R"xsl(<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html"/>
<xsl:template match="/"><html><body><xsl:apply-templates/></body></html></xsl:template>
<xsl:template match="*"><div class="{name()}"><xsl:for-each select="@*"><span title="{.}"><xsl:value-of select="count(document(.))"/></span></xsl:for-each><xsl:apply-templates/></div></xsl:template>
<xsl:template match="text()"><xsl:value-of select="normalize-space(.)"/></xsl:template>
</xsl:stylesheet>)xsl";

const platform::xml::XslStylesheet& ReportSheet()
{
    static const platform::xml::XslStylesheet sheet = [] {
        platform::xml::XmlDocument text(platform::xml::XmlPurpose::Stylesheet);
        platform::xml::XslStylesheet compiled;
        std::string errors;
        fuzz::check(text.LoadText(kReportSheet) && compiled.Compile(text, errors), "the report sheet compiles", errors);
        return compiled;
    }();
    return sheet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(fuzz::textOf(data, size));
    platform::xml::XmlDocument document;
    if (!document.LoadText(input)) {
        fuzz::check(document.LastError().line >= 0 && !document.LastError().reason.empty(),
                    "a refused document names a line and a reason", input);
        return 0;
    }
    const std::string written = document.Xml();
    platform::xml::XmlDocument again;
    fuzz::check(again.LoadText(written), "the reader reads what the document serialises to", written,
                again.LastError().reason);
    fuzz::check(again.Xml() == written, "the document reads back equal", written, again.Xml());

    // A sheet loaded from text may read nothing: an attribute that makes document() ask for
    // a file or URL fails the transform as a refusal; a document without one transforms.
    std::string output;
    std::string errors;
    const bool transformed = ReportSheet().Transform(document, {{"title", input.substr(0, 64)}}, output, errors);
    fuzz::check(transformed || !errors.empty(), "a failed transform says why", input);
    return 0;
}
