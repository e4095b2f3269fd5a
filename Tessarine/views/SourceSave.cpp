/*
 * Decides whether a source text can be saved, asks if told to, and sends the bytes either to the
 * site's local file or through a temporary file to the FTP upload. Both ways report the file they
 * tried and the reason, which end up in one trace line and one failure message. A rescan is
 * requested only after a successful save.
 */
#include "SourceSave.h"

#include "FileTreePaths.h"
#include "SiteEditFiles.h"
#include "VarloRunTime.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSaveTrace = "CSourceView::SaveSourceViewData(): file wasn't saved";

bool SaveLocalPage(const SourcePage& page, std::string_view bytes, std::string& file, std::string& why)
{
    return WriteLocalPage(page.siteRoot, page.path, bytes, file, why);
}

// Writes the text into a new private folder (0700) for the upload; the folder goes after.
bool SaveThroughFtp(const SourcePage& page, std::string_view bytes, ISourceSaveSide& side, std::string& file,
                    std::string& why)
{
    std::error_code error;
    std::string folder = (fs::temp_directory_path(error) / "varlo-ftp-save-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so folder holds the real name from here
    // on.
    if (!::mkdtemp(folder.data())) {
        file = folder;
        why = std::strerror(errno);
        return false;
    }
    // The cleaned name has no slash and no leading dot, so the joined path stays directly inside
    // the folder.
    file = folder + "/" + SafeTemporaryName(page.fileName);
    // A new file of the private folder, readable by its owner only.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    // A successful fdopen takes over the descriptor and fclose releases it; only when fdopen fails
    // must it be closed here.
    if (!out && fd >= 0)
        ::close(fd);
    bool saved = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // Buffered bytes may reach the disk only at the close, so a failing close counts as a failed
    // write. The upload below also depends on the close, since it opens the file by name and needs
    // all of it there.
    if (out && std::fclose(out) != 0)
        saved = false;
    if (!saved)
        why = std::strerror(errno);
    if (saved && !side.UploadThroughFtp(file, why))
        saved = false;
    // Runs after success and failure alike. Its own error is dropped, so a folder that cannot be
    // removed does not change the result.
    fs::remove_all(folder, error);
    return saved;
}

}  // namespace

bool WriteLocalPage(const std::string& siteRoot, const std::string& page, std::string_view bytes, std::string& file,
                    std::string& why)
{
    // The page's own file, by the name it has on the disk (a case-folded key may differ); a
    // file address is decoded by the confined file access.
    file = page.starts_with("file:") ? page : RealCasePath(page);
    CSiteEditFiles files(siteRoot);
    // The steps run in this order and stop at the first that fails, which leaves its reason in
    // why; the write needs the target that resolve fills in.
    fs::path target;
    if (!files.usable(why) || !files.resolve(file, target, why) || !files.write(target, bytes, why))
        return false;
    if (file != target.string())
        file = target.string();
    // Reached only after the write succeeded; every failure returns before the commit.
    files.commit();
    return true;
}

std::string SaveSourceQuestion(const std::string& path)
{
    return "The source of " + path + " was changed.\n\nDo you want to save the changes?";
}

SourceSaveResult SaveSourceText(const SourcePage& page, bool modified, std::string_view bytes, bool rescan, bool ask,
                                ISourceSaveSide& side)
{
    if (!modified || page.readOnly)
        return kSourceNotSaved;
    // A page that is not remote can be saved only when the site is a local folder. This is settled
    // before the question, so the user is not asked about a save that cannot happen.
    if (!page.remote && page.homePageType != 2)
        return kSourceNotSaved;
    if (ask && !side.AskYesNo(SaveSourceQuestion(page.path)))
        return kSourceDeclined;
    std::string file, why;
    bool saved = false;
    if (page.homePageType == 2 && !page.remote) {
        if (page.path.empty()) {
            why = "the page has no file";
        } else {
            saved = SaveLocalPage(page, bytes, file, why);
        }
    } else {
        // The check above let only remote pages get here. A remote page takes this way even when
        // homePageType is 2.
        saved = SaveThroughFtp(page, bytes, side, file, why);
    }
    if (!saved) {
        RuntimeTraceGeneral("%s: %s: %s\n", kSaveTrace, file.c_str(), why.c_str());
        side.ShowSaveFailure("The file " + (file.empty() ? page.path : file) + " was not saved:\n" + why);
        return kSourceNotSaved;
    }
    if (rescan)
        side.RescanPage(page.key);
    return kSourceSaved;
}

bool SourceSaveEnabled(const SourcePage& page, bool modified, bool fileUri)
{
    return modified && !page.readOnly && (page.remote || fileUri);
}

std::string SourceCaption(bool remote, const std::string& path)
{
    return (remote ? "   Source View (via FTP) - " : "   Source View - ") + path;
}

std::string SafeTemporaryName(std::string_view name)
{
    std::string safe;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        safe += plain ? c : '_';
    }
    // A name of dots only has no such position, and erasing up to npos empties it: ".." becomes
    // "page", while "../a b.htm" becomes "_a_b.htm".
    safe.erase(0, safe.find_first_not_of('.'));
    return safe.empty() ? "page" : safe;
}
