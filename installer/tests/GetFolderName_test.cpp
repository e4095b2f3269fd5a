// The folder chooser of the shell-helper library, loaded by name, against a stand-in desktop
// portal on a private bus: a child process that owns the portal's name, records what it was
// asked and answers OpenFile with a Response signal as the portal does.

#include "ChildProcess.h"
#include "InstallerExports.h"
#include "InstallerLibrary.h"
#include "InstallerTestFiles.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using installer_test::WaitForFile;
using FolderFunction = int(void*, char*);

struct PortalAnswer {
    std::string record;  // where the asked title and options go
    std::string answer;  // "choose", "cancel", "vanish" or "spoofed"
    std::string uri;
};

// Emits the portal's Response on the request object: the uri chosen, or cancelled when empty.
void SendResponse(sd_bus* bus, const std::string& handle, const std::string& uri)
{
    sd_bus_message* signal = nullptr;
    sd_bus_message_new_signal(bus, &signal, handle.c_str(), "org.freedesktop.portal.Request", "Response");
    if (!uri.empty()) {
        sd_bus_message_append(signal, "u", 0u);
        sd_bus_message_append(signal, "a{sv}", 1, "uris", "as", 1, uri.c_str());
    } else {
        sd_bus_message_append(signal, "u", 1u);
        sd_bus_message_append(signal, "a{sv}", 0);
    }
    sd_bus_send(bus, signal, nullptr);
    sd_bus_message_unref(signal);
}

int OnOpenFile(sd_bus_message* call, void* data, sd_bus_error*)
{
    const PortalAnswer& portal = *static_cast<const PortalAnswer*>(data);
    const char* parent = nullptr;
    const char* title = nullptr;
    std::string token;
    bool directory = false;
    sd_bus_message_read(call, "ss", &parent, &title);
    sd_bus_message_enter_container(call, 'a', "{sv}");
    while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(call, "s", &key);
        if (std::strcmp(key, "handle_token") == 0) {
            const char* value = nullptr;
            sd_bus_message_read(call, "v", "s", &value);
            token = value;
        } else if (std::strcmp(key, "directory") == 0) {
            int value = 0;
            sd_bus_message_read(call, "v", "b", &value);
            directory = value != 0;
        } else {
            sd_bus_message_skip(call, "v");
        }
        sd_bus_message_exit_container(call);
    }
    testsupport::writeFile(portal.record, std::string(parent) + "\n" + title + "\ndirectory=" + (directory ? "1" : "0") + "\n");

    std::string sender = sd_bus_message_get_sender(call) + 1;
    for (char& c : sender)
        if (c == '.')
            c = '_';
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    sd_bus_reply_method_return(call, "o", handle.c_str());
    if (portal.answer == "vanish") {
        // The portal ends before it answers.
        sd_bus_flush(sd_bus_message_get_bus(call));
        std::_Exit(0);
    }

    if (portal.answer == "spoofed") {
        // Another peer answers first with a choice of its own; the bus has routed it before
        // its owner's call returns, so it reaches the caller ahead of the portal's answer.
        sd_bus* other = nullptr;
        sd_bus_open_user(&other);
        SendResponse(other, handle, "file:///spoofed");
        sd_bus_flush(other);
        sd_bus_message* reply = nullptr;
        sd_bus_call_method(other, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
                           nullptr, &reply, "");
        sd_bus_message_unref(reply);
        sd_bus_flush_close_unref(other);
    }
    SendResponse(sd_bus_message_get_bus(call), handle, portal.answer == "cancel" ? "" : portal.uri);
    return 1;
}

const sd_bus_vtable kChooserVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("OpenFile", "ssa{sv}", "o", OnOpenFile, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// args: ready file, record file, answer, uri.
VARLO_TEST_CHILD(StandInPortal)
{
    PortalAnswer portal{args.at(1), args.at(2), args.at(3)};
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.FileChooser",
                                 kChooserVtable, &portal) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0) < 0)
        return 1;
    testsupport::writeFile(args.at(0), "ready");
    for (;;) {
        if (sd_bus_process(bus, nullptr) < 0)
            return 1;
        sd_bus_wait(bus, UINT64_MAX);
    }
}

class GetFolderNameTest : public ::testing::Test {
protected:
    GetFolderNameTest() : m_library(VARLO_TOCKWELL_LIBRARY), choose(m_library.get<FolderFunction>("GetFolderName"))
    {
        std::memset(buffer, 'u', sizeof buffer - 1);
        buffer[sizeof buffer - 1] = '\0';
    }

    // Starts the stand-in portal with its answer and returns once it owns its name.
    std::unique_ptr<testsupport::ChildProcess> StartPortal(const std::string& answer, const std::string& uri)
    {
        const fs::path ready = m_dir / ("ready" + std::to_string(++m_portals));
        auto portal = std::make_unique<testsupport::ChildProcess>(
            "StandInPortal", std::vector<std::string>{ready.string(), record().string(), answer, uri});
        EXPECT_TRUE(WaitForFile(ready));
        return portal;
    }
    fs::path record() const { return m_dir / "asked"; }
    bool BufferUnchanged() const { return std::string(buffer) == std::string(sizeof buffer - 1, 'u'); }

private:
    testsupport::IsolatedEnvironment m_environment;
    testsupport::TempDir m_dir;
    InstallerLibrary m_library;
    int m_portals = 0;

protected:
    FolderFunction* choose;
    char buffer[kFolderNameBufferSize];
};

TEST_F(GetFolderNameTest, TheChosenFolderComesBackAsAPath)
{
    const testsupport::PrivateBus bus;
    {
        const auto portal = StartPortal("choose", "file:///home/user/log%20files/2026%25");
        ASSERT_EQ(choose(nullptr, buffer), 1);
        EXPECT_STREQ(buffer, "/home/user/log files/2026%");
        EXPECT_EQ(testsupport::readFile(record()), "\nSelect log files folder.\ndirectory=1\n");
    }
    // The owner window names the chooser's parent; only the portal's own answer counts.
    const auto portal = StartPortal("spoofed", "file:///home/user/logs");
    ASSERT_EQ(choose(reinterpret_cast<void*>(0x2a00007), buffer), 1);
    EXPECT_STREQ(buffer, "/home/user/logs");
    EXPECT_EQ(testsupport::readFile(record()), "x11:2a00007\nSelect log files folder.\ndirectory=1\n");
}

TEST_F(GetFolderNameTest, CancelAnUnusableAnswerOrNoPortalLeaveTheBufferAlone)
{
    const std::string longest = "/" + std::string(kFolderNameBufferSize - 2, 'a');
    const struct {
        const char* name;
        std::string answer;
        std::string uri;
    } answers[] = {
        {"cancelled", "cancel", ""},
        {"portal ended unanswered", "vanish", ""},
        {"300 characters", "choose", "file:///" + std::string(299, 'x')},
        {"one too long", "choose", "file://" + longest + "b"},
        {"not a local file", "choose", "sftp://host/folder"},
        {"a NUL inside", "choose", "file:///tmp/a%00b"},
    };
    for (const auto& a : answers) {
        const testsupport::PrivateBus bus;
        const auto portal = StartPortal(a.answer, a.uri);
        EXPECT_EQ(choose(nullptr, buffer), 0) << a.name;
        EXPECT_TRUE(BufferUnchanged()) << a.name;
    }
    {
        // The longest path that fits comes through whole.
        const testsupport::PrivateBus bus;
        const auto portal = StartPortal("choose", "file://" + longest);
        EXPECT_EQ(choose(nullptr, buffer), 1);
        EXPECT_EQ(std::string(buffer), longest);
        std::memset(buffer, 'u', sizeof buffer - 1);
    }
    {
        const testsupport::PrivateBus bus;  // no portal on it
        EXPECT_EQ(choose(nullptr, buffer), 0);
        EXPECT_TRUE(BufferUnchanged());
    }
    const testsupport::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    EXPECT_EQ(choose(nullptr, buffer), 0);
    EXPECT_TRUE(BufferUnchanged());
}

}  // namespace
