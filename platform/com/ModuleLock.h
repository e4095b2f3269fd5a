#pragma once

// The count of live objects and class objects of an in-process server, which keeps its
// library loaded (DllCanUnloadNow answers S_OK only at 0). Tag names the server: each
// library that instantiates it has a count of its own.

#include <atomic>

namespace platform::com {

template <class Tag>
class ModuleLocks {
public:
    static long Count() { return Locks().load(); }

    // Counts one object for as long as it lives.
    class Lock {
    public:
        Lock() { ++Locks(); }
        ~Lock() { --Locks(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };

private:
    static std::atomic<long>& Locks()
    {
        static std::atomic<long> locks{0};
        return locks;
    }
};

}  // namespace platform::com
