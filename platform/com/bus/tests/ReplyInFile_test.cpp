// Answers too large for one bus message: the file form's values read back equal, a damaged
// or forged file is refused with the reason, and on a private bus an answer past the
// protocol's limits arrives whole through a sealed memory file.

#include "com/bus/ReplyInFile.h"

#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace platform::com::bus;

using Key = sdbus::Struct<std::string, std::string, std::string>;
using Item = sdbus::Struct<Key, std::int32_t, std::int32_t>;
using Listing = std::tuple<std::int32_t, std::vector<Item>>;
using Mixed = std::tuple<std::int32_t, sdbus::Variant, sdbus::Variant, sdbus::Variant, std::vector<std::uint8_t>,
                         sdbus::ObjectPath, std::map<std::string, std::int32_t>, bool, double, std::int16_t>;

// Encodes with the writer AnswerGuarded uses. A failed add is only noted, and the bytes written so
// far are still returned.
template <class T>
std::string Written(const T& value)
{
    ReplyFileWriter writer;
    EXPECT_TRUE(writer.add(value));
    return writer.bytes();
}

// The reader does not complain of bytes left over after the value, so atEnd is asked separately,
// as CallGuarded does. A refusal by read passes through to the test as sdbus::Error.
template <class T>
T ReadBack(std::string_view bytes)
{
    T value {};
    ReplyFileReader reader(bytes);
    reader.read(value);
    EXPECT_TRUE(reader.atEnd());
    return value;
}

// Empty texts stand first, in the middle and last, and "b\xc3\xa9" is two characters in three
// bytes, so a length counted in characters would show.
const Listing kListing {0, {Item(Key("a", "", "z"), 1, -2), Item(Key("", "b\xc3\xa9", ""), 3, 4)}};
// Puts variants of two array types and of a plain text beside the simple types, with an empty map
// key, negative numbers and the bytes 0 and 255 among the values.
const Mixed kMixed {7,
                    sdbus::Variant(std::vector<std::string> {"x", ""}),
                    sdbus::Variant(std::vector<std::int32_t> {1, -1}),
                    sdbus::Variant(std::string("v")),
                    {0, 255, 3},
                    sdbus::ObjectPath("/a/b"),
                    {{"k", 1}, {"", -5}},
                    true,
                    2.5,
                    -3};

TEST(ReplyFile, ResultsReadBackEqual)
{
    EXPECT_EQ(ReadBack<Listing>(Written(kListing)), kListing);
    // The variants are compared through get with the type they were made from, so one that came
    // back holding another type would fail here too.
    const Mixed mixed = ReadBack<Mixed>(Written(kMixed));
    EXPECT_EQ(std::get<1>(mixed).get<std::vector<std::string>>(), (std::vector<std::string> {"x", ""}));
    EXPECT_EQ(std::get<2>(mixed).get<std::vector<std::int32_t>>(), (std::vector<std::int32_t> {1, -1}));
    EXPECT_EQ(std::get<3>(mixed).get<std::string>(), "v");
    EXPECT_EQ(std::get<4>(mixed), std::get<4>(kMixed));
    EXPECT_EQ(std::get<5>(mixed), std::get<5>(kMixed));
    EXPECT_EQ(std::get<6>(mixed), std::get<6>(kMixed));
    EXPECT_EQ(std::get<7>(mixed), true);
    EXPECT_EQ(std::get<8>(mixed), 2.5);
    EXPECT_EQ(std::get<9>(mixed), -3);
    // Values without a file form are not written.
    ReplyFileWriter writer;
    // One descriptor makes add fail for the whole tuple. AnswerGuarded then makes no file and
    // refuses the answer.
    EXPECT_FALSE(writer.add(std::tuple<std::int32_t, sdbus::UnixFd>(0, sdbus::UnixFd())));
    // A struct is written when it stands in a declared result, as in kListing, but not when a
    // variant holds it.
    EXPECT_FALSE(writer.add(sdbus::Variant(sdbus::Struct<std::int32_t, std::int32_t>(1, 2))));
}

TEST(ReplyFile, EveryCutOrOverlongCountIsRefused)
{
    // Each cut of each encoding, read as its type.
    const std::vector<std::pair<std::string, std::function<void(ReplyFileReader&)>>> encodings = {
        {Written(kListing), [](ReplyFileReader& reader) { Listing value; reader.read(value); }},
        {Written(kMixed), [](ReplyFileReader& reader) { Mixed value; reader.read(value); }},
    };
    // Each encoding comes with its own function because Listing and Mixed are different types,
    // which one loop could not otherwise read.
    for (const auto& [bytes, read] : encodings) {
        // Starts with the empty file and stops one byte short of the full length, which would be
        // read without an error.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            SCOPED_TRACE(length);
            ReplyFileReader reader(std::string_view(bytes).substr(0, length));
            try {
                read(reader);
                ADD_FAILURE() << "a cut file was read";
            } catch (const sdbus::Error& error) {
                EXPECT_EQ(error.getName(), kBadReplyFileError);
            }
        }
    }
    // A count of four thousand million items in a file of eight bytes: refused before any
    // room is made for them.
    const std::string huge = std::string("\0\0\0\0\xff\xff\xff\xff", 8);
    // The first four bytes are the status 0, the last four the count 4294967295, and no item
    // follows. The length 8 given to the string keeps the leading zeros, where a plain literal
    // would end at the first of them.
    ReplyFileReader reader(huge);
    Listing listing;
    try {
        reader.read(listing);
        ADD_FAILURE() << "an overlong count was read";
    } catch (const sdbus::Error& error) {
        // The text is checked because the error's name is the same for other damage; this one
        // shows that the count itself was refused.
        EXPECT_NE(error.getMessage().find("passes the file's end"), std::string::npos) << error.getMessage();
    }
}

// A memory file holding bytes, with the seals given.
int MemoryFile(const std::string& bytes, int seals)
{
    // Without MFD_ALLOW_SEALING the kernel would refuse the seals added below.
    const int fd = memfd_create("test", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Seals come after the write, since F_SEAL_WRITE would block it. With 0 the file stays
    // unsealed, as the first refused case needs.
    if (seals != 0) {
        EXPECT_EQ(fcntl(fd, F_ADD_SEALS, seals), 0);
    }
    // The descriptor is the caller's to close; the tests hand it to a UnixFd with adopt_fd.
    return fd;
}

TEST(ReplyFile, OnlyASealedFileOfTheAnnouncedSizeIsAccepted)
{
    const std::string bytes = Written(kListing);
    {
        // adopt_fd takes the descriptor over without duplicating it, so it is closed once, at the
        // end of this block and after the view is gone.
        const sdbus::UnixFd fd(SealedFileOf(bytes), sdbus::adopt_fd);
        ASSERT_TRUE(fd.isValid());
        const SealedFileView view(fd.get(), bytes.size());
        EXPECT_EQ(view.bytes(), bytes);
        // Sealed: it can no more be written.
        EXPECT_LT(pwrite(fd.get(), "x", 1, 0), 0);
    }
    // The three seals together fix the length and the contents while a reader uses the file.
    // Leaving out F_SEAL_WRITE alone is enough for a refusal, as the case "writable" shows.
    constexpr int kSealed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
    testsupport::TempDir dir;
    // The plain file is created empty and announced with size 0, so its size agrees and only its
    // kind is left to refuse.
    const std::string plainPath = (dir.path() / "plain").string();
    struct Case {
        const char* name;
        int fd;
        std::uint64_t size;
        const char* reason;
    };
    // Each case spoils one thing. The one over the limit also announces a size the file does not
    // have, yet the reason expected names the limit, so that check has to speak first.
    const Case cases[] = {
        {"unsealed", MemoryFile(bytes, 0), bytes.size(), "not sealed"},
        {"writable", MemoryFile(bytes, F_SEAL_SHRINK | F_SEAL_GROW), bytes.size(), "not sealed"},
        {"too short", MemoryFile(bytes.substr(0, 10), kSealed), bytes.size(), "holds 10 bytes"},
        {"too long", MemoryFile(bytes, kSealed), 10, "where the answer announces 10"},
        {"over the limit", MemoryFile(bytes, kSealed), kReplyFileLimit + 1, "more than the"},
        {"a plain file", open(plainPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600), 0, "not a sealable memory file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The descriptors were all opened when the array was built; each is closed at the end of
        // its turn, also when the view throws.
        const sdbus::UnixFd fd(c.fd, sdbus::adopt_fd);
        try {
            SealedFileView view(fd.get(), c.size);
            ADD_FAILURE() << "accepted";
        } catch (const sdbus::Error& error) {
            EXPECT_EQ(error.getName(), kBadReplyFileError);
            EXPECT_NE(error.getMessage().find(c.reason), std::string::npos) << error.getMessage();
        }
    }
}

// A server on a private bus with an object whose methods are registered as the generated
// adaptors register them, called as the generated proxies call: Texts(n) answers n texts of
// 1 MiB, Ping its argument. A second object forges the file form: Forged(kind) answers that
// its file waits under the token kind, and its own TakeReplyFile hands out a file that must
// be refused.
class FileRepliesOnBus : public ::testing::Test {
protected:
    using Texts = std::tuple<std::int32_t, std::vector<std::string>>;

    // Objects get their methods before finishRegistration, and the server's loop starts only after
    // both objects are complete, so no call meets a half-registered one.
    void SetUp() override
    {
        server = sdbus::createSessionBusConnection();
        object = sdbus::createObject(*server, "/test");
        // TakeReplyFile must be on the same object as Texts, because ReplyFileContents asks the
        // proxy that made the call.
        ServeReplyFiles(*object);
        // AnswerGuarded needs the object to find the call being served, whose sender becomes the
        // one allowed to take the file.
        object->registerMethod("Texts").onInterface(kInterface).implementedAs([this](std::int32_t n) {
            return AnswerGuarded(*object, "Texts", Texts(S_OK, std::vector<std::string>(n, std::string(1 << 20, 'x'))));
        });
        object->registerMethod("Ping").onInterface(kInterface).implementedAs(
            [this](std::int32_t value) { return AnswerGuarded(*object, "Ping", std::int32_t {value}); });
        object->finishRegistration();
        forger = sdbus::createObject(*server, "/forged");
        // The return type is written out because the body only throws: it would otherwise be
        // deduced as void and the method declared without results.
        forger->registerMethod("Forged").onInterface(kInterface).implementedAs([](std::int32_t kind) -> Texts {
            throw sdbus::Error(kReplyInFileError, std::to_string(kind));
        });
        // Same signature as the real method: a token in, then the size and the descriptor out, in
        // that order.
        forger->registerMethod(kReplyFileInterface, "TakeReplyFile", "s", "th", [](sdbus::MethodCall call) {
            std::string kind;
            call >> kind;
            const std::string bytes = Written(Texts(S_OK, {"a", "b"}));
            constexpr int kSealed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;
            int fd = -1;
            std::uint64_t size = bytes.size();
            // Kind 0 has the right size but no seals; kind 1 is sealed but holds 6 bytes where the
            // full size is announced.
            if (kind == "0") {
                fd = MemoryFile(bytes, 0);
            } else if (kind == "1") {
                fd = MemoryFile(bytes.substr(0, 6), kSealed);
            } else {
                // Four bytes too many, announced honestly: the file passes SealedFileView, and
                // only CallGuarded's atEnd check after reading can refuse it.
                fd = SealedFileOf(bytes + "more");
                size += 4;
            }
            auto reply = call.createReply();
            reply << size << sdbus::UnixFd(fd, sdbus::adopt_fd);
            reply.send();
        });
        forger->finishRegistration();
        server->enterEventLoopAsync();
        client = sdbus::createSessionBusConnection();
        client->enterEventLoopAsync();
        // The server claims no name on the bus, so the proxies address it by its unique one.
        proxy = sdbus::createProxy(*client, server->getUniqueName(), "/test");
        forged = sdbus::createProxy(*client, server->getUniqueName(), "/forged");
    }
    void TearDown() override
    {
        // The proxies go before the loop of the connection they use is stopped.
        proxy.reset();
        forged.reset();
        client->leaveEventLoop();
        server->leaveEventLoop();
    }

    // Takes the path of a generated proxy, following an answer into its file where there is one; a
    // refusal leaves as sdbus::Error.
    template <class Results, class... Args>
    Results call(sdbus::IProxy& to, const char* method, const Args&... args)
    {
        Results results {};
        CallGuarded(to, kInterface, method, results, args...);
        return results;
    }

    static constexpr const char* kInterface = "org.varlo.Test";
    // Members are destroyed in reverse order, so the environment and the bus, declared first,
    // outlast the connections and objects that depend on them.
    testsupport::IsolatedEnvironment environment;
    testsupport::PrivateBus bus;
    std::unique_ptr<sdbus::IConnection> server;
    std::unique_ptr<sdbus::IObject> object;
    std::unique_ptr<sdbus::IObject> forger;
    std::unique_ptr<sdbus::IConnection> client;
    std::unique_ptr<sdbus::IProxy> proxy;
    std::unique_ptr<sdbus::IProxy> forged;
};

TEST_F(FileRepliesOnBus, AnAnswerPastTheProtocolsLimitsArrivesWholeAndOrdinaryCallsStayAsTheyWere)
{
    // 65 MiB of texts pass the array limit: they travel in a file.
    const Texts large = call<Texts>(*proxy, "Texts", std::int32_t {65});
    EXPECT_EQ(std::get<0>(large), S_OK);
    ASSERT_EQ(std::get<1>(large).size(), 65u);
    // The last text is compared in full, since a cut file would lose its end first.
    EXPECT_EQ(std::get<1>(large)[64], std::string(1 << 20, 'x'));
    EXPECT_EQ(call<std::int32_t>(*proxy, "Ping", std::int32_t {42}), 42);
    // 2 MiB fits a message, so the same call returns by the ordinary way without a file.
    const Texts small = call<Texts>(*proxy, "Texts", std::int32_t {2});
    EXPECT_EQ(std::get<1>(small).size(), 2u);
}

TEST_F(FileRepliesOnBus, AFileIsHandedOnlyOnceAndOnlyToItsCaller)
{
    // A file kept for this client, asked for by another connection, then twice by this one.
    std::string token;
    try {
        // Calls without CallGuarded, which would take the file at once and hide the token.
        auto method = proxy->createMethodCall(kInterface, "Texts");
        method << std::int32_t {65};
        proxy->callMethod(method);
        FAIL() << "65 MiB came in the message";
    } catch (const sdbus::Error& error) {
        ASSERT_EQ(error.getName(), kReplyInFileError);
        token = error.getMessage();
    }
    // A second connection has a unique name of its own, and that sender is what take compares with
    // the stored caller.
    auto other = sdbus::createSessionBusConnection();
    auto stranger = sdbus::createProxy(*other, server->getUniqueName(), "/test");
    struct Attempt {
        const char* who;
        sdbus::IProxy* taker;
        bool handed;
    };
    // The order matters: the stranger asks while the file is still kept, so it is refused for
    // being the wrong caller, and its attempt must not use the file up. The second take by this
    // client fails because the first erased the entry.
    for (const Attempt& attempt : {Attempt {"another connection", stranger.get(), false},
                                   Attempt {"this client", proxy.get(), true},
                                   Attempt {"this client again", proxy.get(), false}}) {
        SCOPED_TRACE(attempt.who);
        try {
            const ReplyFileContents contents(*attempt.taker, token);
            EXPECT_TRUE(attempt.handed);
            EXPECT_EQ(ReadBack<Texts>(contents.bytes()), Texts(S_OK, std::vector<std::string>(65, std::string(1 << 20, 'x'))));
        } catch (const sdbus::Error& error) {
            EXPECT_FALSE(attempt.handed);
            EXPECT_EQ(error.getName(), kBadReplyFileError);
            // A wrong caller and a token already taken get the same message.
            EXPECT_NE(error.getMessage().find("No answer is kept"), std::string::npos) << error.getMessage();
        }
    }
}

TEST_F(FileRepliesOnBus, AForgedFileIsRefusedWithTheReason)
{
    // Indexed by kind, so the order must follow the branches of the forger's TakeReplyFile.
    const char* reasons[] = {"not sealed", "holds 6 bytes", "more than the answer"};
    for (std::int32_t kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(reasons[kind]);
        try {
            // Forged answers with the file error, then CallGuarded fetches the file from that same
            // object. Kinds 0 and 1 fail as the file is opened, kind 2 only after its values were
            // read.
            call<Texts>(*forged, "Forged", kind);
            ADD_FAILURE() << "a forged answer was read";
        } catch (const sdbus::Error& error) {
            EXPECT_EQ(error.getName(), kBadReplyFileError);
            EXPECT_NE(error.getMessage().find(reasons[kind]), std::string::npos) << error.getMessage();
        }
    }
    // The server and the connection go on serving.
    EXPECT_EQ(call<std::int32_t>(*proxy, "Ping", std::int32_t {5}), 5);
}

}  // namespace
