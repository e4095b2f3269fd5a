#pragma once

// A text from outside (an address, a file name, a server's reply) as the text outputs show
// it: a control character (an escape sequence, a line break, NUL, DEL) is written as "%XX",
// so that it can neither drive the terminal nor break the output's lines.

#include <string>
#include <string_view>

void AppendShownText(std::string& out, std::string_view text);
std::string ShownText(std::string_view text);
