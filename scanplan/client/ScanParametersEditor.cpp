/*
 * The client's side of the scan-parameter editor. One function writes the editor's envelope text
 * from the client's values, one reads the edited text back, and one creates the component and runs
 * its dialog on such a text. The texts use the element names that the component's own envelope
 * code reads and writes.
 */
#include "ScanParametersEditor.h"

#include "ScanplanLib.h"
#include "XTag.h"

#include "PathHelpers.h"
#include "VarloRunTime.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"


namespace {

constexpr const char* kEnvelope = "scan_parameters_dialog";
constexpr const char* kSpln = "SPLN";

HRESULT CreateEditor(ComPtr<ISpln>& editor)
{
    void* object = nullptr;
    HRESULT status = platform::com::CoCreateInstance(scanplan::kSplnVersionIndependentProgId, scanplan::IID_ISpln,
                                                     &object);
    // Registration is tried once, followed by one more creation. If registering fails, the caller
    // gets the status of the first creation, not that of the registration.
    if (FAILED(status)) {
        // Not registered yet in this user's store: the program's own component is.
        if (FAILED(platform::com::RegisterInprocServer(GetComponentLibraryPath("libscanplan.so"))))
            return status;
        status = platform::com::CoCreateInstance(scanplan::kSplnVersionIndependentProgId, scanplan::IID_ISpln,
                                                 &object);
    }
    // Success without an object becomes an error, so a caller that sees success can use the
    // pointer.
    if (SUCCEEDED(status) && !object)
        return E_POINTER;
    if (SUCCEEDED(status))
        editor = ComPtr<ISpln>::Adopt(static_cast<ISpln*>(object));
    return status;
}

}  // namespace

std::string WriteScanParametersEditorText(ScanParametersEditorText& text, bool withPlanSettings)
{
    CXTag tree;
    tree.insertElementAt(kEnvelope, "", "", true);
    // A negative value means that the setting is not to be passed on, so its element is left out.
    if (text.showAtStartup >= 0)
        tree.insertElementAt("show_at_startup", std::to_string(text.showAtStartup), kEnvelope, true);
    tree.insertElementAt(kSpln, "", kEnvelope, true);
    if (withPlanSettings) {
        // Bit 1 asks for the report and bit 2 for the site map: postScanActions 2 writes do_report
        // 0 and do_save_map 1.
        tree.insertElementAt("do_report", (text.postScanActions & 1) ? "1" : "0", kSpln, true);
        tree.insertElementAt("report_name", text.reportName, kSpln, true);
        tree.insertElementAt("do_save_map", (text.postScanActions & 2) ? "1" : "0", kSpln, true);
        tree.insertElementAt("site_map", text.siteMap, kSpln, true);
    }
    text.parameters.WriteToXTag(tree, kSpln);
    std::string xml;
    tree.toText(xml, false);
    return xml;
}

bool ReadScanParametersEditorText(const std::string& xml, ScanParametersEditorText& text)
{
    CXTag tree;
    if (!tree.parse(xml) || !tree.findFirstTag("startup_parameters"))
        return false;
    // Filled apart from the caller's object, which therefore stays unchanged when reading fails.
    ScanParametersEditorText read;
    if (!read.parameters.ReadFromXTag(tree))
        return false;
    tree.getTagInt("show_at_startup", read.showAtStartup);
    int doReport = 0;
    int doSaveMap = 0;
    tree.getTagInt("do_report", doReport);
    tree.getTagInt("do_save_map", doSaveMap);
    // The reverse of the writer's split: two nonzero values give 3.
    read.postScanActions = (doReport ? 1 : 0) | (doSaveMap ? 2 : 0);
    tree.getTagText("report_name", read.reportName);
    tree.getTagText("site_map", read.siteMap);
    tree.getTagInt("set_as_default", read.setAsDefault);
    text = std::move(read);
    return true;
}

HRESULT RunScanParametersEditor(int flags, std::string& text, int& answer, const std::string& selectedPage)
{
    // Set before anything can fail, so every error return leaves the answer at cancel.
    answer = scanparameterseditor::kAnswerCancel;
    ComPtr<ISpln> editor;
    const HRESULT created = CreateEditor(editor);
    if (FAILED(created))
        return created;
    BSTR inOut = text;
    const BSTR page = selectedPage;
    int operation = scanparameterseditor::kAnswerCancel;
    const HRESULT status = selectedPage.empty() ? editor->GetScanPlans(flags, &inOut, &operation)
                                                : editor->GetScanPlans2(flags, &inOut, &operation, &page);
    // After a failed call neither the answer nor the text is taken over, whatever the component
    // left in its out parameters.
    if (SUCCEEDED(status)) {
        answer = operation;
        text = std::move(inOut);
    }
    return status;
}
