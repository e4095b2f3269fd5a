#pragma once

// The fetch settings and connections of one scan: proxy, user agent, realms, trusted hosts,
// the internet session, the connection table and the server type. A thread bound to a
// context reads and writes that one through CVFile's process-wide calls; a thread bound to
// none uses the process's own. Two scans in one process each keep their own settings.

#include <memory>

namespace vfile_detail {
class InternetState;
}

class CFetchContext : public std::enable_shared_from_this<CFetchContext> {
public:
    CFetchContext();
    ~CFetchContext();
    CFetchContext(const CFetchContext&) = delete;
    CFetchContext& operator=(const CFetchContext&) = delete;

    // The context the calling thread is bound to; null for the process's own. A thread that
    // starts another for the same scan binds the new thread to it.
    static std::shared_ptr<CFetchContext> current();

    // Binds the calling thread to a context for the binding's life; the thread's previous
    // binding comes back after. A null context binds the thread to the process's own.
    class Binding {
    public:
        explicit Binding(std::shared_ptr<CFetchContext> context);
        ~Binding();
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;

    private:
        std::shared_ptr<CFetchContext> m_context;
        CFetchContext* m_previous;
    };

private:
    friend class vfile_detail::InternetState;
    std::unique_ptr<vfile_detail::InternetState> m_state;
};
