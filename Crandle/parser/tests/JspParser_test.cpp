/*
 * Checks which strings CJSPParser picks out of the text of a JSP page. The parser is built on a
 * set that belongs to the caller, and ParserBuffer inserts into that set, so the tests read the
 * result from there and not from a return value. One test runs a table of small pages, one reuses
 * a parser on a set that already holds a value, and one puts large amounts of unclosed tags behind
 * good links.
 */
#include <gtest/gtest.h>

#include "JSPParser.h"

using Candidates = std::set<std::string>;

TEST(JspParser, CandidatesOfDirectivesAndActions)
{
    struct Case {
        const char* name;
        const char* page;
        // An empty set is a claim too: nothing may be picked up from that page.
        Candidates expected;
    };
    const Case cases[] = {
        {"include directive", "<%@ include file=\"header.jsp\" %>", {"header.jsp"}},
        {"page directive error page", "<%@ page language=\"java\" errorPage=\"/error.jsp\" %>", {"/error.jsp"}},
        {"directive without blanks", "<%@page errorPage='oops.jsp'%>", {"oops.jsp"}},
        {"taglib directive: uri only", "<%@ taglib uri=\"/WEB-INF/tags.tld\" prefix=\"t\" %>", {"/WEB-INF/tags.tld"}},
        {"attribute names ignore case", "<%@ include FILE = \"upper.jsp\" %>", {"upper.jsp"}},
        {"directive names keep their case", "<%@ Include file=\"cap.jsp\" %><%@ PAGE errorPage=\"e.jsp\" %>", {}},
        {"self-closing forward", "<jsp:forward page=\"next.jsp\" />", {"next.jsp"}},
        {"self-closing include", "<jsp:include page='part.jsp' flush=\"true\"/>", {"part.jsp"}},
        {"action with a closing tag", "<jsp:forward page=\"x.jsp\"></jsp:forward>", {}},
        {"action names keep their case", "<JSP:FORWARD page=\"x.jsp\"/>", {}},
        {"action not in the table", "<jsp:useBean id=\"b\" class=\"Bean\" scope=\"page\"/>", {}},
        {"plug-in action, empty value kept",
         "<jsp:plugin type=\"applet\" code=\"A.class\" archive=\"a.jar\" nspluginurl=\"ns.html\" iepluginurl=\"\" />",
         {"a.jar", "ns.html", ""}},
        {"several tags over several lines, each value once",
         "<html>\n<%@ include file=\"h.jsp\" %>\n<body>\n<jsp:include page=\"h.jsp\"/>\n"
         "<jsp:forward\n  page=\"f.jsp\"\n/>\n</body></html>",
         {"h.jsp", "f.jsp"}},
        {"scriptlets and expressions are not directives", "<% out.print(\"x\"); %><%= request.getParameter(\"file\") %>", {}},
        {"plain HTML", "<a href=\"page.jsp\">page</a>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set starts empty for each row, because the parser adds to what is there and values
        // of an earlier row would break the comparison.
        Candidates found;
        CJSPParser(found).ParserBuffer(c.page);
        EXPECT_EQ(found, c.expected);
    }
}

TEST(JspParser, AddsToTheCallersSet)
{
    Candidates found = {"already.html"};
    CJSPParser parser(found);
    // A null page adds nothing, and the same parser still reads the next two pages.
    parser.ParserBuffer(nullptr);
    EXPECT_EQ(found, (Candidates {"already.html"}));
    parser.ParserBuffer("<%@ include file=\"one.jsp\" %>");
    parser.ParserBuffer("<jsp:include page=\"two.jsp\"/>");
    EXPECT_EQ(found, (Candidates {"already.html", "one.jsp", "two.jsp"}));
}

TEST(JspParser, UnclosedTagsAfterTheLinksLoseNothing)
{
    const std::string links = "<%@ include file=\"one.jsp\" %>\n<jsp:forward page=\"two.jsp\"/>\n"
                              "<jsp:include page='three.jsp' flush=\"true\" />\n";
    const Candidates expected {"one.jsp", "two.jsp", "three.jsp"};
    // File names inside these tags must stay out of the result: "z.jsp" ends with ">" but not
    // "/>", and "w.jsp" stops at "%" without its ">".
    for (const std::string unclosed : {"<jsp:", "<jsp:include page=\"x.jsp\"", "<%@ include file=\"y.jsp\"",
                                       "<jsp:include page=\"z.jsp\">", "<%@ page errorPage=\"w.jsp\" %"}) {
        // With "<jsp:" and its line break, 6 bytes, 1 MiB means 174763 unclosed tags in one page.
        for (std::size_t size : {std::size_t {64} * 1024, std::size_t {1024} * 1024}) {
            std::string page = links;
            while (page.size() < links.size() + size)
                page += unclosed + "\n";
            SCOPED_TRACE(unclosed + " x " + std::to_string(size));
            Candidates found;
            CJSPParser(found).ParserBuffer(page.c_str());
            EXPECT_EQ(found, expected);
        }
    }
}
