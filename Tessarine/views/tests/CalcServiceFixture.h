/*
 * Supplies fixed XML for tests of the description reading and of the answers. The description
 * holds three GET methods: Add with two parameters, Echo with one and Ping with none. AnswerOf
 * builds the matching reply from the schema element that a method's output message refers to.
 */
#pragma once

// A calculator service as a loopback peer serves it to the web-service views' tests: its
// description (HTTP GET and SOAP messages, as a .NET server writes them) and its answers.

#include <string>

namespace webservicetest {

// The WSDL namespace is the default one, so its elements carry no prefix while the schema's carry
// "s:". The SOAP messages lack "httpgetin" in their names and so are no methods. PingHttpGetIn has
// no part, the case of a method without parameters. Add's a and b are s:string in the GET message
// but s:int in the schema.
inline const std::string kCalcDescription = R"WSDL(<?xml version="1.0" encoding="utf-8"?>
<definitions xmlns:s="http://www.w3.org/2001/XMLSchema" xmlns:s0="http://tempuri.org/" xmlns="http://schemas.xmlsoap.org/wsdl/" targetNamespace="http://tempuri.org/">
  <types>
    <s:schema elementFormDefault="qualified" targetNamespace="http://tempuri.org/">
      <s:element name="Add">
        <s:complexType>
          <s:sequence>
            <s:element minOccurs="1" maxOccurs="1" name="a" type="s:int" />
            <s:element minOccurs="1" maxOccurs="1" name="b" type="s:int" />
          </s:sequence>
        </s:complexType>
      </s:element>
      <s:element name="AddResponse">
        <s:complexType>
          <s:sequence>
            <s:element minOccurs="1" maxOccurs="1" name="AddResult" type="s:int" />
          </s:sequence>
        </s:complexType>
      </s:element>
      <s:element name="Echo">
        <s:complexType />
      </s:element>
      <s:element name="int" type="s:int" />
      <s:element name="string" nillable="true" type="s:string" />
    </s:schema>
  </types>
  <message name="AddSoapIn">
    <part name="parameters" element="s0:Add" />
  </message>
  <message name="AddSoapOut">
    <part name="parameters" element="s0:AddResponse" />
  </message>
  <message name="AddHttpGetIn">
    <part name="a" type="s:string" />
    <part name="b" type="s:string" />
  </message>
  <message name="AddHttpGetOut">
    <part name="Body" element="s0:int" />
  </message>
  <message name="EchoHttpGetIn">
    <part name="text" type="s:string" />
  </message>
  <message name="EchoHttpGetOut">
    <part name="Body" element="s0:string" />
  </message>
  <message name="PingHttpGetIn" />
  <message name="PingHttpGetOut">
    <part name="Body" element="s0:string" />
  </message>
  <portType name="CalcHttpGet">
    <operation name="Add">
      <input message="s0:AddHttpGetIn" />
      <output message="s0:AddHttpGetOut" />
    </operation>
  </portType>
  <service name="Calc" />
</definitions>
)WSDL";

// The answer of a method whose output message carries the schema element name.
inline std::string AnswerOf(const std::string& element, const std::string& value)
{
    // AddHttpGetOut refers to s0:int, so AnswerOf("int", "5") gives an int element holding 5. The
    // value is inserted unescaped, so markup in it becomes child nodes, and an empty value leaves
    // the element without children.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<" + element + " xmlns=\"http://tempuri.org/\">" + value +
           "</" + element + ">";
}

}  // namespace webservicetest
