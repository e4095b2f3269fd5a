/*
 * Steps through a text file one line a call, keeping the count of lines shown in the profile, and
 * decides whether a tip appears at startup. Each fetch reads the file from its beginning up to the
 * stored count, so a file that has become shorter simply wraps to its first line.
 */
#include "TipOfTheDay.h"

#include "PathHelpers.h"
#include "ProfileSection.h"
#include "TSLCommandLineInfo.h"

#include <algorithm>
#include <fstream>

namespace {

// One line without its line end (a CR before the LF, too).
bool ReadTipLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

}  // namespace

std::string TipFilePath()
{
    return GetProgramDataPath(kTipFileName);
}

std::string FetchNextTip(const std::string& tipFile)
{
    std::ifstream in(tipFile, std::ios::binary);
    std::string tip;
    // An empty file has no first line to come back to: it counts as a missing one.
    if (!in || in.peek() == std::ifstream::traits_type::eof())
        return kNoTipText;
    // A negative stored position is treated as 0, the first line.
    const int position = std::max(0, ProfileSection::ForReading("Tip").GetInt("FilePos", 0));
    std::string line;
    int skipped = 0;
    while (skipped < position && ReadTipLine(in, line))
        ++skipped;
    int next = position + 1;
    // With three lines and a position of 3, three lines are skipped, the next read fails, and the
    // first line is shown with 1 stored as the new position.
    if (skipped < position || !ReadTipLine(in, tip)) {
        // The failed read left the stream in a failed state, in which the seek would do nothing.
        in.clear();
        in.seekg(0);
        ReadTipLine(in, tip);
        next = 1;
    }
    ProfileSection::ForWriting("Tip").WriteInt("FilePos", next);
    return tip;
}

bool ShowTipsAtStartup()
{
    return ProfileSection::ForReading("Settings").GetInt("ShowWelcome", 1) != 0;
}

void SetShowTipsAtStartup(bool show)
{
    ProfileSection::ForWriting("Settings").WriteInt("ShowWelcome", show ? 1 : 0);
}

bool TipShowsAtStartup(const CTSLCommandLineInfo& commandLine, bool mayShowPrompts)
{
    const bool runsWork = commandLine.m_bScan || commandLine.m_bScript || commandLine.m_bCompare ||
                          commandLine.m_bConvert || commandLine.m_bNoGui;
    return mayShowPrompts && !runsWork && ShowTipsAtStartup();
}
