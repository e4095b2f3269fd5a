#pragma once

// Run-time trace and error reporting. Every program starts the runtime first with its
// component key and stops it last; any thread may report at any time.

#include <cstdint>

// Trace categories: one bit each, or -1 (kGROUP_ALL) for all.
enum : std::uint32_t {
    crGeneral1 = 0x1,
    crScoping = 0x2,
    crGeneral2 = 0x4,
    crSerialization = 0x8,
    crThreadControl = 0x10,
    crGeneral3 = 0x20,
    crHeavyLoop = 0x40,
    crLightLoop = 0x80,
    crConstruction = 0x100,
    crDestruction = 0x200,
    crMemNew = 0x400,
    crMemDelete = 0x800,
    kGROUP_ALL = 0xFFFFFFFFu,
};

class CVarloRunTime;

// moduleInstance names the module whose file name heads the trace lines; null means the
// program itself.
bool StartRuntime(const char* componentKey, const char* environment, const void* moduleInstance);
void StopRuntime();
CVarloRunTime* GetRuntime();

void RuntimeFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RuntimeWarning(std::uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RuntimeTrace(std::uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RuntimeTraceDetail(std::uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RuntimeTraceGeneral(const char* format, ...) __attribute__((format(printf, 1, 2)));
