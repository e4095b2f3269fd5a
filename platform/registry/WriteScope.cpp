/*
 * Ends an opened scope exactly once: commit clears m_open before it calls endScope, so the
 * destructor rolls back just a scope that was never committed.
 */
#include "WriteScope.h"

#include "SettingsStore.h"

namespace platform::registry {

WriteScope::WriteScope(Root root)
{
    m_status = detail::SettingsStore::forRoot(root, m_store);
    if (m_status == Status::Ok)
        m_status = m_store->beginScope();
    m_open = m_status == Status::Ok;
}

WriteScope::~WriteScope()
{
    if (m_open)
        m_store->endScope(false);
}

Status WriteScope::commit()
{
    if (!m_open)
        return m_status == Status::Ok ? Status::Failed : m_status;
    m_open = false;
    return m_store->endScope(true);
}

}  // namespace platform::registry
