/*
 * Compiles an XSLT sheet once and applies it to data documents, giving UTF-8 text. Compile() keeps
 * the compiled sheet and its folder, and Transform() needs both: it opens a ReadScope on that
 * folder again, because document() reads files while the transform runs. Both methods gather
 * libxslt's messages in an ErrorCollector and fail if it noted a refusal, even when libxslt
 * returned a result.
 */
#include "XslStylesheet.h"

#include "XmlSafety.h"

#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <filesystem>

namespace platform::xml {

// XPath 1.0 literals have no escape character, so the delimiter has to be one the value does not
// contain.
std::string XPathStringLiteral(const std::string& value)
{
    if (value.find('\'') == std::string::npos)
        return "'" + value + "'";
    if (value.find('"') == std::string::npos)
        return "\"" + value + "\"";
    // Both kinds: the runs without an apostrophe in apostrophes, each apostrophe in quotes.
    std::string literal = "concat(";
    std::size_t start = 0;
    bool first = true;
    // For a'b"c the loop writes 'a', then "'", then 'b"c', giving concat('a',"'",'b"c',''). After
    // a trailing apostrophe start equals the size, and the empty run ends the loop.
    while (start <= value.size()) {
        const std::size_t quote = value.find('\'', start);
        const std::string run = value.substr(start, quote == std::string::npos ? std::string::npos : quote - start);
        if (!run.empty()) {
            literal += (first ? "'" : ",'") + run + "'";
            first = false;
        }
        if (quote == std::string::npos)
            break;
        literal += first ? "\"'\"" : ",\"'\"";
        first = false;
        start = quote + 1;
    }
    // concat() needs two arguments at least.
    return literal + ",'')";
}

bool XslStylesheet::Compile(const XmlDocument& sheet, std::string& errors)
{
    // Cleared first, so a failed compile leaves no sheet at all, not the earlier one.
    m_style.reset();
    m_folder.clear();
    if (!sheet.Loaded()) {
        errors = "no style sheet is loaded";
        return false;
    }
    ErrorCollector collector;
    const std::string folder =
        sheet.FilePath().empty() ? std::string() : std::filesystem::path(sheet.FilePath()).parent_path().string();
    ReadScope scope(folder);
    // libxslt takes the copy over, also when it fails to compile it.
    xmlDocPtr copy = xmlCopyDoc(sheet.Get(), 1);
    if (!copy) {
        errors = "out of memory";
        return false;
    }
    xsltStylesheetPtr style = xsltParseStylesheetDoc(copy);
    if (!style || style->errors > 0 || collector.Refused()) {
        if (style)
            xsltFreeStylesheet(style);
        else
            xmlFreeDoc(copy);
        errors = collector.Text();
        if (errors.empty())
            errors = "the document is not an XSLT style sheet";
        return false;
    }
    m_style.reset(style);
    m_folder = folder;
    return true;
}

bool XslStylesheet::Transform(const XmlDocument& data, const XslParameters& parameters, std::string& output,
                              std::string& errors) const
{
    output.clear();
    if (!m_style || !data.Loaded()) {
        errors = m_style ? "no data document is loaded" : "no style sheet is compiled";
        return false;
    }
    ErrorCollector collector;
    ReadScope scope(m_folder);

    std::vector<std::string> texts;
    texts.reserve(parameters.size() * 2);
    for (const auto& [name, value] : parameters) {
        texts.push_back(name);
        texts.push_back(XPathStringLiteral(value));
    }
    std::vector<const char*> params;
    // Pointers are taken only once texts is complete, since a growing vector would move the
    // strings. libxslt reads name, value pairs up to a null: title with Bob becomes "title",
    // "'Bob'", null. It evaluates values as XPath, where an unquoted Bob would select elements.
    for (const std::string& text : texts)
        params.push_back(text.c_str());
    params.push_back(nullptr);

    std::unique_ptr<xsltTransformContext, void (*)(xsltTransformContextPtr)> context(
        xsltNewTransformContext(m_style.get(), data.Get()), xsltFreeTransformContext);
    if (!context) {
        errors = "out of memory";
        return false;
    }
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> result(
        xsltApplyStylesheetUser(m_style.get(), data.Get(), params.data(), nullptr, nullptr, context.get()), xmlFreeDoc);
    // A result alone does not mean success: xsl:message with terminate="yes" stops the transform
    // and shows in the state.
    if (!result || context->state != XSLT_STATE_OK || collector.Refused()) {
        errors = collector.Text();
        if (errors.empty())
            errors = "the transform failed";
        return false;
    }

    // The text is always UTF-8, whatever encoding the sheet's xsl:output names, so that a
    // declaration or META tag the serialiser writes matches the bytes.
    xsltStylesheetPtr style = m_style.get();
    xmlChar* declared = style->encoding;
    style->encoding = reinterpret_cast<xmlChar*>(const_cast<char*>("UTF-8"));
    xmlChar* buffer = nullptr;
    int size = 0;
    const int saved = xsltSaveResultToString(&buffer, &size, result.get(), style);
    // Restored before any return, because xsltFreeStylesheet() frees this field and must not be
    // handed the literal.
    style->encoding = declared;
    if (saved != 0) {
        xmlFree(buffer);
        errors = collector.Text().empty() ? "the result could not be serialised" : collector.Text();
        return false;
    }
    // An empty result document gives no buffer and size 0; that is a success with empty output.
    output.assign(reinterpret_cast<const char*>(buffer), buffer ? static_cast<std::size_t>(size) : 0);
    xmlFree(buffer);
    return true;
}

}  // namespace platform::xml
