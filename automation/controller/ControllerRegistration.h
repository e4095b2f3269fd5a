#pragma once

// Registration of the automation controller: the D-Bus service file that lets the session
// bus start the controller on a caller's first call
// ($XDG_DATA_HOME/dbus-1/services/org.varlo.BrevantController.service) and its class keys in
// the machine settings (Software\Classes\...).

#include <string>

std::string ControllerServiceFilePath();

// Writes the service file (Exec = programPath) and the class keys; false with a message.
bool RegisterController(const std::string& programPath, std::string& message);
// Removes both; false with a message.
bool UnregisterController(std::string& message);
