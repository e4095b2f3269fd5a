/*
 * Reads service descriptions into messages with parameters, and shares out stored page rules among
 * the methods they name. A description's schema is read first into a table kept for each service,
 * because message parts may refer to schema elements instead of giving their own type. Rules can
 * be placed only once services and messages exist; records that match no method are kept as text
 * and written out again with the rest, so storing does not lose them.
 */
#include "WebServiceCatalog.h"

#include "RuleTextRecords.h"
#include "WebServiceRuleTexts.h"

#include <array>

namespace {

constexpr std::string_view kOk = "OK";

}  // namespace

WebServiceCatalog::WebServiceCatalog(XMLReader::Notice notice) : m_reader(std::move(notice)) {}

// The schema table is keyed by service addresses, so it must go together with the services; a
// later service could otherwise get an old address and find foreign fields.
void WebServiceCatalog::Clear()
{
    m_services.clear();
    m_schema.clear();
    m_unplaced.clear();
}

// A name counts only when a ";" closes it: "a;b;" gives a and b, and a text without ";" gives an
// empty list.
std::vector<std::string> WebServiceCatalog::SplitServiceList(std::string_view text)
{
    std::vector<std::string> names;
    for (std::size_t end = text.find(';'); end != std::string_view::npos; end = text.find(';')) {
        names.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return names;
}

// Each service is allocated on its own, so the returned reference, the schema keys and the
// messages' service pointers stay valid when the list grows.
WebService& WebServiceCatalog::AddService(std::string name)
{
    m_services.push_back(std::make_unique<WebService>(std::move(name)));
    return *m_services.back();
}

const std::vector<SchemaField>& WebServiceCatalog::SchemaOf(const WebService& service) const
{
    // A static empty table lets the function return a reference for a service without a schema
    // too, without adding an entry.
    static const std::vector<SchemaField> kNone;
    const auto found = m_schema.find(&service);
    return found == m_schema.end() ? kNone : found->second;
}

// Returns "OK" or the reason it stopped. Rows are appended as they are read, so those read before
// a failure remain in the service's table.
std::string WebServiceCatalog::ReadSchema(const WebService& service)
{
    std::vector<SchemaField>& table = m_schema[&service];
    XmlNode definitions = nullptr, types = nullptr, schema = nullptr;
    if (!m_reader.FindChild("definitions", definitions, nullptr))
        return "could not find <definitions>";
    if (!m_reader.FindChild("types", types, definitions))
        return "could not find <types>";
    if (!m_reader.FindChild("s:schema", schema, types))
        return "could not find <schema>";
    for (XmlNode element : XMLReader::ChildNodes(schema)) {
        if (!XMLReader::NameMatches(element, "s:element"))
            return "Error in obtaining element";
        std::string elementName;
        if (const std::string reason = GetAttribute(element, "name", elementName); reason != kOk)
            return reason;
        const std::vector<XmlNode> children = XMLReader::ChildNodes(element);
        // An element without children describes a single field itself and gives one row from its
        // own name and type.
        if (children.empty()) {
            SchemaField field {elementName, {}, {}};
            if (const std::string reason = GetNameAndType(element, field.m_sName, field.m_sType); reason != kOk)
                return reason;
            table.push_back(std::move(field));
            continue;
        }
        XmlNode complexType = nullptr, sequence = nullptr;
        // An element with children but no sequence inside a complex type adds no rows, and reading
        // goes on with the next one.
        if (!m_reader.FindChild("s:complexType", complexType, element) ||
            !m_reader.FindChild("s:sequence", sequence, complexType))
            continue;
        for (XmlNode item : XMLReader::ChildNodes(sequence)) {
            if (!XMLReader::NameMatches(item, "s:element"))
                return "Error in obtaining element for sequence";
            // Each row carries the outer element's name, by which message parts find it: an
            // element Add with the items a and b gives two rows, both under Add.
            SchemaField field {elementName, {}, {}};
            if (const std::string reason = GetNameAndType(item, field.m_sName, field.m_sType); reason != kOk)
                return reason;
            table.push_back(std::move(field));
        }
    }
    return std::string(kOk);
}

void WebServiceCatalog::LoadServiceDescription(WebService& service, const std::string& description)
{
    // ReadSchema appends to the table, so rows of an earlier description must go first or they
    // would appear twice.
    m_schema.erase(&service);
    if (!m_reader.LoadXml(description))
        return;
    // Without a complete schema no message is read, since parts that refer to elements could not
    // be resolved.
    if (const std::string result = ReadSchema(service); result != kOk) {
        m_reader.Notify(result);
        return;
    }
    XmlNode definitions = nullptr;
    if (!m_reader.FindChild("definitions", definitions, nullptr)) {
        m_reader.Notify("could not find <definitions>");
        return;
    }
    const std::vector<SchemaField>& table = SchemaOf(service);
    for (XmlNode child : XMLReader::ChildNodes(definitions)) {
        if (!XMLReader::NameMatches(child, "message"))
            continue;
        auto message = std::make_unique<WsdlMessage>(&service);
        // An error in a message ends the whole reading. The unfinished message is dropped, while
        // those already added to the service stay.
        if (const std::string reason = GetAttribute(child, "name", message->m_sName); reason != kOk) {
            m_reader.Notify(reason);
            return;
        }
        const std::vector<XmlNode> parts = XMLReader::ChildNodes(child);
        // A message without parts gets one placeholder parameter, which the input grid recognises
        // and shows without an entry field.
        if (parts.empty())
            message->m_params.push_back({std::string(kNoParameter), {}, {}, {}});
        for (XmlNode part : parts) {
            if (XMLReader::NodeName(part).empty()) {
                m_reader.Notify("Error in obtaining node looking for parts");
                return;
            }
            if (!XMLReader::NameMatches(part, "part")) {
                m_reader.Notify("node must be part");
                return;
            }
            WebParam param;
            // A part with its own name and type is one parameter. Otherwise it must name a schema
            // element, which is replaced by all the fields of that element.
            if (GetNameAndType(part, param.m_sName, param.m_sType) == kOk) {
                message->m_params.push_back(std::move(param));
                continue;
            }
            std::string element;
            if (const std::string reason = GetAttribute(part, "element", element); reason != kOk) {
                m_reader.Notify(reason);
                return;
            }
            // Table rows hold names without a prefix, so the prefix has to go before the
            // comparison: "s0:Add" finds the rows under "Add".
            element = element.starts_with("s0:") ? element.substr(3) : LocalPartOf(part, element);
            for (const SchemaField& field : table)
                if (field.m_sElement == element)
                    message->m_params.push_back({field.m_sName, field.m_sType, {}, {}});
        }
        service.m_messages.push_back(std::move(message));
    }
}

void WebServiceCatalog::ParseRules(WsdlMessage& method, std::string_view text)
{
    if (!method.m_pService)
        return;
    const std::string methodName = MethodNameOf(method.m_sName);
    for (std::string_view record : SplitRuleRecords(text)) {
        if (record.empty())
            continue;
        std::array<std::string, 5> fields;
        // Each call takes one field off the front of record, so the order matters: name, service,
        // method, query, expected value, the same order in which WebServiceRuleRecord writes them.
        for (std::string& field : fields)
            field = NextRuleField(record);
        // Both names must match, because two services may have methods of the same name. Records
        // of other methods are passed over here and are the concern of PlaceRules.
        if (fields[2] != methodName || fields[1] != method.m_pService->m_sName)
            continue;
        method.m_rules.Add(WebServiceRuleOfFields(std::move(fields)));
    }
}

// Works in two passes: the first offers the whole text to every method, the second looks for
// records that no method could have taken. Both use the same service and method comparison, so a
// record is either added as a rule or kept as text.
void WebServiceCatalog::PlaceRules(std::string_view text)
{
    m_unplaced.clear();
    for (const auto& service : m_services)
        for (const auto& message : service->m_messages)
            if (IsMethodMessage(message->m_sName))
                ParseRules(*message, text);
    for (std::string_view record : SplitRuleRecords(text)) {
        if (record.empty())
            continue;
        // The fields are read from a copy of the view, so record still covers the whole text when
        // it has to be kept.
        std::string_view rest = record;
        // The rule's name is read only to get past it; it plays no part in the placing.
        NextRuleField(rest);
        const std::string service = NextRuleField(rest);
        const std::string method = NextRuleField(rest);
        bool placed = false;
        for (const auto& held : m_services) {
            if (held->m_sName != service)
                continue;
            for (const auto& message : held->m_messages)
                placed = placed || (IsMethodMessage(message->m_sName) && MethodNameOf(message->m_sName) == method);
        }
        if (!placed)
            m_unplaced.emplace_back(record);
    }
}

// The record opens with CR and FF and ends every field with FF, the last one too, so an empty
// field still holds its place.
std::string WebServiceRuleRecord(const CWebServiceAssertion& rule)
{
    return "\r\f" + rule.m_sName + "\f" + rule.m_sService + "\f" + rule.m_sMethod + "\f" + rule.m_sQuery + "\f" +
           rule.m_sExpected + "\f";
}

std::string WebServiceCatalog::StoreRules() const
{
    std::string text;
    for (const auto& service : m_services)
        for (const auto& message : service->m_messages)
            for (const auto& rule : message->m_rules.rules())
                text += WebServiceRuleRecord(*rule);
    // Unplaced records follow the placed ones with their fields unchanged, and get the same
    // opening as a written rule. They can therefore be placed later, once their service is loaded.
    for (const std::string& record : m_unplaced)
        text += "\r\f" + record;
    return text;
}
