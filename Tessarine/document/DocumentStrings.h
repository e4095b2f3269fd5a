#pragma once

// Texts of the site document by number (the string table of platform/framework): the scan
// status texts of the status bar and the questions of the scan commands.

#include <string>

enum DocumentString : unsigned {
    IDS_DOC_IDLE_STATUS = 8,           // the status text while nothing runs
    IDS_STOP_WARNING = 154,            // the product name twice
    IDS_REPORT_AFTER_STOP = 156,
    IDS_COMPARISON_MAP = 159,
    IDS_START_PAGE_UNREACHABLE = 47,   // the product name, the start page
    IDS_STATUS_BUSY = 40037,
    IDS_STATUS_LOADING_MAP = 40038,
    IDS_STATUS_STOPPING = 40039,
    IDS_STATUS_READY = 40041,
    IDS_STATUS_SCANNING = 40042,       // files done, files left, level
    IDS_STATUS_COMPLETE = 40043,
    IDS_STATUS_STOPPED = 40044,
    IDS_STATUS_MAP_LOADED = 40045,     // the site-map path
    IDS_SITE_MAP_FILTER = 40040,       // the file filter of the site-map save dialog
    IDS_STATUS_INTERRUPTED = 40047,
    IDS_UNTITLED_MAP = 40048,          // the untitled site-map name
    IDS_SAVE_MAP_QUESTION = 40094,     // the site-map path
    IDS_SAVE_PLAN_QUESTION = 40095,    // the scan plan's name
    IDS_REPORT_CAPTION = 40099,        // title, total, page, pages
    IDS_STATUS_STARTING = 40098,
    IDS_STATUS_LAST_LINKS = 40100,
};

// Registers the document's rows once; later calls do nothing.
void RegisterDocumentStrings();
// The text of a number ("" when it has none).
std::string DocumentText(unsigned id);
