/*
 * Turns the envelope text into the sheet's state and back through a tag tree. Reading first resets
 * the record and then overlays what the text holds; writing builds the tree from the outside in,
 * since each element names its parent. The record reads and writes its own part of the tree.
 */
#include "ScanplanEnvelope.h"

#include "XTag.h"

namespace {

constexpr const char* kEnvelope = "scan_parameters_dialog";
constexpr const char* kSpln = "SPLN";

}  // namespace

bool ReadScanplanEnvelope(const std::string& text, CScanplanState& state, ScanplanEnvelope& envelope,
                          std::string& reason)
{
    // These resets happen before the parse, so they also stand after a failed one. The report and
    // site-map values are not reset here: an empty text leaves them as the state held them.
    state.record.SetDefaults();
    envelope = {};
    state.localScan = false;
    if (text.empty())
        return true;
    CXTag tree;
    if (!tree.parse(text) || tree.begin().atEnd()) {
        reason = "The scan parameters are not a complete XML document.";
        return false;
    }
    // A password that cannot be decrypted is left empty and reported by the record; the
    // rest is read.
    state.record.ReadFromXTag(tree);
    // Only the local and HTTP types survive reading; any other value becomes HTTP and leaves the
    // local flag false.
    switch (state.record.home_page_type) {
    case TStartupParameters::kLocalSite:
        state.localScan = true;
        break;
    case TStartupParameters::kHttpSite:
        break;
    default:
        state.record.home_page_type = TStartupParameters::kHttpSite;
        break;
    }
    tree.getTagInt("show_at_startup", envelope.showAtStartup);
    tree.getTagInt("do_report", state.doReport);
    // Has to follow both reads: do_report 1 with generate_html_report 0 ends as 0.
    if (state.record.generate_html_report == 0)
        state.doReport = 0;
    tree.getTagText("report_name", state.reportName);
    tree.getTagInt("do_save_map", state.doSaveMap);
    tree.getTagText("site_map", state.siteMap);
    return true;
}

bool WriteScanplanEnvelope(CScanplanState& state, const ScanplanEnvelope& envelope, std::string& text,
                           std::string& reason)
{
    CXTag tree;
    tree.insertElementAt(kEnvelope, "", "", true);
    tree.insertElementAt("show_at_startup", std::to_string(envelope.showAtStartup), kEnvelope, true);
    tree.insertElementAt("set_as_default", std::to_string(envelope.setAsDefault), kEnvelope, true);
    tree.insertElementAt(kSpln, "", kEnvelope, true);
    tree.insertElementAt("do_report", std::to_string(state.doReport), kSpln, true);
    tree.insertElementAt("report_name", state.reportName, kSpln, true);
    tree.insertElementAt("do_save_map", std::to_string(state.doSaveMap), kSpln, true);
    tree.insertElementAt("site_map", state.siteMap, kSpln, true);
    // On failure the function returns before toText, so the caller's text is untouched.
    if (!state.record.WriteToXTag(tree, kSpln)) {
        reason = "A password of the scan parameters could not be encrypted; the parameters were not saved.";
        return false;
    }
    tree.toText(text, false);
    return true;
}
