#pragma once

// What the source view decides and does when its text is saved, without a window toolkit:
// a local page's file is rewritten through the site's confined file access, a page loaded
// through FTP goes through a private temporary file to the upload. The text is bytes: it is
// written as the editor holds it.

#include <string>
#include <string_view>

// Number of the save question; its one argument is the page's path.
inline constexpr unsigned kSaveSourceQuestionId = 166;
std::string SaveSourceQuestion(const std::string& path);

// The page the text is of, as the document loaded it.
struct SourcePage {
    bool readOnly = false;
    bool remote = false;        // loaded through FTP
    int homePageType = 0;       // 2: the site is a local folder
    std::string path;           // the page's path form (the local file)
    std::string key;            // the page's key (what a rescan names)
    std::string fileName;       // the page's file name (the FTP temporary file's name)
    std::string siteRoot;       // a local site's root folder: nothing outside it is written
};

// What the save needs of the rest of the program.
class ISourceSaveSide {
public:
    virtual ~ISourceSaveSide() = default;
    // The question with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& question) = 0;
    // A save that failed, with the file and the reason.
    virtual void ShowSaveFailure(const std::string& message) = 0;
    // Uploads the temporary file to the page's place on the FTP server; false with why.
    virtual bool UploadThroughFtp(const std::string& localFile, std::string& why) = 0;
    // Has the engine read the saved page again.
    virtual void RescanPage(const std::string& key) = 0;
};

enum SourceSaveResult : int {
    kSourceNotSaved = 0,   // nothing to save, saving impossible, or the write failed
    kSourceSaved = 1,
    kSourceDeclined = 2,   // the user answered No
};

// Saves the text when it is modified and may be saved; asks first when ask is set. On
// kSourceSaved the caller clears the editor's modified flag; on a failure the text stays
// modified and the side was told which file failed and why.
SourceSaveResult SaveSourceText(const SourcePage& page, bool modified, std::string_view bytes, bool rescan, bool ask,
                                ISourceSaveSide& side);

// Writes the bytes over a local page (a path or file address) inside the site's root folder;
// false with why. file names the file written (or tried).
bool WriteLocalPage(const std::string& siteRoot, const std::string& page, std::string_view bytes, std::string& file,
                    std::string& why);

// Save (command 32851) is enabled for a modified, editable text loaded through FTP or of a
// local file.
bool SourceSaveEnabled(const SourcePage& page, bool modified, bool fileUri);

// The caption over the text.
std::string SourceCaption(bool remote, const std::string& path);

// A file name that is safe as one name in a folder: bytes other than letters, digits, ".",
// "-" and "_" become "_", leading dots go; "page" when nothing is left.
std::string SafeTemporaryName(std::string_view name);
