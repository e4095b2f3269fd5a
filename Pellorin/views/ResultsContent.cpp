/*
 * Picks the text of the results page and does the line arithmetic for placing it. A site analysis
 * shows its result file if that can be opened, even when empty; otherwise the event's long message
 * is used.
 */
#include "ResultsContent.h"

#include "ScheduleInfo.h"

#include <fstream>
#include <iterator>

ResultsContent ChooseResultsContent(const CScheduleInfo& event)
{
    if (event.m_nEventType == kEventAnalyzeSite) {
        std::ifstream file(event.ResultTextPath(), std::ios::binary);
        if (file)
            return {true, std::string(std::istreambuf_iterator<char>(file), {})};
    }
    ResultsContent content;
    event.GetLongResultText(content.text);
    return content;
}

int CountCentringLines(int visibleLines, int textLines)
{
    if (textLines <= 1 || textLines >= visibleLines)
        return 0;
    // Rounds down: 3 lines in a box of 10 get 2 halves of 7, so 3 empty lines go above.
    return (visibleLines - textLines) / 2;
}

int CountTextLines(const std::string& text)
{
    if (text.empty())
        return 0;
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A break at the very end starts no new line: "a\nb\n" counts 2, and "\n" alone counts 1.
        if (text[i] == '\n' && i + 1 < text.size())
            ++lines;
    }
    return lines;
}
