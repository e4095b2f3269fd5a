/*
 * Passes scan settings through an editor as text: they are exported, written as XML, edited in
 * place, parsed and imported again. EditStartupParms takes the editor as a callable, so it does
 * not depend on the component that ScanplanComponentEditor wraps. The settings are touched only in
 * the last step, after the call succeeded, the user confirmed and the text could be read.
 */
#include "EditStartupParms.h"

#include "ScanParametersEditor.h"
#include "StartupParms.h"
#include "VarloRunTime.h"
#include "com/HResultText.h"

std::string ScanSettingsEditorText(const CStartupParms& settings)
{
    ScanParametersEditorText text;
    settings.ExportToStartupParameters(text.parameters);
    return WriteScanParametersEditorText(text, false);
}

bool TakeScanSettingsEditorText(const std::string& xml, CStartupParms& settings)
{
    ScanParametersEditorText text;
    // Parsing goes into a local object, so an unreadable text returns before the import can alter
    // the settings.
    if (!ReadScanParametersEditorText(xml, text))
        return false;
    settings.ImportFromStartupParameters(text.parameters);
    return true;
}

bool EditStartupParms(CStartupParms& settings, const ScanSettingsEditorCall& editor)
{
    std::string text = ScanSettingsEditorText(settings);
    // Starts as cancel, so an editor that succeeds without setting an answer changes nothing.
    int operation = scanparameterseditor::kAnswerCancel;
    const HRESULT status = editor(kEventEditorFlags, text, operation);
    // The status is checked before the answer, because a failed call may leave any value in
    // operation.
    if (FAILED(status)) {
        RuntimeTrace(crGeneral1, "The scan-parameter editor failed in EditStartupParms():\n%s\n",
                     HResultText(status).c_str());
        return false;
    }
    if (operation != scanparameterseditor::kAnswerOk && operation != scanparameterseditor::kAnswerStart)
        return false;
    if (!TakeScanSettingsEditorText(text, settings)) {
        RuntimeTrace(crGeneral1, "EditStartupParms(): the editor returned no scan parameters\n");
        return false;
    }
    return true;
}

ScanSettingsEditorCall ScanplanComponentEditor()
{
    return [](int flags, std::string& text, int& operation) {
        return RunScanParametersEditor(flags, text, operation, {});
    };
}
