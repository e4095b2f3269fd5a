/*
 * Pins down the behaviour and the stored bytes of a page's collection of anchor names and of the
 * links that point at anchors. Expected archives are built by hand with the Append helpers and
 * compared byte for byte with what Serialize writes, while the load helpers feed bytes back and
 * report how far reading went. The collection tests cover order, repeats, copying and loading. The
 * link tests cover label, state, target texts and page pointers, and above all that texts held
 * jointly by several links still read back as each link's own.
 */
#include <gtest/gtest.h>

#include "AnchorTargetCollection.h"
#include "AnchoredLink.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::list<std::string>;

// Returns the bytes that Serialize writes for object. The archive is closed before Detach takes
// the buffer, so the result is the finished output.
template <class T>
Bytes Store(T& object)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
    return file.Detach();
}

// Loads bytes into object; returns the bytes consumed.
template <class T>
std::uint64_t Load(const Bytes& bytes, T& object)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
    // The position shows how much was read, so a caller can compare it with bytes.size() and
    // notice data left over.
    return ar.GetPosition();
}

// Loads bytes into link, all of them; returns the page identities read.
CAnchoredLink::StoredPages LoadLink(const Bytes& bytes, CAnchoredLink& link)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    const CAnchoredLink::StoredPages pages = link.Serialize(ar);
    // A layout read wrongly can still give plausible fields, so bytes left unread fail the test
    // here as well.
    EXPECT_EQ(ar.GetPosition(), bytes.size());
    return pages;
}

// Writes a text in its stored form: one length byte, then the characters without a terminator, so
// "N" becomes 1, 'N'. The cast keeps just the low eight bits of the length, so this helper suits
// short texts; 256 characters would write a length of 0.
void Append(Bytes& bytes, const std::string& text)
{
    bytes.push_back(static_cast<std::uint8_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// Writes 32 bits with the lowest byte first, whatever the byte order of the machine: 4 becomes 4,
// 0, 0, 0. The type of the argument picks the overload, so counts are passed as unsigned values
// and names as text.
void Append(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Distinct node addresses for lists that never look inside their nodes.
struct NodeAddresses {
    // Indexes 0 to 3 are valid and give addresses one byte apart. No node lives there, so the
    // pointers may be compared and stored but must not be dereferenced.
    alignas(8) unsigned char storage[4] = {};
    CGraphNode* operator[](int i) { return reinterpret_cast<CGraphNode*>(storage + i); }
};

}  // namespace

// A fresh collection is not empty: it holds three spellings of "top", and names() lists them from
// the front. Other capitals, a leading or trailing blank and the empty name do not match.
TEST(AnchorTargetCollection, StartsWithTheThreeTopsComparedExactly)
{
    const CAnchorTargetCollection targets;
    EXPECT_EQ(targets.names(), (Names{"Top", "TOP", "top"}));
    for (const char* name : {"top", "TOP", "Top"})
        EXPECT_TRUE(targets.contains(name)) << name;
    for (const char* name : {"tOp", "toP", "top ", " top", ""})
        EXPECT_FALSE(targets.contains(name)) << '"' << name << '"';
}

TEST(AnchorTargetCollection, AddsANameOnceAtTheFrontAndClearsAll)
{
    CAnchorTargetCollection targets;
    // add returns 1 when the name was new and 0 when it was there already. The built-in spellings
    // count as present, so adding "top" changes nothing.
    EXPECT_EQ(targets.add("intro"), 1);
    EXPECT_EQ(targets.add("intro"), 0);
    EXPECT_EQ(targets.add("top"), 0);
    EXPECT_EQ(targets.names(), (Names{"intro", "Top", "TOP", "top"}));

    // clear also removes the three built-in names and does not put them back, which is why "top"
    // can then be added as new.
    targets.clear();
    EXPECT_EQ(targets.GetCount(), 0u);
    EXPECT_FALSE(targets.contains("top"));
    EXPECT_EQ(targets.add("top"), 1);
}

TEST(AnchorTargetCollection, KeepsItsNamesInOrderAsTheyGrowAndCopyOverEachOther)
{
    // None, one name of its own (held in the array's place), and more, up to the many ids of
    // a generated manual (indexed from the seventeenth on: member anchors, line numbers,
    // packed and raw forms, names that differ in their last character); each copied and
    // assigned over every other, and cleared.
    const auto manual = [](std::size_t count) {
        std::vector<std::string> names;
        // The size is tested once per round of five names, so the list may overshoot: for 16 names
        // the rounds 0 to 3 make 20. Each round's number and the five different patterns keep the
        // names distinct, which make relies on.
        for (std::size_t i = 0; names.size() < count; ++i) {
            const std::string number = std::to_string(i);
            for (const std::string& name : {"a0055f5d4f96cc94f03093c81c69" + number, "l" + number, "g" + number + "x",
                                            "Section " + number, "sec-" + number})
                names.push_back(name);
        }
        // Cuts the overshoot so that 16 and 17 are hit exactly, one name on each side of the point
        // where indexing starts.
        names.resize(count);
        return names;
    };
    const std::vector<std::vector<std::string>> added = {
        {}, {"section-2"}, {"a-name-longer-than-nine"}, {"one", "two"}, {"one", "two", "three", "four", "five"},
        manual(16), manual(17), manual(600),
    };
    // Builds a collection from names. Each add must return 1, so a list in added must not contain
    // a repeat or one of the three built-in spellings.
    const auto make = [](const std::vector<std::string>& names) {
        CAnchorTargetCollection targets;
        for (const std::string& name : names)
            EXPECT_EQ(targets.add(name), 1);
        return targets;
    };
    // Gives the list that make should produce. Each add goes to the front, so the names come out
    // reversed ahead of the built-in three: {"one", "two"} gives "two", "one", "Top", "TOP",
    // "top".
    const auto expected = [](const std::vector<std::string>& names) {
        Names list(names.rbegin(), names.rend());
        list.insert(list.end(), {"Top", "TOP", "top"});
        return list;
    };
    for (const auto& names : added) {
        SCOPED_TRACE(names.size());
        CAnchorTargetCollection targets = make(names);
        EXPECT_EQ(targets.names(), expected(names));
        EXPECT_EQ(targets.GetCount(), names.size() + 3);
        for (const std::string& name : names) {
            EXPECT_TRUE(targets.contains(name));
            EXPECT_EQ(targets.add(name), 0);
        }
        // Near misses of the added names: the generated numbers stop at 119, so 999 does not
        // occur, and "section-3" differs from "section-2" in the last character alone.
        for (const char* absent : {"section-3", "l999", "a0055f5d4f96cc94f03093c81c69999", "Section 999", ""})
            EXPECT_FALSE(targets.contains(absent)) << absent;
        // Assigns over a collection of each size, so growing, shrinking and replacing like with
        // like are all tried.
        for (const auto& others : added) {
            CAnchorTargetCollection other = make(others);
            other = targets;
            EXPECT_EQ(other.names(), expected(names));
            // The copy is made before other is overwritten. If the two still shared changeable
            // storage, the second assignment would show up in copy.
            CAnchorTargetCollection copy(other);
            other = make(others);
            EXPECT_EQ(copy.names(), expected(names));
            EXPECT_EQ(other.names(), expected(others));
        }
        // Both names denote one object, so an assignment that released the old content before
        // reading the source would lose the list.
        CAnchorTargetCollection& self = targets;
        targets = self;
        EXPECT_EQ(targets.names(), expected(names));
        targets.clear();
        EXPECT_EQ(targets.names(), Names {});
        // The cleared collection must work as an empty one, including after it held an index: an
        // entry left behind would make add return 0 or bring old names back.
        EXPECT_EQ(targets.add("again"), 1);
        EXPECT_EQ(targets.names(), Names {"again"});
    }
}

TEST(AnchorTargetCollection, NamesSharingLabelsReadBackAsTheirOwnAfterTheLabelsGo)
{
    // Names added with a label that holds the same text (a link's state in its spare bits)
    // read back, compare and store as names added alone, and outlive the labels: empty,
    // repeated, very long, non-ASCII, and the many ids of a manual (indexed).
    std::vector<std::string> names = {"", "section-2", "a-name-longer-than-nine", "séction numéro deux",
                                      std::string(5000, 'x') + "#end", "a-name-longer-than-nine"};
    for (int i = 0; i < 600; ++i)
        names.push_back("a0055f5d4f96cc94f03093c81c69" + std::to_string(i));
    // The same names go into both collections in the same order, one with labels to share and one
    // without, so any difference between the two comes from the sharing.
    CAnchorTargetCollection alone;
    CAnchorTargetCollection shared;
    {
        // The links live in this inner scope and are destroyed at its end, so the checks after it
        // read names whose labels are gone.
        std::vector<CAnchoredLink> links(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            links[i].set_label(names[i]);
            // The state is set before the label is handed over, so the shared text carries bits
            // that must not leak into the name or into comparisons.
            links[i].set_state(CAnchoredLink::kValid);
        }
        // The return values have to agree too. The sixth name repeats the third, so that add must
        // find the earlier entry even though it comes with a different link's label.
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(shared.add(names[i], &links[i].label_text()), alone.add(names[i])) << names[i];
        // Sharing a label must not write to the link's state either.
        for (const CAnchoredLink& link : links)
            EXPECT_EQ(link.state_of(), CAnchoredLink::kValid);
    }
    EXPECT_EQ(shared.names(), alone.names());
    EXPECT_EQ(Store(shared), Store(alone));
    for (const std::string& name : names)
        EXPECT_TRUE(shared.contains(name)) << name;
    // One character shorter than the long name that was added, so a comparison that stops at a
    // common beginning would wrongly find it.
    EXPECT_FALSE(shared.contains(std::string(5000, 'x') + "#en"));
}

TEST(AnchorTargetCollection, ArchiveIsCountAndNamesFromTheFront)
{
    CAnchorTargetCollection targets;
    targets.add("N");
    Bytes expected;
    // The count is 4 because the built-in names are stored along with "N". Loading can therefore
    // take the list as it stands, without adding them again.
    Append(expected, 4u);
    for (const char* name : {"N", "Top", "TOP", "top"})
        Append(expected, name);
    EXPECT_EQ(Store(targets), expected);
}

TEST(AnchorTargetCollection, LoadsStoredNamesAsStoredRepeatsIncluded)
{
    // Stored forms laid out as a 32-bit count and the names from the front; each loads
    // into a fresh collection as exactly that list and stores back to the same bytes.
    std::vector<Names> storedLists = {
        {"N", "Top", "TOP", "top"},
        {"b", "a", "b"},
        {"top", "TOP", "Top", "N", "Top", "TOP", "top"},
        {"id-1.11.7", "str.join", "a+b", "str.join"},
        {"a-name-longer-than-fifteen", "x", "Top", "TOP", "top"},
        {},
    };
    // A page with many names, some stored twice (loaded with its index).
    Names many;
    // Numbers 30 to 39 repeat 0 to 9. As 30 is a multiple of 3, the ending repeats with them: 0
    // and 30 both give "id-0-of-a-longer-kind". That makes 40 entries with 30 distinct names, and
    // "id-30" is not among them.
    for (int i = 0; i < 40; ++i)
        many.push_back("id-" + std::to_string(i % 30) + (i % 3 ? "" : "-of-a-longer-kind"));
    many.insert(many.end(), {"Top", "TOP", "top"});
    storedLists.push_back(many);
    for (const Names& stored : storedLists) {
        Bytes bytes;
        Append(bytes, static_cast<std::uint32_t>(stored.size()));
        for (const std::string& name : stored)
            Append(bytes, name);
        // Each round loads the same bytes into a new collection, so the result must not depend on
        // an earlier load.
        for (int round = 0; round < 2; ++round) {
            CAnchorTargetCollection loaded;
            EXPECT_EQ(Load(bytes, loaded), bytes.size());
            EXPECT_EQ(loaded.names(), stored) << "round " << round;
            EXPECT_EQ(Store(loaded), bytes) << "round " << round;
            for (const std::string& name : stored)
                EXPECT_TRUE(loaded.contains(name)) << name;
            EXPECT_FALSE(loaded.contains("id-30"));
            // Works on a copy so that loaded stays as read. After a load the collection must
            // refuse names it holds, even though the load itself kept repeats.
            CAnchorTargetCollection added = loaded;
            EXPECT_EQ(added.add("id-30"), 1);
            EXPECT_TRUE(added.contains("id-30"));
            // For the empty list there is no front name, so "id-30", added just above, serves as
            // the name already present.
            EXPECT_EQ(added.add(stored.empty() ? "id-30" : stored.front()), 0);
        }
    }

    CAnchorTargetCollection source;
    source.add("N");
    // The target starts with the three built-in names and the data brings them too. Loading must
    // replace the content; appending would leave seven names instead of four.
    CAnchorTargetCollection loaded;
    Load(Store(source), loaded);
    EXPECT_EQ(loaded.names(), source.names());
}

TEST(AnchorTargetCollection, ShortDataRaisesArchiveException)
{
    // The count promises two names but one follows, so reading fails after a name has already been
    // read. That name must not remain in the collection.
    Bytes bytes;
    Append(bytes, 2u);
    Append(bytes, "only");
    CAnchorTargetCollection loaded;
    EXPECT_THROW(Load(bytes, loaded), CArchiveException);
    // A failed load leaves the collection as it was.
    EXPECT_FALSE(loaded.contains("only"));
    EXPECT_EQ(loaded.names(), (Names{"Top", "TOP", "top"}));
}

// A link starts as not verified rather than broken, since nothing has been tried yet, and its page
// pointers start null.
TEST(AnchoredLink, NewLinkIsNotVerifiedWithoutPages)
{
    const CAnchoredLink link;
    EXPECT_EQ(link.state_of(), CAnchoredLink::kNotVerified);
    EXPECT_EQ(link.m_pTargetPage, nullptr);
    EXPECT_EQ(link.m_pSourcePage, nullptr);
    EXPECT_TRUE(link.label_of().empty());
    EXPECT_TRUE(link.target_address().empty());
    EXPECT_TRUE(link.target_url().empty());
}

TEST(AnchoredLink, ArchiveStartsWithItsKeyBlockAndKeepsEveryField)
{
    NodeAddresses nodes;
    CAnchoredLink link;
    link.set_label("part2");
    link.set_state(CAnchoredLink::kValid);
    link.set_target_address("file:///site/page.html");
    link.set_target_url("page.html");
    link.m_pTargetPage = nodes[0];
    link.m_pSourcePage = nodes[1];

    CMemFile file;
    CArchive store(&file, CArchive::store);
    // The ids are taken from the same archive before the link is stored. Serialize must write
    // these very ids for the two pages, so the expected bytes can be built from them.
    const std::uint32_t targetId = store.IdOfObject(nodes[0]);
    const std::uint32_t sourceId = store.IdOfObject(nodes[1]);
    link.Serialize(store);
    store.Close();
    const Bytes bytes = file.Detach();

    // The key block takes 20 bytes: 13 characters, a zero and six fill bytes. Label, address, URL,
    // state and the ids of the target and source pages follow in that order.
    Bytes expected{'a', 'n', 'c', 'h', 'o', 'r', 'e', 'd', 'l', 'i', 'n', 'k', '1', 0, 'X', 'X', 'X', 'X', 'X', 'X'};
    Append(expected, "part2");
    Append(expected, "file:///site/page.html");
    Append(expected, "page.html");
    Append(expected, 1u);
    Append(expected, targetId);
    Append(expected, sourceId);
    EXPECT_EQ(bytes, expected);

    CAnchoredLink loaded;
    // Loading hands back the page ids and leaves both pointers null, so it is up to the caller to
    // turn the ids into nodes.
    EXPECT_EQ(LoadLink(bytes, loaded), (CAnchoredLink::StoredPages {targetId, sourceId}));
    EXPECT_EQ(loaded.label_of(), "part2");
    EXPECT_EQ(loaded.anchor_of(), "part2");
    EXPECT_EQ(loaded.state_of(), CAnchoredLink::kValid);
    EXPECT_EQ(loaded.target_address(), "file:///site/page.html");
    EXPECT_EQ(loaded.target_url(), "page.html");
    EXPECT_EQ(loaded.m_pTargetPage, nullptr);
    EXPECT_EQ(loaded.m_pSourcePage, nullptr);
}

TEST(AnchoredLink, OldDataWithoutKeyBlockIsReadFromItsFirstByte)
{
    // This older layout has neither the key block nor a URL: label, address, state, then the two
    // page ids. The reader must take the first bytes as the label when they are not the key block.
    Bytes bytes;
    Append(bytes, "label");
    Append(bytes, "http://example.com/a.html");
    Append(bytes, 0u);
    Append(bytes, 7u);
    Append(bytes, 9u);
    CAnchoredLink loaded;
    // The layout brings no URL, so loading has to empty the field; otherwise a reused link would
    // keep "stale" beside its new address.
    loaded.set_target_url("stale");
    EXPECT_EQ(LoadLink(bytes, loaded), (CAnchoredLink::StoredPages {7, 9}));
    EXPECT_EQ(loaded.label_of(), "label");
    EXPECT_EQ(loaded.target_address(), "http://example.com/a.html");
    EXPECT_TRUE(loaded.target_url().empty());
    EXPECT_EQ(loaded.state_of(), CAnchoredLink::kBroken);
}

TEST(AnchoredLink, TargetTextsReadBackAsSetWhereverTheUrlLies)
{
    struct Case {
        const char* address;
        const char* url;
    };
    // The URL as the address's tail, inside it, at its start, equal to it, apart from it,
    // empty, alone, and both texts empty.
    const Case cases[] = {
        {"http://127.0.0.1:8080/f1/p2.html", "/f1/p2.html"},
        {"http://127.0.0.1:8080/f1/p2.html", "127.0.0.1"},
        {"http://127.0.0.1:8080/f1/p2.html", "http:"},
        {"file:///site/a.html", "file:///site/a.html"},
        {"file:///site/a.html", "../other/b.html"},
        {"http://example.com/a.html", ""},
        {"", "page.html"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " | " + c.url);
        CAnchoredLink link;
        // Both texts are set together, so a URL found within the address may share its characters.
        // In the first case "/f1/p2.html" is the tail of the address and must still read back on
        // its own.
        link.set_targets(c.address, c.url);
        EXPECT_EQ(link.target_address(), c.address);
        EXPECT_EQ(link.target_url(), c.url);
        // Changing one text keeps the other, also when the kept one lay inside the changed one.
        link.set_target_address("http://host/elsewhere.html");
        EXPECT_EQ(link.target_url(), c.url);
        link.set_target_address(c.address);
        link.set_target_url("/moved.html");
        EXPECT_EQ(link.target_address(), c.address);
        EXPECT_EQ(link.target_url(), "/moved.html");
        const CAnchoredLink copy(link);
        EXPECT_EQ(copy.target_address(), c.address);
        EXPECT_EQ(copy.target_url(), "/moved.html");
    }
}

TEST(AnchoredLink, SharedTargetTextsOutliveTheirFirstHolderAndChangeApart)
{
    // Held by pointer so that it can be destroyed midway, while the two other links go on using
    // the texts.
    auto first = std::make_unique<CAnchoredLink>();
    first->set_targets("http://host/a/page.html", "/a/page.html");
    CAnchoredLink second;
    second.share_targets(*first);
    CAnchoredLink third(second);
    EXPECT_TRUE(second.shares_targets_with(*first));
    EXPECT_TRUE(third.shares_targets_with(*first));
    EXPECT_TRUE(third.has_targets("http://host/a/page.html", "/a/page.html"));
    // Both texts must match in full: "page.html" is the tail of the stored URL but not equal to
    // it.
    EXPECT_FALSE(third.has_targets("http://host/a/page.html", "page.html"));

    first.reset();
    EXPECT_EQ(second.target_address(), "http://host/a/page.html");
    third.set_target_url(third.target_address());  // a new text taken from the shared block
    EXPECT_EQ(third.target_url(), "http://host/a/page.html");
    // Setting a text gives third texts of its own and leaves second, which still uses the old
    // ones, unchanged.
    EXPECT_FALSE(third.shares_targets_with(second));
    EXPECT_EQ(second.target_url(), "/a/page.html");
    second = third;
    EXPECT_TRUE(second.shares_targets_with(third));
    // Even emptying the texts of one sharer must not touch the other.
    second.set_targets("", "");
    EXPECT_EQ(third.target_address(), "http://host/a/page.html");
    EXPECT_TRUE(second.target_address().empty());
}

TEST(AnchoredLink, LinksUnderDifferentNamesShareTextsAndReadBackTheirOwn)
{
    // The URL ends with "#" and the label: the texts are held once for every name.
    CAnchoredLink first;
    // The label comes before the targets, because the URL's ending is matched against the label
    // the link has at that moment.
    first.set_label("intro");
    first.set_targets("http://host/a/page.html", "page.html#intro");
    CAnchoredLink second;
    second.set_label("part2");
    // The function reports whether it shared. "page.html#intro" and "page.html#part2" agree once
    // each link's own "#" and label are taken off, so one set of texts serves both.
    ASSERT_TRUE(second.share_targets_if_same(first, "http://host/a/page.html", "page.html#part2"));
    EXPECT_TRUE(second.shares_targets_with(first));
    EXPECT_EQ(second.target_address(), "http://host/a/page.html");
    EXPECT_EQ(second.target_url(), "page.html#part2");
    EXPECT_EQ(first.target_url(), "page.html#intro");
    EXPECT_TRUE(second.has_targets("http://host/a/page.html", "page.html#part2"));
    EXPECT_FALSE(second.has_targets("http://host/a/page.html", "page.html#intro"));
    EXPECT_FALSE(second.has_targets("http://host/a/page.html", "page.html"));

    // A URL that does not end with the label is held as given and shared only when equal.
    struct Case {
        const char* label;
        const char* address;
        const char* url;
        bool shares;  // with first's texts
    };
    // A URL without a fragment may share too, as "page.html" is what first's URL leaves without
    // "#intro". Taking the label off "page.html#x#x" leaves "page.html#x", and off "#2" leaves
    // nothing, so neither matches. The letter case of the label counts, and a fragment in the
    // address makes it a different address.
    const Case cases[] = {
        {"part2", "http://host/a/page.html", "page.html#part2", true},
        {"part2", "http://host/a/page.html", "page.html", true},
        {"part2", "http://host/a/page.html#part2", "page.html#part2", false},
        {"part2", "http://host/a/page.html", "page.html#Part2", false},
        {"part2", "http://host/a/page.html", "page.htmlpart2", false},
        {"part2", "http://host/b/page.html", "page.html#part2", false},
        {"", "http://host/a/page.html", "page.html#", false},
        {"2", "http://host/a/page.html", "#2", false},
        {"x", "http://host/a/page.html", "page.html#x#x", false},
        {"x", "", "#x", false},
        {"a-label-longer-than-fifteen", "http://host/a/page.html", "page.html#a-label-longer-than-fifteen", true},
        {"a-label-longer-than-fifteen", "http://host/a/page.html", "page.html#a-label-longer-than-fifteeN", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " | " + c.address + " | " + c.url);
        CAnchoredLink link;
        link.set_label(c.label);
        EXPECT_EQ(link.share_targets_if_same(first, c.address, c.url), c.shares);
        // When sharing is refused the caller must set the texts itself, as done here; afterwards
        // both paths have to read back alike.
        if (!c.shares)
            link.set_targets(c.address, c.url);
        EXPECT_EQ(link.target_address(), c.address);
        EXPECT_EQ(link.target_url(), c.url);
        EXPECT_TRUE(link.has_targets(c.address, c.url));
        // A new label leaves the texts as they were; copies and assignments keep them.
        link.set_label("renamed");
        EXPECT_EQ(link.target_address(), c.address);
        EXPECT_EQ(link.target_url(), c.url);
        CAnchoredLink copy;
        copy.set_label("other");
        copy.share_targets(link);
        EXPECT_EQ(copy.target_address(), c.address);
        // Assignment takes over the label as well as the texts. The label is now "renamed" while
        // the URL keeps its earlier ending, so that ending must not be rebuilt from the current
        // label.
        copy = link;
        EXPECT_EQ(copy.target_url(), c.url);
        EXPECT_EQ(copy.label_of(), "renamed");
    }
    // After every case, shared or refused, the link whose texts were offered must still be
    // unchanged.
    EXPECT_EQ(first.target_address(), "http://host/a/page.html");
    EXPECT_EQ(first.target_url(), "page.html#intro");
}

TEST(AnchoredLink, ALinkMadeLikeAnotherTakesItsTextsAndReadsBackItsOwn)
{
    // A link into the same page written alike takes the other's texts without a comparison:
    // with the URLs ending in "#" and the label, and with URLs that have no fragment.
    struct Case {
        const char* label;
        const char* url;
        const char* alikeLabel;
        const char* alikeUrl;
    };
    // Each second URL is the first one with the label exchanged, or the same URL when there is no
    // fragment. That likeness is what the caller must ensure before using share_targets_of_alike.
    const Case cases[] = {
        {"intro", "page.html#intro", "part2", "page.html#part2"},
        {"intro", "page.html", "part2", "page.html"},
        {"intro", "page.html#intro", "a-label-longer-than-fifteen", "page.html#a-label-longer-than-fifteen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " | " + c.alikeUrl);
        CAnchoredLink first;
        first.set_label(c.label);
        first.set_targets("http://host/a/page.html", c.url);
        CAnchoredLink second;
        second.set_label(c.alikeLabel);
        second.set_state(CAnchoredLink::kValid);
        // No texts are passed and no result is returned. The URL comes from the other link's texts
        // and this link's own label, so the label must be set first: "page.html" with "part2"
        // reads "page.html#part2".
        second.share_targets_of_alike(first);
        EXPECT_TRUE(second.shares_targets_with(first));
        EXPECT_EQ(second.target_address(), "http://host/a/page.html");
        EXPECT_EQ(second.target_url(), c.alikeUrl);
        EXPECT_EQ(second.label_of(), c.alikeLabel);
        EXPECT_EQ(second.state_of(), CAnchoredLink::kValid);
        EXPECT_EQ(first.target_url(), c.url);
        // The same as comparing the texts gives.
        CAnchoredLink compared;
        compared.set_label(c.alikeLabel);
        ASSERT_TRUE(compared.share_targets_if_same(first, "http://host/a/page.html", c.alikeUrl));
        EXPECT_EQ(compared.target_url(), second.target_url());
    }
}

TEST(AnchoredLink, CopyAndSelfAssignmentKeepPagesLabelStateAndTexts)
{
    NodeAddresses nodes;
    CAnchoredLink link;
    link.set_label("x");
    link.set_state(CAnchoredLink::kBroken);
    link.set_target_address("a");
    link.set_target_url("b");
    link.m_pTargetPage = nodes[2];
    link.m_pSourcePage = nodes[3];

    // One check serves the copy constructor, assignment and self-assignment, so a field missed by
    // one of them is noticed. The page pointers are copied as addresses.
    const auto expectSame = [&](const CAnchoredLink& copy) {
        EXPECT_EQ(copy.label_of(), "x");
        EXPECT_EQ(copy.state_of(), CAnchoredLink::kBroken);
        EXPECT_EQ(copy.target_address(), "a");
        EXPECT_EQ(copy.target_url(), "b");
        EXPECT_EQ(copy.m_pTargetPage, nodes[2]);
        EXPECT_EQ(copy.m_pSourcePage, nodes[3]);
    };
    expectSame(CAnchoredLink(link));
    CAnchoredLink assigned;
    assigned = link;
    expectSame(assigned);
    CAnchoredLink& self = assigned;
    assigned = self;
    expectSame(assigned);
}

TEST(AnchoredLink, StateAndLabelStayApartForEveryLabelForm)
{
    // The state lies beside the label: neither a new label (in the link, six bits a
    // character, or in a block of its own) nor a label cut from the URL disturbs it.
    const char* const labels[] = {"", "top", "section-2", "section_2", "a-label-longer-than-nine"};
    const std::int32_t states[] = {CAnchoredLink::kBroken, CAnchoredLink::kValid, CAnchoredLink::kNotVerified};
    for (const char* label : labels) {
        for (const std::int32_t state : states) {
            SCOPED_TRACE(std::string(label) + " " + std::to_string(state));
            CAnchoredLink link;
            // The state is set before the label here and again after it further down, so either
            // order must leave the other value intact.
            link.set_state(state);
            link.set_label(label);
            // With the empty label the URL is "page.html#", whose bare "#" must not get lost.
            link.set_targets("http://host/a/page.html", std::string("page.html#") + label);
            EXPECT_EQ(link.state_of(), state);
            EXPECT_EQ(link.label_of(), label);
            EXPECT_TRUE(link.has_label(label));
            EXPECT_EQ(link.target_url(), std::string("page.html#") + label);
            link.set_label("other");
            EXPECT_EQ(link.state_of(), state);
            EXPECT_EQ(link.target_url(), std::string("page.html#") + label);
            link.set_label(label);
            // Passing through another state first makes sure that the bits are really rewritten in
            // both directions, with the label beside them unharmed.
            link.set_state(CAnchoredLink::kValid);
            link.set_state(state);
            EXPECT_EQ(link.label_of(), label);
            EXPECT_EQ(link.target_url(), std::string("page.html#") + label);

            // At this point the link has been renamed and named back, so the stored form must hold
            // the complete URL whichever way it is kept in memory.
            const Bytes bytes = Store(link);
            CAnchoredLink loaded;
            LoadLink(bytes, loaded);
            EXPECT_EQ(loaded.state_of(), state);
            EXPECT_EQ(loaded.label_of(), label);
            EXPECT_EQ(loaded.target_url(), std::string("page.html#") + label);
        }
    }
}

TEST(AnchoredLink, StoredStateOutsideTheThreeLoadsAsNotVerified)
{
    // The data uses the layout without a key block or URL. Values outside the known states must
    // not reach the few bits that hold the state, where cutting them down could turn them into a
    // different valid one.
    for (const std::uint32_t stored : {3u, 7u, 0xFFFFFFFFu}) {
        Bytes bytes;
        Append(bytes, "label");
        Append(bytes, "http://example.com/a.html");
        Append(bytes, stored);
        Append(bytes, 7u);
        Append(bytes, 9u);
        CAnchoredLink loaded;
        LoadLink(bytes, loaded);
        EXPECT_EQ(loaded.state_of(), CAnchoredLink::kNotVerified) << stored;
        EXPECT_EQ(loaded.label_of(), "label");
        // set_state applies the same rule as loading. The cast turns 0xFFFFFFFF into -1, so
        // negative values are covered too.
        loaded.set_state(static_cast<std::int32_t>(stored));
        EXPECT_EQ(loaded.state_of(), CAnchoredLink::kNotVerified) << stored;
    }
}

TEST(AnchoredLink, LinksIntoOnePageUnderOneLongNameShareTheLabel)
{
    const std::string name = "a-name-too-long-for-the-link";
    CAnchoredLink first;
    first.set_label(name);
    first.set_targets("http://host/a/page.html", "page.html#" + name);
    CAnchoredLink second;
    second.set_label(name);
    second.set_state(CAnchoredLink::kBroken);
    ASSERT_TRUE(second.share_targets_if_same(first, "http://host/a/page.html", "page.html#" + name));
    // Sharing the target texts also joins the labels when both links carry the same long name, so
    // the name is held once. The states stay separate: second is broken while first is still not
    // verified.
    EXPECT_TRUE(second.shares_label_with(first));
    EXPECT_EQ(second.state_of(), CAnchoredLink::kBroken);
    EXPECT_EQ(first.state_of(), CAnchoredLink::kNotVerified);
    CAnchoredLink other;
    other.set_label("another-long-name-here");
    // The texts are shared again, but the name differs, so the label has to stay this link's own.
    ASSERT_TRUE(other.share_targets_if_same(first, "http://host/a/page.html", "page.html#another-long-name-here"));
    EXPECT_FALSE(other.shares_label_with(first));
    EXPECT_EQ(other.target_url(), "page.html#another-long-name-here");
    EXPECT_EQ(first.target_url(), "page.html#" + name);
}

TEST(AnchoredLink, ASharedLabelReadsBackAsSetAndKeepsStateAndTargetTexts)
{
    // A label taken from another short text shares its block (when it has one) and leaves the
    // link's state as it was; a link whose URL is held without its "#label" ending gives its
    // URL with the new label's old ending back, as with a label of its own.
    for (const std::string label : {"x", "section-2", "a-name-too-long-for-the-link", "Mixed.Case_name"}) {
        SCOPED_TRACE(label);
        const ShortText given(label);
        CAnchoredLink link;
        link.set_label("intro");
        link.set_targets("http://host/a/page.html", "page.html#intro");
        link.set_state(CAnchoredLink::kBroken);
        link.share_label(given);
        EXPECT_EQ(link.label_of(), label);
        // Short texts have no block, so there is nothing to share: the expected answer is true
        // exactly when given lies on the heap.
        EXPECT_EQ(link.label_text().shares_block_with(given), given.on_heap());
        EXPECT_EQ(link.state_of(), CAnchoredLink::kBroken);
        EXPECT_EQ(link.target_address(), "http://host/a/page.html");
        // The new label must not appear in the URL, which was set while the label was "intro" and
        // keeps that ending.
        EXPECT_EQ(link.target_url(), "page.html#intro");

        // A link with no targets and the default state takes the label as well, and it stays not
        // verified.
        CAnchoredLink fresh;
        fresh.share_label(given);
        EXPECT_EQ(fresh.label_of(), label);
        EXPECT_EQ(fresh.state_of(), CAnchoredLink::kNotVerified);
    }
}
