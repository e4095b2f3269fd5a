#pragma once

// XMLReader holds one parsed XML document of the web-service views: a service description
// or a method's answer, both downloaded. Parsing goes through platform/xml: no network, no
// DTD loaded, no entity expanded, and at most kMaxXmlReaderBytes of text.
//
// Names are matched as a description names them, with namespaces: "s:schema" is the element
// schema of the XML Schema namespace under any prefix (or written literally "s:schema"); a
// name without a prefix matches that local name in any namespace, so "definitions" finds
// wsdl:definitions as well. Every failure is told through the notice with its fixed text.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;
using XmlNode = _xmlNode*;

namespace platform::xml {
class XmlDocument;
}

inline constexpr std::size_t kMaxXmlReaderBytes = 8u << 20;

class XMLReader {
public:
    using Notice = std::function<void(const std::string&)>;

    explicit XMLReader(Notice notice);
    ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    // Replaces the document by the text; false (the document is then empty) with "could not
    // init XMLReader" when the text is not a well-formed document or is too large.
    bool LoadXml(const std::string& text);
    bool Loaded() const;
    // The first child element of parent (of the document when parent is null) whose name
    // matches name; false when none does.
    bool FindChild(std::string_view name, XmlNode& node, XmlNode parent) const;
    // The text of the node's first child; false, with a notice and text unchanged, for a null
    // node or a node without children. A first child that is no text gives "".
    bool GetNodeText(XmlNode node, std::string& text) const;

    // The children that count: elements and text other than blanks, in order (comments,
    // processing instructions and a DTD do not count).
    static std::vector<XmlNode> ChildNodes(XmlNode parent);
    static bool NameMatches(XmlNode node, std::string_view name);
    // The node's name as written, prefix included; empty for a node that is no element.
    static std::string NodeName(XmlNode node);

    void Notify(const std::string& text) const;

private:
    Notice m_notice;
    std::unique_ptr<platform::xml::XmlDocument> m_document;
};

// The value of the node's attribute of that name (as written): "OK", else "could not find
// name attribute" whatever name was asked for.
std::string GetAttribute(XmlNode node, std::string_view name, std::string& value);
// The attributes "name" and "type": "OK", "could not find type", "could not find name" or
// "could not find name or type".
std::string GetNameAndType(XmlNode node, std::string& name, std::string& type);
// A qualified name without the prefix the node declares for it (tns:Add gives Add when tns
// names a namespace in scope); the text unchanged otherwise.
std::string LocalPartOf(XmlNode node, const std::string& qualifiedName);
