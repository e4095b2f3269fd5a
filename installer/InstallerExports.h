#pragma once

// The exports of the installer helper libraries, called by name (dlsym) from an installer.
// They have C linkage, take and return plain C values, never throw and report results as
// 1 or 0. The libraries link the C library only (the folder chooser also the bus library).

#define VARLO_INSTALLER_EXPORT extern "C" __attribute__((visibility("default")))

// Uninstall: removes the run-time data of the programs from the product's data folder.
VARLO_INSTALLER_EXPORT int UninstInitialize(void) noexcept;
VARLO_INSTALLER_EXPORT int UninstUnInitialize(void) noexcept;

// Tockwell: starts a program, a desktop entry or a document; asks for a folder; makes the
// folders of a path.
VARLO_INSTALLER_EXPORT int StartExternalApp(const char* file, const char* parameters, int showCommand,
                                            int wait) noexcept;
VARLO_INSTALLER_EXPORT int GetFolderName(void* owner, char* buffer) noexcept;
VARLO_INSTALLER_EXPORT int EnsureDirectoryExists(int unused, const char* path) noexcept;

// The size of GetFolderName's buffer, its final NUL included.
inline constexpr unsigned kFolderNameBufferSize = 260;
