#pragma once

// A DOM document over libxml2, loaded from text or from a local file, with the parser's
// line and reason when the input is not well formed. Parsing never touches the network and
// loads no external entity or DTD (see XmlSafety.h). A style sheet keeps its file's path
// as its base, so that its imports and document('') resolve beside it.

#include <libxml/tree.h>

#include <memory>
#include <string>

namespace platform::xml {

enum class XmlPurpose {
    Data,        // entities stay as they are written
    Stylesheet,  // internal entities expanded, CDATA merged into text, as XSLT reads a sheet
};

struct XmlParseError {
    int line = 0;  // 0 when the input could not be read at all
    std::string reason;
};

class XmlDocument {
public:
    explicit XmlDocument(XmlPurpose purpose = XmlPurpose::Data);

    // Replaces the document by the parsed text; on failure the document is left as it was
    // and LastError() tells why.
    bool LoadText(const std::string& text);
    // The same from a local file, given as a path or a "file:" URL; any other URL is
    // refused (no network access).
    bool LoadFile(const std::string& pathOrUrl);

    bool Loaded() const { return m_doc != nullptr; }
    // The document serialised as UTF-8 text; empty for a document never loaded.
    std::string Xml() const;
    // The file the document came from (absolute), empty for one loaded from text.
    const std::string& FilePath() const { return m_filePath; }
    const XmlParseError& LastError() const { return m_error; }
    xmlDocPtr Get() const { return m_doc.get(); }

private:
    bool Parse(const std::string& text, const std::string& filePath);

    struct FreeDoc {
        void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
    };
    XmlPurpose m_purpose;
    std::unique_ptr<xmlDoc, FreeDoc> m_doc;
    std::string m_filePath;
    XmlParseError m_error;
};

}  // namespace platform::xml
