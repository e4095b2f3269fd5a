#pragma once

// An installer helper library loaded as an installer loads it: dlopen, then each export
// looked up by its name.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

class InstallerLibrary {
public:
    explicit InstallerLibrary(const char* path) : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            throw std::runtime_error(std::string("dlopen: ") + dlerror());
    }
    ~InstallerLibrary() { dlclose(m_handle); }
    InstallerLibrary(const InstallerLibrary&) = delete;
    InstallerLibrary& operator=(const InstallerLibrary&) = delete;

    template <typename Function>
    Function* get(const char* name) const
    {
        void* symbol = dlsym(m_handle, name);
        if (!symbol)
            throw std::runtime_error(std::string("no export ") + name);
        return reinterpret_cast<Function*>(symbol);
    }

private:
    void* m_handle;
};
