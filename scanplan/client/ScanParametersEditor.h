#pragma once

// The scan-parameter editor (the component Spln of the scanplan library, made through the
// class registry) and the text it edits:
//   scan_parameters_dialog
//     show_at_startup (when known)
//     SPLN: do_report, report_name, do_save_map, site_map, startup_parameters
// The editor may add set_as_default to the text it hands back.

#include "StartupParameters.h"

#include "com/HResult.h"

#include <string>

struct ScanParametersEditorText {
    int showAtStartup = -1;  // -1: not in the text
    int postScanActions = 0;  // bit 0 do_report, bit 1 do_save_map
    std::string reportName;
    std::string siteMap;
    TStartupParameters parameters;
    int setAsDefault = 0;
};

// The text for the editor: with plan settings the SPLN element holds do_report, report_name,
// do_save_map and site_map before the parameters; without, the parameters alone.
std::string WriteScanParametersEditorText(ScanParametersEditorText& text, bool withPlanSettings);
// Reads a text the editor handed back; false when it is no XML document or holds no scan
// parameters (nothing is then taken).
bool ReadScanParametersEditorText(const std::string& xml, ScanParametersEditorText& text);

// Editor flags and the editor's answers.
namespace scanparameterseditor {
inline constexpr int kStartAddressReadOnly = 8;
inline constexpr int kPageRulesOfPage = 16;
inline constexpr int kPageRulesGlobal = 32;
// Hides the editor's show-at-start-up box and its Start button.
inline constexpr int kNoStartOptions = 3;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerStart = 10;
}  // namespace scanparameterseditor

// Runs the editor on the text (replaced after OK and Start); answer receives the editor's
// end value (preset to Cancel). Without a selected page the plain GetScanPlans is called. The component is registered from the program's lib folder
// when the settings store does not know it yet. The status of the creation or the call.
HRESULT RunScanParametersEditor(int flags, std::string& text, int& answer, const std::string& selectedPage);
