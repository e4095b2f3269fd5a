#pragma once

// What a client of the reporter component VaReporter includes: its identifiers and
// interfaces. A client creates the class "VaReporter.Reporter" through the class registry
// (platform::com::CoCreateInstance) as IReporter, ICommandHandler, IFeature or
// ITakeViewOver, hands it the engine object of the site it shows (SetScanningObject) and
// calls ReleaseScanningObject before it releases the reporter.
//
// Texts are UTF-8. Row, column and forwarding operations need a bound engine; without one
// they answer E_FAIL.

#include "com/RefCounted.h"
#include "com/Unknown.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vareporter {

inline constexpr const char* kLibraryId = "{77D425F0-E6B7-47A4-92EB-875EC5ABF734}";
inline constexpr const char* CLSID_Reporter = "{218FCB57-72FE-42a5-B75A-59C7B5B929D1}";
inline constexpr const char* kReporterProgId = "VaReporter.Reporter.1";
inline constexpr const char* kReporterVersionIndependentProgId = "VaReporter.Reporter";
inline constexpr const char* IID_IUnknown = "{00000000-0000-0000-C000-000000000046}";
inline constexpr const char* IID_IReporter = "{F7114A69-A022-4CE0-9B2E-3E3C056F6DA5}";
inline constexpr const char* IID_IFeature = "{E8483B0D-690F-453C-BFC5-5F6AFCE11FF6}";
inline constexpr const char* IID_ITakeViewOver = "{D6B700DE-14CB-440C-8782-B62A9724BCFD}";
inline constexpr const char* IID_ICommandHandler = "{3E92026E-36BE-445A-BE9C-FAF72BCE2680}";

}  // namespace vareporter

// An engine object on the bus, as the reporter binds to it: the unique bus name of the
// engine server that holds it and its object path (CCrandleClient's serverName() and
// objectPath()). The reporter talks to it over a connection of its own to the session bus.
struct IScanningObject : IUnknown {
    virtual std::string ServerName() = 0;
    virtual std::string ObjectPath() = 0;
};

// The plain IScanningObject of a server name and object path.
class CScanningObjectRef final : public RefCounted<IScanningObject> {
public:
    CScanningObjectRef(std::string server, std::string path) : m_server(std::move(server)), m_path(std::move(path)) {}
    std::string ServerName() override { return m_server; }
    std::string ObjectPath() override { return m_path; }

private:
    std::string m_server;
    std::string m_path;
};

// One report row: the texts of the selected columns in column order, its image index and
// its item data.
struct ReporterRow {
    std::vector<std::string> texts;
    std::int32_t image = 0;
    std::int32_t itemData = 0;
};

// The report layer: report types, their columns and rows.
struct IReporter : IUnknown {
    // Titles, alignments and required flags (0 or 1) of the selected columns in position
    // order; E_FAIL while the column table is empty (no engine bound).
    virtual HRESULT Fields(std::vector<std::string>& titles, std::vector<std::int32_t>& aligns,
                           std::vector<std::int32_t>& required) = 0;
    virtual HRESULT SelectReport(int reportType) = 0;
    virtual HRESULT EnumReset() = 0;
    // Up to maxRows rows of the current report: S_OK with rows, S_FALSE with none at the end.
    virtual HRESULT EnumNext(int maxRows, std::vector<ReporterRow>& rows) = 0;
    virtual HRESULT SetScanningObject(IScanningObject* engine) = 0;
    virtual HRESULT CustomizeReport() = 0;
    virtual HRESULT ReleaseScanningObject() = 0;
    virtual HRESULT get_Title(std::string& title) = 0;
    virtual HRESULT MoveColumn(int source, int target) = 0;
    virtual HRESULT DeleteColumn(int field) = 0;
    virtual HRESULT AddColumn(int field) = 0;
    virtual HRESULT GetColumnIDFromPos(int position, int& id) = 0;
    virtual HRESULT ResetFields() = 0;
    virtual HRESULT IsFieldRequired(int field, int& required) = 0;
    virtual HRESULT IsFieldSelected(int field, int& selected) = 0;
    virtual HRESULT IsFieldHidden(int field, int& hidden) = 0;
    virtual HRESULT get_ReportType(int& reportType) = 0;
    virtual HRESULT ManageCustomReports() = 0;
    virtual HRESULT GenerateHTMLReports(int method, const std::string& templatePath, std::string& htmlRootFile) = 0;
    virtual HRESULT NumberOfItemsInReport(int& count) = 0;
    // The comparison record (CComparisonInOut's bytes) travels in inOut both ways.
    virtual HRESULT DoSiteComparison(IScanningObject* siteOne, IScanningObject* siteTwo,
                                     std::vector<std::uint8_t>& inOut) = 0;
    virtual HRESULT CanReport(int dynamic, int& canReport) = 0;
    virtual HRESULT DoSentinelReport(const std::string& templateFile, const std::string& targetFile,
                                     const std::string& imagesUrl, std::int32_t& pagesWithErrors) = 0;
    // Sort and filter by column positions (79 goes to the engine for a position past the end).
    virtual HRESULT SortAndFilter(int sortPosition, int filterPosition, const std::string& filterValue,
                                  std::int32_t flag) = 0;
    virtual HRESULT SelectReport2(int reportType, int sortField, int filterField, const std::string& filterValue,
                                  std::int32_t flag) = 0;
    virtual HRESULT DumpReportDataToXML(const std::string& fileName, int reportType, const std::string& headers) = 0;
    virtual HRESULT SetColumnsForDBTables() = 0;
    virtual HRESULT GetListFromNextNode(int listId, std::vector<std::string>& list) = 0;
    virtual HRESULT EnumResetList() = 0;
    virtual HRESULT GetAnchoredListFromNextNode(int listId, std::vector<std::string>& tags,
                                                std::vector<std::string>& labels, std::vector<std::string>& states,
                                                std::vector<std::string>& sourcePages) = 0;
    virtual HRESULT GetMetaDataListFromNextNode(std::vector<std::string>& tags, std::vector<std::string>& data) = 0;
    virtual HRESULT EnumResetTo(std::int32_t index) = 0;
    virtual HRESULT DumpSitePropertiesToXML(const std::string& fileName, const std::string& headers) = 0;
    virtual HRESULT SearchReport(const std::string& uriKey, std::int32_t& index) = 0;
    // The column table as "column_info" XML text.
    virtual HRESULT GetColumns(std::string& xml) = 0;
    virtual HRESULT DumpReportDataToXMLBuffer(std::string& xml, int reportType) = 0;
    virtual HRESULT DumpSitePropertiesToXMLBuffer(std::string& xml) = 0;
};

// What a host asks of a component it shows.
struct IFeature : IUnknown {
    virtual HRESULT Menus(std::vector<std::uint8_t>& menuStream) = 0;  // E_NOTIMPL
    virtual HRESULT ComponentID(std::uint16_t& id) = 0;                // 0xF000
};

// Taking a host's view over: not done by the reporter (every operation E_NOTIMPL).
struct ITakeViewOver : IUnknown {
    virtual HRESULT SubclassView(std::uintptr_t window) = 0;
    virtual HRESULT UnsubclassView() = 0;
    virtual HRESULT HandleMessage(unsigned id, int code, void* extra, void** handlerInfo) = 0;
    virtual HRESULT SetCommandHandler(IUnknown* handler) = 0;
};

// The state of a menu item as the host asks for it.
struct ICommandState {
    virtual void SetCheck(bool checked) = 0;
    virtual void Enable(bool enabled) = 0;

protected:
    ~ICommandState() = default;
};

// The host's command routing of the report menu: code -1 asks for the state of item id
// (extra is its ICommandState); any other code executes the command.
struct ICommandHandler : IUnknown {
    virtual HRESULT HandleCommand(unsigned id, int code, ICommandState* extra, void* handlerInfo) = 0;
};
