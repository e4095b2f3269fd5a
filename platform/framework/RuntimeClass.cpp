/*
 * Keeps a process-wide map from class name to record, filled by Register and searched by FromName
 * under one lock. The map holds pointers only, so a record must outlive its registration.
 */
#include "RuntimeClass.h"

#include "MemoryException.h"
#include "Object.h"

#include <map>
#include <mutex>
#include <new>
#include <string>

namespace {

struct Registry {
    std::mutex lock;
    // The transparent comparison lets FromName search with a string_view without building a
    // string.
    std::map<std::string, const CRuntimeClass*, std::less<>> byName;
};

Registry& registry()
{
    // Built on first use, because the FW_IMPLEMENT_* macros call Register while statics of other
    // source files are still being initialised.
    static Registry instance;
    return instance;
}

}  // namespace

CObject* CRuntimeClass::CreateObject() const
{
    if (!m_pfnCreateObject)
        return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        throw CMemoryException();
    }
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* each = this; each; each = each->m_pBaseClass) {
        if (each == base)
            return true;
    }
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

bool CRuntimeClass::Register(const CRuntimeClass* record)
{
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    return r.byName.emplace(record->m_lpszClassName, record).second;
}
