// Splitting a command text into arguments.

#include "CommandArguments.h"

namespace installer {

// Splits a command text into arguments at blanks outside double quotes; the quotes go, and
// "" is an empty argument. An Exec line of a desktop entry (exec) also has the escapes
// \" \` \$ \\ inside quotes, and field codes outside them: "%%" is "%", the others are
// dropped, and an argument that was only field codes goes with them.
bool SplitCommand(const char* text, bool exec, Arguments& arguments)
{
    const char* p = text;
    while (*p) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            break;
        Text argument;
        bool quoted = false;
        bool hadQuotes = false;
        bool droppedCode = false;
        while (*p && (quoted || !IsBlank(*p))) {
            bool ok = true;
            if (*p == '"') {
                quoted = !quoted;
                hadQuotes = true;
                ++p;
            } else if (exec && quoted && *p == '\\' && p[1]) {
                ok = argument.append(p[1]);
                p += 2;
            } else if (exec && !quoted && *p == '%' && p[1]) {
                if (p[1] == '%')
                    ok = argument.append('%');
                else
                    droppedCode = true;
                p += 2;
            } else {
                ok = argument.append(*p++);
            }
            if (!ok)
                return false;
        }
        if (argument.size() == 0 && droppedCode && !hadQuotes)
            continue;
        if (!arguments.add(argument.release()))
            return false;
    }
    return true;
}

}  // namespace installer
