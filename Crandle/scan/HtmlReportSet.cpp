#include "HtmlReportSet.h"

#include "CrandleClient.h"
#include "ObjectBytes.h"
#include "PathHelpers.h"
#include "ReportComponents.h"
#include "SiteInfoFolders.h"
#include "SiteMapFile.h"
#include "StartupParms.h"
#include "VaReporterLib.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"
#include "process/MessageBusDaemon.h"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr auto kLoadLimit = std::chrono::minutes(10);

std::string StatusText(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(hr));
    return text;
}

// A folder of its own in the temporary folder, removed with everything in it.
class WorkFolder {
public:
    WorkFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varlo-report-XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// A message bus for this program alone: the engine server beside the program is started on
// it when first called. While it runs, DBUS_SESSION_BUS_ADDRESS names it, so the engine
// client and the reporter component reach it; the previous value comes back at the end.
class PrivateEngineBus {
public:
    bool start(const fs::path& folder, std::string& message)
    {
        const fs::path services = folder / "services";
        fs::create_directories(services);
        {
            std::ofstream service(services / (std::string(CCrandleClient::kBusName) + ".service"));
            service << "[D-BUS Service]\nName=" << CCrandleClient::kBusName
                    << "\nExec=" << Quoted(GetAppFolder() + "varlo-crandle") << " -Embedding\n";
        }
        const fs::path socket = folder / "bus";
        const fs::path config = folder / "bus.conf";
        {
            std::ofstream out(config);
            out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:path=" << socket.string() << "</listen>"
                << "<auth>EXTERNAL</auth><servicedir>" << services.string() << "</servicedir>"
                << "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                << "<allow own=\"*\"/></policy>"
                << "<limit name=\"max_message_size\">1000000000</limit>"
                << "<limit name=\"service_start_timeout\">60000</limit></busconfig>\n";
        }
        std::string address;
        if (!platform::process::StartMessageBusDaemon(config.string(), (folder / "bus.log").string(), m_pid, address,
                                                      message))
            return false;
        if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            m_previous = previous;
        m_replaced = true;
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        return true;
    }

    ~PrivateEngineBus()
    {
        if (m_replaced) {
            if (m_previous)
                setenv("DBUS_SESSION_BUS_ADDRESS", m_previous->c_str(), 1);
            else
                unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        platform::process::StopMessageBusDaemon(m_pid);
    }

private:
    static std::string Quoted(const std::string& path)
    {
        std::string out = "'";
        for (char c : path)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

    pid_t m_pid = -1;
    bool m_replaced = false;
    std::optional<std::string> m_previous;
};

bool WriteReportSet(const WorkFolder& work, const HtmlReportSetRequest& request, std::string& rootPage,
                    std::string& message)
{
    std::error_code error;
    const fs::path reportDir = fs::absolute(request.reportDir, error);
    fs::create_directories(reportDir, error);
    if (error) {
        message = "the report folder " + reportDir.string() + " could not be made: " + error.message();
        return false;
    }
    if (!RegisterReportComponents(message))
        return false;
    PrivateEngineBus bus;
    if (!bus.start(work.path(), message))
        return false;

    std::unique_ptr<sdbus::IConnection> connection;
    try {
        connection = sdbus::createSessionBusConnection();
    } catch (const sdbus::Error& e) {
        message = "the private message bus refused a connection: " + e.getMessage();
        return false;
    }
    connection->enterEventLoopAsync();
    CCrandleClient engine(*connection);
    if (FAILED(engine.status())) {
        message = "the engine server did not start (" + StatusText(engine.status()) + ")";
        return false;
    }
    const std::string map = fs::absolute(request.mapFile, error).string();
    HRESULT hr = engine.call([&](CCrandleProxy& e) { return e.LoadSiteMap(map); });
    if (FAILED(hr)) {
        message = "the engine server could not load " + map + " (" + StatusText(hr) + ")";
        return false;
    }
    // The map loads on the engine's operations thread; its parameters answer once it is in.
    std::vector<std::uint8_t> archived;
    const auto deadline = std::chrono::steady_clock::now() + kLoadLimit;
    while (FAILED(hr = engine.call([](CCrandleProxy& e) { return e.GetStartupParams(); }, archived)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CStartupParms parameters;
    if (FAILED(hr) || !UTL::ObjectFromBytes(parameters, archived)) {
        message = "the engine server did not load " + map;
        return false;
    }
    // The run takes its folder from the site's parameters.
    parameters.m_sHtmlReportLocation = reportDir.string();
    hr = engine.call([&](CCrandleProxy& e) { return e.SetStartupParams(UTL::ObjectToBytes(parameters)); });
    if (FAILED(hr)) {
        message = "the engine server refused the report folder (" + StatusText(hr) + ")";
        return false;
    }

    void* object = nullptr;
    hr = platform::com::CoCreateInstance("VaReporter.Reporter", vareporter::IID_IReporter, &object);
    if (FAILED(hr) || !object) {
        message = "the reporter component could not be created (" + StatusText(hr) + ")";
        return false;
    }
    const ComPtr<IReporter> reporter = ComPtr<IReporter>::Adopt(static_cast<IReporter*>(object));
    CScanningObjectRef site(engine.serverName(), engine.objectPath());
    hr = reporter->SetScanningObject(&site);
    std::string root = "summary.html";
    if (SUCCEEDED(hr))
        hr = reporter->GenerateHTMLReports(2, request.templateDir.empty() ? GetTemplateFolder() : request.templateDir,
                                           root);
    reporter->ReleaseScanningObject();
    engine.call([](CCrandleProxy& e) { return e.HaraKiri(0); });
    if (FAILED(hr)) {
        message = "the reporter could not write the HTML reports into " + reportDir.string() + " (" + StatusText(hr) +
                  "; the style sheets are read from " +
                  (request.templateDir.empty() ? GetTemplateFolder() : request.templateDir) + ")";
        return false;
    }
    rootPage = root;
    return true;
}

}  // namespace

bool WriteHtmlReportSet(const HtmlReportSetRequest& request, std::string& rootPage, std::string& message)
{
    const WorkFolder work;
    if (work.path().empty()) {
        message = "no temporary folder for the report run";
        return false;
    }
    return WriteReportSet(work, request, rootPage, message);
}

bool WriteHtmlReportSet(CSiteManager& manager, HtmlReportSetRequest request, std::string& rootPage,
                        std::string& message)
{
    const WorkFolder work;
    if (work.path().empty()) {
        message = "no temporary folder for the report run";
        return false;
    }
    request.mapFile = (work.path() / "site.vts").string();
    std::string reason;
    if (FAILED(StoreSiteMapFile(request.mapFile, manager, reason))) {
        message = "the site map could not be stored for the report run: " + reason;
        return false;
    }
    return WriteReportSet(work, request, rootPage, message);
}
