#pragma once

// The bridge from an event's scan settings to the scan-parameter editor: the settings go to
// the editor as its "scan_parameters_dialog" text and come back only when the user confirmed
// the editor (OK or Start). Texts are UTF-8 throughout.

#include "com/HResult.h"

#include <functional>
#include <string>

class CStartupParms;

// Runs the editor on the text with the flags; operation receives the editor's end value.
// The status of the creation or the call.
using ScanSettingsEditorCall = std::function<HRESULT(int flags, std::string& text, int& operation)>;

// The flags the monitor opens the editor with.
inline constexpr int kEventEditorFlags = 7;

// The editor's text of the settings.
std::string ScanSettingsEditorText(const CStartupParms& settings);
// Reads what the editor handed back over the settings (members the text does not carry keep
// their values); false, settings unchanged, when the text holds no scan parameters.
bool TakeScanSettingsEditorText(const std::string& text, CStartupParms& settings);

// Lets the user edit the settings in the editor: true when the settings were replaced by the
// confirmed ones; a cancelled or failing editor leaves them as they were.
bool EditStartupParms(CStartupParms& settings, const ScanSettingsEditorCall& editor);
// The scanplan component as the editor.
ScanSettingsEditorCall ScanplanComponentEditor();
