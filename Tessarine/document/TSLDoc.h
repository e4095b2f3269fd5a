#pragma once

// CTSLDoc, the desktop's one site document: the scan parameters of a site, the site-map file
// that holds a scan's result and one engine object of the engine server, bound over the bus.
// It knows no window toolkit: everything it shows goes through its IDocumentUi port. Split by
// concern over several files:
//   TSLDoc.cpp         construction (the folders of the "Report Options" profile section),
//                      DeleteContents, OnNewDocument, the modified flag
//   TSLDocEngine.cpp   the engine binding: OpenScanner, the subscriptions, CloseScanner,
//                      RecoverScanner, the event sink and the bridge that turns a lost engine
//                      into the engine-exit notice on the UI queue
//   TSLDocSiteMap.cpp  loading a stored site map into the engine, the site's counts, the
//                      scan-plan file
// All of it runs on the UI thread; engine events arrive on a bus thread and are posted to
// the UI thread through the port.

#include "IDocumentUi.h"
#include "ScanStatusModel.h"
#include "StartupParameters.h"

#include "com/HResult.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CCrandleClient;
struct TSiteCounts;

// The runtime's configuration key of the desktop program.
inline constexpr const char* kTessarineRuntimeKey = "Software\\Varlo Software Inc.\\Tessarine";

class CTSLDoc {
public:
    // The profile section of the document's folders.
    static constexpr const char* kReportOptionsSection = "Report Options";
    // The eighteen engine events, in the order they are subscribed.
    static const std::vector<std::int32_t>& SubscribedEventCodes();
    // The window the subscriptions name: 0, the program's main window through the sink.
    static constexpr std::int32_t kMainWindow = 0;

    // Reads the folders from the profile; binds no engine yet.
    explicit CTSLDoc(IDocumentUi& ui);
    // Leaves the engine to DeleteContents (which the framework calls first); a binding still
    // there is released all the same.
    ~CTSLDoc();
    CTSLDoc(const CTSLDoc&) = delete;
    CTSLDoc& operator=(const CTSLDoc&) = delete;

    // Framework overrides.
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }
    void DeleteContents();
    // A new, untitled document with a fresh engine; ends the program (exit code 1 through the
    // port) and returns false when no engine can be bound.
    bool OnNewDocument();

    // The engine binding. OpenScanner: 1 bound and subscribed, 0 failed (its fatal messages
    // reported). CloseScanner: 1 when nothing was bound or all three interfaces were
    // released, 0 when one was missing. RecoverScanner: 1 bound again; 0 after it reported
    // the failure and asked the port to end the program with exit code 1.
    int OpenScanner();
    bool SubscribeToScanner(CCrandleClient& crandle);
    bool CancelSubscriptions(CCrandleClient& crandle);
    int CloseScanner();
    int RecoverScanner();

    // Asks the engine to load a site-map file (its completion comes as engine event 16 or
    // 17); true when the engine took the request.
    bool OpenSiteMap(const std::string& path);
    // The engine has loaded the map: its parameters become the document's.
    void OnSiteMapLoaded();
    // Writes the scan-plan file (the document's settings and its parameters as XML).
    bool SaveScanPlanFile(const std::string& path);
    // The site's totals as the engine counts them; false when the engine cannot tell.
    bool GetSiteCounts(TSiteCounts& counts);
    // Reads the scan status from the engine into the document and tells the main window;
    // 0 when no engine is bound.
    int UpdateScanStatus();
    // A progress message of the engine (XML), on the UI thread: the status window shows it
    // while it is open; otherwise, and when the text is no progress message, it is dropped.
    void OnProgressDetails(const std::string& progressXml);

    // The scan status window (TSLDocScanStatus.cpp). ShowScanStatus with show opens it with
    // the text and mode (reset restarts the connection numbering) and returns when it
    // closes; without show it closes it. Nothing shows while the main window is hidden.
    void ShowScanStatus(const std::string& text, bool show, bool reset, int mode);
    // The engine's work stopped or ended (a pausing window stays open, paused).
    void NotifyScanStopped();
    // The scan ended however it ended (stopped, failed, the engine gone): the window closes
    // whatever its state.
    void CloseScanStatus();
    // What an engine event (its window message) means for the status window: the end of the
    // engine's work notifies it; a failed start or store and a lost engine close it.
    void ScanStatusOnEngineEvent(std::uint32_t message);
    bool IsScanStatusShown() const { return m_bScanStatusShown; }
    CScanStatusModel& GetScanStatusWindow() { return m_ScanStatus; }
    // Continues a paused scan (status scanning when the engine takes it).
    void ContinueScan();
    // Whether the finished scan found problems (true when it cannot tell).
    bool HasProblems();

    // The engine interfaces (null while no engine is bound); all three are the same object.
    CCrandleClient* GetCrandle() const { return m_pCrandle.get(); }
    CCrandleClient* GetSiteManager() const { return m_pSiteManager.get(); }
    CCrandleClient* GetSiteModified() const { return m_pSiteModified.get(); }
    bool IsSubscribed() const { return m_bSubscribed; }

    TStartupParameters& GetScanParameters() { return m_ScanParameters; }
    const std::string& GetSiteMapPath() const { return m_sSiteMapPath; }
    const std::string& GetPathName() const { return m_sPathName; }
    const std::string& GetTemplateFolder() const { return m_sTemplateFolder; }
    const std::string& GetImagesFolder() const { return m_sImagesFolder; }
    const std::string& GetReportPath() const { return m_sReportPathAndName; }
    const std::string& GetNoActiveContentPage() const { return m_sNoActiveContentPage; }
    const std::string& GetSettingsStyleSheet() const { return m_sSettingsStyleSheet; }
    const std::string& GetPropertiesStyleSheet() const { return m_sPropertiesStyleSheet; }
    const std::string& GetScanPlanDumpPath() const { return m_sScanPlanDumpPath; }
    const std::string& GetPropertiesDumpPath() const { return m_sPropertiesDumpPath; }
    int GetPostScanActions() const { return m_nPostScanActions; }
    int GetScanStatus() const { return m_nScanStatus; }
    void SetScanStatus(int status) { m_nScanStatus = status; }
    int GetLevel() const { return m_nLevel; }
    void RaiseLevel() { ++m_nLevel; }
    int GetFilesDone() const { return m_nFilesDone; }
    int GetFilesLeft() const { return m_nFilesLeft; }
    void SetRestartScanOnRecovery(bool restart) { m_bRestartScanOnRecovery = restart; }
    void SetShowProblems(bool show) { m_bShowProblems = show; }
    void SetMainWindowHidden(bool hidden) { m_bMainWindowHidden = hidden; }
    bool LoadsWithoutStatusWindow() const { return m_bLoadWithoutStatusWindow; }
    // How many engines this document has bound so far (each New, Open and recovery binds one).
    int GetBindingCount() const { return m_nBindings; }

    IDocumentUi& Ui() const { return m_ui; }

private:
    struct EngineBus;
    class EventSink;

    // A fatal message: through the runtime (shown on the desktop) and to the port.
    void Fatal(const std::string& text);
    // The bus thread learnt that binding's engine is gone.
    void PostEngineLost(int binding);
    // A call that found the engine's server gone posts the engine-lost notice.
    void NoteCallStatus(HRESULT status);
    bool EnsureBus(HRESULT& status);
    void ReleaseEngine();
    // A button of the status window.
    void OnScanStatusAction(CScanStatusModel::Action action);

    IDocumentUi& m_ui;
    bool m_bModified = false;
    bool m_bSubscribed = false;
    bool m_bRestartScanOnRecovery = false;
    std::set<std::string> m_DeploymentMarks;
    std::string m_sTemplateFolder;
    std::string m_sImagesFolder;
    std::string m_sReportPathAndName;
    std::string m_sSettingsStyleSheet;
    std::string m_sPropertiesStyleSheet;
    std::string m_sNoActiveContentPage;
    // The three interfaces of one engine object: each holds a reference of the client; the
    // last release ends the object in the server.
    std::shared_ptr<CCrandleClient> m_pCrandle;
    std::shared_ptr<CCrandleClient> m_pSiteManager;
    std::shared_ptr<CCrandleClient> m_pSiteModified;
    int m_nScanStatus = 0;
    std::uint32_t m_dwAdviseCookie = 0;
    int m_nFilesDone = 0;
    int m_nFilesLeft = 0;
    int m_nLevel = 0;
    int m_nCurrentReportCommand = 32801;
    int m_nPostScanActions = 0;  // bit 0 do_report, bit 1 do_save_map
    std::string m_sSiteMapPath;
    std::string m_sPathName;  // the scan-plan file (.spln)
    std::string m_sScanPlanDumpPath;
    std::string m_sPropertiesDumpPath;
    TStartupParameters m_ScanParameters;
    int m_nReportKind = 3;
    bool m_bMapChangedSinceSaved = false;
    std::string m_sReportRoot;
    bool m_bShowProblems = false;
    bool m_bMainWindowHidden = false;
    int m_nComparisonPhase = 0;
    std::string m_sWebServices;
    bool m_bLoadWithoutStatusWindow = false;
    bool m_bFirstNewDone = false;
    int m_nBindings = 0;
    int m_nLostNoticeBinding = 0;  // the binding whose loss was last announced
    CScanStatusModel m_ScanStatus;
    bool m_bScanStatusShown = false;

    struct EngineBusDeleter {
        void operator()(EngineBus* bus) const;
    };
    std::unique_ptr<EngineBus, EngineBusDeleter> m_bus;
    // Tasks posted to the UI thread hold this weakly: a task that runs after the document
    // went does nothing.
    std::shared_ptr<CTSLDoc*> m_self;
};
