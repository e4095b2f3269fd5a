#pragma once

// The scan-parameter editor as the record operations use it: the scanplan component (class
// Spln), made through the class registry, or registered first from the library given when
// the user's store does not know it yet. Needs the wx application's main thread: elsewhere
// the editor answers that it cannot show its window.

#include "AutomateBrevant.h"

#include <filesystem>
#include <functional>
#include <string>

// Runs the editor with the option flags on the settings text. shown is false when the
// component cannot be made or cannot show its window (the reason is traced).
EditedSettings EditInScanPlanEditor(int flags, const std::string& settings, const std::filesystem::path& library,
                                    const std::function<void(const std::string&)>& trace);
