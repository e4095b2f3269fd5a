#pragma once

// The component's texts by number (the string table of the library) and the messages of
// its dialogs with their arguments filled in.

#include <string>

enum FtpInfoStringId : unsigned {
    IDS_PROJNAME = 12000,
    IDS_NO_FILES = 12001,
    IDS_NO_SERVER_TO_CONNECT = 12003,
    IDS_NO_USER_TO_LOG_ON = 12004,
    IDS_DETECTING_DEFAULT_DIRECTORY = 12005,
    IDS_READING_DIRECTORY = 12006,
    IDS_CANNOT_READ_DIRECTORY = 12007,
    IDS_CONNECT_TIMED_OUT = 12008,
    IDS_SERVER_NOT_FOUND = 12009,
    IDS_USER_NAME_INVALID = 12010,
    IDS_USER_OR_PASSWORD_INVALID = 12011,
    IDS_LOGIN_FAILED = 12012,
    IDS_CANNOT_CONNECT = 12013,
    IDS_NO_PERMISSION_FOR_DIRECTORY = 12014,
    IDS_SUPPLY_SERVER = 12015,
    IDS_SUPPLY_USER_NAME = 12016,
};

// The product name in the dialogs' messages.
inline constexpr const char* kFtpProductName = "VARLO Tessarine";

std::string FtpInfoText(FtpInfoStringId id);
// The text with its "%s" places filled, in order, by the arguments.
std::string FtpInfoMessage(FtpInfoStringId id, const std::string& first = {}, const std::string& second = {});
