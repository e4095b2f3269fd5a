/*
 * Writes the HTML reports of a site map by driving a separate engine server over a private message
 * bus, together with a reporter component. Both public functions make a temporary folder and meet
 * in WriteReportSet; the one given a manager first stores its map in that folder. From there the
 * order is fixed: bus, connection, loading of the map, report folder, reporter, end of the server.
 * A step that fails leaves its reason in message and returns false.
 */
#include "HtmlReportSet.h"

#include "CrandleClient.h"
#include "ObjectBytes.h"
#include "PrivateEngineBus.h"
#include "PathHelpers.h"
#include "ReportComponents.h"
#include "SiteInfoFolders.h"
#include "SiteMapFile.h"
#include "StartupParms.h"
#include "VaReporterLib.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The longest wait for the engine server to answer with the parameters of the loaded map.
constexpr auto kLoadLimit = std::chrono::minutes(10);

std::string StatusText(HRESULT hr)
{
    char text[16];
    // The cast to unsigned prints a failure, which is a negative number, as its usual code, such
    // as 0x80004005. With the terminator that takes 11 of the 16 characters.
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
        // mkdtemp replaces the six X's in place, hence the writable buffer. When it fails, m_path
        // stays empty, which is what the callers test and what keeps the destructor from removing
        // anything.
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, as an exception must
        // not leave a destructor.
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};


bool WriteReportSet(const WorkFolder& work, const HtmlReportSetRequest& request, std::string& rootPage,
                    std::string& message)
{
    std::error_code error;
    // Made absolute because the path is handed to another process, which need not share this one's
    // working folder.
    const fs::path reportDir = fs::absolute(request.reportDir, error);
    fs::create_directories(reportDir, error);
    if (error) {
        message = "the report folder " + reportDir.string() + " could not be made: " + error.message();
        return false;
    }
    if (!RegisterReportComponents(message))
        return false;
    // A message bus for this program alone: the engine server beside the program is started
    // on it when first called; the user's session bus and running engine are never touched.
    CPrivateEngineBus bus;
    if (!bus.Start(work.path(), message))
        return false;

    std::unique_ptr<sdbus::IConnection> connection;
    try {
        // Has to follow bus.Start, since the session connection asked for here is meant to reach
        // the private bus. The connection is declared after the bus and so is closed before it.
        connection = sdbus::createSessionBusConnection();
    } catch (const sdbus::Error& e) {
        message = "the private message bus refused a connection: " + e.getMessage();
        return false;
    }
    // Runs the connection's event loop on a thread of its own, leaving this thread free to make
    // calls and wait.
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
    // The call is made before the clock is read, so the server is asked at least once, and hr
    // keeps the last answer for the test below. After a failure the next try comes 50 ms later.
    while (FAILED(hr = engine.call([](CCrandleProxy& e) { return e.GetStartupParams(); }, archived)) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CStartupParms parameters;
    // The bytes are unpacked only if the last call succeeded; a timeout and unreadable bytes end
    // in the same message.
    if (FAILED(hr) || !UTL::ObjectFromBytes(parameters, archived)) {
        message = "the engine server did not load " + map;
        return false;
    }
    // The run takes its folder from the site's parameters.
    parameters.m_sHtmlReportLocation = reportDir.string();
    // The full set of parameters goes back with one field changed, so the site's other settings
    // stay as they were loaded.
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
    // The cast is valid because IID_IReporter was the interface asked for above.
    const ComPtr<IReporter> reporter = ComPtr<IReporter>::Adopt(static_cast<IReporter*>(object));
    CScanningObjectRef site(engine.serverName(), engine.objectPath());
    hr = reporter->SetScanningObject(&site);
    // Goes into the call as summary.html; whatever it holds afterwards becomes rootPage, on
    // success only.
    std::string root = "summary.html";
    if (SUCCEEDED(hr))
        hr = reporter->GenerateHTMLReports(2, request.templateDir.empty() ? GetTemplateFolder() : request.templateDir,
                                           root);
    // Done whether or not the reports were written: site is a local declared after reporter and is
    // destroyed before it, so the reporter must let go of it here.
    reporter->ReleaseScanningObject();
    // The result is not kept, so hr still tells how the reporter fared.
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
    // Lives until WriteReportSet has returned, so the bus files in it outlast the bus.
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
    // The request was taken by value, so putting the temporary map's path here leaves the caller's
    // request unchanged.
    request.mapFile = (work.path() / "site.vts").string();
    std::string reason;
    if (FAILED(StoreSiteMapFile(request.mapFile, manager, reason))) {
        message = "the site map could not be stored for the report run: " + reason;
        return false;
    }
    return WriteReportSet(work, request, rootPage, message);
}
