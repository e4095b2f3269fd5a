#pragma once

// The run-time record of a framework class: its name, size, schema number, how to create
// one, and its base. Archives name classes by these records, and a reader finds the record
// of a stored class name through FromName.

#include <string_view>

class CObject;

struct CRuntimeClass {
    // Schema number of classes that have no archive form.
    static constexpr unsigned kNoSchema = 0xFFFF;

    const char* m_lpszClassName;
    int m_nObjectSize;
    unsigned m_wSchema;
    CObject* (*m_pfnCreateObject)();  // null when the class cannot be created by name
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, owned by the caller; null when the class is not creatable.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    bool IsSerializable() const { return m_wSchema != kNoSchema && m_pfnCreateObject != nullptr; }

    // The registered record of that class name, or null.
    static const CRuntimeClass* FromName(std::string_view name);
    // Makes a record known to FromName; false when its name is taken already (the first
    // record keeps it).
    static bool Register(const CRuntimeClass* record);
};
