/*
 * Keeps the document's texts in one table and hands them out by number. DocumentText registers the
 * table before each lookup, so its callers need no set-up call of their own.
 */
#include "DocumentStrings.h"

#include "framework/StringTable.h"

namespace {

// Placeholders are filled by position: the scanning text takes files done, files left and level in
// that order. A reworded text must keep their number, order and kinds in step with the code that
// fills them.
const platform::framework::StringRow kRows[] = {
    {IDS_DOC_IDLE_STATUS, "Ready"},
    {IDS_STOP_WARNING,
     "Stopping the scan leaves %s with the part of the site scanned so far.\n\n"
     "Do you want %s to stop the scan?"},
    {IDS_REPORT_AFTER_STOP, "The scan was stopped before it completed.\n\nGenerate the report all the same?"},
    {IDS_COMPARISON_MAP, "Site comparison complete"},
    {IDS_START_PAGE_UNREACHABLE,
     "%s could not reach the start page %s.\n\nDo you want to check the scan parameters?"},
    {IDS_STATUS_BUSY, "Busy..."},
    {IDS_STATUS_LOADING_MAP, "Loading the site map..."},
    {IDS_STATUS_STOPPING, "Stopping the scan..."},
    {IDS_STATUS_READY, "Ready to scan"},
    {IDS_STATUS_SCANNING, "Scanning: %d files done, %d files left, level %d"},
    {IDS_STATUS_COMPLETE, "Scan complete"},
    {IDS_STATUS_STOPPED, "Scan stopped"},
    {IDS_STATUS_MAP_LOADED, "Site map loaded: %s"},
    {IDS_SITE_MAP_FILTER, "Site maps (*.vts)|*.vts|All files (*)|*"},
    {IDS_STATUS_INTERRUPTED, "Scan interrupted"},
    {IDS_UNTITLED_MAP, "Untitled.vts"},
    {IDS_SAVE_MAP_QUESTION, "The site map %s has changed since it was saved.\n\nSave the site map?"},
    {IDS_SAVE_PLAN_QUESTION, "The scan plan %s has changed.\n\nSave the changes?"},
    {IDS_REPORT_CAPTION, "%s: %d items, page %d of %d"},
    {IDS_STATUS_STARTING, "Starting the scan..."},
    {IDS_STATUS_LAST_LINKS, "Scanning: checking the last links..."},
};

}  // namespace

void RegisterDocumentStrings()
{
    // A local static is initialised on the first call only, even with several threads, so the rows
    // are registered once.
    static const bool registered = platform::framework::RegisterStrings(kRows);
    (void)registered;
}

std::string DocumentText(unsigned id)
{
    RegisterDocumentStrings();
    std::string text;
    platform::framework::LoadStringResource(id, text);
    return text;
}
