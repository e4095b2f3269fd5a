/*
 * Fills the error record from an inet status: a refused command is traced and keeps the server's
 * reply as detail, while for other statuses serverResponse is dropped.
 */
#include "FtpErrorMapping.h"

#include "FetchErrorCodes.h"
#include "VarloRunTime.h"

void MapFtpError(CError& error, platform::inet::Status status, const std::string& operation,
                 const std::string& serverResponse)
{
    if (status == platform::inet::Status::ServerRefused) {
        RuntimeTraceGeneral("File: %s, Line: %d\n", __FILE__, __LINE__);
        RuntimeTraceGeneral("general internet error: %s\n", serverResponse.c_str());
        error.set(CError::GENERAL_INTERNET_ERROR, "CVFile", operation, serverResponse);
        return;
    }
    error.set(ErrorCodeOfInternetStatus(status), "CVFile", operation, "UNKNOWN");
}
