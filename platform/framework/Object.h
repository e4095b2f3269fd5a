#pragma once

// Root of the framework's classes: a run-time class record per class, kind tests, and an
// archive form written and read by Serialize.
//
// A class declares its record with one of the FW_DECLARE_* macros inside its body and
// defines it with the matching FW_IMPLEMENT_* macro in its source file:
//   FW_DECLARE_CLASS / FW_IMPLEMENT_CLASS(name, base)           record and kind tests
//   FW_DECLARE_CREATABLE / FW_IMPLEMENT_CREATABLE(name, base)   also creation by name
//   FW_DECLARE_SERIAL / FW_IMPLEMENT_SERIAL(name, base, schema) also archived as an object
// FW_CLASS_OF(name) yields the record. Use the macros at namespace scope with the plain
// class name; the class name is what archives store.

#include "RuntimeClass.h"

class CArchive;

class CObject {
public:
    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass() { return &classCObject; }

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const { return &classCObject; }
    // Writes the object's fields when the archive stores and reads them when it loads.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* rc) const { return GetRuntimeClass()->IsDerivedFrom(rc); }
    bool IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define FW_CLASS_OF(name) (&name::class##name)

#define FW_DECLARE_CLASS(name)                                                    \
public:                                                                           \
    static const CRuntimeClass class##name;                                       \
    static const CRuntimeClass* GetThisClass() { return &class##name; }           \
    const CRuntimeClass* GetRuntimeClass() const override { return &class##name; }

#define FW_DECLARE_CREATABLE(name) \
    FW_DECLARE_CLASS(name)         \
    static CObject* CreateObject();

#define FW_DECLARE_SERIAL(name) FW_DECLARE_CREATABLE(name)

#define FW_IMPLEMENT_RECORD_(name, base, schema, create)                                                         \
    const CRuntimeClass name::class##name{#name, static_cast<int>(sizeof(name)), schema, create, &base::class##base}; \
    namespace {                                                                                                   \
    [[maybe_unused]] const bool fwRegistered##name = CRuntimeClass::Register(&name::class##name);                \
    }

#define FW_IMPLEMENT_CLASS(name, base) FW_IMPLEMENT_RECORD_(name, base, CRuntimeClass::kNoSchema, nullptr)

#define FW_IMPLEMENT_CREATABLE(name, base)                  \
    CObject* name::CreateObject() { return new name; }      \
    FW_IMPLEMENT_RECORD_(name, base, CRuntimeClass::kNoSchema, &name::CreateObject)

#define FW_IMPLEMENT_SERIAL(name, base, schema)            \
    CObject* name::CreateObject() { return new name; }     \
    FW_IMPLEMENT_RECORD_(name, base, schema, &name::CreateObject)
