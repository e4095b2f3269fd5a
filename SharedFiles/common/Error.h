#pragma once

// The status record of the site map model and of most engine operations: one code and
// three texts (reporting class, operation, detail). Codes 0 to 81 name a condition; 82
// means no error.

#include "framework/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

class CError : public CObject {
    FW_DECLARE_SERIAL(CError)

public:
    enum Code : int {
        GOOFY_REQUEST = 0,
        BAD_SITE_ROOT,
        FILE_NOT_FOUND,
        PERMISSION_DENIED,
        TOO_MANY_OPEN_FILES,
        DISK_FULL,
        GENERAL_FILE_ERROR,
        WRITE_ERROR,
        MOVE_ERROR,
        DELETE_ERROR,
        COPY_ERROR,
        OPEN_ERROR,
        CLOSE_ERROR,
        ACCESS_DENIED,
        WRITE_PROTECT,
        SHARING_VIOLATION,
        LOCK_VIOLATION,
        PATH_NOT_FOUND,
        INVALID_DRIVE,
        READ_ONLY,
        DISK_NOT_READY,
        INVALID_SOURCE,
        INVALID_DESTINATION,
        SOURCE_DOES_NOT_EXIST,
        SOURCE_DESTINATION_MISSMATCH,
        SOURCE_EQUALS_DESTINATION,
        SUBDIRS_EXCLUDED_SOURCE,
        SUBDIRS_EXCLUDED_DESTINATION,
        OUT_OF_MEMORY,
        ELEMENT_INTERNAL,
        ITERATOR_OUT_OF_BOUNDS,
        HTML_SYNTAX_ERROR,
        GENERAL_INTERNET_ERROR,
        INTERNET_CANNOT_CONNECT,
        INTERNET_RESET_CONNECTION,
        REMOTE_CONNECTION_CANCELLED,
        INVALID_URL_ERROR,
        UNRECOGNIZED_SCHEME_ERROR,
        INTERNET_CONNECTION_ALREADY_ESTABLISHED,
        HTTP_CONNECTION_ALREADY_ESTABLISHED,
        REQUEST_TIMED_OUT,
        READ_TIMED_OUT,
        NAME_NOT_RESOLVED_ERROR,
        INVALID_USERNAME_ERROR,
        INVALID_PASSWORD_ERROR,
        REQUEST_PENDING,
        HEADER_NOT_FOUND,
        HEADER_ALREADY_EXISTS,
        UNABLE_TO_LOGIN,
        UNABLE_TO_GET_INTERNET_HANDLE,
        SERVER_RETURNED_ERROR,
        SERVER_PAGE_MOVED_PERM_ERROR,
        SERVER_PAGE_MOVED_TEMP_ERROR,
        SERVER_PAGE_NOT_MODIFIED_ERROR,
        SERVER_BAD_REQUEST_ERROR,
        SERVER_UNAUTHORIZED_ERROR,
        PROXY_UNAUTHORIZED_ERROR,
        SERVER_FORBIDDEN_ERROR,
        SERVER_FILE_NOT_FOUND_ERROR,
        SERVER_INTERNAL_ERROR,
        SERVER_NOT_IMPLEMENTED_ERROR,
        SERVER_BAD_GATEWAY_ERROR,
        SERVER_SERVICE_UNAVAILABLE_ERROR,
        BAD_INTERNET_STATUS_CODE,
        FTP_READ_FAILURE,
        KEY_NOT_FOUND,
        KEY_NOT_PARSED,
        UNKNOWN_LINKS_LIST_EMPTY,
        SITE_READ_ONLY,
        SITE_STILL_PARSING,
        SUBSCRIPTION_NOT_FOUND,
        THREAD_COMPLETED,
        INITIALIZATION_CANCELLED,
        AS400_BADINPUTFILE,
        UNABLE_TO_CREATE_PROCESS,
        AS400_CANCEL,
        COMPARISON_SITE_NULL,
        FTP_UPLOAD_CANCELLED,
        FTP_UPLOAD_ERROR,
        MODIFY_WORD_DOCUMENT,
        GENERAL_ERROR,
        NONE,              // a condition of its own, not "no error"
        NO_ERROR_CODE = 82,
    };

    CError();
    CError(const CError& other);
    CError& operator=(const CError& other);
    ~CError() override = default;

    // Code as 4 bytes little-endian, then class name, operation and detail as texts.
    void Serialize(CArchive& ar) override;

    // Stores the code and the detail; the class and operation names are accepted for the
    // callers' sake and not stored. Callers pass "UNKNOWN" where there is no detail.
    void set(int code, std::string_view className, std::string_view operation, std::string_view detail);
    // Back to no error; the texts stay.
    void clear() { m_nCode = NO_ERROR_CODE; }

    int code_of() const { return m_nCode; }
    bool is_ok() const { return m_nCode == NO_ERROR_CODE; }
    bool is_error() const { return m_nCode != NO_ERROR_CODE; }
    // "NAME:code" for codes 0 to 81; "UNDEFINED:code" for any other code.
    std::string name_of() const;
    std::string text2_of() const { return m_sClassName; }
    std::string text3_of() const { return m_sOperation; }
    std::string text4_of() const { return m_sDetail; }
    // True for the file-system conditions.
    bool is_file_error() const;
    // The message for the user: a text chosen by the code, with the detail.
    std::string message_of() const;

protected:
    std::int32_t m_nCode;
    std::string m_sClassName;
    std::string m_sOperation;
    std::string m_sDetail;
};

// The one record that lives from start-up to exit, for failures where no other record can
// be made (no memory for a read buffer).
CError& ProcessErrorRecord();
