#pragma once

// The logic of the "FTP" page: the record's FTP server, user name, password and starting
// path, emptied by "&Clear"; "Br&owse..." lets the user pick the starting path in the FTP
// component's folder browser (class FTPInfo, created through the class registry).

#include "PageMessage.h"
#include "StartupParameters.h"

#include <vector>

class CFtpPageLogic {
public:
    explicit CFtpPageLogic(TStartupParameters& record) : m_record(&record) {}

    // Before the fields are filled: an empty starting path becomes "/".
    void PrepareFill();
    // "&Clear": the four FTP texts of the record are emptied.
    void Clear();
    // "Br&owse...": runs the component's browser on the record's server and account. A chosen
    // folder becomes the starting path; Cancel, or no window to show one in, keeps it. A
    // failure is traced and returned as the message to show.
    std::vector<SPageMessage> Browse();

private:
    TStartupParameters* m_record;
};
