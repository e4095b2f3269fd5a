#pragma once

// The component's module state: the count of live objects and class objects that keeps
// the library loaded (DllCanUnloadNow), and the start and end of the module (runtime trace,
// string table).

class CFtpInfoModule {
public:
    static void Lock();
    static void Unlock();
    static long LockCount();
};

// Counts an object of the module for as long as it lives.
class CFtpInfoModuleLock {
public:
    CFtpInfoModuleLock() { CFtpInfoModule::Lock(); }
    ~CFtpInfoModuleLock() { CFtpInfoModule::Unlock(); }
    CFtpInfoModuleLock(const CFtpInfoModuleLock&) = delete;
    CFtpInfoModuleLock& operator=(const CFtpInfoModuleLock&) = delete;
};
