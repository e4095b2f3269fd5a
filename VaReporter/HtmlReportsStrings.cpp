/*
 * Supplies the dialog's texts by number, registering them with the framework's string table on the
 * first request.
 */
#include "HtmlReportsStrings.h"

#include "framework/StringTable.h"

namespace {

const platform::framework::StringRow kRows[] = {
    {IDS_HTML_BROWSE_PROMPT, "Please choose the folder where your site HTML reports will be placed."},
    {IDS_HTML_PROBLEMS_PER_PAGE, "You must have at least 1 problem per HTML page.\n"},
    {IDS_HTML_NO_FOLDER, "You must specify a folder where the HTML reports will be created."},
    {IDS_HTML_INVALID_PATH, "Please enter a valid path.\n"},
    {IDS_HTML_CANNOT_CREATE_FOLDER, "Unable to create directory in specified location.\n"},
};

}  // namespace

std::string HtmlReportsText(HtmlReportsStringId id)
{
    // A static initialiser runs just once, even with several threads, and completes before the
    // load below looks up the number.
    static const bool registered = platform::framework::RegisterStrings(kRows);
    (void)registered;
    std::string text;
    platform::framework::LoadStringResource(id, text);
    return text;
}
