/*
 * Fixes the XML text of the progress messages and its way back into a record. The builder
 * functions are checked against literal texts, CProgressMessage against the rendering of a CXTag
 * tree and against the builders, so all of them must agree byte for byte. CProgressDetails then
 * reads the builders' texts back. An element's letter has no meaning of its own: K gives the kind,
 * and the kind decides which member I, S or T goes to. A further test sets out when a newer
 * message may take the place of an older one.
 */
#include <gtest/gtest.h>

#include "ProgressDetails.h"
#include "ProgressMessage.h"
#include "ProgressXml.h"
#include "XTag.h"

#include <climits>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// The text as the site manager's XML tree renders it: what subscribers have always been sent.
std::string TreeXml(char kind, std::initializer_list<std::pair<const char*, std::string>> children)
{
    // The tree is the yardstick for the direct writers: a root P, then K, then the children in the
    // order they are listed, since the comparison depends on that order.
    CXTag tree;
    tree.insertElementAt("P", "", "", true);
    tree.insertElementAt("K", std::string(1, kind), "P", true);
    for (const auto& [name, text] : children)
        tree.insertElementAt(name, text, "P", true);
    std::string xml;
    tree.toText(xml, false);
    return xml;
}

}  // namespace

TEST(ProgressXml, BuildersWriteTheKindsChildrenInOrderCompactAndEscaped)
{
    struct Case {
        const char* name;
        std::string built;
        std::string expected;
    };
    // The order of the arguments is not always that of the elements. A thread status takes state,
    // URL and thread, but is written as thread, URL and state: (2, url, 2748) gives I 2748, U and
    // then S 2.
    const std::vector<Case> cases = {
        {"scan counters", BuildScanProgressXml(12, 30, 2), "<P><K>1</K><D>12</D><T>30</T><L>2</L></P>"},
        {"negative numbers in plain decimal", BuildScanProgressXml(-1, 0, -20),
         "<P><K>1</K><D>-1</D><T>0</T><L>-20</L></P>"},
        {"worker fetching", BuildThreadStatusXml(2, "http://example.test/a.html", 2748),
         "<P><K>2</K><I>2748</I><U>http://example.test/a.html</U><S>2</S></P>"},
        {"URL with reserved characters", BuildThreadStatusXml(5, "http://example.test/q?a=1&b=\"<x>\"", 7),
         "<P><K>2</K><I>7</I><U>http://example.test/q?a=1&amp;b=&quot;&lt;x&gt;&quot;</U><S>5</S></P>"},
        {"long operation", BuildSerializeProgressXml("Processing the site map.", 1, 1),
         "<P><K>3</K><S>Processing the site map.</S><R>1</R><I>1</I></P>"},
        {"status text", BuildStatusTextXml("Requesting robots.txt file."),
         "<P><K>4</K><T>Requesting robots.txt file.</T></P>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.built, c.expected) << c.name;
}

TEST(ProgressXml, DirectTextEqualsTheTreesRenderingByteForByte)
{
    using M = CProgressMessage;
    const std::string longUrl = "http://example.test/" + std::string(120, 'a') + "/page.html?x=1&y=<2>";
    // The text already contains an &amp;. It counts as plain text, so its ampersand has to be
    // escaped again, or a reader would get back a bare & instead.
    const std::string mixed = "Tom's \"caf\xc3\xa9\" & <bar> &amp; \t tab\r\n end";
    struct Case {
        const char* name;
        M message;
        std::string tree;
    };
    // The extreme integers check the sign and the full number of digits, and the empty texts check
    // that an element without content is written just as the tree writes it.
    const std::vector<Case> cases = {
        {"scan counters", M::ScanProgress(12, 30, 2), TreeXml('1', {{"D", "12"}, {"T", "30"}, {"L", "2"}})},
        {"extreme numbers", M::ScanProgress(INT_MIN, INT_MAX, -1),
         TreeXml('1', {{"D", std::to_string(INT_MIN)}, {"T", std::to_string(INT_MAX)}, {"L", "-1"}})},
        {"thread with plain URL", M::ThreadStatus(2, "http://h/a.html", 2748),
         TreeXml('2', {{"I", "2748"}, {"U", "http://h/a.html"}, {"S", "2"}})},
        {"thread with empty URL", M::ThreadStatus(0, "", 3), TreeXml('2', {{"I", "3"}, {"U", ""}, {"S", "0"}})},
        {"long URL with reserved characters", M::ThreadStatus(4, longUrl, 1),
         TreeXml('2', {{"I", "1"}, {"U", longUrl}, {"S", "4"}})},
        {"every reserved character, apostrophe, UTF-8 and control bytes", M::StatusText(mixed),
         TreeXml('4', {{"T", mixed}})},
        {"empty status text", M::StatusText(""), TreeXml('4', {{"T", ""}})},
        {"long operation", M::SerializeProgress("Saving <map> & more", 1, 1),
         TreeXml('3', {{"S", "Saving <map> & more"}, {"R", "1"}, {"I", "1"}})},
        {"long operation without text", M::SerializeProgress("", 0, 100),
         TreeXml('3', {{"S", ""}, {"R", "0"}, {"I", "100"}})},
    };
    std::string reused = "left over";
    for (const auto& c : cases) {
        EXPECT_EQ(c.message.toXml(), c.tree) << c.name;
        // appendXml adds to what the string already holds. Without the clear, each text would
        // follow the one before it and no comparison after the first could succeed.
        reused.clear();
        c.message.appendXml(reused);
        EXPECT_EQ(reused, c.tree) << c.name;
    }
}

TEST(ProgressXml, QueuedMessageWritesTheSameTextAsItsBuilder)
{
    // Message and builder get the same arguments in the same order, so this also catches a factory
    // that swaps two of them.
    EXPECT_EQ(CProgressMessage::ScanProgress(12, 30, 2).toXml(), BuildScanProgressXml(12, 30, 2));
    EXPECT_EQ(CProgressMessage::ThreadStatus(3, "http://h/&", 9).toXml(), BuildThreadStatusXml(3, "http://h/&", 9));
    EXPECT_EQ(CProgressMessage::SerializeProgress("Saving crash recovery file.", 1, 1).toXml(),
              BuildSerializeProgressXml("Saving crash recovery file.", 1, 1));
    EXPECT_EQ(CProgressMessage::StatusText("/srv/site/sub").toXml(), BuildStatusTextXml("/srv/site/sub"));
}

TEST(ProgressXml, SupersedingKeepsOneStatePerKey)
{
    using M = CProgressMessage;
    struct Case {
        const char* name;
        M newer;
        M older;
        bool supersedes;
    };
    // Both messages must be of the same kind. Scan counters and status texts then always give way
    // to newer ones, a thread status only to one of the same thread, and a long operation only to
    // one with the same text. A start mark, whose first number is 1, neither replaces nor is
    // replaced: the pair ("x", 0, 20) and ("x", 1, 1) stays as two messages.
    const std::vector<Case> cases = {
        {"scan counters", M::ScanProgress(2, 1, 1), M::ScanProgress(1, 2, 1), true},
        {"status text", M::StatusText("b"), M::StatusText("a"), true},
        {"same thread", M::ThreadStatus(3, "u2", 7), M::ThreadStatus(2, "u1", 7), true},
        {"other thread", M::ThreadStatus(3, "u2", 8), M::ThreadStatus(2, "u1", 7), false},
        {"per cent of the same operation", M::SerializeProgress("x", 0, 20), M::SerializeProgress("x", 0, 10), true},
        {"per cent of another operation", M::SerializeProgress("y", 0, 20), M::SerializeProgress("x", 0, 10), false},
        {"start mark is never replaced", M::SerializeProgress("x", 0, 20), M::SerializeProgress("x", 1, 1), false},
        {"start mark replaces nothing", M::SerializeProgress("x", 1, 1), M::SerializeProgress("x", 0, 10), false},
        {"different kinds", M::StatusText("a"), M::ScanProgress(1, 1, 1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.newer.supersedes(c.older), c.supersedes) << c.name;
}

TEST(ProgressDetails, ReadsEveryKindBackFromItsBuilder)
{
    // Every kind gets a fresh record, because reading leaves members without a matching element as
    // they were, and values from an earlier kind would blur the checks for empty ones.
    CProgressDetails scan;
    EXPECT_TRUE(scan.readXml(BuildScanProgressXml(12, 30, 2)));
    EXPECT_EQ(scan.m_dKind, 1);
    EXPECT_EQ(scan.m_sDone, "12");
    EXPECT_EQ(scan.m_sRemaining, "30");
    EXPECT_EQ(scan.m_sLevel, "2");

    CProgressDetails thread;
    EXPECT_TRUE(thread.readXml(BuildThreadStatusXml(2, "http://example.test/?a=1&b=2", 2748)));
    EXPECT_EQ(thread.m_dKind, 2);
    EXPECT_EQ(thread.m_sThread, "2748");
    // The builder wrote the ampersand as &amp; and the reader turns it back, so the URL returns
    // exactly as it went in.
    EXPECT_EQ(thread.m_sUrl, "http://example.test/?a=1&b=2");
    EXPECT_EQ(thread.m_sState, "2");
    EXPECT_EQ(thread.m_nPercent, 0) << "I of kind 2 is the thread, not the per cent";

    CProgressDetails operation;
    EXPECT_TRUE(operation.readXml(BuildSerializeProgressXml("Processing the site map.", 0, 45)));
    EXPECT_EQ(operation.m_dKind, 3);
    EXPECT_EQ(operation.m_sMessage, "Processing the site map.");
    EXPECT_EQ(operation.m_nStartMark, 0);
    EXPECT_EQ(operation.m_nPercent, 45);
    // The same letter S fills m_sState for a thread status and m_sMessage here. A reader that
    // ignored the kind would put the operation's text into the state.
    EXPECT_EQ(operation.m_sState, "") << "S of kind 3 is the message, not the state";

    CProgressDetails status;
    EXPECT_TRUE(status.readXml(BuildStatusTextXml("a < b")));
    EXPECT_EQ(status.m_dKind, 4);
    EXPECT_EQ(status.m_sStatusText, "a < b");
    EXPECT_EQ(status.m_sRemaining, "") << "T of kind 4 is the status text";
}

TEST(ProgressDetails, UnreadableOrUnknownMessagesLeaveTheRecord)
{
    struct Case {
        const char* name;
        const char* xml;
        bool answer;
        double kind;  // the record's kind afterwards (it starts at 1)
    };
    // The answer is false only when a kind was read and is not known, and that kind is stored all
    // the same. A text that cannot be parsed, or has no K, answers true and changes nothing. The
    // unterminated text holds a complete K of 2, yet the kind stays 1, so nothing is stored until
    // the whole text has been parsed. With 1.5 the number is kept as it is and not rounded to a
    // known kind.
    const std::vector<Case> cases = {
        {"not XML", "progress 12 of 30", true, 1},
        {"unterminated", "<P><K>2</K><I>5</I>", true, 1},
        {"no kind", "<P><D>99</D></P>", true, 1},
        {"unknown kind", "<P><K>5</K><D>99</D><T>99</T><L>99</L></P>", false, 5},
        {"fractional kind", "<P><K>1.5</K><D>99</D></P>", false, 1.5},
    };
    for (const auto& c : cases) {
        CProgressDetails details;
        // Fills the record with known values first, so that a member overwritten or emptied by the
        // second reading shows up.
        ASSERT_TRUE(details.readXml(BuildScanProgressXml(1, 2, 3)));
        EXPECT_EQ(details.readXml(c.xml), c.answer) << c.name;
        EXPECT_EQ(details.m_dKind, c.kind) << c.name;
        EXPECT_EQ(details.m_sDone, "1") << c.name;
        EXPECT_EQ(details.m_sRemaining, "2") << c.name;
        EXPECT_EQ(details.m_sLevel, "3") << c.name;
    }
}

TEST(ProgressDetails, MissingElementsLeaveTheirMembers)
{
    CProgressDetails details;
    ASSERT_TRUE(details.readXml(BuildThreadStatusXml(1, "http://first/", 11)));
    // Only the state is given. Thread and URL remain from the message before, so a record that is
    // used again can hold values from more than one message.
    EXPECT_TRUE(details.readXml("<P><K>2</K><S>5</S></P>"));
    EXPECT_EQ(details.m_sThread, "11");
    EXPECT_EQ(details.m_sUrl, "http://first/");
    EXPECT_EQ(details.m_sState, "5");
}
