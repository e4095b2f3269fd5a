#pragma once

// The report components every program that makes reports loads through the class registry:
// the reporter (libVaReporter.so) and the XSL transformer (libPomvira.so), from the lib
// folder beside the program's folder (lib/varlo of the install prefix once installed).

#include <string>

// Registers both in the settings store; false with the reason when one cannot be.
bool RegisterReportComponents(std::string& message);
