/*
 * Holds the choices for a site comparison and decides whether they are good enough to start it.
 * EditParameters passes one side's scan parameters through an editor as text and takes them back
 * after OK. Check then goes through the baseline, the comparison and the report folder, and stops
 * at the first fault with a message for the user. Its last step changes things: it normalises the
 * report folder and creates it if needed.
 */
#include "CompareSitesModel.h"

#include "ScanParametersEditor.h"

#include "DataFolderNames.h"
#include "SiteInfoFolders.h"
#include "VarloRunTime.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const char* SideName(CCompareSitesModel::Side side)
{
    return side == CCompareSitesModel::kBaseline ? "baseline" : "comparison";
}

}  // namespace

CCompareSitesModel::CCompareSitesModel() : reportFolder(DefaultReportFolder()) {}

std::string CCompareSitesModel::DefaultReportFolder()
{
    return UserDataHome() + "/" + varlo_data::kProductFolder + "/" + varlo_data::kCompareFolder;
}

std::string CCompareSitesModel::NormalisedFolder(const std::string& folder)
{
    std::string text = folder;
    // Only one slash goes, so "a//" becomes "a/", and the size test keeps "/" whole.
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

void CCompareSitesModel::EditParameters(Side side, const Editor& editor)
{
    ScanParametersEditorText text;
    text.parameters = Parameters(side);
    std::string xml = WriteScanParametersEditorText(text, false);
    int answer = scanparameterseditor::kAnswerCancel;
    if (editor) {
        answer = editor(xml);
    } else {
        const HRESULT status =
            RunScanParametersEditor(scanparameterseditor::kNoStartOptions, xml, answer, std::string());
        if (FAILED(status)) {
            RuntimeError("The scan-parameter editor could not be run: 0x%08x", static_cast<unsigned>(status));
            // A failed run counts as Cancel, whatever answer was set before.
            answer = scanparameterseditor::kAnswerCancel;
        }
    }
    // The side's parameters are replaced only if the returned text can be read; otherwise the old
    // ones stay.
    if (answer == scanparameterseditor::kAnswerOk && !xml.empty() && ReadScanParametersEditorText(xml, text))
        Parameters(side) = text.parameters;
    // This runs after Cancel too, so the path then shows the start address of the unchanged
    // parameters.
    Path(side) = Parameters(side).start_URI;
}

CCompareSitesModel::Field CCompareSitesModel::Check(std::string& message)
{
    for (Side side : {kBaseline, kComparison}) {
        const Field field = side == kBaseline ? kBaselinePath : kComparisonPath;
        if (FromFile(side)) {
            std::error_code error;
            // The overload with an error code does not throw; a missing file simply fails both
            // tests below.
            const fs::file_status status = fs::status(Path(side), error);
            if (Path(side).empty()) {
                message = std::string("Name the ") + SideName(side) + " site map.";
                return field;
            }
            if (fs::is_directory(status)) {
                message = "The " + std::string(SideName(side)) + " site map '" + Path(side) +
                          "' is a folder, not a site map.";
                return field;
            }
            if (!fs::is_regular_file(status)) {
                message = "The " + std::string(SideName(side)) + " site map '" + Path(side) + "' does not exist.";
                return field;
            }
        } else if (Parameters(side).start_URI.empty()) {
            message = std::string("Select the scan parameters of the ") + SideName(side) +
                      " site: they name no start address.";
            return field;
        }
    }
    reportFolder = NormalisedFolder(reportFolder);
    if (reportFolder.empty()) {
        message = "Name the folder for the comparison's reports.";
        return kReportFolder;
    }
    std::error_code error;
    // Both names are normalised, so a final slash does not hide the default folder.
    const bool isDefault = reportFolder == NormalisedFolder(DefaultReportFolder());
    if (!fs::is_directory(reportFolder, error)) {
        // Permissions are narrowed only on a default folder made just now; an existing one keeps
        // its own.
        fs::create_directories(reportFolder, error);
        // The default folder is the user's own: nobody else reads the reports there.
        if (!error && isDefault)
            ::chmod(reportFolder.c_str(), 0700);
    }
    // This second look decides the outcome, whatever creation reported.
    if (!fs::is_directory(reportFolder, error)) {
        message = "The folder '" + reportFolder + "' for the comparison's reports cannot be created.";
        return kReportFolder;
    }
    return kNoField;
}
