#pragma once

// The site the browsing tests read from the loopback FTP server, below its root folder:
// subfolders, an empty folder, files, a symbolic link to a folder and one to a file.

#include "TestEnvironment.h"

#include <filesystem>

namespace ftp_test {

inline void MakeBrowseSite(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const fs::path site = root / "site";
    fs::create_directories(site / "sub" / "deep");
    fs::create_directories(site / "empty");
    testsupport::writeFile(site / "index.htm", "<html></html>");
    testsupport::writeFile(site / "sub" / "page.htm", "page");
    testsupport::writeFile(root / "top.txt", "top");
    fs::create_directory_symlink("sub", site / "shortcut");
    fs::create_symlink("index.htm", site / "page-link");
}

}  // namespace ftp_test
