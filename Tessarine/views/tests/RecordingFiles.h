#pragma once

// A file-operation port that records each call ("folder URL", "file URL", "rename OLD NEW")
// and answers as told: made or renamed while succeed is set, else failed with a message.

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
    std::set<std::string> existing;
    std::vector<std::string> calls;
    bool succeed = true;
};
