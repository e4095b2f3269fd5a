#pragma once

// What the results page shows: a site analysis's result file as it is, in a fixed-pitch
// font; for every other event, or without that file, the long result message centred in a
// large font.

#include <string>

class CScheduleInfo;

struct ResultsContent {
    bool fixedPitch = false;
    std::string text;
};

ResultsContent ChooseResultsContent(const CScheduleInfo& event);

// The empty lines put before a centred message of textLines lines in a box that shows
// visibleLines: half the space left over, none when the text fills the box. A single line
// stands at the top.
int CountCentringLines(int visibleLines, int textLines);
// The number of lines of a text ("\n" separated; a final line break ends the last line).
int CountTextLines(const std::string& text);
