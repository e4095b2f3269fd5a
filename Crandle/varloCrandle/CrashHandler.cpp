/*
 * Installs one handler for five fatal signals. The handler reports a name for the signal through
 * the runtime and then hands the signal back to its default action.
 */
#include "CrashHandler.h"

#include "VarloRunTime.h"

#include <csignal>

const char* CrashNameOfSignal(int signal)
{
    switch (signal) {
    case SIGSEGV: return "EXCEPTION_ACCESS_VIOLATION";
    case SIGBUS: return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case SIGILL: return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case SIGFPE: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case SIGTRAP: return "EXCEPTION_BREAKPOINT";
    default: return "Unknown exception";
    }
}

namespace {

void OnFatalSignal(int signal)
{
    // The report is best effort: the process is already broken.
    RuntimeError("%s caught in CrashHandlerExceptionFilter()", CrashNameOfSignal(signal));
    // Without the default action put back first, the raise would lead into this handler again
    // instead of ending the process.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void InstallCrashHandler()
{
    // SIGABRT has no case in CrashNameOfSignal, so an abort is reported as "Unknown exception".
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        std::signal(signal, OnFatalSignal);
}
