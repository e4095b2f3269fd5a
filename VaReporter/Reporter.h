#pragma once

// The reporter object behind the class "VaReporter.Reporter": the user's report state (the
// current report type and the column layout of each type, kept in Reports.ini) over the
// rows, sorting and searching of an engine object it reaches on the bus.

#include "HtmlPageWriter.h"
#include "ReportDumpData.h"
#include "ReporterModule.h"
#include "VaReporterLib.h"

#include "ColumnInfoArray.h"
#include "CustomReportArray.h"
#include "PomviraLib.h"
#include "StartupParms.h"
#include "com/ComPtr.h"

#include <atomic>
#include <memory>
#include <string>

namespace sdbus {
class IConnection;
}
class CCrandleClient;
class CCrandleProxy;
struct TSiteCounts;
class CReportDataXml;
class CSitePropertiesXml;

class CReporter final : public IReporter, public IFeature, public ITakeViewOver, public ICommandHandler {
public:
    CReporter();
    ~CReporter() override;
    CReporter(const CReporter&) = delete;
    CReporter& operator=(const CReporter&) = delete;

    // IUnknown, shared by all four interfaces.
    ULONG AddRef() override;
    ULONG Release() override;

    // The object as the interface named by iid (one reference added); nullptr when it has
    // no such interface.
    void* InterfaceOf(const char* iid);

    // The profile file of the report state: Reports.ini in the user's data folder
    // ($XDG_DATA_HOME/varlo), the folder made when missing.
    static std::string GetIniFileName();

    // IReporter
    HRESULT Fields(std::vector<std::string>& titles, std::vector<std::int32_t>& aligns,
                   std::vector<std::int32_t>& required) override;
    HRESULT SelectReport(int reportType) override;
    HRESULT EnumReset() override;
    HRESULT EnumNext(int maxRows, std::vector<ReporterRow>& rows) override;
    HRESULT SetScanningObject(IScanningObject* engine) override;
    HRESULT CustomizeReport() override;
    HRESULT ReleaseScanningObject() override;
    HRESULT get_Title(std::string& title) override;
    HRESULT MoveColumn(int source, int target) override;
    HRESULT DeleteColumn(int field) override;
    HRESULT AddColumn(int field) override;
    HRESULT GetColumnIDFromPos(int position, int& id) override;
    HRESULT ResetFields() override;
    HRESULT IsFieldRequired(int field, int& required) override;
    HRESULT IsFieldSelected(int field, int& selected) override;
    HRESULT IsFieldHidden(int field, int& hidden) override;
    HRESULT get_ReportType(int& reportType) override;
    HRESULT ManageCustomReports() override;
    HRESULT GenerateHTMLReports(int method, const std::string& templatePath, std::string& htmlRootFile) override;
    HRESULT NumberOfItemsInReport(int& count) override;
    HRESULT DoSiteComparison(IScanningObject* siteOne, IScanningObject* siteTwo,
                             std::vector<std::uint8_t>& inOut) override;
    HRESULT CanReport(int dynamic, int& canReport) override;
    HRESULT DoSentinelReport(const std::string& templateFile, const std::string& targetFile,
                             const std::string& imagesUrl, std::int32_t& pagesWithErrors) override;
    HRESULT SortAndFilter(int sortPosition, int filterPosition, const std::string& filterValue,
                          std::int32_t flag) override;
    HRESULT SelectReport2(int reportType, int sortField, int filterField, const std::string& filterValue,
                          std::int32_t flag) override;
    HRESULT DumpReportDataToXML(const std::string& fileName, int reportType, const std::string& headers) override;
    HRESULT SetColumnsForDBTables() override;
    HRESULT GetListFromNextNode(int listId, std::vector<std::string>& list) override;
    HRESULT EnumResetList() override;
    HRESULT GetAnchoredListFromNextNode(int listId, std::vector<std::string>& tags, std::vector<std::string>& labels,
                                        std::vector<std::string>& states,
                                        std::vector<std::string>& sourcePages) override;
    HRESULT GetMetaDataListFromNextNode(std::vector<std::string>& tags, std::vector<std::string>& data) override;
    HRESULT EnumResetTo(std::int32_t index) override;
    HRESULT DumpSitePropertiesToXML(const std::string& fileName, const std::string& headers) override;
    HRESULT SearchReport(const std::string& uriKey, std::int32_t& index) override;
    HRESULT GetColumns(std::string& xml) override;
    HRESULT DumpReportDataToXMLBuffer(std::string& xml, int reportType) override;
    HRESULT DumpSitePropertiesToXMLBuffer(std::string& xml) override;

    // IFeature
    HRESULT Menus(std::vector<std::uint8_t>& menuStream) override;
    HRESULT ComponentID(std::uint16_t& id) override;

    // ITakeViewOver
    HRESULT SubclassView(std::uintptr_t window) override;
    HRESULT UnsubclassView() override;
    HRESULT HandleMessage(unsigned id, int code, void* extra, void** handlerInfo) override;
    HRESULT SetCommandHandler(IUnknown* handler) override;

    // ICommandHandler
    HRESULT HandleCommand(unsigned id, int code, ICommandState* extra, void* handlerInfo) override;

    // The column table of the current report (for the report writers of this library).
    const ColumnInfoArray& columns() const { return m_columns; }
    // The custom report definitions as last read from or stored in Reports.ini.
    const CustomReportArray& customReports() const { return m_customReports; }
    // The engine's scan parameters as read at binding.
    const CStartupParms& startupParms() const { return *m_startupParms; }

    // The bound engine object as a client of its own on the reporter's connection, which
    // leaves the object to its owner; null while unbound.
    std::unique_ptr<CCrandleClient> AttachedEngine();

    // Selects the report, applies the columns a dump of it shows and reads all its rows:
    // S_FALSE when every row was read; the failure of SelectReport or EnumReset with nothing
    // gathered; the failure of a later read with the rows read so far. The report stays
    // current with those columns.
    HRESULT CollectReportData(int reportType, ReportDumpData& data);
    // The engine's site totals and the scan parameters as a dump carries them; the
    // reporter's state is unchanged. The engine's failure (E_FAIL unbound) is reported and
    // answered.
    HRESULT CollectSiteCounts(TSiteCounts& counts, std::string& parametersXml);
    // The dump documents of the gathered data; null with the failure in status.
    std::unique_ptr<CReportDataXml> ReportDataDocument(int reportType, HRESULT& status);
    std::unique_ptr<CSitePropertiesXml> SitePropertiesDocument(HRESULT& status);

    // The HTML report run proper: the transformer, the report folder prepared, the pages of
    // the enabled reports and of the site properties written. S_OK when the root page was
    // written; the transformer's creation failure, or E_FAIL, otherwise.
    HRESULT GenerateReports(const HTMLReportOptions& options, const std::string& rootFile);
    // Copies the templates folder's images folder into the report folder, never over a file
    // that is there already.
    void CopyReportImages(const HTMLReportOptions& options);
    // Deletes the pages an earlier run with this root file name wrote into the report
    // folder; every other file stays.
    void DeleteOldReportPages(const HTMLReportOptions& options, const std::string& rootFile);

private:
    static constexpr int kDumpBatch = 1000;  // rows per engine call while dumping

    // One paged report's pages for the report the run has just dumped.
    void GeneratePagedReport(CHtmlPageWriter& pages, HtmlPagedReport report);

    bool bound() const { return m_engine != nullptr; }
    void InitFromStoredSessionInfo();
    void StoreSessionInfo();
    void SetColumnsForCurrentReport();
    void SetReport(int reportType);
    // Stores the changed layout of the current report and applies its rules again.
    void StoreLayoutChange();
    // The report the engine shows for a type: a custom report's base report (86, no report,
    // when it is not defined), else the type itself.
    int EngineReportOf(int reportType) const;
    // The field ids of the selected columns in position order.
    std::vector<std::int32_t> SelectedFieldIds() const;
    // Hands the column table's XML form to the engine, which learns its custom fields.
    HRESULT SendCustomFieldsToEngine();

    CReporterModuleLock m_moduleLock;
    std::atomic<ULONG> m_refs{1};
    std::unique_ptr<sdbus::IConnection> m_connection;
    std::unique_ptr<CCrandleProxy> m_engine;
    std::string m_engineServer;
    std::string m_enginePath;
    int m_reportType = 3;
    ColumnInfoArray m_columns;
    CustomReportArray m_customReports;
    std::unique_ptr<CStartupParms> m_startupParms;
    ComPtr<IPomvira> m_transformer;  // set only during an HTML report run
};
