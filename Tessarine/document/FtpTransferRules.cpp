/*
 * Decides by text rules where pages and marked files go on an FTP server, words the dialogs'
 * messages, and stores local copies of remote files. For a deployment, PlanDeployment turns the
 * marks into names to send, and EntriesToUnmark later compares that same plan with the failed
 * names. For a local copy, LocalCopyFolder prepares the private folder that WriteLocalCopy then
 * creates a new file in. The functions share no state; the disk is touched only by the symbolic
 * link check and the two local copy functions.
 */
#include "FtpTransferRules.h"

#include "SiteInfoFolders.h"
#include "UriUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ftpdoc {

namespace {

std::string Lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Compares characters only and knows nothing of folder boundaries: "/site" leads "/site2". Callers
// that need a boundary pass a prefix ending in "/" or test the next character themselves.
bool StartsWith(std::string_view text, std::string_view prefix, bool caseSensitive)
{
    if (text.size() < prefix.size())
        return false;
    if (caseSensitive)
        return text.substr(0, prefix.size()) == prefix;
    return Lowered(text.substr(0, prefix.size())) == Lowered(prefix);
}

// Every segment of a relative path names something: none empty, ".", "..", or holding NUL.
bool IsPlainRelativePath(std::string_view relative)
{
    if (relative.empty() || relative.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = relative.find('/', start);
        const std::string_view segment = relative.substr(start, end == std::string_view::npos ? relative.npos : end - start);
        // A backslash refuses the segment as well. A doubled or trailing "/" yields an empty
        // segment, so "a//b" and "a/" both fail.
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != segment.npos)
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::string WithoutTrailingSlashes(std::string text)
{
    // A lone "/" is kept, so the file system root does not turn into the empty text, which stands
    // for no root.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The name with the counter before its extension (at its end without a ".").
std::string CountedName(const std::string& fileName, int counter)
{
    // The last dot counts: "a.tar.gz" with 0 becomes "a.tar0.gz", and ".profile" becomes
    // "0.profile".
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return fileName + std::to_string(counter);
    return fileName.substr(0, dot) + std::to_string(counter) + fileName.substr(dot);
}

}  // namespace

bool IsPlainRemoteFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const unsigned char c : name) {
        // This test has to come before strchr, which would also find a NUL, as the terminator of
        // its list.
        if (c < 0x20 || c == 0x7F)
            return false;
        if (std::strchr("#|<>?*:/\\\"", c) != nullptr)
            return false;
    }
    return true;
}

std::string RelativePartOfPage(std::string_view siteRootText, std::string_view pageText, std::string_view pagePath)
{
    std::string_view prefix = siteRootText;
    const std::size_t slash = prefix.rfind('/');
    if (slash != std::string_view::npos)
        prefix = prefix.substr(0, slash);
    // The prefix counts only where it leads the page's address and ends at a folder boundary.
    if (!prefix.empty() && pageText.size() > prefix.size() && pageText.substr(0, prefix.size()) == prefix &&
        pageText[prefix.size()] == '/')
        return std::string(pageText.substr(prefix.size()));
    return pagePath.empty() ? std::string("/") : std::string(pagePath);
}

std::string JoinRemotePath(std::string_view startingPath, std::string_view relative)
{
    std::string head(startingPath);
    // A folder of only slashes shrinks to nothing here, so "/" and "/a.html" join to "/a.html"
    // without a doubled slash.
    while (!head.empty() && head.back() == '/')
        head.pop_back();
    std::size_t skip = 0;
    while (skip < relative.size() && relative[skip] == '/')
        ++skip;
    return head + "/" + std::string(relative.substr(skip));
}

std::optional<std::string> UploadFolderOfPage(std::string_view pagePath, std::string_view startPath,
                                              std::string_view startingPath, bool caseSensitive)
{
    std::string pageFolder(pagePath.substr(0, pagePath.rfind('/') == std::string_view::npos ? 0 : pagePath.rfind('/') + 1));
    std::replace(pageFolder.begin(), pageFolder.end(), '\\', '/');
    if (pageFolder.empty())
        pageFolder = "/";
    std::string startFolder(startPath.substr(0, startPath.rfind('/') == std::string_view::npos ? 0 : startPath.rfind('/') + 1));
    if (startFolder.empty())
        startFolder = "/";
    // Both folders end in "/", so a prefix match here stops at a folder boundary: "/site/" does
    // not lead "/site2/".
    if (!StartsWith(pageFolder, startFolder, caseSensitive))
        return std::nullopt;
    const std::string below = pageFolder.substr(startFolder.size());
    // The remainder ends in "/", which is taken off for the check because it would count as an
    // empty segment. For the page "/site/a/b.html", start path "/site/index.html" and starting
    // folder "/www", the remainder is "a/" and the result "/www/a/".
    if (!below.empty() && !IsPlainRelativePath(std::string_view(below).substr(0, below.size() - 1)))
        return std::nullopt;
    return JoinRemotePath(startingPath, below);
}

std::string LocalPathOfEntry(std::string_view entry)
{
    if (StartsWith(entry, "file://", false)) {
        std::string_view rest = entry.substr(7);
        // "file://localhost/path" and "file:///path" name the same file; no other host does.
        if (StartsWith(rest, "localhost/", false))
            rest.remove_prefix(9);
        if (rest.empty() || rest.front() != '/')
            return {};
        // The cut comes before decoding, so an escaped "?" or "#" stays part of the file name. A
        // character that is absent gives npos, the largest value, and min then takes the other
        // position or the whole text.
        std::string path(rest.substr(0, std::min(rest.find('?'), rest.find('#'))));
        percentDecode(path);
        return path;
    }
    // A plain path is returned as it stands: a "%", "?" or "#" in it belongs to the name.
    if (!entry.empty() && entry.front() == '/')
        return std::string(entry);
    return {};
}

// Whether the file at path, every symbolic link on its way resolved, still lies below the
// site's root (resolved too): the upload reads what the links lead to. A path that does not
// exist is left to the upload, which fails on it.
bool ResolvesBelowRoot(const std::string& path, const std::string& root)
{
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    // A missing file passes, but a link whose target is missing does not, nor does a path that
    // fails for another reason, such as a folder that may not be searched.
    if (ec)
        return ec == std::errc::no_such_file_or_directory && !std::filesystem::is_symlink(path, ec);
    const std::filesystem::path resolvedRoot = std::filesystem::canonical(root.empty() ? "/" : root, ec);
    if (ec)
        return false;
    const std::filesystem::path relative = resolved.lexically_relative(resolvedRoot);
    // The first component tells the cases apart: "." is the root itself, ".." lies outside it. It
    // is compared whole, so a file named "..a" is still accepted.
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != "." && relative.is_relative();
}

DeployPlan PlanDeployment(const std::set<std::string>& marks, const std::string& siteRoot, bool caseSensitive)
{
    DeployPlan plan;
    const std::string root = WithoutTrailingSlashes(siteRoot);
    for (const std::string& entry : marks) {
        const std::string path = LocalPathOfEntry(entry);
        // With the root "/srv/site", "/srv/site/a/b.html" passes and "/srv/site2/a" fails at the
        // slash test. The length test runs first and keeps the index in range. A root of "/" is
        // matched as an empty prefix, since its only slash is already the separator.
        const bool below = !root.empty() && root.front() == '/' && path.size() > root.size() + 1 &&
                           StartsWith(path, root == "/" ? std::string() : root, caseSensitive) &&
                           path[root == "/" ? 0 : root.size()] == '/';
        const std::string relative = below ? path.substr(root == "/" ? 1 : root.size() + 1) : std::string();
        // The text checks come first, so the disk is asked only about paths that already read as
        // lying below the root.
        if (!below || !IsPlainRelativePath(relative) || !ResolvesBelowRoot(path, root)) {
            plan.refused.push_back(entry);
            continue;
        }
        plan.files.push_back({entry, "/" + relative});
    }
    return plan;
}

// Takes the site root that PlanDeployment was given, because the local path is rebuilt from it:
// "/a.html" is also looked up as "/srv/site/a.html". Refused entries are not in the plan's files,
// so they are not returned and keep their marks.
std::vector<std::string> EntriesToUnmark(const DeployPlan& plan, const std::string& siteRoot,
                                         const std::vector<std::string>& failedNames)
{
    const std::set<std::string> failed(failedNames.begin(), failedNames.end());
    const std::string root = WithoutTrailingSlashes(siteRoot);
    std::vector<std::string> unmark;
    for (const DeployName& file : plan.files) {
        const std::string localPath = (root == "/" ? std::string() : root) + file.name;
        if (!failed.contains(file.name) && !failed.contains(localPath))
            unmark.push_back(file.entry);
    }
    return unmark;
}

void SplitErrorDetail(const std::string& detail, std::string& first, std::string& second)
{
    // Only the first separator splits: "login - refused - retry" gives "login" and "refused -
    // retry".
    const std::size_t dash = detail.find(" - ");
    if (dash == std::string::npos) {
        first = detail;
        second.clear();
        return;
    }
    first = detail.substr(0, dash);
    second = detail.substr(dash + 3);
}

std::string FtpProblemMessage(const FtpProblem& problem)
{
    const std::string product = kProductName;
    const auto framed = [](const std::string& sentence) {
        return sentence + "\n\nPress OK to check the FTP settings and try again, or Cancel to give up.";
    };
    // Without an error record the code and detail are ignored: the failed files are listed if
    // there are any, otherwise the failure is put down to the connection.
    if (!problem.hasError) {
        if (problem.failedCount > 0 && !problem.failedFiles.empty())
            return framed(product + " could not transfer " + std::to_string(problem.failedCount) +
                          (problem.failedCount == 1 ? " file" : " files") + ":\r\n" + problem.failedFiles);
        return framed(product + " could not connect to the FTP server.");
    }
    std::string first, second;
    std::string head;
    if (problem.generalFailure) {
        head = product + " could not complete the FTP transfer.";
    } else {
        SplitErrorDetail(problem.detail, first, second);
        head = product + " reported a problem with " + (first.empty() ? std::string("the FTP transfer") : first) + ".";
    }
    std::string sentence;
    switch (problem.code) {
    case kGeneralInternetError: sentence = head + " The server said: " + second; break;
    case kInternetCannotConnect:
    case kInternetResetConnection: sentence = head + " " + product + " could not connect to the FTP server."; break;
    case kInvalidUrlError: sentence = head + " The server name or path is not valid."; break;
    case kRequestTimedOut: sentence = head + " The server did not answer in time."; break;
    case kInvalidUsernameError:
    case kInvalidPasswordError:
    case kUnableToLogin: sentence = head + " The server refused the user name or password."; break;
    // The whole detail serves as the file's name here, unsplit, so a name containing " - " stays
    // intact. This sentence and the default one do not use the head.
    case kFtpReadFailure:
        sentence = product + " could not read " + problem.detail + " from the FTP server.";
        break;
    default: sentence = product + " met an unexpected FTP problem."; break;
    }
    return framed(sentence);
}

std::string DeployDestination(const std::string& server, const std::string& startingPath)
{
    if (server.empty())
        return {};
    // One slash is put between the parts whatever the inputs carry: "host" and "/www/" give
    // "host/www", and "host" with an empty folder gives "host".
    const std::string base = server.back() == '/' ? server : server + "/";
    std::size_t skip = 0;
    while (skip < startingPath.size() && startingPath[skip] == '/')
        ++skip;
    std::string destination = base + startingPath.substr(skip);
    while (destination.size() > 1 && destination.back() == '/')
        destination.pop_back();
    return destination;
}

std::string DeployDestinationText(const std::string& server, const std::string& startingPath)
{
    if (server.empty())
        return "No FTP server is set. Use FTP Settings to enter one.";
    return "Destination: " + DeployDestination(server, startingPath);
}

std::string DeployFileCountText(int count)
{
    // Zero also gets the one-file sentence, so the case of nothing marked has to be settled before
    // the call.
    if (count < 2)
        return "One file is marked for deployment.";
    return std::to_string(count) + " files are marked for deployment.";
}

std::string LocalCopyFolder(std::string& error)
{
    const std::string varlo = UserDataHome() + "/varlo";
    const std::string folder = varlo + "/FTP";
    // mkdir makes one level at a time, so parents come first. EEXIST is accepted for later runs,
    // but it is also reported when something other than a folder has the name, which is why the
    // last step is examined below.
    for (const std::string& step : {UserDataHome(), varlo, folder}) {
        if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot make " + step + ": " + std::strerror(errno);
            return {};
        }
    }
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test even when it leads to a folder.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        error = folder + " is not a folder of this user";
        return {};
    }
    // The mode given to mkdir applies only to a folder it creates; one that existed with 0755 is
    // narrowed here.
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        error = "cannot make " + folder + " private: " + std::strerror(errno);
        return {};
    }
    return folder;
}

std::string WriteLocalCopy(const std::string& folder, const std::string& fileName, const std::uint8_t* bytes,
                           std::size_t size, std::string& error)
{
    if (!IsPlainRemoteFileName(fileName)) {
        error = "the name " + fileName + " is no plain file name";
        return {};
    }
    std::string path;
    int fd = -1;
    // Counter -1 stands for the plain name, then 0, 1 and so on are tried. O_EXCL makes the test
    // for an existing file and the creation one step, so no earlier copy is overwritten. Only a
    // taken name leads to another try; a different error, or reaching the limit, ends the search.
    for (int counter = -1; fd < 0; ++counter) {
        path = folder + "/" + (counter < 0 ? fileName : CountedName(fileName, counter));
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && (errno != EEXIST || counter == 1'000'000)) {
            error = "Unable to create output file '" + path + "': " + std::strerror(errno);
            return {};
        }
    }
    std::size_t written = 0;
    while (written < size) {
        const ssize_t part = ::write(fd, bytes + written, size - written);
        // An interrupted call wrote nothing and is repeated from the same offset; a short write
        // just moves the offset on.
        if (part < 0 && errno == EINTR)
            continue;
        if (part <= 0)
            break;
        written += static_cast<std::size_t>(part);
    }
    // Saved before close, which may change errno.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    // A failed close counts as a failed write even when every byte was accepted, since some file
    // systems report a write error only then.
    if (written < size || !closed) {
        error = "error writing " + std::to_string(size) + " bytes to file '" + path + "', only " +
                std::to_string(written) + " written" + (written < size ? std::string(": ") + std::strerror(writeErrno) : "");
        ::unlink(path.c_str());
        return {};
    }
    return path;
}

}  // namespace ftpdoc
