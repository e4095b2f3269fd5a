// The web-service views without a window: descriptions read into services, messages and
// parameters (with the reasons a broken one gives, other prefixes of the same namespaces,
// and no network for a DTD or an external entity), page-rule texts read and stored back,
// and the calls' queries, titles, grid rows and verdicts.

#include "CalcServiceFixture.h"
#include "WebMethodCall.h"
#include "WebServiceCatalog.h"

#include "LoopbackPeers.h"

#include <gtest/gtest.h>

namespace {

using webservicetest::kCalcDescription;

// The messages of a service as "name[param:type,...]" joined by blanks.
std::string Summary(const WebService& service)
{
    // A blank is put in only once the text is non-empty, so the result has none at its start or
    // end. A message without parameters shows as M[], which differs from [<None>:], where the
    // message holds one placeholder parameter with an empty type.
    std::string text;
    for (const auto& message : service.m_messages) {
        text += (text.empty() ? "" : " ") + message->m_sName + "[";
        for (std::size_t i = 0; i < message->m_params.size(); ++i)
            text += (i ? "," : "") + message->m_params[i].m_sName + ":" + message->m_params[i].m_sType;
        text += "]";
    }
    return text;
}

// What one load leaves behind, copied out so that it outlives the catalog that produced it.
struct Loaded {
    std::string summary;
    std::vector<std::string> notices;
};

// Reads one description into a fresh catalog. A failed load is told by its notices, and the
// summary still shows the messages read before the failure, so a case can check both halves.
Loaded Load(const std::string& description)
{
    Loaded result;
    // The callback writes into result by reference, so result is declared before the catalog and
    // outlives it.
    WebServiceCatalog catalog([&](const std::string& text) { result.notices.push_back(text); });
    WebService& service = catalog.AddService("svc/calc.asmx");
    catalog.LoadServiceDescription(service, description);
    result.summary = Summary(service);
    return result;
}

// Wraps a schema body and a run of messages in the smallest description around them. Schema names
// take the prefix s and element references the prefix s0; definitions, types, message and part
// stay without a prefix and without a default namespace.
std::string Definitions(const std::string& schema, const std::string& messages)
{
    return "<definitions xmlns:s=\"http://www.w3.org/2001/XMLSchema\" xmlns:s0=\"http://tempuri.org/\">"
           "<types><s:schema>" +
           schema + "</s:schema></types>" + messages + "</definitions>";
}

TEST(WebServiceDescriptions, ReadIntoMessagesAndParametersOrGiveTheirReason)
{
    // A sound element with two int fields. Cases about faulty messages use it so that the schema
    // is read without a notice and the fault lies in the message part alone.
    const std::string addElement =
        "<s:element name=\"Add\"><s:complexType><s:sequence><s:element name=\"a\" type=\"s:int\"/>"
        "<s:element name=\"b\" type=\"s:int\"/></s:sequence></s:complexType></s:element>";
    // The rows pin how far reading gets. A fault in the schema stops it before the messages, so
    // the stray complexType gives an empty summary. A fault in message B leaves A, read before it,
    // in place. A reference that finds no element, or one without a sequence, gives no parameter
    // and no notice. An element with a type of its own, such as int, becomes a single parameter.
    // The oversized row is well-formed and exceeds the limit by just its two tags.
    const struct {
        const char* label;
        std::string description;
        std::string summary;
        // The exact notices in order; an empty list demands that the load stays silent.
        std::vector<std::string> notices;
    } cases[] = {
        {"the calculator",
         kCalcDescription,
         "AddSoapIn[a:s:int,b:s:int] AddSoapOut[AddResult:s:int] AddHttpGetIn[a:s:string,b:s:string] "
         "AddHttpGetOut[int:s:int] EchoHttpGetIn[text:s:string] EchoHttpGetOut[string:s:string] "
         "PingHttpGetIn[<None>:] PingHttpGetOut[string:s:string]",
         {}},
        {"other prefixes of the same namespaces",
         "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:tns=\"http://tempuri.org/\"><wsdl:types><xsd:schema><xsd:element name=\"Add\"><xsd:complexType>"
         "<xsd:sequence><xsd:element name=\"a\" type=\"xsd:int\"/></xsd:sequence></xsd:complexType></xsd:element>"
         "</xsd:schema></wsdl:types><wsdl:message name=\"AddSoapIn\"><wsdl:part name=\"p\" element=\"tns:Add\"/>"
         "</wsdl:message><wsdl:message name=\"AddHttpGetIn\"><wsdl:part name=\"a\" type=\"xsd:string\"/></wsdl:message>"
         "</wsdl:definitions>",
         "AddSoapIn[a:xsd:int] AddHttpGetIn[a:xsd:string]",
         {}},
        {"an undeclared prefix is looked up literally",
         Definitions(addElement, "<message name=\"M\"><part name=\"p\" element=\"zz:Add\"/></message>"),
         "M[]",
         {}},
        {"a complexType straight in the schema",
         Definitions("<s:complexType name=\"T\"/>" + addElement, "<message name=\"AddHttpGetIn\"/>"),
         "",
         {"Error in obtaining element"}},
        {"an element without a sequence adds nothing and reading goes on",
         Definitions("<s:element name=\"Add\"><s:annotation/></s:element><s:element name=\"int\" type=\"s:int\"/>",
                     "<message name=\"M\"><part name=\"p\" element=\"s0:Add\"/><part name=\"q\" element=\"s0:int\"/></message>"),
         "M[int:s:int]",
         {}},
        {"a part with neither name and type nor element",
         Definitions(addElement, "<message name=\"A\"/><message name=\"B\"><part name=\"p\"/></message>"),
         "A[<None>:]",
         {"could not find name attribute"}},
        {"a part that is no part",
         Definitions(addElement, "<message name=\"B\"><input/></message>"), "", {"node must be part"}},
        {"a message without a name", Definitions(addElement, "<message/>"), "", {"could not find name attribute"}},
        {"a schema element without a type", Definitions("<s:element name=\"x\"/>", ""), "", {"could not find type"}},
        {"a sequence holding something else",
         Definitions("<s:element name=\"x\"><s:complexType><s:sequence><s:any/></s:sequence></s:complexType></s:element>",
                     ""),
         "",
         {"Error in obtaining element for sequence"}},
        {"no types", "<definitions/>", "", {"could not find <types>"}},
        {"no schema", "<definitions><types/></definitions>", "", {"could not find <schema>"}},
        {"no definitions", "<html><body>not a description</body></html>", "", {"could not find <definitions>"}},
        {"not XML", "<definitions><types>", "", {"could not init XMLReader"}},
        {"an empty answer", "", "", {"could not init XMLReader"}},
        {"too large", "<definitions>" + std::string(kMaxXmlReaderBytes, ' ') + "</definitions>", "",
         {"could not init XMLReader"}},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(c.label);
        const Loaded loaded = Load(c.description);
        EXPECT_EQ(loaded.summary, c.summary);
        EXPECT_EQ(loaded.notices, c.notices);
    }
}

TEST(WebServiceDescriptions, MethodsAreTheHttpGetInMessagesInAnyCase)
{
    // The ending is matched in any case while the text before it is kept as written, so both
    // spellings give Add.
    EXPECT_EQ(MethodNameOf("AddHttpGetIn"), "Add");
    EXPECT_EQ(MethodNameOf("AddHTTPGETIN"), "Add");
    EXPECT_FALSE(IsMethodMessage("AddHttpGetOut"));
    EXPECT_FALSE(IsMethodMessage("AddSoapIn"));

    // An empty callback is enough here: the calculator row above shows that this description
    // raises no notice.
    WebServiceCatalog catalog({});
    WebService& service = catalog.AddService("calc.asmx");
    catalog.LoadServiceDescription(service, kCalcDescription);
    // Guards the fixed indexes below, which follow the order of the calculator's summary: 0 is
    // AddSoapIn, 2 is AddHttpGetIn and 6 is PingHttpGetIn. Adding a message ahead of these in the
    // fixture shifts them.
    ASSERT_EQ(service.m_messages.size(), 8u);
    const WsdlMessage& add = *service.m_messages[2];
    ASSERT_EQ(add.m_sName, "AddHttpGetIn");
    // Stops the test on a null result, which the next line would dereference.
    ASSERT_NE(FindOutputMessage(add), nullptr);
    EXPECT_EQ(FindOutputMessage(add)->m_sName, "AddHttpGetOut");
    EXPECT_EQ(FindOutputMessage(*service.m_messages[0]), nullptr);  // AddSoapIn: no "httpgetout" of it
}

// Each service keeps its own schema: two services that both define Add give each method the
// fields of its own.
TEST(WebServiceDescriptions, SameNamedElementsOfTwoServicesStayApart)
{
    WebServiceCatalog catalog({});
    WebService& first = catalog.AddService("one.asmx");
    WebService& second = catalog.AddService("two.asmx");
    // The two-int Add is loaded first, so a schema shared by the services could answer the second
    // one's reference with a and b in place of x.
    catalog.LoadServiceDescription(first, kCalcDescription);
    catalog.LoadServiceDescription(
        second, Definitions("<s:element name=\"Add\"><s:complexType><s:sequence><s:element name=\"x\" type=\"s:long\"/>"
                            "</s:sequence></s:complexType></s:element>",
                            "<message name=\"AddSoapIn\"><part name=\"p\" element=\"s0:Add\"/></message>"));
    EXPECT_EQ(Summary(second), "AddSoapIn[x:s:long]");
    // The first 27 characters are the whole first message with its closing blank. They are read
    // after the second load, so a change made by that load to the first service would show.
    EXPECT_EQ(Summary(first).substr(0, 27), "AddSoapIn[a:s:int,b:s:int] ");
}

// A DTD or an entity that names a file or the peer's address is never fetched: the peer sees
// no request and the document reads without its content.
TEST(WebServiceDescriptions, NeitherADtdNorAnExternalEntityIsFetched)
{
    // The peer listens on this machine and records requests, so a fetch would leave a trace in it.
    loopback::HttpPeer peer;
    const std::string address = "http://127.0.0.1:" + std::to_string(peer.port());
    // The description is cut at its root element and given a new prolog, because an XML
    // declaration may stand only at the very start and the DOCTYPE must come before the root.
    const std::string dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE definitions SYSTEM \"" + address +
                            "/text\">\n" + kCalcDescription.substr(kCalcDescription.find("<definitions"));
    // The internal subset declares two external entities, one over HTTP and one to a local file,
    // and the element's content is nothing but references to them.
    const std::string entity = "<?xml version=\"1.0\"?>\n<!DOCTYPE int [<!ENTITY peer SYSTEM \"" + address +
                               "/text\"><!ENTITY file SYSTEM \"file:///etc/hostname\">]><int>&peer;&file;</int>";
    // The first nine characters are the first message's name, which shows that the description was
    // still read although its DTD was not loaded.
    EXPECT_EQ(Load(dtd).summary.substr(0, 9), "AddSoapIn");

    std::vector<std::string> notices;
    XMLReader reader([&](const std::string& text) { notices.push_back(text); });
    ASSERT_TRUE(reader.LoadXml(entity));
    WsdlMessage output(nullptr);
    // The old value tells an answer that set the parameter to empty from one that never touched
    // it.
    output.m_params.push_back({"int", "s:int", {}, "old"});
    EXPECT_EQ(ApplyAnswer(reader, output), "");
    EXPECT_EQ(output.m_params[0].m_sValue, "");
    // No notice is expected here, unlike the plain empty element in AnswersGiveTheOutputValues,
    // which gives "no value for tag".
    EXPECT_TRUE(notices.empty());
    // Checked last so that it covers both documents, the DTD and the entities.
    EXPECT_TRUE(peer.requests().empty());
}

// Gives null for an index past the end. The method's rule list keeps ownership, so the pointer
// must not be used after DeleteAll.
CWebServiceAssertion* RuleOf(const WsdlMessage& method, std::size_t index)
{
    return index < method.m_rules.size() ? method.m_rules.rules()[index].get() : nullptr;
}

TEST(WebServiceRuleTexts, ReadByExactServiceAndMethodAndStoredBackByteForByte)
{
    WebServiceCatalog catalog({});
    WebService& calc = catalog.AddService("svc/calc.asmx");
    WebService& other = catalog.AddService("svc/other.asmx");
    // Rules are placed on messages that already exist, so both descriptions are loaded before the
    // first PlaceRules.
    catalog.LoadServiceDescription(calc, kCalcDescription);
    catalog.LoadServiceDescription(other, kCalcDescription);
    WsdlMessage& calcAdd = *calc.m_messages[2];
    WsdlMessage& otherAdd = *other.m_messages[2];
    WsdlMessage& otherPing = *other.m_messages[6];

    // A record opens with CR FF, followed by name, service, method, query and expected value, each
    // ended by FF. This one reads as rule sum for Add of svc/calc.asmx with query a=2&b=3 and
    // expected value 5.
    const std::string sum = "\r\fsum\fsvc/calc.asmx\fAdd\fa=2&b=3\f5\f";
    const std::string otherSum = "\r\fsum\fsvc/other.asmx\fAdd\fa=1&b=1\f2\f";
    const std::string ping = "\r\fping\fsvc/other.asmx\fPing\f\fpong\f";
    // This record and the next two find no method: one names a method that calc lacks, one a
    // service that is not in the catalog, and one differs from calc's Add only in case.
    const std::string gone = "\r\fold\fsvc/calc.asmx\fSubtract\fa=1\f0\f";
    const std::string unreachable = "\r\fdown\fsvc/down.asmx\fAdd\f\f\f";
    const std::string wrongCase = "\r\fcase\fSVC/calc.asmx\fadd\f\f\f";
    const struct {
        const char* label;
        std::string text;
        std::vector<std::string> calcAdd, otherAdd, otherPing;
        // The text StoreRules gives back. Placed rules come in catalog order, not in the order
        // read: otherSum before sum is stored as sum, then otherSum. Unplaced records follow in
        // the order they were read.
        std::string stored;
    } cases[] = {
        {"empty", "", {}, {}, {}, ""},
        {"leading junk is no record", "junk\fbefore" + sum, {"sum"}, {}, {}, sum},
        {"two services with the same method", otherSum + sum + ping, {"sum"}, {"sum"}, {"ping"}, sum + otherSum + ping},
        {"unplaced rules are kept after the placed ones", gone + unreachable + wrongCase + sum, {"sum"}, {}, {},
         sum + gone + unreachable + wrongCase},
        {"an empty record is skipped", std::string("\r\f") + sum, {"sum"}, {}, {}, sum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The methods are shared by the rows, so their rules are cleared by hand. Unplaced records
        // are not held by a method; the last row, which runs after the one with three of them,
        // expects only sum back, so PlaceRules has to start that list afresh.
        for (WsdlMessage* method : {&calcAdd, &otherAdd, &otherPing})
            method->m_rules.DeleteAll();
        catalog.PlaceRules(c.text);
        const auto names = [](const WsdlMessage& method) {
            std::vector<std::string> result;
            for (const auto& rule : method.m_rules.rules())
                result.push_back(rule->m_sName);
            return result;
        };
        EXPECT_EQ(names(calcAdd), c.calcAdd);
        EXPECT_EQ(names(otherAdd), c.otherAdd);
        EXPECT_EQ(names(otherPing), c.otherPing);
        EXPECT_EQ(catalog.StoreRules(), c.stored);
    }

    // A rule's fields as read; a record short of separators ends its last field at the end.
    calcAdd.m_rules.DeleteAll();
    // The second record stops inside its query: the end of the text closes a=1, and the expected
    // value, never reached, stays empty.
    catalog.PlaceRules(sum + "\r\fshort\fsvc/calc.asmx\fAdd\fa=1");
    // RuleOf gives null past the end, so the count has to hold before the results are
    // dereferenced.
    ASSERT_EQ(calcAdd.m_rules.size(), 2u);
    const CWebServiceAssertion& read = *RuleOf(calcAdd, 0);
    EXPECT_EQ(read.m_sService, "svc/calc.asmx");
    EXPECT_EQ(read.m_sMethod, "Add");
    EXPECT_EQ(read.m_sQuery, "a=2&b=3");
    EXPECT_EQ(read.m_sExpected, "5");
    // The stored text carries no verdict, so a rule that was just read counts as not run.
    EXPECT_EQ(read.m_nOutcome, CWebServiceAssertion::kNotRun);
    EXPECT_EQ(RuleOf(calcAdd, 1)->m_sQuery, "a=1");
    EXPECT_EQ(RuleOf(calcAdd, 1)->m_sExpected, "");
}

TEST(WebServiceLists, NamesEndAtTheirSemicolons)
{
    using Names = std::vector<std::string>;
    // The semicolon ends a name rather than separating two. A;B therefore gives only A, because
    // nothing closes B, and A;; gives A and an empty name.
    EXPECT_EQ(WebServiceCatalog::SplitServiceList("A;B;"), (Names {"A", "B"}));
    EXPECT_EQ(WebServiceCatalog::SplitServiceList("A;B"), (Names {"A"}));
    EXPECT_EQ(WebServiceCatalog::SplitServiceList("A;;"), (Names {"A", ""}));
    EXPECT_EQ(WebServiceCatalog::SplitServiceList(""), Names {});
}

TEST(WebMethodCalls, NamesAndValuesArePercentEncodedAndReadBackDecoded)
{
    EXPECT_EQ(BuildMethodRequest("svc/calc.asmx", "Add", {{"a", "2"}, {"b", "3"}}), "svc/calc.asmx/Add?a=2&b=3");
    // The question mark is written even when there are no parameters.
    EXPECT_EQ(BuildMethodRequest("svc/calc.asmx", "Ping", {}), "svc/calc.asmx/Ping?");
    // A blank becomes %20 and a literal plus %2B, so a plus never has to stand for a blank when
    // the query is read back.
    EXPECT_EQ(BuildMethodRequest("e.asmx", "Echo", {{"text", "a&b=c #%"}, {"x y", "+\r\f/?"}}),
              "e.asmx/Echo?text=a%26b%3Dc%20%23%25&x%20y=%2B%0D%0C%2F%3F");
    EXPECT_EQ(ParseQuery("text=a%26b%3Dc%20%23%25&x%20y=%2B%0D%0C%2F%3F"),
              (QueryPairs {{"text", "a&b=c #%"}, {"x y", "+\r\f/?"}}));
    // Queries stored before encoding read as they were written.
    EXPECT_EQ(ParseQuery("a=1&b&c=x+y%&d=%zz&"), (QueryPairs {{"a", "1"}, {"b", "b"}, {"c", "x+y%"}, {"d", "%zz"}}));
    EXPECT_EQ(ParseQuery("ab=1&a=2"), (QueryPairs {{"ab", "1"}, {"a", "2"}}));
    EXPECT_TRUE(FitsRuleRecord("a name"));
    // FF and CR are the marks of a stored rule record, so text holding either would break the
    // record apart when read back.
    EXPECT_FALSE(FitsRuleRecord("forged\fname"));
    EXPECT_FALSE(FitsRuleRecord("line\r"));
}

TEST(WebMethodCalls, TitleNamesTheServiceMethodAndTheRulesValues)
{
    WebService service("svc/Calc.asmx");
    WsdlMessage add(&service);
    add.m_sName = "AddHttpGetIn";
    CWebServiceAssertion rule;
    // The value %202 is %20 followed by 2 and decodes to a blank and 2. After the comma and blank
    // that join the values, the title thus shows two blanks.
    rule.m_sQuery = "a=1&b=%202";
    // The title drops the service's folder and extension and the method's HttpGetIn ending, so
    // svc/Calc.asmx and AddHttpGetIn give Calc.Add.
    EXPECT_EQ(BuildMethodTitle(add, &rule), "   Web Methods View - Calc.Add(1,  2)");
    EXPECT_EQ(BuildMethodTitle(add, nullptr), "   Web Methods View - Calc.Add()");
}

std::vector<std::string> Column(const std::vector<std::array<GridCell, 4>>& rows, std::size_t column)
{
    std::vector<std::string> texts;
    for (const auto& row : rows)
        texts.push_back(row[column].text);
    return texts;
}

TEST(WebMethodGrids, InputRowsShowTheRulesValuesReadOnly)
{
    WebService service("calc.asmx");
    WsdlMessage add(&service);
    // The fields are name, type, target and value; only a has a typed value, which the rule must
    // cover up.
    add.m_params = {{"a", "s:string", {}, "typed"}, {"ab", "s:string", {}, {}}, {"c", "s:string", {}, {}}};
    CWebServiceAssertion rule;
    // The pairs are out of parameter order, ab begins with a, and a comes twice. The expected 2
    // and 1 therefore need a match on the whole name that takes the first hit.
    rule.m_sQuery = "ab=1&a=2&a=3";
    const auto rows = InputGridRows(&add, &rule);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][2].text, "2");
    EXPECT_EQ(rows[0][2].style, CellStyle::Label);
    EXPECT_EQ(rows[1][2].text, "1");
    // No pair of the rule: the typed value, editable.
    EXPECT_EQ(rows[2][2].style, CellStyle::Entry);
    EXPECT_EQ(InputGridRows(&add, nullptr)[0][2].text, "typed");

    WsdlMessage ping(&service);
    // The placeholder parameter is shown but takes no input: its value cell is a label with no
    // text.
    ping.m_params = {{std::string(kNoParameter), "", {}, {}}};
    const auto none = InputGridRows(&ping, nullptr);
    EXPECT_EQ(none[0][2].style, CellStyle::Label);
    EXPECT_EQ(none[0][2].text, "");
    // Without a message there is still a row to show, holding a notice.
    EXPECT_EQ(InputGridRows(nullptr, nullptr)[0][0].style, CellStyle::Notice);
}

TEST(WebMethodGrids, OutputRowsColourByTargetAndTheRuleTakesTheVerdictOfEveryRow)
{
    WebService service("calc.asmx");
    WsdlMessage output(&service);
    const struct {
        const char* label;
        std::vector<std::pair<std::string, std::string>> values;  // each row's value and the rule's target
        std::string target;
        std::string returned;
        std::vector<CellColour> colours;
        // The verdict expected in m_nOutcome: 0 when the rows match the target, 1 when one
        // differs, -1 when there is nothing to compare.
        int status;
    } cases[] = {
        {"equal", {{"5", ""}}, "5", "5", {CellColour::Green}, 0},
        {"different", {{"6", ""}}, "5", "6", {CellColour::Red}, 1},
        {"nothing returned", {{"", ""}}, "5", "", {CellColour::Grey}, -1},
        {"no target", {{"5", ""}}, "", "5", {CellColour::Grey}, -1},
        // The rule fails when any row differs, whichever row comes last.
        {"a failing row before a passing one", {{"4", ""}, {"5", ""}}, "5", "5", {CellColour::Red, CellColour::Green}, 1},
        {"a row without a value after a failing one", {{"4", ""}, {"", ""}}, "5", "4", {CellColour::Red, CellColour::Red}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        output.m_params.clear();
        for (const auto& [value, unused] : c.values)
            output.m_params.push_back({"int", "s:int", {}, value});
        // A new rule for each row of the table, so that no verdict carries over from the row
        // before.
        CWebServiceAssertion rule;
        rule.m_sExpected = c.target;
        rule.m_sResponse = c.returned;
        // Building the rows also sets the rule's outcome, so this call must come before the check
        // of m_nOutcome.
        const auto rows = OutputGridRows(&output, &rule);
        std::vector<CellColour> colours;
        for (const auto& row : rows)
            colours.push_back(row[0].colour);
        EXPECT_EQ(colours, c.colours);
        EXPECT_EQ(rule.m_nOutcome, c.status);
        // A target given by the rule is read-only; without one the cell can be edited.
        EXPECT_EQ(rows[0][2].style, c.target.empty() ? CellStyle::Entry : CellStyle::Label);
    }
    // Without a rule the parameter's own target decides and stays editable.
    output.m_params = {{"int", "s:int", "5", "5"}};
    const auto rows = OutputGridRows(&output, nullptr);
    EXPECT_EQ(Column(rows, 2), std::vector<std::string> {"5"});
    EXPECT_EQ(rows[0][2].style, CellStyle::Entry);
    EXPECT_EQ(rows[0][3].colour, CellColour::Green);
}

// An answer's elements give the output values; one without text gives an empty value, not
// the one read before it.
TEST(WebMethodCalls, AnswersGiveTheOutputValues)
{
    // One reader serves the whole test, so each LoadXml has to replace the document before it, and
    // the notices add up across the answers.
    std::vector<std::string> notices;
    XMLReader reader([&](const std::string& text) { notices.push_back(text); });
    WsdlMessage output(nullptr);
    output.m_params = {{"int", "s:int", {}, "old"}};
    ASSERT_TRUE(reader.LoadXml(webservicetest::AnswerOf("int", "5")));
    EXPECT_EQ(ApplyAnswer(reader, output), "5");
    EXPECT_EQ(output.m_params[0].m_sValue, "5");

    output.m_params = {{"int", "s:int", {}, {}}, {"string", "s:string", {}, "old"}};
    ASSERT_TRUE(reader.LoadXml("<int>7</int>"));
    // The result is the text found in the answer, not the old value of the last parameter, which
    // has no element here.
    EXPECT_EQ(ApplyAnswer(reader, output), "7");
    EXPECT_EQ(output.m_params[1].m_sValue, "old");  // no such element: kept

    output.m_params = {{"int", "s:int", {}, "old"}};
    ASSERT_TRUE(reader.LoadXml("<int/>"));
    EXPECT_EQ(ApplyAnswer(reader, output), "");
    EXPECT_EQ(output.m_params[0].m_sValue, "");
    // Exactly one notice for the whole test: the missing string element above raised none, and
    // only the element without text did.
    EXPECT_EQ(notices, std::vector<std::string> {"no value for tag"});
    EXPECT_FALSE(reader.LoadXml("not xml"));
    // A failed load also drops the document loaded before it, so the reader does not go on
    // answering from the old one.
    EXPECT_FALSE(reader.Loaded());
}

}  // namespace
