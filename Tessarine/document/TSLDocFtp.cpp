// CTSLDoc: the site's files on the FTP server. Local copies of the selected file for the
// programs that open it, the source view's text loaded from and saved to the server, the
// deployment of the files marked for it, and the FTP settings. Every transfer goes through a
// new object of the FTP component, released after its one call.

#include "TSLDoc.h"

#include "FileTreePaths.h"
#include "FtpComponent.h"
#include "FtpSourceEditor.h"
#include "FtpTransferRules.h"
#include "HResultText.h"
#include "Uri.h"
#include "UriFactory.h"
#include "UriUtils.h"
#include "VSFtpInfoLib.h"

#include "PathHelpers.h"
#include "VarloRunTime.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"
#include "com/TaskMemory.h"

#include <filesystem>

namespace {

// The wait cursor for one operation.
class FtpWaitCursor {
public:
    // BeginWaitCursor and EndWaitCursor calls come in pairs and can nest: LoadSourceViaFtp holds
    // one of these objects while FetchRemoteFile opens another.
    explicit FtpWaitCursor(IDocumentUi& ui) : m_ui(ui) { m_ui.BeginWaitCursor(); }
    ~FtpWaitCursor() { m_ui.EndWaitCursor(); }
    FtpWaitCursor(const FtpWaitCursor&) = delete;
    FtpWaitCursor& operator=(const FtpWaitCursor&) = delete;

private:
    // Held by reference, so the UI object has to outlive the wait. Copying is deleted because a
    // copy would end the same wait a second time.
    IDocumentUi& m_ui;
};

// A part of an address as the server's file system names it.
std::string Decoded(std::string_view text)
{
    // percentDecode works in place, so the view is copied first. A name such as "my%20page.htm"
    // becomes "my page.htm".
    std::string out(text);
    percentDecode(out);
    return out;
}

// Writes the status as unsigned hex digits with a trailing H, so E_FAIL gives "80004005H". Eight
// digits, the H and the terminator take 10 of the 16 bytes.
std::string HexCode(HRESULT status)
{
    char text[16];
    std::snprintf(text, sizeof text, "%xH", static_cast<unsigned>(status));
    return text;
}

}  // namespace

// Gives the site's folder as a local path, or an empty string when the site is not a local one.
// OnDeploy uses it both to plan the upload and as the root handed to the component.
std::string CTSLDoc::LocalSiteRoot() const
{
    if (m_ScanParameters.home_page_type != TStartupParameters::kLocalSite)
        return {};
    // The site root names the site's folder (the engine's root may be the start page).
    if (m_pSiteRoot && m_pSiteRoot->kind == kUriKindFile)
        return ftpdoc::LocalPathOfEntry(m_pSiteRoot->fullOriginal());
    return ftpdoc::LocalPathOfEntry(m_ScanParameters.site_root);
}

// Returns 1 when the user accepted the dialog and the settings were stored, 2 in every other case.
// Callers test for exactly 1.
int CTSLDoc::EditFtpSettings()
{
    ComPtr<IFTPInfo> info;
    const HRESULT status = CreateFtpObject(vsftpinfo::kFTPInfoVersionIndependentProgId, vsftpinfo::IID_IFTPInfo, info);
    if (FAILED(status)) {
        RuntimeError("CTSLDoc::Deploy() - Could not instantiate IFTPInfo - return code %s", HexCode(status).c_str());
        return 2;
    }
    // The dialog edits these copies, so a cancelled or failed dialog leaves the stored settings as
    // they were.
    BSTR server = m_ScanParameters.ftp_server;
    BSTR user = m_ScanParameters.ftp_username;
    BSTR password = m_ScanParameters.ftp_password;
    BSTR startingPath = m_ScanParameters.ftp_strting_path;
    const HRESULT result = info->ShowFtpInfoDialog(&server, &user, &password, &startingPath);
    // Acceptance is the exact value 1, which as an HRESULT is a success code just as 0 is.
    // SUCCEEDED could not tell the two apart.
    if (result != 1)
        return 2;
    m_ScanParameters.ftp_server = server;
    m_ScanParameters.ftp_username = user;
    m_ScanParameters.ftp_password = password;
    m_ScanParameters.ftp_strting_path = startingPath;
    return 1;
}

bool CTSLDoc::EnsureFtpServer()
{
    if (m_ScanParameters.ftp_server.empty() && m_ui.AskYesNo(ftpdoc::kNoServerQuestion))
        EditFtpSettings();
    // The answer rests on the server field and not on what EditFtpSettings returned, because the
    // dialog can be accepted with the server left blank.
    return !m_ScanParameters.ftp_server.empty();
}

// Reads the selected page from the server into bytes, repeating until a read succeeds or the user
// gives up. True means that the transfer succeeded; an empty remote file also gives true, with
// bytes empty, so callers that need content must test for that too.
bool CTSLDoc::FetchRemoteFile(std::vector<std::uint8_t>& bytes)
{
    bytes.clear();
    if (!m_pSelectedPage)
        return false;
    const CUri& page = *m_pSelectedPage;
    const std::string siteRoot = m_pSiteRoot ? m_pSiteRoot->fullOriginal() : std::string();
    const std::string fileName = Decoded(page.fileName());
    bool askForSettings = false;
    for (;;) {
        if (!ftpdoc::IsPlainRemoteFileName(fileName)) {
            m_ui.MessageBox(ftpdoc::kNotAFileMessage);
            return false;
        }
        if (askForSettings) {
            // Set after a failed read that the user chose to retry. Once the settings are accepted
            // the loop starts over, so a server name that was cleared in the dialog is caught by
            // the test below before any transfer.
            if (EditFtpSettings() != 1)
                return false;
            askForSettings = false;
            continue;
        }
        if (m_ScanParameters.ftp_server.empty()) {
            if (!m_ui.AskYesNo(ftpdoc::kNoServerQuestion) || EditFtpSettings() != 1)
                return false;
            continue;
        }
        // Built anew on each pass, since the starting path may have been changed in the settings
        // dialog between two tries.
        const std::string remotePath = ftpdoc::JoinRemotePath(
            m_ScanParameters.ftp_strting_path,
            Decoded(ftpdoc::RelativePartOfPage(siteRoot, page.fullOriginal(), page.path())));
        ComPtr<IFTPFileOps> ops;
        const HRESULT created =
            CreateFtpObject(vsftpinfo::kFTPFileOpsVersionIndependentProgId, vsftpinfo::IID_IFTPFileOps, ops);
        if (FAILED(created)) {
            RuntimeError("CTSLDoc::GetCurrentSelectedFilePath() - Could not instantiate IFTPFileOps - return code %s",
                         HexCode(created).c_str());
            return false;
        }
        std::uint8_t* content = nullptr;
        std::int32_t size = 0;
        // The inner scope ends this wait cursor before the problem dialog can open.
        HRESULT status = E_FAIL;
        {
            FtpWaitCursor wait(m_ui);
            status = ops->GetFile(m_ScanParameters.ftp_server, m_ScanParameters.ftp_username,
                                  m_ScanParameters.ftp_password, 0, m_ScanParameters.proxy_address, remotePath,
                                  &content, &size);
        }
        ops = {};
        if (SUCCEEDED(status)) {
            if (content && size > 0)
                bytes.assign(content, content + size);
            // The component hands the buffer over as task memory, which this method must free
            // after copying it. The failure path frees it as well; CoTaskMemFree accepts null, so
            // no test is needed.
            CoTaskMemFree(content);
            return true;
        }
        CoTaskMemFree(content);
        ftpdoc::FtpProblem problem;
        problem.hasError = true;
        problem.code = ftpdoc::kFtpReadFailure;
        problem.detail = fileName;
        if (!m_ui.RunFtpProblemDialog(problem))
            return false;
        askForSettings = true;
    }
}

// Returns a path that a local program can open, or an empty string if there is none. A local
// site's page is used where it lies; otherwise the page is downloaded and written to a local copy
// folder.
std::string CTSLDoc::GetCurrentSelectedFilePath()
{
    if (!m_pSelectedPage)
        return {};
    if (m_ScanParameters.home_page_type == TStartupParameters::kLocalSite)
        return RealCasePath(Decoded(m_pSelectedPage->path()));
    std::vector<std::uint8_t> bytes;
    if (!FetchRemoteFile(bytes) || bytes.empty())
        return {};
    std::string error;
    const std::string folder = ftpdoc::LocalCopyFolder(error);
    std::string path;
    // If no folder could be had, error already holds the reason from LocalCopyFolder, and the
    // empty path leads to the same report as a failed write.
    if (!folder.empty())
        path = ftpdoc::WriteLocalCopy(folder, Decoded(m_pSelectedPage->fileName()), bytes.data(), bytes.size(),
                                      error);
    if (path.empty()) {
        // A copy not written whole never reaches a program.
        const std::string text = "CTSLDoc::GetCurrentSelectedFilePath() - " + error;
        // The text goes in as an argument and not as the format, because a percent sign in a path
        // or message would be read as a conversion.
        RuntimeError("%s", text.c_str());
        m_ui.MessageBox("The copy of " + m_pSelectedPage->fullOriginal() + " could not be written:\n" + error);
    }
    return path;
}

void CTSLDoc::LoadSourceViaFtp(IFtpSourceEditor& editor)
{
    FtpWaitCursor wait(m_ui);
    if (!EnsureFtpServer() || !m_pSelectedPage)
        return;
    const std::string url = m_pSelectedPage->fullOriginal();
    editor.ShowNotice("Loading " + url + " via FTP");
    std::vector<std::uint8_t> bytes;
    if (FetchRemoteFile(bytes) && !bytes.empty()) {
        // The bytes go over one to one, with no character set conversion here.
        editor.ShowRemotePage(url, std::string(bytes.begin(), bytes.end()));
        return;
    }
    // Reached when the fetch failed or brought no bytes. The editor then falls back on the
    // document's own text, but only while tab 3 is current.
    if (m_ui.CurrentTab() == 3)
        editor.FillFromDocument();
}

// Sends one local file to the server folder that matches the selected page. True requires both a
// successful call and no name reported back as failed.
bool CTSLDoc::UploadFileThroughFTP(const std::string& path)
{
    FtpWaitCursor wait(m_ui);
    if (!EnsureFtpServer() || !m_pSelectedPage)
        return false;
    const std::unique_ptr<CUri> start = MakeSiteUri(m_ScanParameters.start_URI);
    // A start address that cannot be parsed counts as the root "/".
    const std::string startPath = start ? std::string(start->path()) : std::string("/");
    const std::optional<std::string> folder =
        ftpdoc::UploadFolderOfPage(Decoded(m_pSelectedPage->path()), Decoded(startPath), m_ScanParameters.ftp_strting_path,
                                   m_ScanParameters.case_sensitive);
    // No folder means that the page lies outside the start folder, so there is no place on the
    // server to map it to.
    if (!folder) {
        const std::string text = "CTSLDoc::UploadFileThroughFTP: " + m_pSelectedPage->fullOriginal() +
                                 " lies outside the start folder " + startPath + "; it was not uploaded.";
        Fatal(text);
        return false;
    }
    ComPtr<IFTPFileOps> ops;
    const HRESULT created =
        CreateFtpObject(vsftpinfo::kFTPFileOpsVersionIndependentProgId, vsftpinfo::IID_IFTPFileOps, ops);
    if (FAILED(created)) {
        RuntimeError("CTSLDoc::UploadFileThroughFTP: Failed to load FTP operations object:\n%s",
                     HResultText(created).c_str());
        m_ui.MessageBox("The FTP component could not be loaded:\n" + HResultText(created));
        return false;
    }
    // Goes in as the number of names and is read again after the call, where anything above 0
    // counts as a failure even if the status is a success.
    std::int32_t count = 1;
    const BSTR names[1] = {path};
    std::vector<BSTR> failed;
    const HRESULT status = ops->PutFiles(m_ScanParameters.ftp_server, m_ScanParameters.ftp_username,
                                         m_ScanParameters.ftp_password, 0, m_ScanParameters.proxy_address, *folder,
                                         BSTR(), &count, names, &failed);
    if (FAILED(status)) {
        Fatal("CTSLDoc::UploadFileThroughFTP: Failed to upload file:\n" + HResultText(status));
        return false;
    }
    // A name that came back failed never reached the server.
    if (count > 0 || !failed.empty()) {
        Fatal("CTSLDoc::UploadFileThroughFTP: Failed to upload file:\n" + path + " did not reach " + *folder +
              " on " + m_ScanParameters.ftp_server);
        return false;
    }
    return true;
}

// The view is told even when the set did not change. Do not pass a reference to the set's own
// element when unmarking: erase would destroy the string before the view reads it.
void CTSLDoc::SetDeploymentMark(const std::string& url, bool mark)
{
    if (mark)
        m_DeploymentMarks.insert(url);
    else
        m_DeploymentMarks.erase(url);
    // The File View's pictures follow the set.
    m_ui.ShowDeploymentMark(url, mark);
}

// Each pass plans, asks, uploads, unmarks what arrived and reports. A retry from the problem
// dialog starts a whole new pass with the marks that are left.
void CTSLDoc::OnDeploy()
{
    for (;;) {
        // Counted again on each pass: if 5 files were marked and 3 have been unmarked after
        // uploading, the next dialog is given 2.
        const int marked = static_cast<int>(m_DeploymentMarks.size());
        if (marked < 1) {
            m_ui.MessageBox(ftpdoc::kNothingMarkedMessage);
            return;
        }
        const std::string root = LocalSiteRoot();
        const ftpdoc::DeployPlan plan = ftpdoc::PlanDeployment(m_DeploymentMarks, root, m_ScanParameters.case_sensitive);
        if (!m_ui.RunDeployDialog(*this, marked))
            return;

        // Refused names come first and upload failures are appended after them. The split further
        // down relies on this order.
        std::vector<std::string> failedNames(plan.refused);
        bool callFailed = false;
        bool called = false;
        ComPtr<IFTPFileOps> ops;
        // With nothing to upload no component is created, and S_OK keeps this case apart from a
        // failed creation.
        const HRESULT created =
            plan.files.empty()
                ? S_OK
                : CreateFtpObject(vsftpinfo::kFTPFileOpsVersionIndependentProgId, vsftpinfo::IID_IFTPFileOps, ops);
        if (FAILED(created)) {
            RuntimeError("CTSLDoc::Deploy() - Could not instantiate IFTPFileOps - return code %s",
                         HexCode(created).c_str());
        } else if (!plan.files.empty()) {
            std::vector<BSTR> names;
            for (const ftpdoc::DeployName& file : plan.files)
                names.emplace_back(file.name);
            std::int32_t count = static_cast<std::int32_t>(names.size());
            std::vector<BSTR> failed;
            HRESULT status = E_FAIL;
            {
                FtpWaitCursor wait(m_ui);
                status = ops->PutFiles(m_ScanParameters.ftp_server, m_ScanParameters.ftp_username,
                                       m_ScanParameters.ftp_password, 0, BSTR(), m_ScanParameters.ftp_strting_path,
                                       root, &count, names.data(), &failed);
            }
            ops = {};
            called = true;
            callFailed = FAILED(status);
            for (const BSTR& name : failed)
                failedNames.push_back(name);
        }
        // Marks are removed only after a call that succeeded as a whole. If the call failed, every
        // mark stays for the next try.
        if (called && !callFailed) {
            // Skips the refused names at the front: with 2 refused and 3 failed, the copy starts
            // at index 2 and holds the 3 failures.
            std::vector<std::string> uploadFailures(failedNames.begin() + static_cast<std::ptrdiff_t>(plan.refused.size()),
                                                    failedNames.end());
            for (const std::string& entry : ftpdoc::EntriesToUnmark(plan, root, uploadFailures))
                SetDeploymentMark(entry, false);
        }
        for (const std::string& refused : plan.refused)
            RuntimeError("CTSLDoc::Deploy() - %s is no file below the site's folder %s; it was not deployed.",
                         refused.c_str(), root.c_str());
        // Runs on failure too, since part of the files may have been uploaded and unmarked.
        m_ui.UpdateAllViews(kHintReloadFromDocument);

        if (FAILED(created) || callFailed || !failedNames.empty()) {
            ftpdoc::FtpProblem problem;
            problem.generalFailure = callFailed;
            problem.failedCount = static_cast<int>(failedNames.size());
            for (const std::string& name : failedNames)
                problem.failedFiles += name + "\r\n";
            if (m_ui.RunFtpProblemDialog(problem))
                continue;
            return;
        }
        // Reached only when nothing was refused, the call succeeded and no name came back as
        // failed.
        m_ui.MessageBox(ftpdoc::kDeployDoneMessage);
        return;
    }
}
