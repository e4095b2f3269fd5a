/*
 * Stands in for the disk in tests: nothing is touched, and the caller inspects the recorded calls
 * afterwards. Created URLs join the set that Exists consults, so a later check sees them, while
 * renames and moves leave that set alone. Failure texts are filled in even on success, so only the
 * return value tells the outcome.
 */
#pragma once

// A file-operation port that records each call ("folder URL", "file URL", "rename OLD NEW",
// "move|copy SOURCES -> FOLDER") and answers as told: made, renamed or moved while succeed is
// set, else failed with a message.

#include "FileTreeLogic.h"

#include <set>
#include <string>
#include <vector>

class RecordingFiles : public IFileOperations {
public:
    bool Exists(const std::string& url) override { return existing.contains(url); }
    bool CreateFolder(const std::string& url, std::string& message) override
    {
        calls.push_back("folder " + url);
        message = "cannot make " + url;
        if (succeed)
            existing.insert(url);
        return succeed;
    }
    bool CreateFile(const std::string& url, std::string& message) override
    {
        calls.push_back("file " + url);
        message = "cannot make " + url;
        if (succeed)
            existing.insert(url);
        return succeed;
    }
    int RenameFile(const std::string& oldUrl, const std::string& newUrl, const std::string&, std::string& message,
                   bool& placeholderLeft) override
    {
        calls.push_back("rename " + oldUrl + " " + newUrl);
        message = "cannot rename";
        placeholderLeft = false;
        return succeed ? 1 : 0;
    }
    int MoveFiles(const std::vector<std::string>& sources, const std::string& folderUrl,
                  std::vector<std::string>& newUrls, std::string& message, bool copy, bool& placeholderLeft) override
    {
        std::string call = copy ? "copy" : "move";
        for (const std::string& source : sources)
            call += " " + source;
        calls.push_back(call + " -> " + folderUrl);
        message = "cannot move";
        placeholderLeft = leavePlaceholders;
        newUrls.clear();
        for (const std::string& source : sources)
            newUrls.push_back(folderUrl + source.substr(source.rfind('/')));
        return succeed ? moveResult : 0;
    }
    std::set<std::string> existing;
    // Returned by MoveFiles while succeed is set; RenameFile ignores it and returns 1.
    int moveResult = 1;
    bool leavePlaceholders = false;
    std::vector<std::string> calls;
    bool succeed = true;
};
