#pragma once

// Where the controller finds the desktop program and the comparison's report templates: in
// the test-management tool's installation folder (the machine's "Install Directory" value
// of its key) when it holds them, else the varlo-desktop beside the controller and our own
// "template" folder there.

#include <filesystem>
#include <string>

inline constexpr const char* kTestToolKey = "SOFTWARE\\Morvane Software\\Morvane Test\\8";
inline constexpr const char* kTestToolFolderValue = "Install Directory";

// The tool's installation folder; empty when the key or value is missing or not text.
std::string GetTestToolFolder();

struct DesktopLocation {
    std::filesystem::path desktopProgram;  // empty when neither place has one
    std::filesystem::path templateFolder;
};

DesktopLocation FindDesktop(const std::filesystem::path& controllerFolder);
