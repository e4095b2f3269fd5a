#pragma once

// The engine server's last word on a crash: a fatal signal is named as the exception it
// stands for and reported through the runtime as "<name> caught in
// CrashHandlerExceptionFilter()", then the process ends with the signal. Clients learn of
// the end from the bus: the server's connection goes and their calls fail at once.

#include <string>

void InstallCrashHandler();
// The exception name a fatal signal stands for ("Unknown exception" for others).
const char* CrashNameOfSignal(int signal);
