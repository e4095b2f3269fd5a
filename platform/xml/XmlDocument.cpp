#include "XmlDocument.h"

#include "XmlSafety.h"

#include <libxml/parser.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform::xml {

namespace {

// No network, no error text on standard error (the reason is taken from the context);
// no XML_PARSE_DTDLOAD, so no external DTD is read.
constexpr int kDataOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
// What libxslt uses for its own sheets. Entity expansion and default attributes may ask
// for an external entity or DTD: the loader of XmlSafety refuses those outside the sheet's
// folder.
constexpr int kStylesheetOptions = kDataOptions | XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NOCDATA;

std::string TrimmedMessage(const char* message)
{
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Keeps the first error of a parse: the one that made the input ill-formed. What the parser
// says after it ("Premature end of data") only follows from it.
struct FirstError {
    bool seen = false;
    XmlParseError error;
};

void RecordFirstError(void* userData, xmlErrorPtr error)
{
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    auto* first = context ? static_cast<FirstError*>(context->_private) : nullptr;
    if (!first || first->seen || !error || error->level < XML_ERR_ERROR)
        return;
    first->seen = true;
    first->error = {error->line, TrimmedMessage(error->message)};
}

}  // namespace

XmlDocument::XmlDocument(XmlPurpose purpose) : m_purpose(purpose)
{
    InstallXmlSafety();
}

bool XmlDocument::LoadText(const std::string& text)
{
    return Parse(text, {});
}

bool XmlDocument::LoadFile(const std::string& pathOrUrl)
{
    const std::string path = LocalPathOf(pathOrUrl);
    if (path.empty() && !pathOrUrl.empty()) {
        m_error = {0, "'" + pathOrUrl + "' is not a local file: documents are read from local files only"};
        return false;
    }
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    std::ifstream in(absolute, std::ios::binary);
    if (path.empty() || error || !in) {
        m_error = {0, "cannot open '" + pathOrUrl + "': " + std::strerror(errno ? errno : ENOENT)};
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        m_error = {0, "cannot read '" + pathOrUrl + "'"};
        return false;
    }
    return Parse(bytes.str(), absolute.lexically_normal().string());
}

bool XmlDocument::Parse(const std::string& text, const std::string& filePath)
{
    ErrorCollector collector;
    // A style sheet's DTD and entities may come from its own folder; data reads nothing.
    const std::string folder =
        m_purpose == XmlPurpose::Stylesheet && !filePath.empty() ? std::filesystem::path(filePath).parent_path().string() : "";
    ReadScope scope(folder);
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!context) {
        m_error = {0, "out of memory"};
        return false;
    }
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        m_error = {0, "the document is larger than 2 GiB"};
        return false;
    }
    FirstError first;
    context->_private = &first;
    context->sax->serror = RecordFirstError;
    const int options = m_purpose == XmlPurpose::Stylesheet ? kStylesheetOptions : kDataOptions;
    xmlDocPtr doc = xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()),
                                      filePath.empty() ? nullptr : filePath.c_str(), nullptr, options);
    if (doc && collector.Refused()) {
        // A sheet that asks for an entity or DTD it may not read is refused whole.
        xmlFreeDoc(doc);
        m_error = {0, collector.Text()};
        return false;
    }
    if (!doc || !context->wellFormed) {
        if (doc)
            xmlFreeDoc(doc);
        const xmlError* last = xmlCtxtGetLastError(context.get());
        if (first.seen)
            m_error = first.error;
        else
            m_error = {last ? last->line : 0, last && last->message ? TrimmedMessage(last->message) : collector.Text()};
        if (m_error.reason.empty())
            m_error.reason = "the document is empty or not well formed";
        return false;
    }
    m_doc.reset(doc);
    m_filePath = filePath;
    m_error = {};
    return true;
}

std::string XmlDocument::Xml() const
{
    if (!m_doc)
        return {};
    xmlChar* buffer = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(m_doc.get(), &buffer, &size, "UTF-8");
    std::string text(reinterpret_cast<const char*>(buffer), buffer ? static_cast<std::size_t>(size) : 0);
    xmlFree(buffer);
    return text;
}

}  // namespace platform::xml
