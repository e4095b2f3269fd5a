/*
 * Parses one text into a libxml2 tree and walks it by name. A caller loads with LoadXml, steps
 * down with FindChild, starting from a null parent, and reads values with GetNodeText or the
 * attribute functions. The nodes handed out are plain pointers into the tree that m_document owns,
 * so they must not be used after the next LoadXml or after the reader is gone.
 */
#include "XMLReader.h"

#include "XmlDocument.h"

#include <libxml/tree.h>

#include <map>

namespace {

// The namespaces of the prefixes a description's names are written with.
const std::map<std::string_view, std::string_view> kPrefixNamespaces = {
    {"s", "http://www.w3.org/2001/XMLSchema"},
    {"wsdl", "http://schemas.xmlsoap.org/wsdl/"},
};

std::string_view TextOf(const xmlChar* text)
{
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

bool IsBlank(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

XMLReader::XMLReader(Notice notice) : m_notice(std::move(notice)) {}

// Defined here because the header only declares XmlDocument, and unique_ptr needs the complete
// type to delete it.
XMLReader::~XMLReader() = default;

void XMLReader::Notify(const std::string& text) const
{
    if (m_notice)
        m_notice(text);
}

bool XMLReader::LoadXml(const std::string& text)
{
    // Dropped before parsing, so a failed load leaves no earlier document to be read by mistake.
    m_document.reset();
    auto document = std::make_unique<platform::xml::XmlDocument>();
    // The size is tested first, so a text over the limit never reaches the parser; one of exactly
    // 8,388,608 bytes still does.
    if (text.size() > kMaxXmlReaderBytes || !document->LoadText(text)) {
        Notify("could not init XMLReader");
        return false;
    }
    m_document = std::move(document);
    return true;
}

bool XMLReader::Loaded() const
{
    return m_document && m_document->Loaded();
}

std::vector<XmlNode> XMLReader::ChildNodes(XmlNode parent)
{
    std::vector<XmlNode> children;
    for (XmlNode child = parent ? parent->children : nullptr; child; child = child->next) {
        // Indentation between tags is parsed as blank text nodes, which are left out here; a CDATA
        // section counts even when it is blank.
        if (child->type == XML_ELEMENT_NODE || child->type == XML_CDATA_SECTION_NODE ||
            child->type == XML_ENTITY_REF_NODE || (child->type == XML_TEXT_NODE && !IsBlank(TextOf(child->content))))
            children.push_back(child);
    }
    return children;
}

std::string XMLReader::NodeName(XmlNode node)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return {};
    std::string name;
    if (node->ns && node->ns->prefix)
        name = std::string(TextOf(node->ns->prefix)) + ":";
    return name + std::string(TextOf(node->name));
}

bool XMLReader::NameMatches(XmlNode node, std::string_view name)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return false;
    const std::size_t colon = name.find(':');
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    if (TextOf(node->name) != local)
        return false;
    // A name without a prefix is settled by its local part; one with a prefix also matches when
    // the element is written with that same prefix, whatever namespace it stands for.
    if (colon == std::string_view::npos || NodeName(node) == name)
        return true;
    // For "s:schema", an element written xsd:schema matches here if its namespace is the XML
    // Schema one; a prefix missing from the table matches nothing further.
    const auto known = kPrefixNamespaces.find(name.substr(0, colon));
    return known != kPrefixNamespaces.end() && node->ns && TextOf(node->ns->href) == known->second;
}

bool XMLReader::FindChild(std::string_view name, XmlNode& node, XmlNode parent) const
{
    if (!parent && !Loaded())
        return false;
    // libxml2 lays out the leading fields of a document and a node alike, children included, so
    // ChildNodes can walk the document as if it were a node.
    const XmlNode from = parent ? parent : reinterpret_cast<XmlNode>(m_document->Get());
    for (XmlNode child : ChildNodes(from)) {
        if (NameMatches(child, name)) {
            node = child;
            return true;
        }
    }
    return false;
}

bool XMLReader::GetNodeText(XmlNode node, std::string& text) const
{
    if (!node) {
        Notify("Current node cannot be 0");
        return false;
    }
    // Taken directly rather than through ChildNodes, so blank text counts as a value, and an
    // element before the text hides it.
    const XmlNode first = node->children;
    if (!first) {
        Notify("no value for tag");
        return false;
    }
    text = first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE ? std::string(TextOf(first->content))
                                                                               : std::string();
    return true;
}

std::string GetAttribute(XmlNode node, std::string_view name, std::string& value)
{
    for (xmlAttrPtr attribute = node ? node->properties : nullptr; attribute; attribute = attribute->next) {
        // An attribute with a namespace prefix is passed over, even if its local name is the one
        // asked for.
        if (TextOf(attribute->name) != name || attribute->ns)
            continue;
        // The returned string is allocated by libxml2, hence the copy before xmlFree; TextOf turns
        // a null result into "".
        xmlChar* text = xmlNodeListGetString(node->doc, attribute->children, 1);
        value = std::string(TextOf(text));
        xmlFree(text);
        return "OK";
    }
    return "could not find name attribute";
}

std::string GetNameAndType(XmlNode node, std::string& name, std::string& type)
{
    // Both are read before the result is chosen, so the one present is filled in even when the
    // other is missing.
    const bool hasName = GetAttribute(node, "name", name) == "OK";
    const bool hasType = GetAttribute(node, "type", type) == "OK";
    if (hasName && hasType)
        return "OK";
    if (hasName)
        return "could not find type";
    if (hasType)
        return "could not find name";
    return "could not find name or type";
}

std::string LocalPartOf(XmlNode node, const std::string& qualifiedName)
{
    const std::size_t colon = qualifiedName.find(':');
    if (colon == std::string::npos || !node)
        return qualifiedName;
    const std::string prefix = qualifiedName.substr(0, colon);
    // The prefix is looked up on the node and its ancestors; without a declaration the colon is
    // taken as part of the name.
    if (xmlSearchNs(node->doc, node, reinterpret_cast<const xmlChar*>(prefix.c_str())))
        return qualifiedName.substr(colon + 1);
    return qualifiedName;
}
