/*
 * Writes an executable shell script named xdg-open that appends its arguments to opened.txt, one
 * per line, and returns that file's path.
 */
#include "DesktopSession.h"

#include <sys/stat.h>

namespace desktoptest {

std::filesystem::path WriteRecordingOpener(const testsupport::TempDir& bin)
{
    const std::filesystem::path opened = bin / "opened.txt";
    const std::filesystem::path opener = bin / "xdg-open";
    testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.string() + "'\n");
    ::chmod(opener.c_str(), 0755);
    return opened;
}

}  // namespace desktoptest
