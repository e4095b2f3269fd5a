/*
 * Creates the editor component, runs it on a copy of the settings and sorts its end code into not
 * shown, cancelled or confirmed. Only a confirmed run hands back text.
 */
#include "ScanPlanEditor.h"

#include "ScanplanLib.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"

EditedSettings EditInScanPlanEditor(int flags, const std::string& settings, const std::filesystem::path& library,
                                    const std::function<void(const std::string&)>& trace)
{
    EditedSettings edited{false, {}, false};
    void* object = nullptr;
    HRESULT status = platform::com::CoCreateInstance(scanplan::kSplnVersionIndependentProgId, scanplan::IID_ISpln,
                                                     &object);
    // One retry after registering the library; an empty library path skips it and leaves the first
    // failure standing.
    if (FAILED(status) && !library.empty() && SUCCEEDED(platform::com::RegisterInprocServer(library.string())))
        status = platform::com::CoCreateInstance(scanplan::kSplnVersionIndependentProgId, scanplan::IID_ISpln,
                                                 &object);
    if (FAILED(status) || !object) {
        trace("the scan-parameter editor cannot be created (" + library.string() + ")");
        return edited;
    }
    ComPtr<ISpln> editor = ComPtr<ISpln>::Adopt(static_cast<ISpln*>(object));
    BSTR text = settings;
    // Starts as cancel, so a call that succeeds without setting it confirms nothing.
    int end = scanplan::kEndCancel;
    if (FAILED(editor->GetScanPlans(flags, &text, &end)) || end == scanplan::kEndNoWindow ||
        end == scanplan::kEndSetupFailed) {
        trace("the scan-parameter editor could not show its window (" + std::to_string(end) + ")");
        return edited;
    }
    edited.shown = true;
    // Start confirms just like OK. With kEndCancel the result is shown, not confirmed and without
    // text, even if the editor changed its copy.
    edited.confirmed = end == scanplan::kEndOk || end == scanplan::kEndStart;
    if (edited.confirmed)
        edited.text = std::move(text);
    return edited;
}
