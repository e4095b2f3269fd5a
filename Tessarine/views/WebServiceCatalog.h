#pragma once

// The model behind the Web Services View, without a window: the services of the site in
// the order of the engine's list, what their descriptions say (messages, parameters and one
// schema table per service), and the web-service page rules of their methods with the text
// that stores them in the scan parameters ("DotNetWebServices").
//
// The page-rule text is a sequence of records, each "\r\f" then name, service, method,
// query and target value, each followed by "\f". Records that name no method of the
// catalog (a service that could not be read, a method that is gone) are kept as they were
// and stored again after the placed ones, so a rule is never lost because a service was
// unreachable for a while.

#include "WebServiceModel.h"
#include "XMLReader.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class WebServiceCatalog {
public:
    explicit WebServiceCatalog(XMLReader::Notice notice);

    // Frees every service (messages, parameters, rules), the schema tables and the kept
    // records.
    void Clear();

    // The names of the engine's list: each name ends at a ";"; a name after the last ";" is
    // not used.
    static std::vector<std::string> SplitServiceList(std::string_view text);

    WebService& AddService(std::string name);
    const std::vector<std::unique_ptr<WebService>>& Services() const { return m_services; }

    // Reads the description text into the service's messages; every failure is told
    // through the notice and ends the reading (messages read before stay).
    void LoadServiceDescription(WebService& service, const std::string& description);
    // The schema of the document just loaded into the service's table: "OK" or the reason.
    std::string ReadSchema(const WebService& service);
    const std::vector<SchemaField>& SchemaOf(const WebService& service) const;

    // Appends to the method's rules those records of the text that name its service and
    // method exactly.
    static void ParseRules(WsdlMessage& method, std::string_view text);
    // ParseRules for every method of every service; the records no method took are kept.
    void PlaceRules(std::string_view text);
    // The page-rule text: every rule of every method in catalog order, then the kept records.
    std::string StoreRules() const;
    const std::vector<std::string>& UnplacedRecords() const { return m_unplaced; }

    XMLReader& Reader() { return m_reader; }

private:
    XMLReader m_reader;
    std::vector<std::unique_ptr<WebService>> m_services;
    std::map<const WebService*, std::vector<SchemaField>> m_schema;
    std::vector<std::string> m_unplaced;  // whole records, without their leading "\r\f"
};

// One record of the page-rule text, as StoreRules writes it.
std::string WebServiceRuleRecord(const CWebServiceAssertion& rule);
