#pragma once

// The options of an HTML report run: the report, images and templates folders, which
// problem reports are made and how many problems a report page holds. They come from the
// "Reporter Session" section of Reports.ini, from a site's scan parameters or from the HTML
// Reports dialog; the run and the template report read them.

#include <string>

class CStartupParms;

struct HTMLReportOptions {
    // The values a run starts from before the options are loaded: no folders, every
    // report on, 50 problems per page.
    std::string reportFolder;
    std::string imagesFolder;
    std::string templatesFolder;
    int brokenLinks = 1;
    int pagesWithBrokenLinks = 1;
    int failedVettics = 1;
    int slowPages = 1;
    int permanentlyMovedPages = 1;
    int orphanFiles = 1;
    int filesWithViruses = 1;  // set by the caller; never stored
    int problemsPerPage = 50;

    // Writes the folders, the six stored switches and the problems per page to
    // "Reporter Session" of Reports.ini; false when the file could not be written.
    bool SaveToIni() const;
    // Reads them back; a missing key gives its default (folders under the library's
    // folder, every switch 1, 50 problems per page). Folders are read up to 511 characters.
    void LoadFromIni();
    // Takes the options from a site's scan parameters; the images and templates folders
    // are filled only when empty, the viruses switch is left as it is.
    void LoadFromScanParameters(const CStartupParms& parameters);

    // The folder of Reports.ini with its final "/" (empty when the file's path has no "/"),
    // and the default folders: "HTML Reports" and "HTML Reports/images" in it. The
    // templates default is the program's own templates folder, where the style sheets and
    // images ship.
    static std::string LibraryFolder();
    static std::string DefaultReportFolder();
    static std::string DefaultImagesFolder();
    static std::string DefaultTemplatesFolder();
};
