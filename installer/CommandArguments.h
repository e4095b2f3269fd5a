#pragma once

// The command of a start: texts and argument vectors on the C heap (the shell helpers link
// no C++ run time), the splitting of a command text into arguments, and the command of a
// desktop entry.

#include <stdlib.h>
#include <string.h>

namespace installer {

// A blank that separates arguments and surrounds the "=" of an entry line.
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A growing text on the C heap (the library links no C++ run time).
class Text {
public:
    Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { free(m_data); }

    bool append(char c)
    {
        if (m_size + 2 > m_capacity) {
            const size_t capacity = m_capacity ? m_capacity * 2 : 64;
            char* data = static_cast<char*>(realloc(m_data, capacity));
            if (!data)
                return false;
            m_data = data;
            m_capacity = capacity;
        }
        m_data[m_size++] = c;
        m_data[m_size] = '\0';
        return true;
    }
    bool append(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            if (!append(text[i]))
                return false;
        return true;
    }
    size_t size() const { return m_size; }
    const char* c_str() const { return m_data ? m_data : ""; }
    // Hands the text over (an empty text becomes "").
    char* release()
    {
        char* data = m_data ? m_data : strdup("");
        m_data = nullptr;
        m_size = m_capacity = 0;
        return data;
    }

private:
    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// An argument vector ending with a null pointer, owning its texts.
class Arguments {
public:
    Arguments() = default;
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    ~Arguments()
    {
        for (size_t i = 0; i < m_count; ++i)
            free(m_items[i]);
        free(m_items);
    }

    bool add(char* owned)
    {
        if (!owned)
            return false;
        char** items = static_cast<char**>(realloc(m_items, (m_count + 2) * sizeof(char*)));
        if (!items) {
            free(owned);
            return false;
        }
        m_items = items;
        m_items[m_count++] = owned;
        m_items[m_count] = nullptr;
        return true;
    }
    bool add(const char* text) { return add(strdup(text)); }
    size_t count() const { return m_count; }
    char* const* vector() const { return m_items; }

private:
    char** m_items = nullptr;
    size_t m_count = 0;
};

// Splits a command text into arguments at blanks outside double quotes; the quotes go, and
// "" is an empty argument. An Exec line of a desktop entry (exec) also has the escapes
// \" \` \$ \\ inside quotes, and field codes outside them: "%%" is "%", the others are
// dropped, and an argument that was only field codes goes with them.
bool SplitCommand(const char* text, bool exec, Arguments& arguments);

// The Exec line of a desktop entry of Type=Application, split into arguments; false when the
// file is no such entry or has no command.
bool DesktopEntryCommand(const char* path, Arguments& arguments);

}  // namespace installer
