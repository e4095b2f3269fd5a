// Placeholder: reports nothing until the runtime lands.
#include "VarloRunTime.h"

bool StartRuntime(const char* componentKey, const char*, const void*) { return componentKey && *componentKey; }
void StopRuntime() {}
CVarloRunTime* GetRuntime() { return nullptr; }
void RuntimeFatal(const char*, ...) {}
void RuntimeError(const char*, ...) {}
void RuntimeWarning(std::uint32_t, const char*, ...) {}
void RuntimeTrace(std::uint32_t, const char*, ...) {}
void RuntimeTraceDetail(std::uint32_t, const char*, ...) {}
void RuntimeTraceGeneral(const char*, ...) {}
