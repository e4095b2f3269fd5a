#pragma once

// The reporter module's count of live objects and class objects, which keeps the library
// loaded (DllCanUnloadNow).

class CReporterModule {
public:
    static void Lock();
    static void Unlock();
    static long LockCount();
};

// Counts an object of the module for as long as it lives.
class CReporterModuleLock {
public:
    CReporterModuleLock() { CReporterModule::Lock(); }
    ~CReporterModuleLock() { CReporterModule::Unlock(); }
    CReporterModuleLock(const CReporterModuleLock&) = delete;
    CReporterModuleLock& operator=(const CReporterModuleLock&) = delete;
};
