#pragma once

// The rules of the dialog that records a site-comparison check: one Settings button per side
// (baseline and comparison) opens the scan-parameter editor from default settings, the side's
// read-only field shows the chosen start address, and Continue closes only when both sides
// have settings. The window itself only forwards its buttons here, so these rules run
// without a display.

#include "AutomateBrevant.h"

#include <optional>
#include <string>

class CCompareSitesDialog {
public:
    enum class Side { Baseline, Comparison };

    static constexpr const char* kCaption = "Brevant Comparison Verification Point";
    static constexpr const char* kMissingSiteText = "You must configure both a Baseline and Comparison Site.";
    static constexpr const char* kMissingSiteCaption = "Compare Sites Verification Point Warning.";

    using Editor = std::function<EditedSettings(int flags, const std::string& settings)>;

    explicit CCompareSitesDialog(Editor editor);

    // A Settings button: the editor starts from default settings with its Start button
    // hidden. Confirmed settings replace the side's settings and address; a cancelled or
    // failed editor leaves the side as it was, so the field never shows an address whose
    // settings are gone.
    void OnSettings(Side side);

    // Continue: true when the dialog ends confirmed; otherwise the warning to show while the
    // dialog stays open.
    bool OnContinue(std::string* warning) const;

    const std::string& SettingsOf(Side side) const;
    const std::string& AddressOf(Side side) const;

    // What the controller reads after the dialog closed, confirmed or cancelled.
    ComparedSitesChoice Choice(bool confirmed) const;

private:
    struct SiteChoice {
        std::string settings;
        std::string address;
    };

    SiteChoice& Of(Side side) { return side == Side::Baseline ? m_baseline : m_comparison; }
    const SiteChoice& Of(Side side) const { return side == Side::Baseline ? m_baseline : m_comparison; }

    Editor m_editor;
    SiteChoice m_baseline;
    SiteChoice m_comparison;
};
