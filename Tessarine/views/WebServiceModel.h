#pragma once

// The web services of a site as the Web Services View shows them: each service with the
// messages of its description, each message with its parameters and, for a method, its
// web-service page rules. A message whose name holds "httpgetin" (in any case) is a method
// called over HTTP GET; the text before it is the method's name.

#include "WebServiceAssertion.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class WebService;

// A field of an element of a description's schema.
struct SchemaField {
    std::string m_sElement;  // the schema element it belongs to
    std::string m_sName;
    std::string m_sType;     // as written in the schema
};

struct WebParam {
    std::string m_sName;
    std::string m_sType;
    std::string m_sTarget;  // the value expected back (output parameters)
    std::string m_sValue;   // typed (input) or returned (output)
};

class WsdlMessage {
public:
    explicit WsdlMessage(WebService* service) : m_pService(service) {}

    WebService* m_pService;  // not owned
    std::string m_sName;     // as written, e.g. AddHttpGetIn
    std::vector<WebParam> m_params;
    WebServiceAssertionList m_rules;
};

class WebService {
public:
    explicit WebService(std::string name) : m_sName(std::move(name)) {}

    std::vector<std::unique_ptr<WsdlMessage>> m_messages;
    std::string m_sName;  // the service text as the engine lists it
};

// The parameter name of a message without parts.
inline constexpr std::string_view kNoParameter = "<None>";

// Where "httpgetin" begins in the message name, compared without regard to case; npos when
// the message is not a method.
std::size_t MethodMarkerPosition(std::string_view messageName);
bool IsMethodMessage(std::string_view messageName);
// The method name of a method message (AddHttpGetIn gives Add); the whole name otherwise.
std::string MethodNameOf(std::string_view messageName);
// The message of the method's service that carries its answer: the first whose lower-case
// name is the method name's lower-case text before "http" followed by "httpgetout"; null
// when there is none.
WsdlMessage* FindOutputMessage(const WsdlMessage& method);
