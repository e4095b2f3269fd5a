/*
 * Writes a bus configuration, starts the daemon with it and stops it again in the destructor.
 * XDG_DATA_HOME has to be set before construction, because the service folder is derived from it
 * first. The socket's place is settled next, since the configuration, the address and the
 * environment variable all contain it, and the daemon starts last.
 */
#include "PrivateBus.h"

#include "process/MessageBusDaemon.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testsupport {

namespace {

std::string serviceFolder()
{
    // An empty value is refused like a missing one; it would give the relative path
    // "dbus-1/services".
    const char* data = std::getenv("XDG_DATA_HOME");
    if (!data || !*data)
        throw std::runtime_error("PrivateBus: XDG_DATA_HOME is not set (use an IsolatedEnvironment)");
    return (std::filesystem::path(data) / "dbus-1" / "services").string();
}

std::string configText(const std::filesystem::path& socket, const std::string& services, bool otherUsers)
{
    std::string text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:path=" + socket.string() + "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <servicedir>" + services + "</servicedir>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n";
    // This admits other users to the bus itself. To reach the socket they also need the folder and
    // socket modes that the constructor sets.
    if (otherUsers)
        text += "    <allow user=\"*\"/>\n";
    text +=
        "  </policy>\n"
        // The limits of a session bus: a client that stops reading may fall far behind.
        "  <limit name=\"max_incoming_bytes\">1000000000</limit>\n"
        "  <limit name=\"max_outgoing_bytes\">1000000000</limit>\n"
        "  <limit name=\"max_message_size\">1000000000</limit>\n"
        "  <limit name=\"max_replies_per_connection\">50000</limit>\n"
        "  <limit name=\"service_start_timeout\">60000</limit>\n"
        "</busconfig>\n";
    return text;
}

}  // namespace

PrivateBus::PrivateBus() : PrivateBus(Options{}) {}

PrivateBus::PrivateBus(Options options)
{
    const std::string services = serviceFolder();
    std::filesystem::create_directories(services);
    // A socket others may reach lives in a folder of its own below /tmp: the private
    // temporary folders of a test are closed to other users.
    std::filesystem::path socketDir = m_dir.path();
    if (options.otherUsers) {
        // mkdtemp writes the final name over the X's, so it needs an array it can change. It makes
        // the folder with mode 0700; 0755 then lets others pass through without creating files
        // there.
        char pattern[] = "/tmp/varlo-bus-XXXXXX";
        if (!mkdtemp(pattern))
            throw std::runtime_error("PrivateBus: cannot make a socket folder in /tmp");
        m_openDir = pattern;
        std::filesystem::permissions(m_openDir, std::filesystem::perms(0755));
        socketDir = m_openDir;
    }
    const auto socket = socketDir / "bus";
    const auto config = m_dir / "bus.conf";
    writeFile(config, configText(socket, services, options.otherUsers));
    m_address = "unix:path=" + socket.string();
    // Named before the start, so that the services the bus starts inherit it too.
    m_env = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", m_address);

    std::string printed;
    std::string message;
    if (!platform::process::StartMessageBusDaemon(config.string(), (m_dir / "bus.log").string(), m_pid, printed,
                                                  message)) {
        std::string messages;
        // The log is only an addition to the message: failing to read it must not replace the
        // start error.
        try {
            messages = readFile(m_dir / "bus.log");
        } catch (const std::exception&) {
        }
        throw std::runtime_error("PrivateBus: " + message + ": " + messages);
    }
    // The socket file exists only once the daemon listens, and connecting to it needs write
    // permission.
    if (options.otherUsers)
        std::filesystem::permissions(socket, std::filesystem::perms(0777));
}

std::string PrivateBus::log() const
{
    try {
        return readFile(m_dir / "bus.log");
    } catch (const std::exception&) {
        return {};
    }
}

PrivateBus::~PrivateBus()
{
    // Runs before the members are destroyed, so the daemon is told to stop while its folder and
    // the environment variable are still in place.
    platform::process::StopMessageBusDaemon(m_pid);
    if (!m_openDir.empty()) {
        std::error_code error;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(m_openDir, error);
    }
}

}  // namespace testsupport
