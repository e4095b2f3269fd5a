#pragma once

// Failures of the FTP layer in the shared error record, with the source "CVFile", the
// operation named by the caller and a detail: the server's reply for a refused command,
// "UNKNOWN" otherwise. The codes are the fetch layer's (ErrorCodeOfInternetStatus).

#include "Error.h"
#include "inet/InetStatus.h"

#include <string>

void MapFtpError(CError& error, platform::inet::Status status, const std::string& operation,
                 const std::string& serverResponse);
