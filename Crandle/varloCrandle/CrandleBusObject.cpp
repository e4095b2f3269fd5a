// The engine object on the bus: every engine interface, as the generated adaptors declare
// it, carried to the engine object (CCrandle). Every call first checks that its caller runs
// as this server's user. Methods whose behaviour the engine does not have yet answer
// E_NOTIMPL with a trace naming them. This is the one file that includes the adaptors.

#include "EngineObject.h"

#include "BusSubscriberSink.h"
#include "BusVariantIntegers.h"
#include "BusVariantTexts.h"
#include "Crandle.h"
#include "EngineServer.h"
#include "ViewRecordStructs.h"

#include "IConnectionPoint_adaptor.h"
#include "ICrandleDisp_adaptor.h"
#include "ICrandle_adaptor.h"
#include "IFields_adaptor.h"
#include "IScannerTools_adaptor.h"
#include "ISite1Manager_adaptor.h"
#include "IWebSiteModified_adaptor.h"
#include "VarloRunTime.h"
#include "com/HResult.h"
#include "com/StreamBytes.h"

#include <map>
#include <mutex>
#include <tuple>
#include <type_traits>

namespace {

// First argument of the one RuntimeTrace call in this unit, the one in notImplemented. Refused
// paths are reported through RuntimeError instead, which takes no such value.
constexpr std::uint32_t kBusTrace = 0x2;

// Tells notImplemented at compile time where the result code goes: a bus method with no further
// output returns a bare int32_t, one with more outputs returns a tuple whose first element is the
// HRESULT. The primary template stands for the first shape, so for int32_t the value is false.
template <class T>
struct IsTuple : std::false_type {};
// Matches a std::tuple of whatever element types, so for a tuple of int32_t and uint64_t the value
// is true. The match is on the plain type: a const tuple or a reference to one would fall back to
// the primary template and count as no tuple.
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

}  // namespace

using namespace org::varlo::Crandle;

// One instance stands for one engine on the bus. It owns its CCrandle and its table of
// subscriptions, and borrows the server for the connection, the caller check, the wake-up of sinks
// and the lookup of other engine objects. For a call, sdbus-c++ unpacks the arguments, runs the
// matching override and packs the returned value as the reply. An override checks the caller,
// turns bus types into engine types, calls the engine and returns the HRESULT with the outputs
// after it. Registration in the constructor must happen in the most derived class, which final
// guarantees.
class CCrandleBusObject final
    : public IEngineObject,
      public sdbus::AdaptorInterfaces<ICrandle_adaptor, ICrandleDisp_adaptor, ISite1Manager_adaptor,
                                      IScannerTools_adaptor, IWebSiteModified_adaptor, IFields_adaptor,
                                      IConnectionPoint_adaptor> {
public:
    // The adaptor base gets the connection and path first; the members follow in the order of
    // their declaration, so the engine is made after the server reference and the path are set.
    // When the body starts the engine exists, and only its process-end callback and the
    // registration are left.
    CCrandleBusObject(CEngineServer& server, const std::string& path)
        : AdaptorInterfaces(server.connection(), path),
          m_server(server),
          m_path(path),
          m_engine(std::make_unique<CCrandle>())
    {
        // A hara kiri ends the whole server, as the engine process it stands for.
        m_engine->SetProcessEnd([&server](int exitCode) { server.endProcess(exitCode); });
        // Must stay the last step. From here on calls may come in, and they need an engine that is
        // built and has its callback. Registered earlier, the object could receive a HaraKiri
        // before the engine has been told how to end the process.
        registerAdaptor();
    }

    // Undoes the constructor in reverse: the object leaves the bus first, then the engine is
    // destroyed. The process-end callback holds the server by reference, so the server must still
    // be alive while the engine shuts down.
    ~CCrandleBusObject() override
    {
        // No call reaches the engine once it starts to go.
        unregisterAdaptor();
        // Done by hand because the members would otherwise go in reverse order of declaration,
        // m_sinkBuses and m_sinkLock before the engine. This way the table and its lock still
        // exist while the engine and the sinks it holds are taken down.
        m_engine.reset();
    }

    // Lends the engine to the server's own code; the reference is good only as long as this object
    // lives. Calls made through it do not pass caller(), which belongs to the bus overrides.
    CCrandle& engine() override { return *m_engine; }
    const std::string& path() const override { return m_path; }

    // Ends the subscriptions whose sinks lived on a connection that is gone. One connection may
    // hold several: with cookies 1 and 3 on :1.5 and cookie 2 on :1.7, the loss of :1.5 removes 1
    // and 3 and keeps 2. A name with no entry changes nothing.
    void sinkConnectionLost(const std::string& uniqueName) override
    {
        // Held over the whole walk so that the table and the engine's own list change together.
        // std::mutex is not recursive: nothing the engine runs inside Unadvise may come back into
        // this method, advise or unadvise on the same thread.
        std::lock_guard lock(m_sinkLock);
        for (auto it = m_sinkBuses.begin(); it != m_sinkBuses.end();) {
            if (it->second == uniqueName) {
                // The cookie is read while the entry still exists; after the erase, it->first
                // would be gone. The engine's result is dropped, since the client that could have
                // used it has left.
                m_engine->Unadvise(it->first);
                // erase returns the entry after the removed one, which is why the step forward
                // stands only in the else branch. A step after an erase as well would pass over
                // the next entry, and could run past the end when the last one was removed.
                it = m_sinkBuses.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    // The caller's unique name; throws AccessDenied for a caller of another user.
    std::string caller() { return m_server.peers().checkCaller(getObject()); }

    // True, with the reason traced, for a file path that is not absolute: the server would
    // take it against its own working folder, not the client's, and read or write another
    // file than the one meant.
    static bool refusedAsRelative(const char* method, const std::string& path)
    {
        // An empty path is let through like one with a leading slash, so "/srv/site.map" and ""
        // pass while "site.map", "./site.map" and "../site.map" are refused. What an empty name
        // means is left to the engine method that receives it.
        if (path.empty() || path.front() == '/')
            return false;
        // The path goes in as an argument of the format and not as part of it, so a percent sign
        // in a file name is printed as it stands.
        RuntimeError("%s: refused the relative path \"%s\": the engine server takes absolute paths only, since "
                     "its working folder is not the client's",
                     method, path.c_str());
        // True tells the bus method to answer E_INVALIDARG at once, so the engine does not see a
        // refused name.
        return true;
    }

    // Common answer for a method the engine cannot serve. The caller has to spell out Result, as
    // nothing in the argument gives it away, and it must be the exact return type of the bus
    // method.
    template <class Result>
    Result notImplemented(const char* method)
    {
        // A method that answers through this template has no caller() line of its own, so the
        // check is made here. It stands ahead of the trace, so that a caller of another user gets
        // the exception and leaves no trace line.
        caller();
        RuntimeTrace(kBusTrace, "%s is not implemented by this engine yet (E_NOTIMPL)", method);
        // Value-initialised, so the outputs beside the code go back as zeros or empty values. For
        // GetSiteManager the whole answer is E_NOTIMPL and 0.
        Result result {};
        // An ordinary if would have both branches compiled for the same Result, and std::get does
        // not compile on an int32_t, nor can the HRESULT be assigned to a whole tuple. if
        // constexpr drops the branch that does not fit.
        if constexpr (IsTuple<Result>::value)
            std::get<0>(result) = E_NOTIMPL;
        else
            result = E_NOTIMPL;
        return result;
    }

    // The lower-case pair does the work behind the bus methods Advise and Unadvise. Neither checks
    // the caller; the overrides do that before they hand over, and a new way in would have to do
    // the same.
    std::tuple<int32_t, uint32_t> advise(const std::string& sinkBus, const std::string& sinkPath);
    int32_t unadvise(uint32_t cookie);

    // The signatures must agree with the generated adaptors to the letter, and override turns a
    // drift between them into a compile error. Inputs come by const reference, outputs leave in
    // the return value: a bare int32_t when the HRESULT is the only one, otherwise a tuple with
    // the HRESULT first and the rest in the order they have on the wire.
    int32_t Startup(const int32_t& Mode, const std::string& bstrLogFilename, const int32_t& TaskId, const int32_t& Window, const std::string& parm5, const std::string& parm6, const std::string& parm7, const std::string& parm8) override;
    int32_t SetSubscribeList(const int32_t& Window, const int32_t& cMax, const std::vector<int32_t>& subscribeList) override;
    int32_t CancelSubscription(const int32_t& Window, const int32_t& cEventId) override;
    int32_t SetSinkActive(const int32_t& Window) override;
    int32_t SetSinkInActive(const int32_t& Window) override;
    int32_t SetUserInfo(const std::string& bstrUserID, const std::string& bstrPath) override;
    std::tuple<int32_t, std::string, std::string> GetUserInfo() override;
    int32_t StartScan(const std::string& bstrScanPlans) override;
    int32_t StopScan() override;
    int32_t HaraKiri(const int32_t& bSaveMap) override;
    std::tuple<int32_t, int32_t> GetScanStatus() override;
    std::tuple<int32_t, std::string> GetScanPlans() override;
    int32_t OpenSiteMap(const std::string& bstrMapName) override;
    int32_t StoreSiteMap(const std::string& bstrFileName) override;
    int32_t DoContinueScan() override;
    std::tuple<int32_t, int32_t> CanContinueScan() override;
    std::tuple<int32_t, int32_t> GetNumTreeBranchChildren(const std::string& bstrBranchPath, const int32_t& nChildren) override;
    std::tuple<int32_t, std::vector<sdbus::Struct<sdbus::Struct<std::string, std::string, std::string>, int32_t, int32_t>>> GetTreeBranchChildren(const std::string& bstrBranchPath, const int32_t& nChildren) override;
    std::tuple<int32_t, std::string> GetSourceForFile(const std::string& bstrFileName) override;
    std::tuple<int32_t, sdbus::Struct<std::string, std::string, std::string>, sdbus::Struct<std::string, std::string, std::string>, sdbus::Struct<std::string, std::string, std::string>> GetURIs() override;
    std::tuple<int32_t, std::vector<sdbus::Struct<sdbus::Struct<std::string, std::string, std::string>, uint8_t, std::string, std::string, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>>> GetNodesForURI(const int32_t& Type, const std::string& parentUrlNormalizedkey, const int32_t& URLSTatus, const int32_t& Location, const int32_t& nFirst, const int32_t& nUrls) override;
    std::tuple<int32_t, int32_t> GetNumberNodesForURI(const int32_t& Type, const std::string& parentUrlNormalizedkey, const int32_t& URLSTatus, const int32_t& Location) override;
    std::tuple<int32_t, sdbus::Struct<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, std::string, int32_t, int32_t, int32_t, int32_t, int32_t, double, int16_t, int16_t, std::string, std::string, std::string, std::string, uint32_t, uint32_t, uint32_t, uint32_t, std::string, std::string, int32_t, int32_t>> GetPropertiesForPath(const std::string& strURL) override;
    std::tuple<int32_t, std::string, std::string> GenerateMorvaneDefectInfo(const std::string& bstrURL) override;
    std::tuple<int32_t, sdbus::Struct<sdbus::Struct<std::string, std::string, std::string>, uint8_t, std::string, std::string, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>> GetIndividualNodeInfo(const std::string& parentUrlNormalizedkey) override;
    std::tuple<int32_t, int32_t> IsOutboundOf(const std::string& parentSymkey, const std::string& childSymKey) override;
    int32_t ProcessActiveEntries(const std::string& bstrScanPlans) override;
    int32_t DoSmartRescan(const int32_t& Window) override;
    std::tuple<int32_t, int32_t, int32_t> GetSmartRescanProperties() override;
    int32_t StopHTTPSmartRescan() override;
    std::tuple<int32_t, std::vector<uint8_t>, int32_t> refresh(const std::vector<uint8_t>& pArrayStream) override;
    std::tuple<int32_t, int32_t> UpdateOrphansToIgnore(const std::string& bstrXMLOrphans) override;
    int32_t StoreSiteMapAsXml(const std::string& bstrFileName) override;
    int32_t refresh2(const sdbus::Variant& arrayOfFilesToRefresh) override;
    std::tuple<int32_t, sdbus::Variant, sdbus::Variant> FixLinksToURL(const std::string& bstrSelectedUrl, const std::string& bstrFixedLink) override;
    int32_t StoreSiteMapToDb(const std::string& bstrConnectionString, const int32_t& nOutputOptions) override;
    int32_t ChangeLink(const std::string& bstrOnPage, const std::string& bstrOldLink, const std::string& bstrNewLink) override;
    int32_t VerifyExternals() override;
    int32_t SetScanBasics(const int32_t& homePageType, const std::string& siteString, const std::string& defaultPage, const std::string& siteRoot, const std::string& internetRoot, const int32_t& userAgent, const int32_t& caseSensitive, const int32_t& slashSensitive, const int32_t& scanLevel, const int32_t& taskId, const int32_t& numberOfThreads) override;
    // Overload of the StartScan that takes scan plans. That one belongs to ICrandle, this one to
    // ICrandleDisp; they share the name in this class and are told apart by their parameters
    // alone, and each calls the engine overload of the same shape.
    int32_t StartScan() override;
    int32_t put_ExcludeList(const sdbus::Variant& list) override;
    int32_t put_ServerList(const sdbus::Variant& list) override;
    int32_t put_HTMLExtentions(const sdbus::Variant& list) override;
    int32_t put_Realms(const sdbus::Variant& list) override;
    int32_t put_Proxy(const std::string& address, const std::string& exceptions, const std::string& userName, const std::string& password) override;
    int32_t put_FtpSettings(const sdbus::Variant& first, const sdbus::Variant& second, const sdbus::Variant& third) override;
    int32_t SetScanOptionRecord(const int32_t& option1, const int32_t& option2, const int32_t& option3, const int32_t& option4, const int32_t& option5, const int32_t& option6, const int32_t& option7, const int32_t& option8, const int32_t& option9) override;
    std::tuple<int32_t, int32_t, std::string, std::string, std::string, std::string, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> GetScanBasics() override;
    int32_t StopScanInitialization() override;
    std::tuple<int32_t, std::vector<uint8_t>, std::vector<uint8_t>> GetElementOf(const std::string& bstrFileName) override;
    std::tuple<int32_t, int32_t> has_outbound_links(const std::string& the_site_relative_URL, const std::vector<uint8_t>& pFilterStream) override;
    std::tuple<int32_t, int32_t> has_inbound_links(const std::string& the_site_relative_URL, const std::vector<uint8_t>& pFilterStream) override;
    std::tuple<int32_t, std::vector<uint8_t>> InboundNodesOf(const std::string& bstrTheSiteRelativeURL, const std::vector<uint8_t>& pFilterStream) override;
    std::tuple<int32_t, std::vector<uint8_t>, std::vector<uint8_t>> NodesOf(const int32_t& Type, const std::string& bstrTheSiteRelativeURL, const std::vector<uint8_t>& pFilterStream) override;
    std::tuple<int32_t, std::string> GetSiteProp(const int32_t& Prop) override;
    std::tuple<int32_t, int32_t> GetSitePropInt(const int32_t& Prop) override;
    int32_t SiteActions(const int32_t& nAction) override;
    std::tuple<int32_t, int32_t> get_numberlinks(const int32_t& Type, const std::string& bstrURL) override;
    std::tuple<int32_t, int32_t> GetPageProperties(const int32_t& Prop, const std::string& URL) override;
    std::tuple<int32_t, int32_t> elementProperty(const int32_t& Prop, const std::string& TheUrl, const std::string& Page) override;
    std::tuple<int32_t, int32_t> get_total_size(const std::string& URL) override;
    std::tuple<int32_t, int32_t> is_marked_for_deployment(const std::string& file) override;
    std::tuple<int32_t, int32_t> IsValid(const std::string& URL) override;
    std::tuple<int32_t, int32_t, std::vector<uint8_t>> node_of(const std::string& bstrURL) override;
    std::tuple<int32_t, int32_t> is_same_link(const std::string& SourceUrl, const std::string& URL) override;
    int32_t remove_node(const std::string& bstrURL) override;
    std::tuple<int32_t, int32_t> is_netdata_ref(const std::string& short_URL, const std::string& full_URL) override;
    std::tuple<int32_t, std::vector<uint8_t>> parse_for_links(const std::vector<uint8_t>& parent_nodeStream) override;
    std::tuple<int32_t, std::vector<uint8_t>> insert_element(const std::vector<uint8_t>& element) override;
    std::tuple<int32_t, int32_t> GetFileAttribs(const int32_t& Type, const std::string& bstrFile) override;
    std::tuple<int32_t, std::vector<uint8_t>> GetAssertions(const int32_t& Type, const std::string& bstrURL) override;
    int32_t copy_node(const std::vector<uint8_t>& SourceStream, const std::vector<uint8_t>& OutStream) override;
    std::tuple<int32_t, std::vector<uint8_t>, int32_t> has_broken_links(const std::vector<uint8_t>& GraphNodeStream) override;
    std::tuple<int32_t, int32_t, int32_t> get_number_outbound_links(const std::vector<uint8_t>& linkinfoStream) override;
    std::tuple<int32_t, double> get_average_read_time() override;
    std::tuple<int32_t, double> get_average_request_time() override;
    int32_t set_active_content_file(const std::string& bstrHomePage, const int32_t& bNeedRead) override;
    std::tuple<int32_t, int32_t> CheckLinkStatus(const std::string& Path) override;
    std::tuple<int32_t, int32_t> required_action_of(const std::string& bstrURL) override;
    std::tuple<int32_t, std::string> GetSiteRoot() override;
    std::tuple<int32_t, double> GetTotalSiteSize() override;
    std::tuple<int32_t, std::string> GetStartTime(const int32_t& bDate) override;
    std::tuple<int32_t, int32_t, uint32_t, uint32_t> GetScanInfo() override;
    std::tuple<int32_t, std::string> GetSiteString() override;
    std::tuple<int32_t, std::string> GetHomeDirectory() override;
    std::tuple<int32_t, std::string> GetHomePage() override;
    std::tuple<int32_t, std::string> ServerTypeString() override;
    std::tuple<int32_t, int32_t> GetUserAgent() override;
    std::tuple<int32_t, std::vector<uint8_t>> fetch_site_properties() override;
    int32_t SaveSiteMap(const std::string& bstrFileName) override;
    int32_t LoadSiteMap(const std::string& bstrFileName) override;
    std::tuple<int32_t, int32_t, std::vector<sdbus::Struct<std::string, uint8_t>>> GetOutBoundInternalLinks(const std::string& parentUrl, const int32_t& cMax) override;
    std::tuple<int32_t, std::string> get_redirected_location(const std::string& bstrURL) override;
    int32_t mark_for_deployment(const std::string& bstrFile, const int32_t& nDeploy, const int32_t& no_subdirs) override;
    std::tuple<int32_t, int32_t> CountLinks(const int32_t& nType, const std::string& bstrURL, const int32_t& the_counter) override;
    int32_t rename_node(const std::string& bstrSource, const std::vector<uint8_t>& elementStream, const std::string& PlaceHolder) override;
    std::tuple<int32_t, std::vector<uint8_t>> RemoveWithNoFixPolicy(const std::string& bstrSource, const std::vector<uint8_t>& elementStream) override;
    std::tuple<int32_t, std::vector<uint8_t>> CopyWithNoFixPolicy(const std::string& bstrSource, const std::vector<uint8_t>& elementStream) override;
    std::tuple<int32_t, std::vector<uint8_t>> get_files_marked_for_deployment(const int32_t& includedirs) override;
    std::tuple<int32_t, std::vector<uint8_t>> set_deploy_status(const std::string& bstrFile, const std::string& bstrStatusText) override;
    std::tuple<int32_t, int32_t> get_connect_failed() override;
    std::tuple<int32_t, int32_t> GenerateReports(const std::string& bstrReportFileName) override;
    int32_t SetStartupParams(const std::vector<uint8_t>& pStartupParams) override;
    std::tuple<int32_t, int32_t, std::string> GetRobotsText() override;
    int32_t load_assertions_into_empty_site(const std::string& bstrSiteString) override;
    int32_t SetSiteInfoBaseDr(const std::string& bstrDir) override;
    std::tuple<int32_t, int32_t> SiteHasActiveContent() override;
    std::tuple<int32_t, int32_t> exclude_this_link(const std::string& bstrKey) override;
    std::tuple<int32_t, std::vector<uint8_t>, std::vector<uint8_t>> get_place_holders(const std::string& bstrSource) override;
    std::tuple<int32_t, uint32_t> get_return_code(const std::string& bstrURL) override;
    std::tuple<int32_t, uint32_t> get_unable_to_connect_reason(const std::string& bstrURL) override;
    std::tuple<int32_t, int32_t> is_external(const std::string& bstrURL) override;
    std::tuple<int32_t, double> get_actual_download_time(const std::string& bstrURL) override;
    std::tuple<int32_t, std::string, int32_t> PageHasVirus(const std::string& bstrURL) override;
    std::tuple<int32_t, int32_t> get_num_robots_txt_excludes() override;
    std::tuple<int32_t, std::vector<uint8_t>> change_link(const std::string& bstrElementName, const std::string& SelectedUrl, const std::string& FixedLink) override;
    std::tuple<int32_t, std::vector<uint8_t>> get_image_data(const std::string& bstrURL) override;
    std::tuple<int32_t, std::vector<uint8_t>> mark_for_deployment_by_status(const std::string& StatusText) override;
    std::tuple<int32_t, std::vector<uint8_t>> GetStartupParams() override;
    std::tuple<int32_t, std::string> GetScanDuration() override;
    std::tuple<int32_t, std::string> GetEndTime(const int32_t& bDate) override;
    std::tuple<int32_t, int32_t, std::vector<uint8_t>> FindNodeOfandParse(const std::string& source_URL) override;
    std::tuple<int32_t, int32_t> IsAnOrphan(const std::vector<uint8_t>& pGraphNodeStream) override;
    std::tuple<int32_t, std::string, std::vector<uint8_t>> ConvertToSiteRelative(const std::string& ParentRoot, const std::string& pTargetUrl) override;
    std::tuple<int32_t, int32_t> LookUpExtensionType(const std::string& bstrExt) override;
    int32_t ProcessExternalLinkListForWebVP() override;
    std::tuple<int32_t, int32_t> IsAnExtensionType(const std::string& bstrKey) override;
    int32_t Remove_Extension(const std::string& Key) override;
    std::tuple<int32_t, int32_t> check_if_reverse_aliased(const std::string& bstrKey) override;
    std::tuple<int32_t, std::vector<uint8_t>> DoSiteComparison(const sdbus::ObjectPath& pSiteOne, const sdbus::ObjectPath& pSiteTwo, const std::vector<uint8_t>& pInOut) override;
    std::tuple<int32_t, uint64_t> GetSiteManager() override;
    std::tuple<int32_t, std::vector<uint8_t>> GetKnownServers() override;
    std::tuple<int32_t, int32_t> GetSiteMapVersion() override;
    int32_t ContinueScan() override;
    std::tuple<int32_t, int32_t> NumUnknownLinksLeft() override;
    int32_t SetCrashRecovery(const int32_t& nFrequency, const std::string& bstrCrashFile) override;
    int32_t InitializeGlobalVettics(const std::vector<uint8_t>& pGPRs) override;
    int32_t InitializeVettics(const std::string& bstrURL, const std::vector<uint8_t>& pPRs) override;
    std::tuple<int32_t, std::vector<uint8_t>> GetValuesForField(const int32_t& nField) override;
    int32_t SetPellorinTaskId(const int32_t& nTaskId) override;
    std::tuple<int32_t, int32_t> IsHomePageBroken() override;
    int32_t SetXScanSettings(const std::string& bstrScanSettings) override;
    std::tuple<int32_t, std::string> GetStartupFromSiteMapFile(const std::string& bstrFile) override;
    int32_t DumpStateOfThreads() override;
    std::tuple<int32_t, std::string> WebServiceQuery(const std::string& bstrService) override;
    std::tuple<int32_t, std::string> EnumWebServices() override;
    int32_t AddFile1(const std::string& bstrURLOfNewFile) override;
    int32_t DeleteFile1(const std::string& bstrURLOfDeletedFile) override;
    int32_t NewFolder1(const std::string& bstrPathToNewFolder) override;
    std::tuple<int32_t, int32_t, std::string, std::string> setMoveRenameDelete(const std::string& bstrFileOrDir, const std::string& bstrNewName) override;
    int32_t commitAbortMoveRenameDelete(const int32_t& nOperation, const int32_t& bLeavePlaceHolder, const int32_t& bDeleteSource) override;
    std::tuple<int32_t, sdbus::Variant, sdbus::Variant, sdbus::Variant> Fields() override;
    int32_t SelectReport(const int32_t& nReportType) override;
    int32_t EnumReset(const sdbus::Variant& vararrayFields) override;
    std::tuple<int32_t, std::vector<sdbus::Struct<std::vector<std::string>, int32_t, int32_t>>> EnumNext(const int32_t& nMax) override;
    std::tuple<int32_t, int32_t> NumberOfItemsReported() override;
    int32_t UpdateCustomFields(const sdbus::Variant& varCustomFields) override;
    std::tuple<int32_t, sdbus::Variant> RetrieveCustomFields() override;
    int32_t SortAndFilter(const int32_t& nSortField, const int32_t& nFilterField, const std::string& bstrFilterValue, const int32_t& lFlag) override;
    int32_t SelectReport2(const int32_t& nReportType, const int32_t& nSortField, const int32_t& nFilterField, const std::string& bstrFilterValue, const int32_t& lFlag) override;
    std::tuple<int32_t, int32_t> GetIDFromFieldTitle(const std::string& bstrTitle) override;
    std::tuple<int32_t, int32_t> AddCustomField(const std::string& bstrTitle) override;
    int32_t EnumResetList() override;
    std::tuple<int32_t, sdbus::Variant> GetListFromNextNode(const int32_t& nListID) override;
    std::tuple<int32_t, sdbus::Variant, sdbus::Variant, sdbus::Variant, sdbus::Variant> GetAnchoredListFromNextNode(const int32_t& nListID) override;
    std::tuple<int32_t, sdbus::Variant, sdbus::Variant> GetMetaDataListFromNextNode() override;
    int32_t EnumResetTo(const sdbus::Variant& vararrayFields, const int32_t& lIndex) override;
    std::tuple<int32_t, int32_t> SearchSortedNodesCollection(const std::string& bstrUriKey) override;
    std::tuple<int32_t, std::vector<uint8_t>> GetSiteCounts() override;
    int32_t UpdateCustomFields2(const std::string& bstrXmlColumnInfo) override;
    std::tuple<int32_t, uint32_t> Advise(const std::string& sinkBus, const sdbus::ObjectPath& sinkPath) override;
    int32_t Unadvise(const uint32_t& cookie) override;

    // Borrowed, not owned. It must outlive this object and the sinks it makes, whose wake callback
    // holds the server's address.
    CEngineServer& m_server;
    // A copy of the path given at registration, so that path() can hand out a reference that does
    // not depend on the argument of the constructor. It is const because the registration does not
    // move.
    const std::string m_path;
    // Sole owner of the engine. It is set in the constructor and cleared only in the destructor,
    // once the object is off the bus, which is why the bus methods use it without a null test.
    std::unique_ptr<CCrandle> m_engine;
    // Guards m_sinkBuses and keeps it in step with the engine's list of sinks: in this class the
    // engine's Advise and Unadvise are called only while it is held.
    std::mutex m_sinkLock;
    // Holds only sinks the engine accepted, so 0 is not among the keys. The table is there for
    // sinkConnectionLost, which knows a bus name and needs the cookies that belong to it; the
    // engine itself is addressed by cookie.
    std::map<std::uint32_t, std::string> m_sinkBuses;  // cookie → bus name of the sink
};

// The way to an engine object from outside this unit; other code sees just IEngineObject. The
// receiver becomes the owner, and destroying the result takes the object off the bus and then ends
// its engine. The object is already registered when this returns, so a call may arrive before the
// receiver has stored the pointer.
std::unique_ptr<IEngineObject> MakeEngineBusObject(CEngineServer& server, const std::string& path)
{
    return std::make_unique<CCrandleBusObject>(server, path);
}

// Subscribes the object at sinkPath on the connection sinkBus: the user is tested, the engine gets
// a sink that stands for the remote object, and the bus name is noted under the cookie. A refusal
// is an ordinary reply, E_ACCESSDENIED with cookie 0, unlike a failed caller check, which leaves
// by an exception.
std::tuple<int32_t, uint32_t> CCrandleBusObject::advise(const std::string& sinkBus, const std::string& sinkPath)
{
    // A sink on another connection must belong to the same user as well.
    const auto user = m_server.peers().userOf(sinkBus);
    // A sink whose user cannot be told counts as foreign. The test for a value has to come first,
    // since *user may be read only when there is one. With the server running as user 1000, a sink
    // of user 1001 gets E_ACCESSDENIED.
    if (!user || *user != ::geteuid())
        return {E_ACCESSDENIED, 0};
    // Taken after the user lookup, so that the lookup does not hold up other subscribers, and
    // before the engine call. A lost connection reported in between waits in sinkConnectionLost
    // until the cookie is in the table, and is then cleaned up with it.
    std::lock_guard lock(m_sinkLock);
    // The sink is made as a shared_ptr, so the engine can share in its ownership. Its wake
    // callback captures the address of the server and not this, so a sink that lasts a little
    // longer than this object does not reach into it; it needs only a living server.
    const std::uint32_t cookie =
        m_engine->Advise(std::make_shared<CBusSubscriberSink>(m_server.connection(), sinkBus, sinkPath,
                                                              [server = &m_server] { server->wake(); }));
    // Without the test a sink that was not added would leave an entry under 0, and a later loss of
    // its connection would call Unadvise(0). Assigning through the index also replaces the old bus
    // name, should the engine hand out the same cookie again.
    if (cookie != 0)
        m_sinkBuses[cookie] = sinkBus;
    // As a connection point does: S_OK, with the cookie 0 when the sink could not be added.
    return {S_OK, cookie};
}

// Removing a cookie that is not in the table does nothing, so the answer is the engine's alone. A
// client that calls twice with the same cookie learns from the engine's HRESULT what became of the
// second call.
int32_t CCrandleBusObject::unadvise(uint32_t cookie)
{
    std::lock_guard lock(m_sinkLock);
    // Table and engine are both cleared under the one lock, so sinkConnectionLost cannot find an
    // entry whose subscription has already ended.
    m_sinkBuses.erase(cookie);
    return m_engine->Unadvise(cookie);
}

// ---- ICrandle ----

int32_t CCrandleBusObject::Startup(const int32_t&, const std::string&, const int32_t&, const int32_t&, const std::string&, const std::string&, const std::string&, const std::string&)
{
    // The returned name is not used here; the call is made for its check. It has to stay the first
    // statement, in this method and the ones below, because a caller of another user must leave by
    // the exception before the engine or any argument is touched.
    caller();
    // The engine's Startup takes no arguments, so the eight of the bus method stay unnamed; they
    // are listed only because the override must match the adaptor.
    return m_engine->Startup();
}

int32_t CCrandleBusObject::SetSubscribeList(const int32_t& Window, const int32_t& cMax, const std::vector<int32_t>& subscribeList)
{
    caller();
    // Window arrives signed and the engine takes it unsigned; the conversion is modulo 2 to the
    // 32nd, so -1 becomes 4294967295. CancelSubscription, SetSinkActive and SetSinkInActive
    // convert in the same way, so one window number reaches the engine as the same value in all
    // four. cMax goes along beside the vector, which has a size of its own.
    return m_engine->SetSubscribeList(static_cast<std::uint32_t>(Window), cMax, subscribeList);
}

int32_t CCrandleBusObject::CancelSubscription(const int32_t& Window, const int32_t& cEventId)
{
    caller();
    return m_engine->CancelSubscription(static_cast<std::uint32_t>(Window), cEventId);
}

int32_t CCrandleBusObject::SetSinkActive(const int32_t& Window)
{
    caller();
    return m_engine->SetSinkActive(static_cast<std::uint32_t>(Window));
}

int32_t CCrandleBusObject::SetSinkInActive(const int32_t& Window)
{
    caller();
    return m_engine->SetSinkInActive(static_cast<std::uint32_t>(Window));
}

int32_t CCrandleBusObject::SetUserInfo(const std::string& bstrUserID, const std::string& bstrPath)
{
    caller();
    return m_engine->SetUserInfo(bstrUserID, bstrPath);
}

std::tuple<int32_t, std::string, std::string> CCrandleBusObject::GetUserInfo()
{
    caller();
    std::string userId;
    std::string path;
    // The pattern of the getters below: locals are filled by reference and go into the reply
    // whatever hr says. A client must look at the HRESULT before it uses the other values, since
    // after a failure they are just what the engine left in the locals.
    const HRESULT hr = m_engine->GetUserInfo(userId, path);
    return {hr, userId, path};
}

int32_t CCrandleBusObject::StartScan(const std::string& bstrScanPlans)
{
    caller();
    return m_engine->StartScan(bstrScanPlans);
}

int32_t CCrandleBusObject::StopScan()
{
    caller();
    return m_engine->StopScan();
}

int32_t CCrandleBusObject::HaraKiri(const int32_t& bSaveMap)
{
    caller();
    // The flag travels as an int32_t, and the comparison makes 1 and -1, the value of
    // VARIANT_TRUE, both mean yes. When the engine ends the process it does so through the
    // callback set in the constructor, which calls endProcess on the server.
    return m_engine->HaraKiri(bSaveMap != 0);
}

std::tuple<int32_t, int32_t> CCrandleBusObject::GetScanStatus()
{
    caller();
    // Starts at 0 because the engine may return without writing it; an uninitialised local would
    // then send a random number to the client.
    int status = 0;
    const HRESULT hr = m_engine->GetScanStatus(status);
    return {hr, status};
}

std::tuple<int32_t, std::string> CCrandleBusObject::GetScanPlans()
{
    caller();
    std::string plans;
    const HRESULT hr = m_engine->GetScanPlans(plans);
    return {hr, plans};
}

int32_t CCrandleBusObject::OpenSiteMap(const std::string& bstrMapName)
{
    caller();
    // Comes after the caller check, so the path of a foreign caller is neither judged nor traced,
    // and before the engine call, so a refused name leaves the engine as it was. The literal is
    // the name the error line shows and must be changed together with the method's.
    if (refusedAsRelative("OpenSiteMap", bstrMapName))
        return E_INVALIDARG;
    return m_engine->OpenSiteMap(bstrMapName);
}

int32_t CCrandleBusObject::StoreSiteMap(const std::string& bstrFileName)
{
    caller();
    if (refusedAsRelative("StoreSiteMap", bstrFileName))
        return E_INVALIDARG;
    return m_engine->StoreSiteMap(bstrFileName);
}

int32_t CCrandleBusObject::DoContinueScan()
{
    caller();
    return m_engine->DoContinueScan();
}

std::tuple<int32_t, int32_t> CCrandleBusObject::CanContinueScan()
{
    caller();
    int linksLeft = 0;
    const HRESULT hr = m_engine->CanContinueScan(linksLeft);
    return {hr, linksLeft};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::GetNumTreeBranchChildren(const std::string& bstrBranchPath, const int32_t& nChildren)
{
    caller();
    // The engine's parameter is both input and output, so the client's number is copied into a
    // local the engine may change. With 50 sent and an engine that leaves it alone, the client
    // gets 50 back and not 0.
    int children = nChildren;
    const HRESULT hr = m_engine->GetNumTreeBranchChildren(bstrBranchPath, children);
    return {hr, children};
}

std::tuple<int32_t, std::vector<sdbus::Struct<sdbus::Struct<std::string, std::string, std::string>, int32_t, int32_t>>> CCrandleBusObject::GetTreeBranchChildren(const std::string& bstrBranchPath, const int32_t& nChildren)
{
    caller();
    std::vector<tagFileViewInfo> children;
    const HRESULT hr = m_engine->GetTreeBranchChildren(bstrBranchPath, nChildren, children);
    // ToBus turns the engine's records into the struct the adaptor declares: three texts in an
    // inner struct, then two int32_t. The order of members is the wire format, so it can change
    // only together with the adaptor and the clients. No children give an array without elements,
    // which is a valid reply.
    return {hr, viewstructs::ToBus(children)};
}

std::tuple<int32_t, std::string> CCrandleBusObject::GetSourceForFile(const std::string& bstrFileName)
{
    caller();
    std::string source;
    const HRESULT hr = m_engine->GetSourceForFile(bstrFileName, source);
    return {hr, source};
}

std::tuple<int32_t, sdbus::Struct<std::string, std::string, std::string>, sdbus::Struct<std::string, std::string, std::string>, sdbus::Struct<std::string, std::string, std::string>> CCrandleBusObject::GetURIs()
{
    caller();
    tagUriInfo siteRoot;
    tagUriInfo root;
    tagUriInfo startPage;
    // Three records of one type, told apart by position alone: site root, root, start page. The
    // order here and the order of the ToBus calls below must agree, since a swap would still
    // compile.
    const HRESULT hr = m_engine->GetURIs(siteRoot, root, startPage);
    return {hr, viewstructs::ToBus(siteRoot), viewstructs::ToBus(root), viewstructs::ToBus(startPage)};
}

std::tuple<int32_t, std::vector<sdbus::Struct<sdbus::Struct<std::string, std::string, std::string>, uint8_t, std::string, std::string, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>>> CCrandleBusObject::GetNodesForURI(const int32_t& Type, const std::string& parentUrlNormalizedkey, const int32_t& URLSTatus, const int32_t& Location, const int32_t& nFirst, const int32_t& nUrls)
{
    caller();
    std::vector<tagPageViewInfo> records;
    // nFirst and nUrls go to the engine as they came. Picking the part of the list is the engine's
    // work, and nothing here trims the records it returns.
    const HRESULT hr = m_engine->GetNodesForURI(Type, parentUrlNormalizedkey, URLSTatus, Location, nFirst, nUrls, records);
    return {hr, viewstructs::ToBus(records)};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::GetNumberNodesForURI(const int32_t& Type, const std::string& parentUrlNormalizedkey, const int32_t& URLSTatus, const int32_t& Location)
{
    caller();
    int count = 0;
    // Takes the same four selectors as GetNodesForURI, without the two that pick a part of the
    // list. A client that wants the count to go with a list has to send the same four values to
    // both.
    const HRESULT hr = m_engine->GetNumberNodesForURI(Type, parentUrlNormalizedkey, URLSTatus, Location, count);
    return {hr, count};
}

std::tuple<int32_t, sdbus::Struct<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, std::string, int32_t, int32_t, int32_t, int32_t, int32_t, double, int16_t, int16_t, std::string, std::string, std::string, std::string, uint32_t, uint32_t, uint32_t, uint32_t, std::string, std::string, int32_t, int32_t>> CCrandleBusObject::GetPropertiesForPath(const std::string& strURL)
{
    caller();
    tagFileProperties properties;
    const HRESULT hr = m_engine->GetPropertiesForPath(strURL, properties);
    // One flat struct of 28 members. D-Bus sends a struct by position and without names, so the
    // conversion must keep the declared order; two neighbours of the same type could change places
    // without a compile error, and the client would read each as the other.
    return {hr, viewstructs::ToBus(properties)};
}

std::tuple<int32_t, std::string, std::string> CCrandleBusObject::GenerateMorvaneDefectInfo(const std::string& bstrURL)
{
    caller();
    std::string shortDescription;
    std::string longDescription;
    // Both outputs are texts, the short description first here and in the reply, so only the
    // position tells the client which is which.
    const HRESULT hr = m_engine->GenerateMorvaneDefectInfo(bstrURL, shortDescription, longDescription);
    return {hr, shortDescription, longDescription};
}

std::tuple<int32_t, sdbus::Struct<sdbus::Struct<std::string, std::string, std::string>, uint8_t, std::string, std::string, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>> CCrandleBusObject::GetIndividualNodeInfo(const std::string& parentUrlNormalizedkey)
{
    caller();
    tagPageViewInfo record;
    const HRESULT hr = m_engine->GetIndividualNodeInfo(parentUrlNormalizedkey, record);
    // The struct has the same shape as one element of the array GetNodesForURI returns. Here it is
    // a single value and not an array, so after a failure the client still receives a struct, made
    // from the record as the engine left it.
    return {hr, viewstructs::ToBus(record)};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::IsOutboundOf(const std::string& parentSymkey, const std::string& childSymKey)
{
    caller();
    int result = 0;
    const HRESULT hr = m_engine->IsOutboundOf(parentSymkey, childSymKey, result);
    return {hr, result};
}

int32_t CCrandleBusObject::ProcessActiveEntries(const std::string& bstrScanPlans)
{
    caller();
    return m_engine->ProcessActiveEntries(bstrScanPlans);
}

int32_t CCrandleBusObject::DoSmartRescan(const int32_t& Window)
{
    caller();
    return m_engine->DoSmartRescan(Window);
}

std::tuple<int32_t, int32_t, int32_t> CCrandleBusObject::GetSmartRescanProperties()
{
    caller();
    int filesDone = 0;
    int filesLeft = 0;
    // Files done come before files left, in the call and in the reply; both are plain numbers that
    // start at 0.
    const HRESULT hr = m_engine->GetSmartRescanProperties(filesDone, filesLeft);
    return {hr, filesDone, filesLeft};
}

int32_t CCrandleBusObject::StopHTTPSmartRescan()
{
    caller();
    return m_engine->StopHTTPSmartRescan();
}

std::tuple<int32_t, std::vector<uint8_t>, int32_t> CCrandleBusObject::refresh(const std::vector<uint8_t>& pArrayStream)
{
    caller();
    ComPtr<IStream> status;
    int overLimit = 0;
    // StreamFromBytes returns a temporary that lives until the end of this statement, thus for the
    // whole engine call and no longer. An engine method that wants the stream afterwards must hold
    // a reference of its own. The same holds wherever a byte array is passed on in this form.
    const HRESULT hr = m_engine->refresh(StreamFromBytes(pArrayStream).get(), status, overLimit);
    // A stream pointer has no meaning in the client's process, so its content is sent instead.
    // status starts out empty and stays so unless the engine sets it; the client then sees an
    // array of length 0.
    return {hr, BytesOfStream(status.get()), overLimit};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::UpdateOrphansToIgnore(const std::string& bstrXMLOrphans)
{
    caller();
    int count = 0;
    const HRESULT hr = m_engine->UpdateOrphansToIgnore(bstrXMLOrphans, count);
    return {hr, count};
}

int32_t CCrandleBusObject::StoreSiteMapAsXml(const std::string& bstrFileName)
{
    caller();
    if (refusedAsRelative("StoreSiteMapAsXml", bstrFileName))
        return E_INVALIDARG;
    return m_engine->StoreSiteMapAsXml(bstrFileName);
}

int32_t CCrandleBusObject::refresh2(const sdbus::Variant& arrayOfFilesToRefresh)
{
    caller();
    // The string-list XML arrives as a text in the variant.
    if (arrayOfFilesToRefresh.isEmpty() || !arrayOfFilesToRefresh.containsValueOfType<std::string>())
        return E_INVALIDARG;
    // The type is tested first because get fails with an exception on a value of another type, and
    // the client would then see an error reply in place of E_INVALIDARG. Within that test isEmpty
    // stands in front, since an empty variant holds no value whose type could be compared.
    return m_engine->refresh2(arrayOfFilesToRefresh.get<std::string>());
}

std::tuple<int32_t, sdbus::Variant, sdbus::Variant> CCrandleBusObject::FixLinksToURL(const std::string& bstrSelectedUrl, const std::string& bstrFixedLink)
{
    caller();
    std::string changed;
    std::string failed;
    const HRESULT hr = m_engine->FixLinksToURL(bstrSelectedUrl, bstrFixedLink, changed, failed);
    // Both texts are wrapped whatever hr says. Even an empty string gives the variant a type and a
    // value, so a failed call can be answered in the same form as a good one.
    return {hr, sdbus::Variant(changed), sdbus::Variant(failed)};
}

int32_t CCrandleBusObject::StoreSiteMapToDb(const std::string& bstrConnectionString, const int32_t& nOutputOptions)
{
    caller();
    return m_engine->StoreSiteMapToDb(bstrConnectionString, nOutputOptions);
}

int32_t CCrandleBusObject::ChangeLink(const std::string& bstrOnPage, const std::string& bstrOldLink, const std::string& bstrNewLink)
{
    caller();
    // Three texts in a row: the page, the old link, the new link. Old and new are of the same
    // type, so a swap here would compile and turn the change round.
    return m_engine->ChangeLink(bstrOnPage, bstrOldLink, bstrNewLink);
}

int32_t CCrandleBusObject::VerifyExternals()
{
    caller();
    return m_engine->VerifyExternals();
}


// ---- ICrandleDisp ----

int32_t CCrandleBusObject::SetScanBasics(const int32_t& homePageType, const std::string& siteString, const std::string& defaultPage, const std::string& siteRoot, const std::string& internetRoot, const int32_t& userAgent, const int32_t& caseSensitive, const int32_t& slashSensitive, const int32_t& scanLevel, const int32_t& taskId, const int32_t& numberOfThreads)
{
    caller();
    // The braced list fills the engine's parameter by position. Its order must follow the members
    // of that type: caseSensitive and slashSensitive, for example, are both int32_t and could be
    // swapped without a word from the compiler. GetScanBasics reads the same eleven values back.
    return m_engine->SetScanBasics({homePageType, siteString, defaultPage, siteRoot, internetRoot, userAgent,
                                    caseSensitive, slashSensitive, scanLevel, taskId, numberOfThreads});
}

int32_t CCrandleBusObject::StartScan()
{
    caller();
    return m_engine->StartScan();
}

int32_t CCrandleBusObject::put_ExcludeList(const sdbus::Variant& list)
{
    caller();
    const auto texts = TextsOfVariant(list);
    // A variant that yields no list becomes a null pointer, which the engine can tell from a list
    // without entries. The pointer leads into the local texts and is good only during the call, so
    // the engine must copy what it wants to keep. The three setters that follow work in the same
    // way.
    return m_engine->put_ExcludeList(texts ? &*texts : nullptr);
}

int32_t CCrandleBusObject::put_ServerList(const sdbus::Variant& list)
{
    caller();
    const auto texts = TextsOfVariant(list);
    return m_engine->put_ServerList(texts ? &*texts : nullptr);
}

int32_t CCrandleBusObject::put_HTMLExtentions(const sdbus::Variant& list)
{
    caller();
    const auto texts = TextsOfVariant(list);
    return m_engine->put_HTMLExtentions(texts ? &*texts : nullptr);
}

int32_t CCrandleBusObject::put_Realms(const sdbus::Variant& list)
{
    caller();
    const auto texts = TextsOfVariant(list);
    return m_engine->put_Realms(texts ? &*texts : nullptr);
}

int32_t CCrandleBusObject::put_Proxy(const std::string& address, const std::string& exceptions, const std::string& userName, const std::string& password)
{
    caller();
    return m_engine->put_Proxy(address, exceptions, userName, password);
}

int32_t CCrandleBusObject::put_FtpSettings(const sdbus::Variant&, const sdbus::Variant&, const sdbus::Variant&)
{
    caller();
    return S_OK;
}

int32_t CCrandleBusObject::SetScanOptionRecord(const int32_t& option1, const int32_t& option2, const int32_t& option3, const int32_t& option4, const int32_t& option5, const int32_t& option6, const int32_t& option7, const int32_t& option8, const int32_t& option9)
{
    caller();
    // Nine numbers of one type in a braced list: option1 lands in the first place of the engine's
    // record and option9 in the last. Only the position gives them their meaning, so an option
    // added in the middle would shift those after it.
    return m_engine->SetScanOptionRecord({option1, option2, option3, option4, option5, option6, option7, option8, option9});
}

std::tuple<int32_t, int32_t, std::string, std::string, std::string, std::string, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> CCrandleBusObject::GetScanBasics()
{
    caller();
    CCrandle::ScanBasics b;
    const HRESULT hr = m_engine->GetScanBasics(b);
    // The reply is built by member name, in the order in which SetScanBasics takes the values: one
    // number, four texts, six numbers. Two members have other names than the bus arguments: agent
    // holds userAgent and threads holds numberOfThreads.
    return {hr, b.homePageType, b.siteString, b.defaultPage, b.siteRoot, b.internetRoot, b.agent, b.caseSensitive,
            b.slashSensitive, b.scanLevel, b.taskId, b.threads};
}

int32_t CCrandleBusObject::StopScanInitialization()
{
    caller();
    return m_engine->StopScanInitialization();
}


// ---- ISite1Manager ----
// An output the engine leaves untouched (a code it does not know) goes back as its type's
// default value: 0, an empty text, no bytes. An object travels as its archive's bytes; no
// bytes stand for no stream.

std::tuple<int32_t, std::vector<uint8_t>, std::vector<uint8_t>> CCrandleBusObject::GetElementOf(const std::string& bstrFileName)
{
    caller();
    ComPtr<IStream> element;
    ComPtr<IStream> status;
    const HRESULT hr = m_engine->GetElementOf(bstrFileName, element, status);
    // The two streams are converted one by one. With no element but a status set, the client gets
    // an empty array followed by the status bytes, so it must not take the first array for the
    // only answer.
    return {hr, BytesOfStream(element.get()), BytesOfStream(status.get())};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::has_outbound_links(const std::string& the_site_relative_URL, const std::vector<uint8_t>& pFilterStream)
{
    caller();
    int hasLinks = 0;
    // A client without a filter sends an empty array, which by the rule above stands for no
    // stream. The engine method thus has to cope with a missing filter, and so do
    // has_inbound_links, InboundNodesOf and NodesOf.
    const HRESULT hr = m_engine->has_outbound_links(the_site_relative_URL, StreamFromBytes(pFilterStream).get(), hasLinks);
    return {hr, hasLinks};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::has_inbound_links(const std::string& the_site_relative_URL, const std::vector<uint8_t>& pFilterStream)
{
    caller();
    int hasLinks = 0;
    const HRESULT hr = m_engine->has_inbound_links(the_site_relative_URL, StreamFromBytes(pFilterStream).get(), hasLinks);
    return {hr, hasLinks};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::InboundNodesOf(const std::string& bstrTheSiteRelativeURL, const std::vector<uint8_t>& pFilterStream)
{
    caller();
    ComPtr<IStream> nodes;
    const HRESULT hr = m_engine->InboundNodesOf(bstrTheSiteRelativeURL, StreamFromBytes(pFilterStream).get(), nodes);
    return {hr, BytesOfStream(nodes.get())};
}

std::tuple<int32_t, std::vector<uint8_t>, std::vector<uint8_t>> CCrandleBusObject::NodesOf(const int32_t& Type, const std::string& bstrTheSiteRelativeURL, const std::vector<uint8_t>& pFilterStream)
{
    caller();
    ComPtr<IStream> nodes;
    ComPtr<IStream> status;
    const HRESULT hr = m_engine->NodesOf(Type, bstrTheSiteRelativeURL, StreamFromBytes(pFilterStream).get(), nodes, status);
    return {hr, BytesOfStream(nodes.get()), BytesOfStream(status.get())};
}

std::tuple<int32_t, std::string> CCrandleBusObject::GetSiteProp(const int32_t& Prop)
{
    caller();
    std::string value;
    // Prop is passed on without a range check, so adding a property needs no change here. Text
    // values come through this method, while GetSitePropInt has its own engine call for numbers.
    const HRESULT hr = m_engine->GetSiteProp(Prop, value);
    return {hr, value};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::GetSitePropInt(const int32_t& Prop)
{
    caller();
    int value = 0;
    const HRESULT hr = m_engine->GetSitePropInt(Prop, value);
    return {hr, value};
}

int32_t CCrandleBusObject::SiteActions(const int32_t& nAction)
{
    caller();
    return m_engine->SiteActions(nAction);
}

std::tuple<int32_t, int32_t> CCrandleBusObject::get_numberlinks(const int32_t& Type, const std::string& bstrURL)
{
    caller();
    std::int32_t count = 0;
    const HRESULT hr = m_engine->get_numberlinks(Type, bstrURL, count);
    return {hr, count};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::GetPageProperties(const int32_t& Prop, const std::string& URL)
{
    caller();
    int condition = 0;
    const HRESULT hr = m_engine->GetPageProperties(Prop, URL, condition);
    return {hr, condition};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::elementProperty(const int32_t& Prop, const std::string& TheUrl, const std::string& Page)
{
    caller();
    int condition = 0;
    // TheUrl goes before Page. Both are texts, so the compiler would not notice if they were
    // exchanged.
    const HRESULT hr = m_engine->elementProperty(Prop, TheUrl, Page, condition);
    return {hr, condition};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::get_total_size(const std::string& URL)
{
    caller();
    std::int32_t size = 0;
    const HRESULT hr = m_engine->get_total_size(URL, size);
    return {hr, size};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::is_marked_for_deployment(const std::string& file)
{
    caller();
    int flag = 0;
    const HRESULT hr = m_engine->is_marked_for_deployment(file, flag);
    return {hr, flag};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::IsValid(const std::string& URL)
{
    caller();
    int result = 0;
    const HRESULT hr = m_engine->IsValid(URL, result);
    return {hr, result};
}

std::tuple<int32_t, int32_t, std::vector<uint8_t>> CCrandleBusObject::node_of(const std::string& bstrURL)
{
    caller();
    int exists = 0;
    ComPtr<IStream> node;
    // The flag travels beside the node's bytes, so the client can ask whether the node exists
    // without drawing conclusions from the length of the array.
    const HRESULT hr = m_engine->node_of(bstrURL, exists, node);
    return {hr, exists, BytesOfStream(node.get())};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::is_same_link(const std::string& SourceUrl, const std::string& URL)
{
    caller();
    int flag = 0;
    const HRESULT hr = m_engine->is_same_link(SourceUrl, URL, flag);
    return {hr, flag};
}

int32_t CCrandleBusObject::remove_node(const std::string& bstrURL)
{
    caller();
    return m_engine->remove_node(bstrURL);
}

std::tuple<int32_t, int32_t> CCrandleBusObject::is_netdata_ref(const std::string& short_URL, const std::string& full_URL)
{
    caller();
    int flag = 0;
    const HRESULT hr = m_engine->is_netdata_ref(short_URL, full_URL, flag);
    return {hr, flag};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::parse_for_links(const std::vector<uint8_t>& parent_nodeStream)
{
    caller();
    ComPtr<IStream> status;
    // The node goes in only. The engine works on a stream rebuilt from the bytes, so whatever it
    // changes in that copy does not reach the client; what comes back is the status.
    const HRESULT hr = m_engine->parse_for_links(StreamFromBytes(parent_nodeStream).get(), status);
    return {hr, BytesOfStream(status.get())};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::insert_element(const std::vector<uint8_t>& element)
{
    caller();
    ComPtr<IStream> status;
    const HRESULT hr = m_engine->insert_element(StreamFromBytes(element).get(), status);
    return {hr, BytesOfStream(status.get())};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::GetFileAttribs(const int32_t& Type, const std::string& bstrFile)
{
    caller();
    std::int32_t value = 0;
    const HRESULT hr = m_engine->GetFileAttribs(Type, bstrFile, value);
    return {hr, value};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::GetAssertions(const int32_t& Type, const std::string& bstrURL)
{
    caller();
    ComPtr<IStream> rules;
    const HRESULT hr = m_engine->GetAssertions(Type, bstrURL, rules);
    return {hr, BytesOfStream(rules.get())};
}

int32_t CCrandleBusObject::copy_node(const std::vector<uint8_t>& SourceStream, const std::vector<uint8_t>& OutStream)
{
    caller();
    return m_engine->copy_node(StreamFromBytes(SourceStream).get(), StreamFromBytes(OutStream).get());
}

std::tuple<int32_t, std::vector<uint8_t>, int32_t> CCrandleBusObject::has_broken_links(const std::vector<uint8_t>& GraphNodeStream)
{
    caller();
    ComPtr<IStream> links;
    int any = 0;
    // The reply holds the links before the flag, the same order as the engine's parameters.
    const HRESULT hr = m_engine->has_broken_links(StreamFromBytes(GraphNodeStream).get(), links, any);
    return {hr, BytesOfStream(links.get()), any};
}

std::tuple<int32_t, int32_t, int32_t> CCrandleBusObject::get_number_outbound_links(const std::vector<uint8_t>& linkinfoStream)
{
    caller();
    std::int32_t internalCount = 0;
    std::int32_t externalCount = 0;
    // The internal count comes first and the external one second, in the engine call and in the
    // reply. Both are int32_t, so the order is all that keeps them apart.
    const HRESULT hr = m_engine->get_number_outbound_links(StreamFromBytes(linkinfoStream).get(), internalCount, externalCount);
    return {hr, internalCount, externalCount};
}

std::tuple<int32_t, double> CCrandleBusObject::get_average_read_time()
{
    caller();
    // The engine writes through a reference to float, so the local must be a float although the
    // bus carries a double. The value is widened in the return without loss, but the float's
    // rounding shows: 0.1 goes out as about 0.10000000149. The other two times kept in a float,
    // average request and actual download, behave alike.
    float seconds = 0;
    const HRESULT hr = m_engine->get_average_read_time(seconds);
    return {hr, seconds};
}

std::tuple<int32_t, double> CCrandleBusObject::get_average_request_time()
{
    caller();
    float seconds = 0;
    const HRESULT hr = m_engine->get_average_request_time(seconds);
    return {hr, seconds};
}

int32_t CCrandleBusObject::set_active_content_file(const std::string& bstrHomePage, const int32_t& bNeedRead)
{
    caller();
    // Unlike the flag of HaraKiri, bNeedRead is not folded to true or false; the engine sees the
    // very number the client sent. The same goes for bDate in GetStartTime and GetEndTime.
    return m_engine->set_active_content_file(bstrHomePage, bNeedRead);
}

std::tuple<int32_t, int32_t> CCrandleBusObject::CheckLinkStatus(const std::string& Path)
{
    caller();
    int status = 0;
    const HRESULT hr = m_engine->CheckLinkStatus(Path, status);
    return {hr, status};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::required_action_of(const std::string& bstrURL)
{
    caller();
    int action = 0;
    const HRESULT hr = m_engine->required_action_of(bstrURL, action);
    return {hr, action};
}

std::tuple<int32_t, std::string> CCrandleBusObject::GetSiteRoot()
{
    caller();
    std::string text;
    const HRESULT hr = m_engine->GetSiteRoot(text);
    return {hr, text};
}

std::tuple<int32_t, double> CCrandleBusObject::GetTotalSiteSize()
{
    caller();
    double size = 0;
    const HRESULT hr = m_engine->GetTotalSiteSize(size);
    return {hr, size};
}

std::tuple<int32_t, std::string> CCrandleBusObject::GetStartTime(const int32_t& bDate)
{
    caller();
    std::string text;
    const HRESULT hr = m_engine->GetStartTime(bDate, text);
    return {hr, text};
}

std::tuple<int32_t, int32_t, uint32_t, uint32_t> CCrandleBusObject::GetScanInfo()
{
    caller();
    int stage = 0;
    std::uint32_t done = 0;
    std::uint32_t left = 0;
    // The stage is signed while the two counters are unsigned, here and on the bus, so a counter
    // above 2147483647 does not turn negative on its way to the client.
    const HRESULT hr = m_engine->GetScanInfo(stage, done, left);
    return {hr, stage, done, left};
}

std::tuple<int32_t, std::string> CCrandleBusObject::GetSiteString()
{
    caller();
    std::string text;
    const HRESULT hr = m_engine->GetSiteString(text);
    return {hr, text};
}

std::tuple<int32_t, std::string> CCrandleBusObject::GetHomeDirectory()
{
    caller();
    std::string text;
    const HRESULT hr = m_engine->GetHomeDirectory(text);
    return {hr, text};
}

std::tuple<int32_t, std::string> CCrandleBusObject::GetHomePage()
{
    caller();
    std::string text;
    const HRESULT hr = m_engine->GetHomePage(text);
    return {hr, text};
}

std::tuple<int32_t, std::string> CCrandleBusObject::ServerTypeString()
{
    caller();
    std::string text;
    const HRESULT hr = m_engine->ServerTypeString(text);
    return {hr, text};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::GetUserAgent()
{
    caller();
    int agent = 0;
    const HRESULT hr = m_engine->GetUserAgent(agent);
    return {hr, agent};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::fetch_site_properties()
{
    caller();
    std::vector<uint8_t> statistics;
    // The engine method fills a byte vector itself, so neither a stream nor BytesOfStream is
    // needed. GetStartupParams, DoSiteComparison and GetSiteCounts take their answer in the same
    // form.
    const HRESULT hr = m_engine->fetch_site_properties(statistics);
    return {hr, statistics};
}

int32_t CCrandleBusObject::SaveSiteMap(const std::string& bstrFileName)
{
    caller();
    // The same guard as in StoreSiteMap, but with this method's own name, so that the error line
    // tells which of the two a client has used.
    if (refusedAsRelative("SaveSiteMap", bstrFileName))
        return E_INVALIDARG;
    return m_engine->SaveSiteMap(bstrFileName);
}

int32_t CCrandleBusObject::LoadSiteMap(const std::string& bstrFileName)
{
    caller();
    if (refusedAsRelative("LoadSiteMap", bstrFileName))
        return E_INVALIDARG;
    return m_engine->LoadSiteMap(bstrFileName);
}

std::tuple<int32_t, int32_t, std::vector<sdbus::Struct<std::string, uint8_t>>> CCrandleBusObject::GetOutBoundInternalLinks(const std::string& parentUrl, const int32_t& cMax)
{
    caller();
    int count = 0;
    std::vector<tagChildNodeInfo> records;
    // Two separate outputs: count is whatever the engine writes, and it is not worked out from the
    // number of records. cMax goes to the engine unchanged, and the records it returns are all
    // sent.
    const HRESULT hr = m_engine->GetOutBoundInternalLinks(parentUrl, cMax, count, records);
    return {hr, count, viewstructs::ToBus(records)};
}

std::tuple<int32_t, std::string> CCrandleBusObject::get_redirected_location(const std::string& bstrURL)
{
    caller();
    std::string location;
    const HRESULT hr = m_engine->get_redirected_location(bstrURL, location);
    return {hr, location};
}

int32_t CCrandleBusObject::mark_for_deployment(const std::string& bstrFile, const int32_t& nDeploy, const int32_t& no_subdirs)
{
    caller();
    return m_engine->mark_for_deployment(bstrFile, nDeploy, no_subdirs);
}

std::tuple<int32_t, int32_t> CCrandleBusObject::CountLinks(const int32_t& nType, const std::string& bstrURL, const int32_t& the_counter)
{
    caller();
    // Starts from the client's number because the engine's parameter is input and output in one.
    // This differs from the plain outputs of this section: with 5 sent and an nType the engine
    // does not know, the client gets 5 back and not 0.
    int counter = the_counter;
    const HRESULT hr = m_engine->CountLinks(nType, bstrURL, counter);
    return {hr, counter};
}

int32_t CCrandleBusObject::rename_node(const std::string& bstrSource, const std::vector<uint8_t>& elementStream, const std::string& PlaceHolder)
{
    caller();
    return m_engine->rename_node(bstrSource, StreamFromBytes(elementStream).get(), PlaceHolder);
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::RemoveWithNoFixPolicy(const std::string& bstrSource, const std::vector<uint8_t>& elementStream)
{
    caller();
    ComPtr<IStream> status;
    const HRESULT hr = m_engine->RemoveWithNoFixPolicy(bstrSource, StreamFromBytes(elementStream).get(), status);
    return {hr, BytesOfStream(status.get())};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::CopyWithNoFixPolicy(const std::string& bstrSource, const std::vector<uint8_t>& elementStream)
{
    caller();
    ComPtr<IStream> status;
    const HRESULT hr = m_engine->CopyWithNoFixPolicy(bstrSource, StreamFromBytes(elementStream).get(), status);
    return {hr, BytesOfStream(status.get())};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::get_files_marked_for_deployment(const int32_t& includedirs)
{
    caller();
    ComPtr<IStream> files;
    const HRESULT hr = m_engine->get_files_marked_for_deployment(includedirs, files);
    return {hr, BytesOfStream(files.get())};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::set_deploy_status(const std::string& bstrFile, const std::string& bstrStatusText)
{
    caller();
    ComPtr<IStream> status;
    const HRESULT hr = m_engine->set_deploy_status(bstrFile, bstrStatusText, status);
    return {hr, BytesOfStream(status.get())};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::get_connect_failed()
{
    caller();
    int failed = 0;
    const HRESULT hr = m_engine->get_connect_failed(failed);
    return {hr, failed};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::GenerateReports(const std::string& bstrReportFileName)
{
    caller();
    // The refusal has to fill the second output as well. It sends 0, the same value code starts
    // with below, so the two ways out look alike apart from the HRESULT.
    if (refusedAsRelative("GenerateReports", bstrReportFileName))
        return {E_INVALIDARG, 0};
    int code = 0;
    const HRESULT hr = m_engine->GenerateReports(bstrReportFileName, code);
    return {hr, code};
}

int32_t CCrandleBusObject::SetStartupParams(const std::vector<uint8_t>& pStartupParams)
{
    caller();
    // The bytes reach the engine as the vector they came in, without a stream around them.
    // GetStartupParams returns a byte vector in the same way.
    return m_engine->SetStartupParams(pStartupParams);
}

std::tuple<int32_t, int32_t, std::string> CCrandleBusObject::GetRobotsText()
{
    caller();
    int count = 0;
    std::string text;
    const HRESULT hr = m_engine->GetRobotsText(count, text);
    return {hr, count, text};
}

int32_t CCrandleBusObject::load_assertions_into_empty_site(const std::string& bstrSiteString)
{
    caller();
    return m_engine->load_assertions_into_empty_site(bstrSiteString);
}

int32_t CCrandleBusObject::SetSiteInfoBaseDr(const std::string& bstrDir)
{
    caller();
    return m_engine->SetSiteInfoBaseDr(bstrDir);
}

std::tuple<int32_t, int32_t> CCrandleBusObject::SiteHasActiveContent()
{
    caller();
    std::int32_t has = 0;
    const HRESULT hr = m_engine->SiteHasActiveContent(has);
    return {hr, has};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::exclude_this_link(const std::string& bstrKey)
{
    caller();
    int code = 0;
    const HRESULT hr = m_engine->exclude_this_link(bstrKey, code);
    return {hr, code};
}

std::tuple<int32_t, std::vector<uint8_t>, std::vector<uint8_t>> CCrandleBusObject::get_place_holders(const std::string& bstrSource)
{
    caller();
    ComPtr<IStream> texts;
    ComPtr<IStream> status;
    // Texts first, status second. Both are streams sent as byte arrays, so a client can tell them
    // apart only by their place in the reply.
    const HRESULT hr = m_engine->get_place_holders(bstrSource, texts, status);
    return {hr, BytesOfStream(texts.get()), BytesOfStream(status.get())};
}

std::tuple<int32_t, uint32_t> CCrandleBusObject::get_return_code(const std::string& bstrURL)
{
    caller();
    std::uint32_t code = 0;
    // The code is unsigned in the engine and on the bus, so one with the top bit set, such as
    // 2147483648, arrives as a positive number. get_unable_to_connect_reason keeps to the same
    // type.
    const HRESULT hr = m_engine->get_return_code(bstrURL, code);
    return {hr, code};
}

std::tuple<int32_t, uint32_t> CCrandleBusObject::get_unable_to_connect_reason(const std::string& bstrURL)
{
    caller();
    std::uint32_t code = 0;
    const HRESULT hr = m_engine->get_unable_to_connect_reason(bstrURL, code);
    return {hr, code};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::is_external(const std::string& bstrURL)
{
    caller();
    int flag = 0;
    const HRESULT hr = m_engine->is_external(bstrURL, flag);
    return {hr, flag};
}

std::tuple<int32_t, double> CCrandleBusObject::get_actual_download_time(const std::string& bstrURL)
{
    caller();
    float seconds = 0;
    const HRESULT hr = m_engine->get_actual_download_time(bstrURL, seconds);
    return {hr, seconds};
}

std::tuple<int32_t, std::string, int32_t> CCrandleBusObject::PageHasVirus(const std::string& bstrURL)
{
    caller();
    std::string name;
    int condition = 0;
    // The text comes before the number, in the engine call as in the reply; here it is the
    // compiler that would catch a swap, because the types differ.
    const HRESULT hr = m_engine->PageHasVirus(bstrURL, name, condition);
    return {hr, name, condition};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::get_num_robots_txt_excludes()
{
    caller();
    int count = 0;
    const HRESULT hr = m_engine->get_num_robots_txt_excludes(count);
    return {hr, count};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::change_link(const std::string& bstrElementName, const std::string& SelectedUrl, const std::string& FixedLink)
{
    caller();
    ComPtr<IStream> status;
    const HRESULT hr = m_engine->change_link(bstrElementName, SelectedUrl, FixedLink, status);
    return {hr, BytesOfStream(status.get())};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::get_image_data(const std::string& bstrURL)
{
    caller();
    ComPtr<IStream> image;
    // The image travels as an array of bytes. A D-Bus string could not carry it, since such a
    // string must be valid UTF-8 and cannot contain a zero byte.
    const HRESULT hr = m_engine->get_image_data(bstrURL, image);
    return {hr, BytesOfStream(image.get())};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::mark_for_deployment_by_status(const std::string& StatusText)
{
    caller();
    ComPtr<IStream> status;
    const HRESULT hr = m_engine->mark_for_deployment_by_status(StatusText, status);
    return {hr, BytesOfStream(status.get())};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::GetStartupParams()
{
    caller();
    std::vector<uint8_t> archived;
    const HRESULT hr = m_engine->GetStartupParams(archived);
    return {hr, archived};
}

std::tuple<int32_t, std::string> CCrandleBusObject::GetScanDuration()
{
    caller();
    std::string duration;
    const HRESULT hr = m_engine->GetScanDuration(duration);
    return {hr, duration};
}

std::tuple<int32_t, std::string> CCrandleBusObject::GetEndTime(const int32_t& bDate)
{
    caller();
    std::string text;
    const HRESULT hr = m_engine->GetEndTime(bDate, text);
    return {hr, text};
}

std::tuple<int32_t, int32_t, std::vector<uint8_t>> CCrandleBusObject::FindNodeOfandParse(const std::string& source_URL)
{
    caller();
    int exists = 0;
    ComPtr<IStream> status;
    // As with node_of, the flag and the stream are two answers. Here the stream is the status and
    // not the node.
    const HRESULT hr = m_engine->FindNodeOfandParse(source_URL, exists, status);
    return {hr, exists, BytesOfStream(status.get())};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::IsAnOrphan(const std::vector<uint8_t>& pGraphNodeStream)
{
    caller();
    int answer = 0;
    const HRESULT hr = m_engine->IsAnOrphan(StreamFromBytes(pGraphNodeStream).get(), answer);
    return {hr, answer};
}

std::tuple<int32_t, std::string, std::vector<uint8_t>> CCrandleBusObject::ConvertToSiteRelative(const std::string& ParentRoot, const std::string& pTargetUrl)
{
    caller();
    // The engine rewrites the target in place, and the argument is const, so it works on a copy.
    // If the engine leaves the copy alone, the client gets its own text back and not an empty one,
    // so an unchanged text does not by itself show that the call has worked.
    std::string target = pTargetUrl;
    ComPtr<IStream> status;
    const HRESULT hr = m_engine->ConvertToSiteRelative(ParentRoot, target, status);
    return {hr, target, BytesOfStream(status.get())};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::LookUpExtensionType(const std::string& bstrExt)
{
    caller();
    int type = 0;
    const HRESULT hr = m_engine->LookUpExtensionType(bstrExt, type);
    return {hr, type};
}

int32_t CCrandleBusObject::ProcessExternalLinkListForWebVP()
{
    caller();
    return m_engine->ProcessExternalLinkListForWebVP();
}

std::tuple<int32_t, int32_t> CCrandleBusObject::IsAnExtensionType(const std::string& bstrKey)
{
    caller();
    int flag = 0;
    const HRESULT hr = m_engine->IsAnExtensionType(bstrKey, flag);
    return {hr, flag};
}

int32_t CCrandleBusObject::Remove_Extension(const std::string& Key)
{
    caller();
    return m_engine->Remove_Extension(Key);
}

std::tuple<int32_t, int32_t> CCrandleBusObject::check_if_reverse_aliased(const std::string& bstrKey)
{
    caller();
    int flag = 0;
    const HRESULT hr = m_engine->check_if_reverse_aliased(bstrKey, flag);
    return {hr, flag};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::DoSiteComparison(const sdbus::ObjectPath& pSiteOne, const sdbus::ObjectPath& pSiteTwo, const std::vector<uint8_t>& pInOut)
{
    caller();
    // The server serves one user, so both objects are the caller's; they stay alive for the
    // call, since released objects go only between calls.
    std::vector<uint8_t> answer;
    // The server turns each path into an object for this one call, and nothing here keeps the
    // result. pInOut is input only, in spite of its name: what the engine produces goes into
    // answer, and the client receives it as a separate array.
    const HRESULT hr = m_engine->DoSiteComparison(m_server.objectAt(pSiteOne), m_server.objectAt(pSiteTwo), pInOut, answer);
    return {hr, answer};
}

// There is no caller() line because notImplemented makes that check. The words in parentheses
// become part of the trace line, so whoever reads it sees the reason beside the name.
std::tuple<int32_t, uint64_t> CCrandleBusObject::GetSiteManager()
{
    // An address inside the server means nothing to a client in another process.
    return notImplemented<std::tuple<int32_t, uint64_t>>("ISite1Manager::GetSiteManager (an address inside the engine process)");
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::GetKnownServers()
{
    caller();
    ComPtr<IStream> names;
    const HRESULT hr = m_engine->GetKnownServers(names);
    return {hr, BytesOfStream(names.get())};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::GetSiteMapVersion()
{
    caller();
    int version = 0;
    const HRESULT hr = m_engine->GetSiteMapVersion(version);
    return {hr, version};
}

int32_t CCrandleBusObject::ContinueScan()
{
    caller();
    // ContinueScan and NumUnknownLinksLeft of this interface stand beside DoContinueScan and
    // CanContinueScan of ICrandle. Each goes to the engine method of its own name; they are not
    // routed through one another here, so a change to one does not carry over.
    return m_engine->ContinueScan();
}

std::tuple<int32_t, int32_t> CCrandleBusObject::NumUnknownLinksLeft()
{
    caller();
    int linksLeft = 0;
    const HRESULT hr = m_engine->NumUnknownLinksLeft(linksLeft);
    return {hr, linksLeft};
}

int32_t CCrandleBusObject::SetCrashRecovery(const int32_t& nFrequency, const std::string& bstrCrashFile)
{
    caller();
    // Only a name with a relative path stops here. An empty name passes the guard and reaches the
    // engine together with nFrequency, so the engine decides what a call without a file means.
    if (refusedAsRelative("SetCrashRecovery", bstrCrashFile))
        return E_INVALIDARG;
    return m_engine->SetCrashRecovery(nFrequency, bstrCrashFile);
}

int32_t CCrandleBusObject::InitializeGlobalVettics(const std::vector<uint8_t>& pGPRs)
{
    caller();
    // An empty array stands for no stream here as well, so the engine method may be handed nothing
    // to read. The same is true of InitializeVettics, which passes a URL in front.
    return m_engine->InitializeGlobalVettics(StreamFromBytes(pGPRs).get());
}

int32_t CCrandleBusObject::InitializeVettics(const std::string& bstrURL, const std::vector<uint8_t>& pPRs)
{
    caller();
    return m_engine->InitializeVettics(bstrURL, StreamFromBytes(pPRs).get());
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::GetValuesForField(const int32_t& nField)
{
    caller();
    ComPtr<IStream> values;
    const HRESULT hr = m_engine->GetValuesForField(nField, values);
    return {hr, BytesOfStream(values.get())};
}

int32_t CCrandleBusObject::SetPellorinTaskId(const int32_t& nTaskId)
{
    caller();
    return m_engine->SetPellorinTaskId(nTaskId);
}

std::tuple<int32_t, int32_t> CCrandleBusObject::IsHomePageBroken()
{
    caller();
    int broken = 0;
    const HRESULT hr = m_engine->IsHomePageBroken(broken);
    return {hr, broken};
}

int32_t CCrandleBusObject::SetXScanSettings(const std::string& bstrScanSettings)
{
    caller();
    return m_engine->SetXScanSettings(bstrScanSettings);
}


// ---- IScannerTools ----

std::tuple<int32_t, std::string> CCrandleBusObject::GetStartupFromSiteMapFile(const std::string& bstrFile)
{
    caller();
    // The empty braces stand for an empty text. A tuple reply needs a value in each place, even
    // when the engine has not been asked.
    if (refusedAsRelative("GetStartupFromSiteMapFile", bstrFile))
        return {E_INVALIDARG, {}};
    std::string params;
    const HRESULT hr = m_engine->GetStartupFromSiteMapFile(bstrFile, params);
    return {hr, params};
}

int32_t CCrandleBusObject::DumpStateOfThreads()
{
    caller();
    return m_engine->DumpStateOfThreads();
}

std::tuple<int32_t, std::string> CCrandleBusObject::WebServiceQuery(const std::string& bstrService)
{
    caller();
    std::string description;
    const HRESULT hr = m_engine->WebServiceQuery(bstrService, description);
    return {hr, description};
}

std::tuple<int32_t, std::string> CCrandleBusObject::EnumWebServices()
{
    caller();
    std::string names;
    // All names come back in a single text and not as an array. The engine decides how they are
    // laid out in it, and the text is passed on as it is.
    const HRESULT hr = m_engine->EnumWebServices(names);
    return {hr, names};
}


// ---- IWebSiteModified ----

int32_t CCrandleBusObject::AddFile1(const std::string& bstrURLOfNewFile)
{
    caller();
    return m_engine->AddFile1(bstrURLOfNewFile);
}

int32_t CCrandleBusObject::DeleteFile1(const std::string& bstrURLOfDeletedFile)
{
    caller();
    return m_engine->DeleteFile1(bstrURLOfDeletedFile);
}

int32_t CCrandleBusObject::NewFolder1(const std::string& bstrPathToNewFolder)
{
    caller();
    return m_engine->NewFolder1(bstrPathToNewFolder);
}

std::tuple<int32_t, int32_t, std::string, std::string> CCrandleBusObject::setMoveRenameDelete(const std::string& bstrFileOrDir, const std::string& bstrNewName)
{
    caller();
    int links = 0;
    std::string files;
    std::string details;
    // First half of a two-step change. The engine gets the file or folder and the new name, and
    // returns a number of links and two texts. commitAbortMoveRenameDelete names no file, so the
    // engine must remember what was set here; this class keeps nothing of it between the calls.
    const HRESULT hr = m_engine->setMoveRenameDelete(bstrFileOrDir, bstrNewName, links, files, details);
    return {hr, links, files, details};
}

int32_t CCrandleBusObject::commitAbortMoveRenameDelete(const int32_t& nOperation, const int32_t& bLeavePlaceHolder, const int32_t& bDeleteSource)
{
    caller();
    // Refers to what an earlier setMoveRenameDelete handed to the engine, since the arguments hold
    // only an operation code and two flags. The flags go on as plain numbers; nothing here turns
    // them into true or false, and nothing checks the operation code.
    return m_engine->commitAbortMoveRenameDelete(nOperation, bLeavePlaceHolder, bDeleteSource);
}


// ---- IFields ----

std::tuple<int32_t, sdbus::Variant, sdbus::Variant, sdbus::Variant> CCrandleBusObject::Fields()
{
    caller();
    std::vector<std::string> titles;
    std::vector<int32_t> alignments;
    std::vector<int32_t> ids;
    // The order is titles, alignments, ids. The last two are both int32_t vectors, so only the
    // position keeps them apart, here and in the three variants of the reply.
    const HRESULT hr = m_engine->Fields(titles, alignments, ids);
    // The variants carry an array of texts and two arrays of int32_t. Empty vectors are still
    // typed arrays, so the reply can be sent even when the engine has filled in nothing.
    return {hr, sdbus::Variant(titles), sdbus::Variant(alignments), sdbus::Variant(ids)};
}

int32_t CCrandleBusObject::SelectReport(const int32_t& nReportType)
{
    caller();
    return m_engine->SelectReport(nReportType);
}

int32_t CCrandleBusObject::EnumReset(const sdbus::Variant& vararrayFields)
{
    caller();
    const auto ids = IntegersOfVariant(vararrayFields);
    // As with the text lists above, null tells the engine that the variant yielded no integers,
    // while a pointer to an empty vector means a list without entries. ids is a local, so the
    // pointer must not be kept after the call.
    return m_engine->EnumReset(ids ? &*ids : nullptr);
}

std::tuple<int32_t, std::vector<sdbus::Struct<std::vector<std::string>, int32_t, int32_t>>> CCrandleBusObject::EnumNext(const int32_t& nMax)
{
    caller();
    std::vector<ReportRowOut> rows;
    const HRESULT hr = m_engine->EnumNext(nMax, rows);
    std::vector<sdbus::Struct<std::vector<std::string>, int32_t, int32_t>> out;
    // The number of rows is known, so one allocation is enough. The loop moves the texts out of
    // each row, so rows must not be read after it. A row with the texts "a" and "b" and image
    // index 3 becomes the struct of that array, 3 and 0.
    out.reserve(rows.size());
    // The item data of a row is never written: 0.
    for (ReportRowOut& row : rows)
        out.emplace_back(std::move(row.texts), row.imageIndex, 0);
    // Inside the braces of a tuple a local is copied unless it is moved, unlike in a plain return
    // of the local itself. Without std::move the texts of all rows would be duplicated for the
    // reply.
    return {hr, std::move(out)};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::NumberOfItemsReported()
{
    caller();
    int count = 0;
    const HRESULT hr = m_engine->NumberOfItemsReported(count);
    return {hr, count};
}

int32_t CCrandleBusObject::UpdateCustomFields(const sdbus::Variant&)
{
    caller();
    return m_engine->UpdateCustomFields();
}

// Only the HRESULT comes from the engine; the list is the same whatever code it returns.
std::tuple<int32_t, sdbus::Variant> CCrandleBusObject::RetrieveCustomFields()
{
    caller();
    // A variant must hold a value to cross the bus: an empty array of texts.
    return {m_engine->RetrieveCustomFields(), sdbus::Variant(std::vector<std::string>())};
}

int32_t CCrandleBusObject::SortAndFilter(const int32_t& nSortField, const int32_t& nFilterField, const std::string& bstrFilterValue, const int32_t& lFlag)
{
    caller();
    return m_engine->SortAndFilter(nSortField, nFilterField, bstrFilterValue, lFlag);
}

int32_t CCrandleBusObject::SelectReport2(const int32_t& nReportType, const int32_t& nSortField, const int32_t& nFilterField, const std::string& bstrFilterValue, const int32_t& lFlag)
{
    caller();
    // Takes the argument of SelectReport followed by the four of SortAndFilter, but goes to an
    // engine method of its own; it does not call those two one after the other.
    return m_engine->SelectReport2(nReportType, nSortField, nFilterField, bstrFilterValue, lFlag);
}

std::tuple<int32_t, int32_t> CCrandleBusObject::GetIDFromFieldTitle(const std::string& bstrTitle)
{
    caller();
    int id = 0;
    const HRESULT hr = m_engine->GetIDFromFieldTitle(bstrTitle, id);
    return {hr, id};
}

std::tuple<int32_t, int32_t> CCrandleBusObject::AddCustomField(const std::string& bstrTitle)
{
    caller();
    int id = 0;
    // id starts at 0, as in GetIDFromFieldTitle, so a client sees 0 when the engine sets no id and
    // should go by the HRESULT.
    const HRESULT hr = m_engine->AddCustomField(bstrTitle, id);
    return {hr, id};
}

int32_t CCrandleBusObject::EnumResetList()
{
    caller();
    return m_engine->EnumResetList();
}

std::tuple<int32_t, sdbus::Variant> CCrandleBusObject::GetListFromNextNode(const int32_t& nListID)
{
    caller();
    std::vector<std::string> texts;
    // The texts are wrapped after the call whatever its result, so the client finds an array of
    // texts in the variant even when it has no entries.
    const HRESULT hr = m_engine->GetListFromNextNode(nListID, texts);
    return {hr, sdbus::Variant(texts)};
}

std::tuple<int32_t, sdbus::Variant, sdbus::Variant, sdbus::Variant, sdbus::Variant> CCrandleBusObject::GetAnchoredListFromNextNode(const int32_t& nListID)
{
    caller();
    CCrandle::AnchoredLinkTexts links;
    // One engine record holds four lists, and the reply sends each as a variant of its own in the
    // order tags, labels, states, source pages. That order is part of the interface, so a member
    // added to the record reaches no client until the adaptor has a place for it.
    const HRESULT hr = m_engine->GetAnchoredListFromNextNode(nListID, links);
    return {hr, sdbus::Variant(links.tags), sdbus::Variant(links.labels), sdbus::Variant(links.states),
            sdbus::Variant(links.sourcePages)};
}

std::tuple<int32_t, sdbus::Variant, sdbus::Variant> CCrandleBusObject::GetMetaDataListFromNextNode()
{
    caller();
    std::vector<std::string> names;
    std::vector<std::string> contents;
    // Names first, contents second; both are vectors of texts, so a swap in either line would go
    // unnoticed by the compiler.
    const HRESULT hr = m_engine->GetMetaDataListFromNextNode(names, contents);
    return {hr, sdbus::Variant(names), sdbus::Variant(contents)};
}

int32_t CCrandleBusObject::EnumResetTo(const sdbus::Variant& vararrayFields, const int32_t& lIndex)
{
    caller();
    const auto ids = IntegersOfVariant(vararrayFields);
    // The ids follow the rule of EnumReset, null for no list. lIndex goes on unchanged, so an
    // index that is negative or beyond the end is for the engine to judge.
    return m_engine->EnumResetTo(ids ? &*ids : nullptr, lIndex);
}

std::tuple<int32_t, int32_t> CCrandleBusObject::SearchSortedNodesCollection(const std::string& bstrUriKey)
{
    caller();
    // Starts at -1 and not at 0, because 0 is a position of its own: if the engine writes nothing,
    // the client receives -1. The engine counts in 64 bits and the bus carries 32; the cast below
    // keeps -1 as -1 and leaves positions up to 2147483647 unchanged.
    std::int64_t index = -1;
    const HRESULT hr = m_engine->SearchSortedNodesCollection(bstrUriKey, index);
    return {hr, static_cast<int32_t>(index)};
}

std::tuple<int32_t, std::vector<uint8_t>> CCrandleBusObject::GetSiteCounts()
{
    caller();
    std::vector<uint8_t> counts;
    const HRESULT hr = m_engine->GetSiteCounts(counts);
    // The vector is a local that is not read again, so its bytes are moved into the reply and not
    // copied.
    return {hr, std::move(counts)};
}

int32_t CCrandleBusObject::UpdateCustomFields2(const std::string& bstrXmlColumnInfo)
{
    caller();
    return m_engine->UpdateCustomFields2(bstrXmlColumnInfo);
}


// ---- IConnectionPoint ----

std::tuple<int32_t, uint32_t> CCrandleBusObject::Advise(const std::string& sinkBus, const sdbus::ObjectPath& sinkPath)
{
    // Here the result of the check is used as well: it is the unique name of the connection the
    // call came from.
    const std::string owner = caller();
    // An empty sinkBus means that the sink lives on the caller's own connection: a call from :1.42
    // with an empty name and the path /sink subscribes /sink on :1.42. Both cases go through the
    // user test in advise. The object path is passed on as the string it is derived from.
    return advise(sinkBus.empty() ? owner : sinkBus, sinkPath);
}

int32_t CCrandleBusObject::Unadvise(const uint32_t& cookie)
{
    caller();
    // The cookie from Advise is all that is needed; unadvise drops the bus name that was stored
    // with it.
    return unadvise(cookie);
}
