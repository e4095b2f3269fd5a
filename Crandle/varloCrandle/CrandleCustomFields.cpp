// Custom fields and the stored column layout: custom columns added by title, looked up by
// title, replaced from "column_info" XML and kept in the current user's section of the
// custom-field profile file, which lives in the user's data folder.

#include "Crandle.h"

#include "ColumnTable.h"
#include "RuntimeScope.h"
#include "SiteInfoFolders.h"
#include "VarloRunTime.h"
#include "XTag.h"

#include <filesystem>
#include <mutex>
#include <optional>

namespace {

constexpr std::uint32_t kFieldsTrace = 0x2;
constexpr std::size_t kMaxColumns = 79;

// The stored layout separates its values with '~' and its entries with line ends: a title
// holding either could not be read back.
bool TitleFitsTheLayout(const std::string& title)
{
    return !title.empty() && title.find_first_of("~\r\n") == std::string::npos;
}

// The folder of the profile file exists before the file is written (private to the user).
bool EnsureFolderOf(const std::string& file)
{
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        return true;
    std::filesystem::create_directories(folder, error);
    if (!error)
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    return std::filesystem::is_directory(folder, error);
}

}  // namespace

std::string CCrandle::GetCustomFieldsIniPath(const std::string& userId)
{
    static std::mutex lock;
    static std::optional<std::string> path;
    std::lock_guard guard(lock);
    if (!path)
        path = UserDataHome() + "/varlo/" + userId + ".ini";
    return *path;
}

bool CCrandle::LoadCustomFieldLayout()
{
    CRuntimeScope scope(kFieldsTrace, "CCrandle::LoadCustomFieldLayout");
    const std::string file = GetCustomFieldsIniPath(m_userId);
    return ReportColumnTable().access()->load_from_ini(m_userId, file);
}

HRESULT CCrandle::GetIDFromFieldTitle(const std::string& title, int& id)
{
    CRuntimeScope scope(kFieldsTrace, "GetIDFromFieldTitle");
    id = ReportColumnTable().access()->id_of_title(title);
    return id == ColumnInfo::kNoColumn ? S_FALSE : S_OK;
}

HRESULT CCrandle::AddCustomField(const std::string& title, int& id)
{
    CRuntimeScope scope(kFieldsTrace, "AddCustomField");
    if (!TitleFitsTheLayout(title)) {
        RuntimeError("AddCustomField: a custom field's title must be a non-empty text without '~' or line breaks");
        return E_INVALIDARG;
    }
    auto table = ReportColumnTable().access();
    if (table->count() >= kMaxColumns) {
        id = ColumnInfo::kNoColumn;
        return E_FAIL;
    }
    // The answer is the id the column got (the column count names it only while the custom
    // ids in use have no gaps).
    id = table->add_custom_column(ColumnInfo(title, false, 0, false, true, 0, 0));
    return id == ColumnInfo::kNoColumn ? E_FAIL : S_OK;
}

HRESULT CCrandle::UpdateCustomFields2(const std::string& xmlColumnInfo)
{
    CRuntimeScope scope(kFieldsTrace, "CCrandle::UpdateCustomFields2");
    // A text that is no document would read as "no custom columns" and drop the stored ones.
    CXTag document;
    if (!document.parse(xmlColumnInfo)) {
        RuntimeError("UpdateCustomFields2: the column layout is not an XML document; nothing changed");
        return E_INVALIDARG;
    }
    ColumnInfoArray given;
    given.read_xml(document, "column_info");
    for (const ColumnInfo& column : given.columns()) {
        if (ColumnInfoArray::is_custom_id(column.id) && !TitleFitsTheLayout(column.title)) {
            RuntimeError("UpdateCustomFields2: custom field %d has a title the stored layout cannot hold; nothing "
                         "changed",
                         column.id);
            return E_INVALIDARG;
        }
    }
    const std::string file = GetCustomFieldsIniPath(m_userId);
    auto table = ReportColumnTable().access();
    table->replace_custom_columns(given.columns());
    if (!EnsureFolderOf(file) || !table->save_to_ini(m_userId, file)) {
        RuntimeError("UpdateCustomFields2: the column layout could not be stored in %s", file.c_str());
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CCrandle::UpdateCustomFields()
{
    return E_NOTIMPL;
}

HRESULT CCrandle::RetrieveCustomFields()
{
    return E_NOTIMPL;
}
