#pragma once

// What a page of the event sheet answers when it is left: nothing (the page may be left), or
// a refusal with the message to show through the message-box router. A refusal with an empty
// text keeps the page without a message (the user has just answered a question or the page
// has reset a control itself).

#include "framework/MessageBoxRouter.h"

#include <optional>
#include <string>
#include <string_view>

struct WizardMessage {
    std::string text;
    unsigned flags = platform::framework::MB_OK;

    bool operator==(const WizardMessage&) const = default;
};

using WizardRefusal = std::optional<WizardMessage>;

inline WizardRefusal Refuse(std::string text, unsigned flags = platform::framework::MB_OK)
{
    return WizardMessage{std::move(text), flags};
}

// True when the text holds CR, LF or NUL: such texts end up in mail headers and SMTP commands.
bool HasLineBreakOrNul(std::string_view text);
// True when the text holds any control character (below 0x20, or DEL).
bool HasControlCharacter(std::string_view text);
// The text without blanks and tabs at both ends.
std::string TrimBlanks(std::string_view text);
// Replaces the first "%s" of a message by value.
std::string FormatMessage(std::string_view message, std::string_view value);
