#pragma once

// Records the message boxes shown while it lives and answers each with a fixed button.

#include "framework/MessageBoxRouter.h"

#include <string>
#include <vector>

class RecordedMessageBoxes {
public:
    explicit RecordedMessageBoxes(int answer)
    {
        m_previous = platform::framework::SetMessageBoxHandler(
            [this, answer](const std::string& text, const std::string&, unsigned) {
                texts.push_back(text);
                return answer;
            });
    }
    ~RecordedMessageBoxes() { platform::framework::SetMessageBoxHandler(m_previous); }
    RecordedMessageBoxes(const RecordedMessageBoxes&) = delete;
    RecordedMessageBoxes& operator=(const RecordedMessageBoxes&) = delete;

    std::vector<std::string> texts;

private:
    platform::framework::MessageBoxHandler m_previous;
};
