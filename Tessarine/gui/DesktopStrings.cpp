/*
 * Holds the desktop program's own texts as table rows and looks them up by number, with the tables
 * registered on demand at each lookup.
 */
#include "DesktopStrings.h"

#include "DocumentStrings.h"
#include "framework/StringTable.h"

namespace {

const platform::framework::StringRow kRows[] = {
    {IDS_NO_SITE_MAP, "No site map"},
    {IDS_BUSY_REFUSE_CLOSE,
     "VARLO Tessarine is busy with a scan or a site-map operation.\n"
     "Stop the scan or wait until the operation has ended, then close the program."},
};

}  // namespace

void RegisterDesktopStrings()
{
    // The idle text is the document's.
    RegisterDocumentStrings();
    // A function-local static is initialised a single time, so repeated calls do not add the rows
    // again.
    static const bool registered = platform::framework::RegisterStrings(kRows);
    (void)registered;
}

std::string DesktopText(unsigned id)
{
    RegisterDesktopStrings();
    std::string text;
    platform::framework::LoadStringResource(id, text);
    return text;
}
