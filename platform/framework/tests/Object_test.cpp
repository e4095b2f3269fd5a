/*
 * Checks run-time class records and the byte format in which an archive stores objects by pointer.
 * The test classes are registered by macros, written to bytes with Stored and read back with
 * Loaded, or read from bytes built by hand. Classes and objects share one index sequence within an
 * archive, and most expected bytes follow from it. Reading creates new objects that nobody else
 * owns, so the tests hand them to an Owned, which deletes them at the end of its scope.
 */
#include <gtest/gtest.h>

#include "ArchiveTestHelpers.h"

#include <memory>
#include <set>

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Loaded;
using testsupport::Prefix;
using testsupport::Stored;

// Test classes: a point, a node that refers to other objects (possibly itself), and a
// class with a run-time record but no archive form.
class CTestPoint : public CObject {
    FW_DECLARE_SERIAL(CTestPoint)
public:
    std::int32_t x = 0;
    std::int32_t y = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << x << y;
        else
            ar >> x >> y;
    }
};
FW_IMPLEMENT_SERIAL(CTestPoint, CObject, 1)

class CTestNode : public CObject {
    FW_DECLARE_SERIAL(CTestNode)
public:
    std::string name;
    CTestNode* next = nullptr;     // not owned
    CTestPoint* point = nullptr;   // not owned
    void Serialize(CArchive& ar) override
    {
        // Writing next or point stores the object behind the pointer, which runs that object's own
        // Serialize before this one finishes; a node can therefore be met again while it is still
        // being written. Both branches must keep the same field order.
        if (ar.IsStoring())
            ar << name << next << point;
        else
            ar >> name >> next >> point;
    }
};
FW_IMPLEMENT_SERIAL(CTestNode, CObject, 2)

class CTestPlain : public CObject {
    FW_DECLARE_CLASS(CTestPlain)
};
FW_IMPLEMENT_CLASS(CTestPlain, CObject)

class CTestSpecialPoint : public CTestPoint {
    FW_DECLARE_SERIAL(CTestSpecialPoint)
};
FW_IMPLEMENT_SERIAL(CTestSpecialPoint, CTestPoint, 1)

namespace {

// Owns whatever a test reads back.
struct Owned {
    // A set, because shared objects and back references yield the same pointer more than once and
    // it must be deleted only once.
    std::set<CObject*> objects;
    ~Owned()
    {
        for (CObject* each : objects)
            delete each;
    }
    template <class T>
    T* keep(T* object)
    {
        if (object)
            objects.insert(object);
        return object;
    }
};

// Builds the bytes that introduce a class on first use: the marker FF FF, the schema and the name
// length as 16-bit little-endian values, then the name without a terminator. For "CTestPoint" and
// schema 1 that is FF FF 01 00 0A 00 and ten letters. The high length byte is fixed at 0, so names
// must stay below 256 characters.
Bytes NewClassTag(const std::string& name, std::uint16_t schema)
{
    Bytes tag = {0xFF, 0xFF, static_cast<std::uint8_t>(schema), static_cast<std::uint8_t>(schema >> 8),
                 static_cast<std::uint8_t>(name.size()), 0};
    for (char ch : name)
        tag.push_back(static_cast<std::uint8_t>(ch));
    return tag;
}

}  // namespace

TEST(RuntimeClass, KindTestsCreationAndLookupByName)
{
    CTestSpecialPoint special;
    EXPECT_TRUE(special.IsKindOf(FW_CLASS_OF(CTestPoint)));
    EXPECT_TRUE(special.IsKindOf(FW_CLASS_OF(CObject)));
    EXPECT_FALSE(special.IsKindOf(FW_CLASS_OF(CTestNode)));
    EXPECT_STREQ(special.GetRuntimeClass()->m_lpszClassName, "CTestSpecialPoint");
    EXPECT_EQ(special.GetRuntimeClass()->m_pBaseClass, FW_CLASS_OF(CTestPoint));

    EXPECT_EQ(CRuntimeClass::FromName("CTestNode"), FW_CLASS_OF(CTestNode));
    EXPECT_EQ(CRuntimeClass::FromName("CTestMissing"), nullptr);
    std::unique_ptr<CObject> made(CRuntimeClass::FromName("CTestNode")->CreateObject());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetRuntimeClass(), FW_CLASS_OF(CTestNode));

    // A class declared without the serial macros still has a class record, but CreateObject gives
    // nullptr for it.
    EXPECT_EQ(FW_CLASS_OF(CTestPlain)->CreateObject(), nullptr);
    EXPECT_FALSE(CTestPlain().IsSerializable());
    EXPECT_TRUE(special.IsSerializable());
}

TEST(ArchiveObjects, ClassTagsAndBackReferencesHaveTheFrameworkLayout)
{
    CTestPoint first;
    first.x = 1;
    first.y = 2;
    CTestPoint second;
    second.x = 3;
    second.y = 4;
    // The repeated first becomes just its index, 02 00. The second point reuses the class through
    // 0x8000 | 1, stored as 01 80, followed by its fields, and the null pointer is 00 00.
    Bytes bytes = Stored([&](CArchive& ar) {
        ar << &first << &first << &second << static_cast<const CTestPoint*>(nullptr);
    });
    // Class index 1, first object 2, second object 3.
    Bytes expected = Concat({NewClassTag("CTestPoint", 1),
                             {1, 0, 0, 0, 2, 0, 0, 0},
                             {0x02, 0x00},
                             {0x01, 0x80, 3, 0, 0, 0, 4, 0, 0, 0},
                             {0x00, 0x00}});
    EXPECT_EQ(bytes, expected);

    Owned owner;
    Loaded(bytes, [&](CArchive& ar) {
        // none starts out non-null so that the later check proves the load wrote nullptr into it.
        CTestPoint *a = nullptr, *b = nullptr, *c = nullptr, *none = &first;
        ar >> a >> b >> c >> none;
        owner.keep(a);
        owner.keep(c);
        ASSERT_TRUE(a && c);
        EXPECT_EQ(a, b);
        EXPECT_NE(a, c);
        EXPECT_EQ(a->x, 1);
        EXPECT_EQ(a->y, 2);
        EXPECT_EQ(c->x, 3);
        EXPECT_EQ(c->y, 4);
        EXPECT_EQ(none, nullptr);
    });
}

TEST(ArchiveObjects, GraphsWithSharedObjectsAndCyclesRoundTrip)
{
    CTestPoint shared;
    shared.x = 42;
    CTestNode a, b;
    a.name = "a";
    b.name = "b";
    a.next = &b;
    b.next = &a;  // cycle back to a, which is still being written
    a.point = &shared;
    b.point = &shared;
    CTestNode self;
    self.name = "self";
    self.next = &self;

    // b is stored in full inside a, through a.next, so the last write here adds only a reference
    // to it.
    Bytes bytes = Stored([&](CArchive& ar) { ar << &a << &self << &b; });

    Owned owner;
    Loaded(bytes, [&](CArchive& ar) {
        CTestNode *ra = nullptr, *rself = nullptr, *rb = nullptr;
        ar >> ra >> rself >> rb;
        owner.keep(ra);
        owner.keep(rself);
        ASSERT_TRUE(ra && rb && rself);
        owner.keep(ra->point);
        EXPECT_EQ(ra->name, "a");
        EXPECT_EQ(ra->next, rb);
        EXPECT_EQ(rb->next, ra);
        EXPECT_EQ(rb->name, "b");
        EXPECT_EQ(owner.objects.count(rb), 0u) << "b was read inside a";
        // rb is kept only after the check that it is none of the objects kept so far.
        owner.keep(rb);
        EXPECT_EQ(ra->point, rb->point);
        EXPECT_EQ(ra->point->x, 42);
        EXPECT_EQ(rself->next, rself);
    });
}

TEST(ArchiveObjects, IndexesFrom7FFFOnUseTheLongTag)
{
    // 0x7FFF objects and one class fill the short index range.
    std::vector<CTestPoint> points(0x7FFF);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i].x = static_cast<std::int32_t>(i);
    Bytes bytes = Stored([&](CArchive& ar) {
        for (const CTestPoint& p : points)
            ar << &p;
        // The class takes index 1, so point i gets index i + 2: the last, i = 0x7FFE, has 0x8000,
        // and i = 0x7FFD has 0x7FFF.
        ar << &points.back() << &points[0x7FFD];
    });
    // The last object has index 0x8000, the one before 0x7FFF: both need the long form.
    Bytes tail(bytes.end() - 12, bytes.end());
    // Each reference takes six bytes: the marker FF 7F, then the index as a 32-bit little-endian
    // value. Index 0x7FFF cannot use the short form because that value is the marker itself.
    EXPECT_EQ(tail, (Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00}));

    Owned owner;
    Loaded(bytes, [&](CArchive& ar) {
        std::vector<CTestPoint*> read(points.size());
        for (CTestPoint*& p : read)
            ar >> p;
        for (CTestPoint* p : read)
            owner.keep(p);
        CTestPoint *last = nullptr, *beforeLast = nullptr;
        ar >> last >> beforeLast;
        EXPECT_EQ(last, read.back());
        EXPECT_EQ(beforeLast, read[0x7FFD]);
        EXPECT_EQ(read[1234]->x, 1234);
    });
}

TEST(ArchiveObjects, MalformedTagsRaiseTheMatchingCause)
{
    // A complete, valid point: the class tag and eight zero bytes for x and y. Cases below extend
    // it or cut off its last byte.
    Bytes point = Concat({NewClassTag("CTestPoint", 1), Bytes(8, 0)});
    struct Case {
        const char* name;
        Bytes bytes;
        int cause;
    };
    // Each entry breaks one thing. The over-long name claims 0xFFFF characters but supplies one,
    // and badClass instead of endOfFile shows that the length is rejected before the name is read.
    // The truncated name has a plausible length of 10 with two letters present, so it does run
    // into the end of the data.
    const Case cases[] = {
        {"unknown class", Concat({NewClassTag("CNoSuchClass", 1), Bytes(8, 0)}), CArchiveException::badClass},
        {"class without archive form", NewClassTag("CTestPlain", 0xFFFF), CArchiveException::badClass},
        {"class name longer than any class", {0xFF, 0xFF, 1, 0, 0xFF, 0xFF, 'C'}, CArchiveException::badClass},
        {"other schema number", Concat({NewClassTag("CTestPoint", 7), Bytes(8, 0)}), CArchiveException::badSchema},
        {"object of another kind", Concat({NewClassTag("CTestNode", 2), {0, 0, 0, 0, 0}}), CArchiveException::badClass},
        {"reference to an object not read", {0x05, 0x00}, CArchiveException::badIndex},
        {"reference to a class not read", {0x05, 0x80}, CArchiveException::badIndex},
        {"class reference to index 0", {0x00, 0x80}, CArchiveException::badIndex},
        {"object reference to a class", Concat({point, {0x01, 0x00}}), CArchiveException::badIndex},
        {"long reference to nothing", {0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}, CArchiveException::badIndex},
        {"fields cut short", Prefix(point, point.size() - 1), CArchiveException::endOfFile},
        {"class name cut short", {0xFF, 0xFF, 1, 0, 10, 0, 'C', 'T'}, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the try block, so a point read before the exception is still deleted.
        Owned owner;
        // Stays -1 when the load raises nothing, which then shows up as a mismatch.
        int cause = -1;
        try {
            Loaded(c.bytes, [&](CArchive& ar) {
                CTestPoint* p = nullptr;
                ar >> p;
                owner.keep(p);
                // The second read is needed for the case where a valid point comes first and the
                // bad reference, index 1 being the class, follows it. In the other cases the first
                // read already throws.
                ar >> p;
                owner.keep(p);
            });
        } catch (const CArchiveException& e) {
            cause = e.m_cause;
        }
        EXPECT_EQ(cause, c.cause);
    }
}

TEST(ArchiveObjects, WritingAnObjectWithoutArchiveFormIsRefused)
{
    CTestPlain plain;
    try {
        // The refusal has to come while writing, since the class could not be recreated on
        // loading.
        Stored([&](CArchive& ar) { ar << &plain; });
        FAIL() << "stored an object without archive form";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}
