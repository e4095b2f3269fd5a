// The page-rule editor on the document's scan parameters.

#include "TSLDoc.h"

#include "AssertionEditorModel.h"

void CTSLDoc::OnEditVettics()
{
    CAssertionEditorModel dialog(m_ScanParameters.page_rules, m_ScanParameters.compound_page_rules);
    if (!m_ui.RunAssertionEditor(dialog))
        return;
    const std::string text = dialog.CompoundText();
    // Only a changed compound text is stored and marks the document as modified. The dump and the
    // views are renewed after every accepted dialog.
    if (text != m_ScanParameters.compound_page_rules) {
        m_ScanParameters.compound_page_rules = text;
        SetModifiedFlag();
    }
    SaveScanPlanFile(m_sScanPlanDumpPath);
    m_ui.UpdateAllViews(kHintReloadFromDocument);
}

// Needs a start address and a document that is not busy.
bool CTSLDoc::OnUpdateVetticCommands() const
{
    return !m_ScanParameters.start_URI.empty() && !IsBusy();
}
