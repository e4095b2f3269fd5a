// Asks the user for a folder through the desktop portal's file chooser (directory mode) on
// the session bus, and copies the chosen folder's path into the caller's buffer of
// kFolderNameBufferSize characters. Cancelled, no bus or portal, a choice that is no local
// path or does not fit the buffer: 0, and the buffer is left as it was.

#include "InstallerExports.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kChooserInterface[] = "org.freedesktop.portal.FileChooser";
constexpr char kRequestInterface[] = "org.freedesktop.portal.Request";
constexpr char kTitle[] = "Select log files folder.";

struct Request {
    char portal[256] = "";  // the portal's unique name: the only sender trusted
    char handle[512] = "";  // the request object the portal answers on
    bool answered = false;
    bool portalGone = false;
    bool chosen = false;
    char path[kFolderNameBufferSize] = "";
};

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local path of a "file://" address, percent-decoded into path; false when it is no
// local path or does not fit.
bool FileUriToPath(const char* uri, char (&path)[kFolderNameBufferSize])
{
    constexpr char kScheme[] = "file://";
    if (strncmp(uri, kScheme, sizeof kScheme - 1) != 0)
        return false;
    const char* p = uri + sizeof kScheme - 1;
    if (strncmp(p, "localhost/", 10) == 0)
        p += 9;
    if (*p != '/')
        return false;
    size_t length = 0;
    for (; *p; ++p) {
        char c = *p;
        if (c == '%') {
            const int high = HexValue(p[1]);
            const int low = high < 0 ? -1 : HexValue(p[2]);
            if (low < 0)
                return false;
            c = static_cast<char>(high * 16 + low);
            p += 2;
        }
        if (c == '\0' || length + 1 >= kFolderNameBufferSize)
            return false;
        path[length++] = c;
    }
    path[length] = '\0';
    return true;
}

// The portal's Response(u response, a{sv} results): response 0 is a choice, its "uris" the
// chosen folder.
int OnResponse(sd_bus_message* message, void* data, sd_bus_error*)
{
    Request& request = *static_cast<Request*>(data);
    const char* sender = sd_bus_message_get_sender(message);
    const char* path = sd_bus_message_get_path(message);
    if (!sender || !path || strcmp(sender, request.portal) != 0 || strcmp(path, request.handle) != 0)
        return 0;
    request.answered = true;
    uint32_t response = 0;
    if (sd_bus_message_read(message, "u", &response) < 0 || response != 0 ||
        sd_bus_message_enter_container(message, 'a', "{sv}") < 0)
        return 0;
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(message, "s", &key) < 0)
            return 0;
        if (strcmp(key, "uris") == 0 && sd_bus_message_enter_container(message, 'v', "as") > 0 &&
            sd_bus_message_enter_container(message, 'a', "s") > 0) {
            const char* uri = nullptr;
            bool first = true;
            while (sd_bus_message_read(message, "s", &uri) > 0) {
                if (first)
                    request.chosen = FileUriToPath(uri, request.path);
                first = false;
            }
            sd_bus_message_exit_container(message);
            sd_bus_message_exit_container(message);
        } else if (sd_bus_message_skip(message, "v") < 0) {
            return 0;
        }
        sd_bus_message_exit_container(message);
    }
    return 0;
}

// NameOwnerChanged of the portal's name: a portal that leaves the bus answers no more.
int OnOwnerChanged(sd_bus_message* message, void* data, sd_bus_error*)
{
    Request& request = *static_cast<Request*>(data);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &oldOwner, &newOwner) >= 0 && strcmp(name, kPortalName) == 0 &&
        strcmp(oldOwner, request.portal) == 0)
        request.portalGone = true;
    return 0;
}

// Sends OpenFile and keeps the portal's unique name and the request's handle; false when the
// portal cannot be reached.
bool OpenChooser(sd_bus* bus, void* owner, Request& request)
{
    char token[64];
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    snprintf(token, sizeof token, "varlo%ld_%ld", static_cast<long>(getpid()), static_cast<long>(now.tv_nsec));
    char parent[64] = "";
    if (owner)
        snprintf(parent, sizeof parent, "x11:%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(owner)));

    sd_bus_message* call = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    bool ok = sd_bus_message_new_method_call(bus, &call, kPortalName, kPortalPath, kChooserInterface, "OpenFile") >= 0 &&
              sd_bus_message_append(call, "ss", parent, kTitle) >= 0 &&
              sd_bus_message_append(call, "a{sv}", 2, "handle_token", "s", token, "directory", "b", 1) >= 0 &&
              sd_bus_call(bus, call, 0, &error, &reply) >= 0;
    const char* handle = nullptr;
    const char* sender = nullptr;
    ok = ok && sd_bus_message_read(reply, "o", &handle) >= 0 && (sender = sd_bus_message_get_sender(reply)) &&
         strlen(handle) < sizeof request.handle && strlen(sender) < sizeof request.portal;
    if (ok) {
        strcpy(request.handle, handle);
        strcpy(request.portal, sender);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return ok;
}

}  // namespace

int GetFolderName(void* owner, char* buffer) noexcept
{
    if (!buffer)
        return 0;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return 0;
    Request request;
    // Both matches are in place before the call, so no answer can pass unseen.
    sd_bus_slot* responses = nullptr;
    sd_bus_slot* owners = nullptr;
    bool ok = sd_bus_match_signal(bus, &responses, nullptr, nullptr, kRequestInterface, "Response", OnResponse,
                                  &request) >= 0 &&
              sd_bus_match_signal(bus, &owners, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "NameOwnerChanged", OnOwnerChanged, &request) >= 0 &&
              OpenChooser(bus, owner, request);
    // The user takes as long as the user takes; the wait ends with the answer, or when the
    // portal or the bus goes.
    while (ok && !request.answered && !request.portalGone) {
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0)
            ok = false;
        else if (processed == 0)
            if (const int waited = sd_bus_wait(bus, UINT64_MAX); waited < 0 && waited != -EINTR)
                ok = false;
    }
    sd_bus_slot_unref(owners);
    sd_bus_slot_unref(responses);
    sd_bus_flush_close_unref(bus);
    if (!ok || !request.chosen)
        return 0;
    memcpy(buffer, request.path, strlen(request.path) + 1);
    return 1;
}
