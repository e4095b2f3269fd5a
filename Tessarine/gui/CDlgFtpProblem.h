#pragma once

// The FTP problem dialog: what went wrong in an FTP transfer (one error record, or the
// names of the files that failed), with OK to check the settings and try again, Cancel to
// give up, and Help.

#include "FtpTransferRules.h"
#include "TessarinePch.h"

class CDlgFtpProblem : public wxDialog {
public:
    enum : int {
        kTemplateId = 324,
        ID_PROBLEM_MESSAGE = 5,
        ID_PROBLEM_HEADING = 6,
        ID_PROBLEM_HELP = wxID_HELP,  // the help command 49175 lies outside the toolkit's window ids
    };

    CDlgFtpProblem(wxWindow* parent, const ftpdoc::FtpProblem& problem);

    const std::string& Message() const { return m_sMessage; }

private:
    std::string m_sMessage;
};
