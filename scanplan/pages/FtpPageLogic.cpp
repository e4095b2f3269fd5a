#include "FtpPageLogic.h"

#include "VSFtpInfoLib.h"
#include "VarloRunTime.h"
#include "com/ClassRegistry.h"
#include "com/ComPtr.h"
#include "com/HResultText.h"

void CFtpPageLogic::PrepareFill()
{
    if (m_record->ftp_strting_path.empty())
        m_record->ftp_strting_path.push_back('/');
}

void CFtpPageLogic::Clear()
{
    m_record->ftp_server.clear();
    m_record->ftp_username.clear();
    m_record->ftp_password.clear();
    m_record->ftp_strting_path.clear();
}

std::vector<SPageMessage> CFtpPageLogic::Browse()
{
    void* object = nullptr;
    const HRESULT created =
        platform::com::CoCreateInstance(vsftpinfo::kFTPInfoVersionIndependentProgId, vsftpinfo::IID_IFTPInfo, &object);
    if (FAILED(created)) {
        const std::string text = TextWithStatus("Failed to load FTP object:\n%s", created);
        RuntimeError("%s", text.c_str());
        return {{text, platform::framework::MB_ICONERROR}};
    }
    const auto ftpInfo = ComPtr<IFTPInfo>::Adopt(static_cast<IFTPInfo*>(object));
    BSTR path = m_record->ftp_strting_path;
    const HRESULT shown = ftpInfo->ShowBrowseDialog(m_record->ftp_server, m_record->ftp_username,
                                                    m_record->ftp_password, &path);
    if (FAILED(shown)) {
        const std::string text = TextWithStatus("ShowBrowseDlg failed:\n%s", shown);
        RuntimeError("%s", text.c_str());
        return {{text, platform::framework::MB_ICONERROR}};
    }
    // The component empties the path when it had no window to show the browser in.
    if (!path.empty())
        m_record->ftp_strting_path = path;
    return {};
}
