/*
 * Holds the dialog texts and hands them out by number. FtpInfoText registers the table on its
 * first call and then looks the text up; FtpInfoMessage builds on it and fills in up to two
 * different arguments. Callers therefore need no setup step before asking for a text.
 */
#include "FtpInfoStrings.h"

#include "framework/StringTable.h"

namespace {

// The number and order of "%s" places must match the arguments callers pass: most messages take
// the product name first, but the permission text has a single place, for the folder. The "(no
// files)" text also serves the browse model as its mark for an unread folder.
const platform::framework::StringRow kRows[] = {
    {IDS_PROJNAME, "VSFtpInfo"},
    {IDS_NO_FILES, "(no files)"},
    {IDS_NO_SERVER_TO_CONNECT, "You must enter an FTP server to connect to."},
    {IDS_NO_USER_TO_LOG_ON, "You must enter a valid username to log on to the FTP server."},
    {IDS_DETECTING_DEFAULT_DIRECTORY, "Detecting Default Directory - Please Wait..."},
    {IDS_READING_DIRECTORY, "Reading Directory Contents - Please Wait..."},
    {IDS_CANNOT_READ_DIRECTORY,
     "%s was unable to read the contents of the selected directory.  This may be due to a temporary connection "
     "problem, or a temporary inability for the server to respond.  To atempt to view the contents of the selected "
     "directory again, close the folder and then re-open it."},
    {IDS_CONNECT_TIMED_OUT, "%s could not communicate with the FTP server %s.  The operation timed out."},
    {IDS_SERVER_NOT_FOUND, "%s could not locate The FTP server %s."},
    {IDS_USER_NAME_INVALID, "%s was unable to login to the FTP server The username '%s' is not valid."},
    {IDS_USER_OR_PASSWORD_INVALID,
     "%s was unable to login to the FTP server. Either the username '%s' is not valid or the password supplied is "
     "not correct."},
    {IDS_LOGIN_FAILED, "Unable to login to server.  Please make sure that your usename and password are correct."},
    {IDS_CANNOT_CONNECT, "%s was unable to connect to the FTP server."},
    {IDS_NO_PERMISSION_FOR_DIRECTORY, "You do not have permission to view the directory\n\n %s."},
    {IDS_SUPPLY_SERVER, "You must supply an FTP server to log in to."},
    {IDS_SUPPLY_USER_NAME,
     "You must supply a username for logging into the server.  If you can log in anonymously, set the username to "
     "'anonymous'."},
};

}  // namespace

std::string FtpInfoText(FtpInfoStringId id)
{
    // A static initialiser runs once even when several threads arrive together, so the rows are
    // registered before the first lookup.
    static const bool registered = platform::framework::RegisterStrings(kRows);
    (void)registered;
    std::string text;
    platform::framework::LoadStringResource(id, text);
    return text;
}

std::string FtpInfoMessage(FtpInfoStringId id, const std::string& first, const std::string& second)
{
    // Arguments are put in as they are: a "%" inside a server or folder name stays text.
    const std::string pattern = FtpInfoText(id);
    std::string out;
    // Counts the places filled so far: the first takes first, and every later one takes second.
    int used = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // Only "%s" is a place; any other "%", including one at the very end, is copied as it
        // stands. The scan runs over the pattern and not over the output, so a "%s" inside an
        // argument is not filled again.
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            out += used == 0 ? first : second;
            ++used;
            // Skips the "s"; the loop's own step has already accounted for the "%".
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}
