#pragma once

// The CError condition of a failed file operation.

// The CError code for errno value err of opening, reading or writing a file: FILE_NOT_FOUND,
// PATH_NOT_FOUND (a part of the path is no folder), TOO_MANY_OPEN_FILES, ACCESS_DENIED,
// WRITE_PROTECT, DISK_FULL, else GENERAL_FILE_ERROR. A caller that opens a folder rather
// than a file decides the not-found cases itself.
int FileErrorCodeOfErrno(int err);
