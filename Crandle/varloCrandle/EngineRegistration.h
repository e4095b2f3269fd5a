#pragma once

// Start-up switches and registration of the engine server. Registration writes the D-Bus
// service file that lets the session bus start the server on demand
// ($XDG_DATA_HOME/dbus-1/services/org.varlo.Crandle.service) and the class keys of the
// engine into the machine settings (Software\Classes\...) for whoever reads them.

#include <string>

enum class ServerSwitch { None, Embedding, Automation, UnregServer, RegServer };

// The switch of a command line (the text after the program name): at each "-" or "/", from
// left to right, the whole rest of the line is compared without regard to case with
// "Embedding", "Automation", "UnregServer" and "RegServer"; the first match decides, so a
// switch counts only when nothing follows it.
ServerSwitch ParseServerSwitch(const std::string& commandLine);

// The path of the service file in the current environment.
std::string ServiceFilePath();

// Writes the service file (Exec = programPath) and the class keys; false with a message.
bool RegisterServer(const std::string& programPath, std::string& message);
// Removes the service file and the class keys (the application id key stays).
bool UnregisterServer(std::string& message);
