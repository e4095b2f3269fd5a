/*
 * Keeps one status code with its texts and turns it into a symbolic name, a user message or an
 * archived record. name_of looks the code up in kNames, while message_of asks RuleOf for a string
 * number and a form, loads the text through Resource and joins it with the detail. Both tables
 * depend on the numeric values of CError::Code, so the enumeration, kNames and RuleOf have to
 * change together. Records are copied by value, except for the single one that ProcessErrorRecord
 * shares across the program.
 */
#include "Error.h"

#include "framework/Archive.h"
#include "framework/StringTable.h"

FW_IMPLEMENT_SERIAL(CError, CObject, 1)

namespace {

// Must equal the number of rows in kNames. A surplus row would not compile, but a missing one
// would leave an empty name at the end, which name_of would return as it is.
constexpr int kNamedCodes = 82;

// One fixed field per code 0 to 81.
const char kNames[kNamedCodes][45] = {
    "GOOFY_REQUEST:0", "BAD_SITE_ROOT:1", "FILE_NOT_FOUND:2", "PERMISSION_DENIED:3",
    "TOO_MANY_OPEN_FILES:4", "DISK_FULL:5", "GENERAL_FILE_ERROR:6", "WRITE_ERROR:7",
    "MOVE_ERROR:8", "DELETE_ERROR:9", "COPY_ERROR:10", "OPEN_ERROR:11",
    "CLOSE_ERROR:12", "ACCESS_DENIED:13", "WRITE_PROTECT:14", "SHARING_VIOLATION:15",
    "LOCK_VIOLATION:16", "PATH_NOT_FOUND:17", "INVALID_DRIVE:18", "READ_ONLY:19",
    "DISK_NOT_READY:20", "INVALID_SOURCE:21", "INVALID_DESTINATION:22", "SOURCE_DOES_NOT_EXIST:23",
    "SOURCE_DESTINATION_MISSMATCH:24", "SOURCE_EQUALS_DESTINATION:25", "SUBDIRS_EXCLUDED_SOURCE:26",
    "SUBDIRS_EXCLUDED_DESTINATION:27", "OUT_OF_MEMORY:28", "ELEMENT_INTERNAL:29",
    "ITERATOR_OUT_OF_BOUNDS:30", "HTML_SYNTAX_ERROR:31", "GENERAL_INTERNET_ERROR:32",
    "INTERNET_CANNOT_CONNECT:33", "INTERNET_RESET_CONNECTION:34", "REMOTE_CONNECTION_CANCELLED:35",
    "INVALID_URL_ERROR:36", "UNRECOGNIZED_SCHEME_ERROR:37", "INTERNET_CONNECTION_ALREADY_ESTABLISHED:38",
    "HTTP_CONNECTION_ALREADY_ESTABLISHED:39", "REQUEST_TIMED_OUT:40", "READ_TIMED_OUT:41",
    "NAME_NOT_RESOLVED_ERROR:42", "INVALID_USERNAME_ERROR:43", "INVALID_PASSWORD_ERROR:44",
    "REQUEST_PENDING:45", "HEADER_NOT_FOUND:46", "HEADER_ALREADY_EXISTS:47", "UNABLE_TO_LOGIN:48",
    "UNABLE_TO_GET_INTERNET_HANDLE:49", "SERVER_RETURNED_ERROR:50", "SERVER_PAGE_MOVED_PERM_ERROR:51",
    "SERVER_PAGE_MOVED_TEMP_ERROR:52", "SERVER_PAGE_NOT_MODIFIED_ERROR:53", "SERVER_BAD_REQUEST_ERROR:54",
    "SERVER_UNAUTHORIZED_ERROR:55", "PROXY_UNAUTHORIZED_ERROR:56", "SERVER_FORBIDDEN_ERROR:57",
    "SERVER_FILE_NOT_FOUND_ERROR:58", "SERVER_INTERNAL_ERROR:59", "SERVER_NOT_IMPLEMENTED_ERROR:60",
    "SERVER_BAD_GATEWAY_ERROR:61", "SERVER_SERVICE_UNAVAILABLE_ERROR:62", "BAD_INTERNET_STATUS_CODE:63",
    "FTP_READ_FAILURE:64", "KEY_NOT_FOUND:65", "KEY_NOT_PARSED:66", "UNKNOWN_LINKS_LIST_EMPTY:67",
    "SITE_READ_ONLY:68", "SITE_STILL_PARSING:69", "SUBSCRIPTION_NOT_FOUND:70", "THREAD_COMPLETED:71",
    "INITIALIZATION_CANCELLED:72", "AS400_BADINPUTFILE:73", "UNABLE_TO_CREATE_PROCESS:74",
    "AS400_CANCEL:75", "COMPARISON_SITE_NULL:76", "FTP_UPLOAD_CANCELLED:77", "FTP_UPLOAD_ERROR:78",
    "MODIFY_WORD_DOCUMENT:79", "GENERAL_ERROR:80", "NONE:81",
};

// Texts of the user messages. A text that the detail follows directly ends in a space.
const platform::framework::StringRow kMessageTexts[] = {
    {6000, "The site root folder is not valid."},
    {6001, "The file could not be found."},
    {6002, "Unable to write the file "},
    {6003, "Unable to move the file "},
    {6004, "Unable to delete the file "},
    {6005, "Unable to copy the file "},
    {6006, "The file could not be opened."},
    {6007, "The file could not be closed."},
    {6008, "Too many files are open. Close some programs and try again."},
    {6009, "The disk is full."},
    {6010, "Permission denied: "},
    {6011, "There is not enough memory to complete the operation."},
    {6012, "An internal list position is out of range."},
    {6013, "The page contains an HTML syntax error."},
    {6014, "An error occurred."},
    {6016, "The source is not valid."},
    {6017, "The destination is not valid."},
    {6018, "The source does not exist: "},
    {6019, "The source and the destination do not match."},
    {6020, "The address was not found in the site map."},
    {6021, "A file error occurred: "},
    {6022, "Access denied: "},
    {6023, "The disk is write-protected."},
    {6024, "The file is in use by another program: "},
    {6025, "The file is locked: "},
    {6026, "The path was not found: "},
    {6027, "The drive is not valid: "},
    {6028, "The file is read-only: "},
    {6029, "The source and the destination are the same: "},
    {6030, "An internal error occurred in a site map element."},
    {6031, "An Internet error occurred."},
    {6032, "Unable to connect to the server."},
    {6033, "The connection to the server was reset."},
    {6034, "The remote connection was cancelled."},
    {6035, "The URL is not valid."},
    {6036, "The URL scheme is not recognised."},
    {6037, "An Internet connection is already open."},
    {6038, "The request timed out."},
    {6039, "The server name could not be resolved."},
    {6040, "The user name is not valid."},
    {6041, "The password is not valid."},
    {6042, "A request is still pending."},
    {6043, "The requested header was not found."},
    {6044, "The header exists already."},
    {6045, "Unable to log in to the server."},
    {6046, "Unable to open an Internet session."},
    {6047, "The page has moved permanently."},
    {6048, "The page has moved temporarily."},
    {6049, "The page has not been modified."},
    {6050, "The server reported a bad request."},
    {6051, "The server requires authorisation."},
    {6052, "The server refused access to the page."},
    {6053, "The server could not find the page."},
    {6054, "The server reported an internal error."},
    {6055, "The server does not support the request."},
    {6056, "The server reported a bad gateway."},
    {6057, "The service is not available."},
    {6058, "The server returned an unexpected status code."},
    {6059, "The address has not been parsed yet."},
    {6060, "The site map is read-only."},
    {6061, "The subscription was not found."},
    {6063, "The request cannot be carried out."},
    {6064, "Initialisation was cancelled."},
    {6065, "The drive "},
    {6066, " is not ready."},
    {6067, "An unexpected error occurred."},
    {6226, "The proxy server requires authorisation."},
    {9266, "Unable to update a Microsoft Word Document."},
    {9271, "Unable to write file to FTP Server. Your disk quota may be full."},
};

// Registers the texts during start-up, by way of this initialiser; nothing reads the flag itself.
// A message asked for before that would find its text missing, and Resource would make it empty.
[[maybe_unused]] const bool kTextsRegistered = platform::framework::RegisterStrings(kMessageTexts);

// How a message joins its text and the detail.
enum class Form { TextNewLineDetail, TextDetail, TextOnly };

// Pairs a string number with the way message_of attaches the detail. The form has to suit the
// text: one used with TextDetail ends in a space, such as "Unable to delete the file ".
struct MessageRule {
    unsigned resource;
    Form form;
};

// The rule of a code that has one of its own; codes without one use 6067 with a new line.
MessageRule RuleOf(int code)
{
    constexpr Form A = Form::TextNewLineDetail;
    constexpr Form B = Form::TextDetail;
    constexpr Form C = Form::TextOnly;
    // The case numbers are the values of CError::Code. Codes 20 and 71 have no case here because
    // message_of deals with them before it asks for a rule.
    switch (code) {
    case 0: return {6063, A};
    case 1: return {6000, A};
    case 2: return {6001, A};
    case 3: return {6010, B};
    case 4: return {6008, C};
    case 5: return {6009, C};
    case 6: return {6021, B};
    // In this and the other grouped cases, consecutive codes match consecutive string numbers, so
    // the text is found by offset. DELETE_ERROR is 9 and gives 6002 + 9 - 7 = 6004. Inserting a
    // code or a text inside such a run would shift the messages after it.
    case 7: case 8: case 9: case 10: return {static_cast<unsigned>(6002 + code - 7), B};
    case 11: return {6006, A};
    case 12: return {6007, A};
    case 13: return {6022, B};
    case 14: return {6023, C};
    case 15: case 16: case 17: case 18: case 19: return {static_cast<unsigned>(6024 + code - 15), B};
    case 21: return {6016, A};
    case 22: return {6017, A};
    case 23: return {6018, B};
    case 24: return {6019, A};
    case 25: return {6029, B};
    case 28: return {6011, C};
    case 29: return {6030, A};
    case 30: return {6012, A};
    case 31: return {6013, A};
    case 32: case 33: case 34: case 35: case 36: case 37: case 38:
        // Runs from 6031 for code 32 to 6037 for code 38; for example, INVALID_URL_ERROR is 36 and
        // gives 6035.
        return {static_cast<unsigned>(6031 + code - 32), A};
    case 40: return {6038, A};
    case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49:
        // Runs from 6039 for code 42 to 6046 for code 49; UNABLE_TO_LOGIN is 48 and gives 6045.
        return {static_cast<unsigned>(6039 + code - 42), A};
    case 51: case 52: case 53: case 54: case 55: return {static_cast<unsigned>(6047 + code - 51), A};
    // The proxy's text has a number far from its neighbours, so code 56 splits the run of server
    // replies in two: 51 to 55 start at 6047, and 57 to 63 start at 6052.
    case 56: return {6226, A};
    case 57: case 58: case 59: case 60: case 61: case 62: case 63:
        return {static_cast<unsigned>(6052 + code - 57), A};
    case 65: return {6020, A};
    case 66: return {6059, A};
    case 68: return {6060, A};
    case 70: return {6061, A};
    case 72: return {6064, A};
    case 78: return {9271, A};
    case 79: return {9266, A};
    case 80: return {6014, A};
    // Code 82 arrives here as well, so message_of gives the unexpected-error text even for a
    // record without an error. Check is_error before showing a message.
    default: return {6067, A};
    }
}

// A missing text is taken as empty.
std::string Resource(unsigned id)
{
    std::string text;
    platform::framework::LoadStringResource(id, text);
    return text;
}

}  // namespace

// A new record means no error and has three empty texts.
CError::CError() : m_nCode(NO_ERROR_CODE) {}

// Copies all three texts, including the class and operation names that set does not touch.
CError::CError(const CError& other)
    : CObject(other),
      m_nCode(other.m_nCode),
      m_sClassName(other.m_sClassName),
      m_sOperation(other.m_sOperation),
      m_sDetail(other.m_sDetail)
{
}

CError& CError::operator=(const CError& other)
{
    if (this != &other) {
        // Copy into a temporary first so that a failed copy leaves this record as it was.
        CError copy(other);
        // Everything that can fail for lack of memory has happened by now; assigning a number and
        // swapping strings cannot throw.
        m_nCode = copy.m_nCode;
        m_sClassName.swap(copy.m_sClassName);
        m_sOperation.swap(copy.m_sOperation);
        m_sDetail.swap(copy.m_sDetail);
    }
    return *this;
}

// Both branches must name the fields in the same order, because that order is the stored layout;
// changing it would make existing archives unreadable. The code is a 32-bit integer, so its size
// does not vary with the platform. A code read back may be any number: name_of and message_of both
// have an answer for values outside the table.
void CError::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nCode << m_sClassName << m_sOperation << m_sDetail;
    } else {
        ar >> m_nCode >> m_sClassName >> m_sOperation >> m_sDetail;
    }
}

// Replaces the code and the detail together, so the detail always belongs to the latest code set
// here. The class and operation texts keep their earlier values, which come from copying or from
// an archive.
void CError::set(int code, std::string_view, std::string_view, std::string_view detail)
{
    m_nCode = code;
    m_sDetail = detail;
}

std::string CError::name_of() const
{
    // The code is signed and may come from an archive, so both ends are checked before it is used
    // as an index. Code 2 gives "FILE_NOT_FOUND:2", while 82, the value for no error, is past the
    // table and gives "UNDEFINED:82".
    if (m_nCode >= 0 && m_nCode < kNamedCodes)
        return kNames[m_nCode];
    return "UNDEFINED:" + std::to_string(m_nCode);
}

bool CError::is_file_error() const
{
    // Only the codes listed here count. PERMISSION_DENIED, the operation failures from WRITE_ERROR
    // to CLOSE_ERROR, and READ_ONLY all give false.
    switch (m_nCode) {
    case FILE_NOT_FOUND:
    case TOO_MANY_OPEN_FILES:
    case DISK_FULL:
    case GENERAL_FILE_ERROR:
    case ACCESS_DENIED:
    case WRITE_PROTECT:
    case SHARING_VIOLATION:
    case LOCK_VIOLATION:
    case PATH_NOT_FOUND:
    case INVALID_DRIVE:
    case DISK_NOT_READY:
        return true;
    default:
        return false;
    }
}

std::string CError::message_of() const
{
    // The drive stands in the middle of this message, so it needs two texts. The first two
    // characters of the detail are taken as the drive: "D:\site" gives "The drive D: is not
    // ready." A shorter or empty detail is used as far as it goes.
    if (m_nCode == DISK_NOT_READY)
        return Resource(6065) + m_sDetail.substr(0, 2) + Resource(6066);
    // The detail is the whole message here; no text is loaded, and the leading line break stays.
    if (m_nCode == THREAD_COMPLETED)
        return "\r\n" + m_sDetail;
    MessageRule rule = RuleOf(m_nCode);
    switch (rule.form) {
    // Code 2 with the detail "a.htm" gives "The file could not be found.", a line break and
    // "a.htm". The break is added even when the detail is empty.
    case Form::TextNewLineDetail: return Resource(rule.resource) + "\r\n" + m_sDetail;
    case Form::TextDetail: return Resource(rule.resource) + m_sDetail;
    // The detail is dropped for this form; the text is returned after the switch.
    case Form::TextOnly: break;
    }
    return Resource(rule.resource);
}

CError& ProcessErrorRecord()
{
    // Built on the first call, and the language guarantees that this happens once even if several
    // threads arrive together. All callers get the same object, so a later set replaces the code
    // and detail of an earlier one.
    static CError record;
    return record;
}

namespace {
// Made at start-up, so that it exists before any failure needs it.
[[maybe_unused]] CError& kProcessRecordAtStartUp = ProcessErrorRecord();
}  // namespace
