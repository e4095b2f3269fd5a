/*
 * Keeps the current report type, its column layout and the custom report definitions in step with
 * Reports.ini, and passes row, sort and search requests to an engine over D-Bus. SetScanningObject
 * comes first: it builds the proxy and fills the column table, and without a proxy no request
 * reaches the engine. Changing the report stores the old layout, loads the new one and then tells
 * the engine. To read rows, a caller runs EnumReset, which sends the selected field ids, and then
 * EnumNext. A custom type has its own layout but runs on its base report in the engine.
 */
#include "Reporter.h"

#include "ReportCatalogue.h"

#include "CrandleClient.h"
#include "HelperSwitches.h"
#include "ObjectBytes.h"
#include "PrivateProfile.h"
#include "RuntimeScope.h"
#include "SiteInfoFolders.h"
#include "VarloRunTime.h"
#include "com/ClassRegistry.h"

#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>

using platform::com::bus::BusCall;
using platform::profile::GetPrivateProfileInt;
using platform::profile::WritePrivateProfileString;
using UTL::ObjectFromBytes;

namespace {

// Section and key of Reports.ini under which the last shown type is kept between sessions.
constexpr const char* kSession = "Reporter Session";
constexpr const char* kLastReport = "LastReport";
// The site property that holds the scan status; 2 while a scan runs.
constexpr int kScanStatusProperty = 65;
constexpr int kScanning = 2;

int Flag(bool value)
{
    return value ? 1 : 0;
}

}  // namespace

// The reference count starts at 1, so the creator owns the first reference and must release it.
// m_startupParms is filled with an empty object here and later only replaced by another one, so
// startupParms() can dereference it even before an engine is bound.
CReporter::CReporter() : m_startupParms(std::make_unique<CStartupParms>())
{
    CRuntimeScope scope(crGeneral2, "HRESULT CReporter::FinalConstruct()", __FILE__, __LINE__);
    InitFromStoredSessionInfo();
    RuntimeTrace(crGeneral2, "Initial Report Type: %d", m_reportType);
}

// Defined here because the header only forward-declares the proxy and connection classes, and
// unique_ptr needs the complete types to delete them. Members are destroyed in reverse order, so
// m_engine goes before the m_connection it was built on; keep that order of declaration.
CReporter::~CReporter() = default;

// Relaxed order is enough, since a caller that adds a reference already holds one and nothing is
// published through the count.
ULONG CReporter::AddRef()
{
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The acquire-release order makes the writes of other threads visible to the one that deletes the
// object. The result comes from the value fetch_sub returned, because m_refs must not be read once
// the object may be gone.
ULONG CReporter::Release()
{
    const ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

// Each base interface has its own address inside the object, so the cast to the exact interface
// has to happen before the pointer becomes void*. A request for IUnknown gets the IReporter
// pointer, so it yields the same address each time.
void* CReporter::InterfaceOf(const char* iid)
{
    using platform::com::SameIdentifier;
    void* found = nullptr;
    if (!iid)
        return nullptr;
    if (SameIdentifier(iid, vareporter::IID_IReporter) || SameIdentifier(iid, vareporter::IID_IUnknown))
        found = static_cast<IReporter*>(this);
    else if (SameIdentifier(iid, vareporter::IID_IFeature))
        found = static_cast<IFeature*>(this);
    else if (SameIdentifier(iid, vareporter::IID_ITakeViewOver))
        found = static_cast<ITakeViewOver*>(this);
    else if (SameIdentifier(iid, vareporter::IID_ICommandHandler))
        found = static_cast<ICommandHandler*>(this);
    // Only a successful lookup takes a reference, which the caller has to give back with Release.
    if (found)
        AddRef();
    return found;
}

std::string CReporter::GetIniFileName()
{
    CRuntimeScope scope(crGeneral2, "CReporter::GetIniFileName()");
    const std::filesystem::path folder = std::filesystem::path(UserDataHome()) / "varlo";
    // A folder that cannot be made raises no exception here; the path is returned all the same.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return (folder / "Reports.ini").string();
}

// ---- report state ----

void CReporter::InitFromStoredSessionInfo()
{
    CRuntimeScope scope(crGeneral2, "void CReporter::InitFromStoredSessionInfo()");
    const int stored = GetPrivateProfileInt(kSession, kLastReport, reporter::kDefaultReport, GetIniFileName());
    // A type no report has (a damaged file) falls back to the default report.
    m_reportType = reporter::IsKnownReport(stored) ? stored : reporter::kDefaultReport;
    // Read at creation too, so a session stored before binding keeps the custom reports.
    m_customReports.RetrieveFromStorage(GetIniFileName());
    if (bound())
        SetColumnsForCurrentReport();
}

// The layout goes into the section named after m_reportType, so this has to run before the type
// changes; afterwards the old columns would land in the new report's section.
void CReporter::StoreSessionInfo()
{
    CRuntimeScope scope(crGeneral2, "void CReporter::StoreSessionInfo()");
    const std::string file = GetIniFileName();
    WritePrivateProfileString(kSession, kLastReport, std::to_string(m_reportType), file);
    if (!m_columns.save_to_ini(reporter::ReportSectionName(m_reportType), file))
        RuntimeTrace(crGeneral2, "The column layout could not be written to %s", file.c_str());
    m_customReports.Store(file);
}

// The layout is looked up under the type itself, but the column rules are those of its base
// report: type 50 with base report 12 reads the section CustomSection5 and follows the rules of
// 12.
void CReporter::SetColumnsForCurrentReport()
{
    CRuntimeScope scope(crGeneral2, "void CReporter::SetColumnsForCurrentReport()");
    const bool stored = m_columns.merge_from_ini(reporter::ReportSectionName(m_reportType), GetIniFileName());
    // The definitions are read before EngineReportOf, which looks up the base report in them.
    m_customReports.RetrieveFromStorage(GetIniFileName());
    const int base = EngineReportOf(m_reportType);
    // With a stored layout only the required and hidden flags are set anew and the user's
    // selection is kept; without one the default columns are selected as well.
    if (stored)
        reporter::SetRequiredFieldsForReport(m_columns, base);
    else
        reporter::SetDefaultColumns(m_columns, base, true);
    m_columns.dump();
}

// Storing has to come before SetColumnsForCurrentReport, which merges the layout from the file:
// the other way round, the old layout would be merged over the change just made.
void CReporter::StoreLayoutChange()
{
    m_columns.dump();
    StoreSessionInfo();
    SetColumnsForCurrentReport();
}

// Asking for the current type returns at once and leaves the columns in memory as they are.
// Otherwise the old type is stored while m_reportType still names it, and only then are the new
// type's columns loaded.
void CReporter::SetReport(int reportType)
{
    CRuntimeScope scope(crGeneral2, "void CReporter::SetReport()");
    if (reportType == m_reportType)
        return;
    StoreSessionInfo();
    m_reportType = reportType;
    SetColumnsForCurrentReport();
}

int CReporter::EngineReportOf(int reportType) const
{
    return reporter::IsCustomReport(reportType) ? m_customReports.GetDefinition(reportType).baseReport : reportType;
}

// Reads positions 0 to selected_count() - 1, and so counts on the selected columns standing ahead
// of the unselected ones. With four selected columns it returns the ids at positions 0 to 3.
std::vector<std::int32_t> CReporter::SelectedFieldIds() const
{
    std::vector<std::int32_t> ids;
    for (std::int32_t position = 0; position < static_cast<std::int32_t>(m_columns.selected_count()); ++position)
        ids.push_back(m_columns.id_at_position(position));
    return ids;
}

// ---- binding ----

HRESULT CReporter::SetScanningObject(IScanningObject* engine)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::SetScanningObject()");
    if (!engine)
        return E_POINTER;
    // The earlier engine is dropped before the new one is tried, so a failure while connecting or
    // reading the parameters leaves the reporter unbound rather than on the old engine.
    ReleaseScanningObject();
    try {
        // The session bus connection is opened once and kept for later bindings.
        if (!m_connection)
            m_connection = sdbus::createSessionBusConnection();
        // Only the server name and object path are taken from the caller's object. The reporter
        // talks through its own proxy and adds no reference to the engine passed in.
        m_engine = std::make_unique<CCrandleProxy>(*m_connection, engine->ServerName(), engine->ObjectPath());
        m_engineServer = engine->ServerName();
        m_enginePath = engine->ObjectPath();
    } catch (const sdbus::Error& error) {
        m_engine.reset();
        return platform::com::bus::StatusOfBusError(error);
    }

    // The site map version is set before the parameter block is decoded below. A failed query is
    // tolerated: the version stays as it was and binding goes on.
    int version = 0;
    if (BusCall([&] { return m_engine->GetSiteMapVersion(); }, version) == S_OK)
        SetSiteMapFileVersion(version);

    std::vector<std::uint8_t> parameters;
    HRESULT hr = BusCall([&] { return m_engine->GetStartupParams(); }, parameters);
    if (FAILED(hr)) {
        ReleaseScanningObject();
        return hr;
    }
    // Decoding goes into a fresh object, so a block that cannot be read leaves the previous
    // parameters whole.
    auto copy = std::make_unique<CStartupParms>();
    if (!ObjectFromBytes(*copy, parameters)) {
        ReleaseScanningObject();
        return E_FAIL;
    }
    m_startupParms = std::move(copy);

    sdbus::Variant titles;
    sdbus::Variant aligns;
    sdbus::Variant ids;
    hr = BusCall([&] { return m_engine->Fields(); }, titles, aligns, ids);
    if (SUCCEEDED(hr)) {
        // Variant::get throws when the content has another type; the exception must not leave this
        // method, so it becomes E_FAIL.
        try {
            m_columns.clear();
            m_columns.set_from_safearrays(titles.get<std::vector<std::string>>(),
                                          aligns.get<std::vector<std::int32_t>>(),
                                          ids.get<std::vector<std::int32_t>>());
        } catch (const sdbus::Error&) {
            return E_FAIL;
        }
        // The stored layout can be merged only now that the table holds this engine's fields.
        SetColumnsForCurrentReport();
    }
    return hr;
}

// Drops only the proxy. The connection, the scan parameters and the column table stay, so the
// column methods still answer, and the call succeeds when nothing is bound.
HRESULT CReporter::ReleaseScanningObject()
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::ReleaseScanningObject()");
    m_engine.reset();
    return S_OK;
}

std::unique_ptr<CCrandleClient> CReporter::AttachedEngine()
{
    if (!bound())
        return nullptr;
    return std::make_unique<CCrandleClient>(*m_connection, m_engineServer, m_enginePath);
}

// ---- columns ----

HRESULT CReporter::Fields(std::vector<std::string>& titles, std::vector<std::int32_t>& aligns,
                          std::vector<std::int32_t>& required)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::Fields()");
    titles.clear();
    aligns.clear();
    required.clear();
    // The table gets its fields during binding, so a reporter that has not been bound yet answers
    // E_FAIL with three empty lists.
    if (m_columns.count() == 0)
        return E_FAIL;
    // The three lists run in parallel: entry i of each describes the selected column at position
    // i.
    for (std::int32_t id : SelectedFieldIds()) {
        const ColumnInfo& column = m_columns.column_of_id(id);
        titles.push_back(column.title);
        aligns.push_back(column.align);
        required.push_back(Flag(column.required));
    }
    return S_OK;
}

HRESULT CReporter::get_Title(std::string& title)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::get_Title()");
    // A custom report shows the name from its definition, because ReportSectionName gives only its
    // profile section, such as CustomSection1 for type 46.
    title = reporter::IsCustomReport(m_reportType) ? m_customReports.GetDefinition(m_reportType).name
                                                    : reporter::ReportSectionName(m_reportType);
    return S_OK;
}

HRESULT CReporter::get_ReportType(int& reportType)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::get_ReportType()");
    reportType = m_reportType;
    return S_OK;
}

HRESULT CReporter::MoveColumn(int source, int target)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::MoveColumn()");
    // A refused move returns before anything is written to the file.
    if (!m_columns.move_column(source, target))
        return E_FAIL;
    StoreLayoutChange();
    return S_OK;
}

// The column only loses its selection and stays in the table, so AddColumn can bring it back by
// the same field id.
HRESULT CReporter::DeleteColumn(int field)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::DeleteColumn()");
    m_columns.set_selected(field, false);
    StoreLayoutChange();
    return S_OK;
}

HRESULT CReporter::AddColumn(int field)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::AddColumn()");
    m_columns.set_selected(field, true);
    StoreLayoutChange();
    return S_OK;
}

HRESULT CReporter::GetColumnIDFromPos(int position, int& id)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::GetColumnIDFromPos()");
    id = m_columns.id_at_position(position);
    return S_OK;
}

HRESULT CReporter::ResetFields()
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::ResetFields()");
    m_columns.unselect_all();
    // A custom report takes its base report's defaults.
    reporter::SetDefaultColumns(m_columns, EngineReportOf(m_reportType), true);
    m_columns.dump();
    // The defaults are stored at once so that the next load does not bring back the earlier
    // layout. No reload is needed, since SetDefaultColumns has already applied the rules.
    StoreSessionInfo();
    return S_OK;
}

HRESULT CReporter::IsFieldRequired(int field, int& required)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::IsFieldRequired()");
    required = Flag(m_columns.is_required(field));
    return S_OK;
}

HRESULT CReporter::IsFieldSelected(int field, int& selected)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::IsFieldSelected()");
    selected = Flag(m_columns.is_selected(field));
    return S_OK;
}

HRESULT CReporter::IsFieldHidden(int field, int& hidden)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::IsFieldHidden()");
    hidden = Flag(m_columns.is_hidden(field));
    return S_OK;
}

HRESULT CReporter::SetColumnsForDBTables()
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::SetColumnsForDBTables()");
    // The changes are made in a copy, so the columns of the current report stay as they are. The
    // loop walks the original list, which set_selected on the copy cannot disturb.
    ColumnInfoArray all(m_columns);
    all.unhide_all();
    for (const ColumnInfo& column : m_columns.columns())
        all.set_selected(column.id, true);
    // The layout with every column selected is saved as that of type 1, whichever report is
    // current.
    all.save_to_ini(reporter::ReportSectionName(1), GetIniFileName());
    return S_OK;
}

HRESULT CReporter::GetColumns(std::string& xml)
{
    xml.clear();
    m_columns.write_xml(xml);
    return S_OK;
}

// ---- reports and rows ----

HRESULT CReporter::SelectReport(int reportType)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::SelectReport()");
    // Type and binding are checked before SetReport, so a refused call leaves the current report
    // and the stored file alone.
    if (!reporter::IsKnownReport(reportType))
        return E_INVALIDARG;
    if (!bound())
        return E_FAIL;
    // The reporter keeps the requested type, and with it the layout and title, while the engine is
    // given the base report: for type 50 based on 12 it is told 12. The switch is made before the
    // engine is asked, so it stands even when the engine then fails.
    SetReport(reportType);
    const int shown = EngineReportOf(reportType);
    return BusCall([&] { return m_engine->SelectReport(shown); });
}

// Works like SelectReport but passes a sort and a filter along. Both fields go to the engine
// unchanged, whereas SortAndFilter takes column positions and translates them.
HRESULT CReporter::SelectReport2(int reportType, int sortField, int filterField, const std::string& filterValue,
                                 std::int32_t flag)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::SelectReport2()");
    if (!reporter::IsKnownReport(reportType))
        return E_INVALIDARG;
    if (!bound())
        return E_FAIL;
    SetReport(reportType);
    const int shown = EngineReportOf(reportType);
    return BusCall([&] { return m_engine->SelectReport2(shown, sortField, filterField, filterValue, flag); });
}

HRESULT CReporter::SortAndFilter(int sortPosition, int filterPosition, const std::string& filterValue,
                                 std::int32_t flag)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::SortAndFilter()");
    if (!bound())
        return E_FAIL;
    // Callers count columns as displayed and the engine knows them by field id, so both positions
    // are translated through the current layout before the call.
    const std::int32_t sortId = m_columns.id_at_position(sortPosition);
    const std::int32_t filterId = m_columns.id_at_position(filterPosition);
    return BusCall([&] { return m_engine->SortAndFilter(sortId, filterId, filterValue, flag); });
}

HRESULT CReporter::EnumReset()
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::EnumReset()");
    if (!bound())
        return E_FAIL;
    // The engine learns the selected columns and their order from this list. MoveColumn, AddColumn
    // and DeleteColumn make no engine call, so after a layout change the enumeration has to be
    // reset before reading rows that should match it.
    const sdbus::Variant ids(SelectedFieldIds());
    return BusCall([&] { return m_engine->EnumReset(ids); });
}

HRESULT CReporter::EnumResetTo(std::int32_t index)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::EnumResetTo()");
    if (!bound())
        return E_FAIL;
    const sdbus::Variant ids(SelectedFieldIds());
    return BusCall([&] { return m_engine->EnumResetTo(ids, index); });
}

// The engine's status is handed on unchanged, including S_FALSE, so a caller has to compare with
// S_OK to know whether to go on; SUCCEEDED would accept S_FALSE too and keep the loop running.
HRESULT CReporter::EnumNext(int maxRows, std::vector<ReporterRow>& rows)
{
    rows.clear();
    if (!bound())
        return E_FAIL;
    std::vector<sdbus::Struct<std::vector<std::string>, std::int32_t, std::int32_t>> batch;
    const HRESULT hr = BusCall([&] { return m_engine->EnumNext(maxRows); }, batch);
    for (auto& row : batch)
        rows.push_back({std::move(std::get<0>(row)), std::get<1>(row), std::get<2>(row)});
    return hr;
}

HRESULT CReporter::NumberOfItemsInReport(int& count)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::NumberOfItemsInReport()");
    // A count of -1 means unknown and is what the caller gets when no engine is bound or the call
    // fails, so an empty report, with 0, can be told apart.
    count = -1;
    if (!bound())
        return E_FAIL;
    int reported = -1;
    const HRESULT hr = BusCall([&] { return m_engine->NumberOfItemsReported(); }, reported);
    if (SUCCEEDED(hr))
        count = reported;
    return hr;
}

HRESULT CReporter::SearchReport(const std::string& uriKey, std::int32_t& index)
{
    if (!bound())
        return E_FAIL;
    return BusCall([&] { return m_engine->SearchSortedNodesCollection(uriKey); }, index);
}

HRESULT CReporter::EnumResetList()
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::EnumResetList()");
    if (!bound())
        return E_FAIL;
    return BusCall([&] { return m_engine->EnumResetList(); });
}

HRESULT CReporter::GetListFromNextNode(int listId, std::vector<std::string>& list)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::GetListFromNextNode()");
    list.clear();
    if (!bound())
        return E_FAIL;
    sdbus::Variant texts;
    const HRESULT hr = BusCall([&] { return m_engine->GetListFromNextNode(listId); }, texts);
    // An empty variant means the node has no such list and must not be unpacked, as get would
    // throw; the caller then sees success with an empty list.
    if (SUCCEEDED(hr) && !texts.isEmpty())
        list = texts.get<std::vector<std::string>>();
    return hr;
}

HRESULT CReporter::GetAnchoredListFromNextNode(int listId, std::vector<std::string>& tags,
                                               std::vector<std::string>& labels, std::vector<std::string>& states,
                                               std::vector<std::string>& sourcePages)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::GetAnchoredListFromNextNode()");
    tags.clear();
    labels.clear();
    states.clear();
    sourcePages.clear();
    if (!bound())
        return E_FAIL;
    sdbus::Variant t, l, s, p;
    const HRESULT hr = BusCall([&] { return m_engine->GetAnchoredListFromNextNode(listId); }, t, l, s, p);
    // The first variant decides for all four: when it is empty none is unpacked and the lists stay
    // empty.
    if (SUCCEEDED(hr) && !t.isEmpty()) {
        tags = t.get<std::vector<std::string>>();
        labels = l.get<std::vector<std::string>>();
        states = s.get<std::vector<std::string>>();
        sourcePages = p.get<std::vector<std::string>>();
    }
    return hr;
}

HRESULT CReporter::GetMetaDataListFromNextNode(std::vector<std::string>& tags, std::vector<std::string>& data)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::GetMetaDataListFromNextNode()");
    tags.clear();
    data.clear();
    if (!bound())
        return E_FAIL;
    sdbus::Variant t, d;
    const HRESULT hr = BusCall([&] { return m_engine->GetMetaDataListFromNextNode(); }, t, d);
    if (SUCCEEDED(hr) && !t.isEmpty()) {
        tags = t.get<std::vector<std::string>>();
        data = d.get<std::vector<std::string>>();
    }
    return hr;
}

HRESULT CReporter::DoSiteComparison(IScanningObject* siteOne, IScanningObject* siteTwo,
                                    std::vector<std::uint8_t>& inOut)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::DoSiteComparison()");
    if (!bound())
        return E_FAIL;
    if (!siteOne || !siteTwo)
        return E_POINTER;
    const sdbus::ObjectPath one(siteOne->ObjectPath());
    const sdbus::ObjectPath two(siteTwo->ObjectPath());
    // The same vector carries the request in and the answer out, so the request is copied first
    // and the answer cannot overwrite the bytes being sent.
    const std::vector<std::uint8_t> request = inOut;
    return BusCall([&] { return m_engine->DoSiteComparison(one, two, request); }, inOut);
}

HRESULT CReporter::CanReport(int dynamic, int& canReport)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::CanReport()");
    canReport = 0;
    // Being unbound is an ordinary "no" here, not an error.
    if (!bound())
        return S_OK;
    int status = 0;
    const HRESULT hr = BusCall([&] { return m_engine->GetSitePropInt(kScanStatusProperty); }, status);
    if (FAILED(hr))
        return hr;
    // A running scan blocks reporting unless the caller asks for dynamic reports: status 2 gives 0
    // when dynamic is 0 and 1 when it is not. The status is queried in both cases, so a failed
    // query is returned even for a dynamic request.
    canReport = Flag(dynamic != 0 || status != kScanning);
    return S_OK;
}

// ---- IFeature, ITakeViewOver ----

HRESULT CReporter::Menus(std::vector<std::uint8_t>&)
{
    return E_NOTIMPL;
}

HRESULT CReporter::ComponentID(std::uint16_t& id)
{
    CRuntimeScope scope(crGeneral2, "CReporter::ComponentID()");
    id = 0xF000;
    return S_OK;
}

HRESULT CReporter::SubclassView(std::uintptr_t)
{
    return E_NOTIMPL;
}

HRESULT CReporter::UnsubclassView()
{
    return E_NOTIMPL;
}

HRESULT CReporter::HandleMessage(unsigned, int, void*, void**)
{
    return E_NOTIMPL;
}

HRESULT CReporter::SetCommandHandler(IUnknown*)
{
    return E_NOTIMPL;
}

// ---- ICommandHandler ----

HRESULT CReporter::HandleCommand(unsigned id, int code, ICommandState* extra, void*)
{
    CRuntimeScope scope(crGeneral2, "STDMETHODIMP CReporter::HandleCommand()");
    // The low byte of the command id is the report type, so id 0x0103 means type 3.
    const int type = static_cast<int>(id & 0xFF);
    // Code -1 asks only how the command should look and selects nothing, so it is answered without
    // an engine. A built-in type is checked when it is the current report; any other command is
    // simply enabled.
    if (code == -1) {
        if (!extra)
            return E_POINTER;
        if (reporter::IsBuiltInReport(type))
            extra->SetCheck(type == m_reportType);
        else
            extra->Enable(true);
        return S_OK;
    }
    if (!bound())
        return E_FAIL;
    if (reporter::IsBuiltInReport(type))
        SetReport(type);
    // Types above 85 become 86, no report: 200 is sent as 86. A custom type is sent as its base
    // report and a built-in type as itself, so 7 stays 7.
    const int shown = type > reporter::kLastCustomReport ? reporter::kNoReport : EngineReportOf(type);
    return BusCall([&] { return m_engine->SelectReport(shown); });
}
