#pragma once

// Several changes to one root's store as a single transaction: every key operation this
// thread makes on that store while the scope is open lands together at commit, or not at
// all (rolled back when the scope ends without commit, when an operation inside failed, or
// when the process dies first). Other threads of the process wait for the store until the
// scope ends; other processes wait as for any writer. Scopes do not nest.

#include "Registry.h"

#include <memory>

namespace platform::registry {

namespace detail {
class SettingsStore;
}

class WriteScope {
public:
    explicit WriteScope(Root root);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    // Ok when the scope is open: AccessDenied for a read-only store, Failed when the store
    // cannot be reached or stays locked by another writer.
    Status status() const { return m_status; }
    // Ends the scope keeping its changes; Failed (changes gone) when the scope never opened,
    // an operation inside failed, or the commit did not succeed.
    Status commit();

private:
    std::shared_ptr<detail::SettingsStore> m_store;
    Status m_status = Status::Failed;
    bool m_open = false;
};

}  // namespace platform::registry
