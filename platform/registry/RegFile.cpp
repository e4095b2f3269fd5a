/*
 * Reads registry export files and applies them to the current user's settings store. ReadRegFile
 * loads the bytes, and ParseRegFile converts them to text, joins continued lines and feeds them to
 * a Parser, which checks each line against the caller's rules and appends to a list of keys.
 * ImportRegFile parses the whole file before it opens its WriteScope, so a bad line stops it
 * before any write; it then applies the keys in file order and commits once at the end. Failures
 * return false with a problem text.
 */
#include "RegFile.h"

#include "WriteScope.h"
#include "framework/Utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace platform::registry {

namespace {

constexpr const char* kHeader4 = "REGEDIT4";
constexpr const char* kHeader5 = "Windows Registry Editor Version 5.00";

// Windows-1252 characters 0x80 to 0x9F (0 where the code page has none: kept as that code).
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Outside 0x80 to 0x9F a byte equals its character code. Byte 0x80 takes table entry 0 and becomes
// 0x20AC, while 0x81 finds a 0 there and stays 0x81.
std::string FromCp1252(const std::uint8_t* bytes, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = bytes[i];
        const std::uint32_t code = byte >= 0x80 && byte < 0xA0 && kCp1252High[byte - 0x80] ? kCp1252High[byte - 0x80] : byte;
        framework::AppendUtf8(text, code);
    }
    return text;
}

// Takes two bytes at a time, low byte first; an odd last byte is dropped.
std::string FromUtf16(const std::uint8_t* bytes, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        std::uint32_t code = bytes[i] | (bytes[i + 1] << 8);
        // A high surrogate joins with the low one after it: D83D DE00 gives 0x10000 + 0xF400 +
        // 0x200 = 0x1F600. The bound on i + 3 keeps the second unit inside the input, and a high
        // surrogate without a partner goes on as its own code.
        if (code >= 0xD800 && code < 0xDC00 && i + 3 < size) {
            const std::uint32_t low = bytes[i + 2] | (bytes[i + 3] << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        framework::AppendUtf8(text, code);
    }
    return text;
}

// Removes spaces and tabs only, so callers must have cut off line ends before; a blank text gives
// an empty one.
std::string Trimmed(std::string_view text)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

bool IsBelow(const std::string& path, const std::string& allowed)
{
    std::string base = allowed;
    // Without trailing backslashes, path[base.size()] falls on the separator. An entry left empty
    // here matches nothing, because Key refuses empty paths and leading backslashes.
    while (!base.empty() && base.back() == '\\')
        base.pop_back();
    if (path.size() < base.size() || strncasecmp(path.c_str(), base.c_str(), base.size()) != 0)
        return false;
    // The next character must end the name: "Software\App" covers itself and "Software\App\X", but
    // not "Software\AppX".
    return path.size() == base.size() || path[base.size()] == '\\';
}

// Turns single lines into keys and values. The keys collect in the caller's list and a value goes
// to the last key there, so lines must arrive in file order, with SetLine called before each. The
// rules are held by reference and must outlive the parser.
class Parser {
public:
    Parser(const RegFileRules& rules, bool utf16Texts) : m_rules(rules), m_utf16(utf16Texts) {}

    // A key line "[...]"; false with the problem.
    bool Key(const std::string& line, std::vector<RegFileKey>& keys, std::string& problem)
    {
        // At least one character must stand between the brackets, so "[]" fails here.
        if (line.size() < 3 || line.back() != ']')
            return Fail("a key line must end with ']'", problem);
        std::string name = line.substr(1, line.size() - 2);
        RegFileKey key;
        key.line = m_line;
        if (!name.empty() && name[0] == '-') {
            if (!m_rules.deletions)
                return Fail("the key deletion \"" + line + "\" is not taken", problem);
            key.remove = true;
            // With the minus gone, a deletion passes through the same root, path and allowed-key
            // checks as any other key.
            name.erase(0, 1);
        }
        const std::size_t slash = name.find('\\');
        const std::string root = name.substr(0, slash);
        if (strcasecmp(root.c_str(), "HKEY_CURRENT_USER") != 0 && strcasecmp(root.c_str(), "HKCU") != 0) {
            static const char* const kOtherRoots[] = {"HKEY_LOCAL_MACHINE", "HKLM", "HKEY_CLASSES_ROOT", "HKCR",
                                                      "HKEY_USERS", "HKU", "HKEY_CURRENT_CONFIG", "HKCC"};
            // These roots are refused either way; the list only gives them a clearer message than
            // an unknown name gets.
            for (const char* other : kOtherRoots)
                if (strcasecmp(root.c_str(), other) == 0)
                    return Fail("the root " + root + " is refused; only HKEY_CURRENT_USER is taken", problem);
            return Fail("\"" + root + "\" is no registry root", problem);
        }
        key.path = slash == std::string::npos ? std::string() : name.substr(slash + 1);
        // Stricter than splitKeyPath, which lets one trailing backslash pass.
        if (key.path.empty() || key.path.find("\\\\") != std::string::npos || key.path.front() == '\\' ||
            key.path.back() == '\\')
            return Fail("the key \"" + name + "\" has an empty name in its path", problem);
        // With no allowed keys in the rules, any_of is false and each key is refused.
        const bool allowed = std::any_of(m_rules.allowedKeys.begin(), m_rules.allowedKeys.end(),
                                         [&](const std::string& base) { return IsBelow(key.path, base); });
        if (!allowed)
            return Fail("the key \"" + name + "\" is outside the keys this file may change", problem);
        keys.push_back(std::move(key));
        return true;
    }

    // A value line NAME=DATA of the last key.
    bool Value(const std::string& line, int firstLine, std::vector<RegFileKey>& keys, std::string& problem)
    {
        m_valueLine = firstLine;
        if (keys.empty())
            return Fail("a value before the first key", problem);
        if (keys.back().remove)
            return Fail("a value of a key that the file deletes", problem);
        RegFileValue value;
        value.line = firstLine;
        std::size_t at = 0;
        // The name stays empty for '@', the key's default value.
        if (line[0] == '@') {
            at = 1;
        } else if (line[0] == '"') {
            if (!QuotedText(line, at, value.name, problem))
                return false;
        } else {
            return Fail("a line must be a key, a value or a comment", problem);
        }
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at >= line.size() || line[at] != '=')
            return Fail("'=' is missing after the value's name", problem);
        const std::string data = Trimmed(std::string_view(line).substr(at + 1));
        if (!Data(data, value, problem))
            return false;
        // Data only marks a deletion; whether the rules permit it is decided here, where the whole
        // line is at hand for the message.
        if (value.remove && !m_rules.deletions)
            return Fail("the value deletion \"" + line + "\" is not taken", problem);
        // Catches quoted texts, and hex texts that grew when converted to UTF-8; the closing NUL
        // counts as well.
        if (value.data.size() > m_rules.maxValueSize)
            return Fail("the value is larger than " + std::to_string(m_rules.maxValueSize) + " bytes", problem);
        keys.back().values.push_back(std::move(value));
        return true;
    }

    void SetLine(int line) { m_line = m_valueLine = line; }
    bool Fail(const std::string& why, std::string& problem) const
    {
        problem = "line " + std::to_string(m_valueLine) + ": " + why;
        return false;
    }

private:
    // A quoted text from line[at] (the opening quote); at ends past the closing one.
    bool QuotedText(const std::string& line, std::size_t& at, std::string& text, std::string& problem) const
    {
        // Starts after the opening quote and takes the character after a backslash as it stands,
        // so an escaped quote does not end the text: "a\\b\"c" in quotes yields a\b"c.
        for (std::size_t i = at + 1; i < line.size(); ++i) {
            if (line[i] == '"') {
                at = i + 1;
                return true;
            }
            if (line[i] == '\\') {
                if (i + 1 >= line.size() || (line[i + 1] != '\\' && line[i + 1] != '"'))
                    return Fail("a backslash in a quoted text must be followed by \\ or \"", problem);
                ++i;
            }
            text += line[i];
        }
        return Fail("a quoted text has no closing quote", problem);
    }

    bool Data(const std::string& data, RegFileValue& value, std::string& problem) const
    {
        if (data == "-") {
            value.remove = true;
            return true;
        }
        if (!data.empty() && data[0] == '"') {
            std::size_t at = 0;
            std::string text;
            if (!QuotedText(data, at, text, problem))
                return false;
            if (at != data.size())
                return Fail("text follows the closing quote", problem);
            value.type = ValueType::String;
            value.data.assign(text.begin(), text.end());
            // The same closing NUL that Key::writeString stores.
            value.data.push_back(0);
            return true;
        }
        if (strncasecmp(data.c_str(), "dword:", 6) == 0) {
            const std::string digits = data.substr(6);
            // More than eight digits would not fit in 32 bits. Checking each digit also keeps
            // stoul from throwing on bad text or accepting a sign.
            if (digits.empty() || digits.size() > 8 ||
                !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
                return Fail("a dword needs one to eight hexadecimal digits", problem);
            const std::uint32_t number = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
            value.type = ValueType::Dword;
            // Stores the low byte first, as Key::readDword expects: dword:2a becomes 2a 00 00 00.
            for (int shift = 0; shift < 32; shift += 8)
                value.data.push_back(static_cast<std::uint8_t>(number >> shift));
            return true;
        }
        if (strncasecmp(data.c_str(), "hex", 3) != 0)
            return Fail("unknown value data \"" + data.substr(0, 20) + "\"", problem);
        // Plain "hex:" without a number means type 3, binary.
        unsigned type = 3;
        std::size_t at = 3;
        if (at < data.size() && data[at] == '(') {
            const std::size_t close = data.find(')', at);
            // A missing ')' leaves number empty, so the check below fails before close + 1 is
            // used.
            const std::string number = close == std::string::npos ? std::string() : data.substr(at + 1, close - at - 1);
            if (number.empty() || number.size() > 8 ||
                !std::all_of(number.begin(), number.end(), [](unsigned char c) { return std::isxdigit(c); }))
                return Fail("hex(N) needs a hexadecimal type number", problem);
            type = static_cast<unsigned>(std::stoul(number, nullptr, 16));
            at = close + 1;
        }
        if (at >= data.size() || data[at] != ':')
            return Fail("':' is missing after hex", problem);
        std::vector<std::uint8_t> bytes;
        const std::string list = data.substr(at + 1);
        std::size_t begin = 0;
        // A blank list gives a value of no bytes. For "01,02" the second round sets end to 5 and
        // begin to 6, which ends the loop; for "01," begin is 3, still within the list, and the
        // empty byte there is refused.
        while (!Trimmed(list).empty() && begin <= list.size()) {
            std::size_t end = list.find(',', begin);
            if (end == std::string::npos)
                end = list.size();
            const std::string byte = Trimmed(std::string_view(list).substr(begin, end - begin));
            if (byte.empty() || byte.size() > 2 ||
                !std::all_of(byte.begin(), byte.end(), [](unsigned char c) { return std::isxdigit(c); }))
                return Fail("\"" + byte + "\" is no hexadecimal byte", problem);
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
            // Checked per byte, so an oversized list stops early instead of being collected whole.
            if (bytes.size() > m_rules.maxValueSize)
                return Fail("the value is larger than " + std::to_string(m_rules.maxValueSize) + " bytes", problem);
            begin = end + 1;
        }
        return Typed(type, bytes, value, problem);
    }

    // Brings the bytes of a hex list into the form Key stores. Binary, none and dword bytes are
    // kept as they are; the three text types are decoded to UTF-8 and get their NULs anew.
    bool Typed(unsigned type, const std::vector<std::uint8_t>& bytes, RegFileValue& value, std::string& problem) const
    {
        switch (type) {
        case 0:
            value.type = ValueType::None;
            value.data = bytes;
            return true;
        case 3:
            value.type = ValueType::Binary;
            value.data = bytes;
            return true;
        case 4:
            if (bytes.size() != 4)
                return Fail("hex(4) needs exactly four bytes", problem);
            value.type = ValueType::Dword;
            value.data = bytes;
            return true;
        case 1:
        case 2:
        case 7: {
            const std::string text = m_utf16 ? FromUtf16(bytes.data(), bytes.size()) : FromCp1252(bytes.data(), bytes.size());
            std::vector<std::string> texts;
            std::size_t begin = 0;
            while (begin < text.size()) {
                std::size_t end = text.find('\0', begin);
                if (end == std::string::npos)
                    end = text.size();
                texts.push_back(text.substr(begin, end - begin));
                begin = end + 1;
            }
            // Drops the empty texts that closing NULs leave, so the right ending can be put back
            // below. For a, NUL, b, NUL, NUL the split gives "a", "b" and an empty text, and the
            // last one goes.
            while (!texts.empty() && texts.back().empty())
                texts.pop_back();
            value.type = type == 1 ? ValueType::String : type == 2 ? ValueType::ExpandString : ValueType::MultiString;
            if (type != 7) {
                // A single string keeps only what stands before its first NUL.
                const std::string first = texts.empty() ? std::string() : texts.front();
                value.data.assign(first.begin(), first.end());
            } else {
                for (const std::string& item : texts) {
                    value.data.insert(value.data.end(), item.begin(), item.end());
                    value.data.push_back(0);
                }
            }
            // Ends a single string, or closes the list after the NUL of its last text; with no
            // texts at all this is the only byte.
            value.data.push_back(0);
            return true;
        }
        default: {
            // Large enough: the type has at most eight hexadecimal digits, so the text needs 13
            // characters and a NUL.
            char name[16];
            std::snprintf(name, sizeof name, "hex(%x)", type);
            return Fail(std::string("values of type ") + name + " are not taken", problem);
        }
        }
    }

    const RegFileRules& m_rules;
    bool m_utf16;
    // m_line is recorded in each key for later import messages, while m_valueLine is the line that
    // Fail names.
    int m_line = 0;
    int m_valueLine = 0;
};

}  // namespace

// Keys are appended as they are read, so after a failure the list may hold those before the bad
// line; look at the result before using it.
bool ParseRegFile(const std::vector<std::uint8_t>& bytes, const RegFileRules& rules, std::vector<RegFileKey>& keys,
                  std::string& problem)
{
    keys.clear();
    if (bytes.size() > rules.maxFileSize) {
        problem = "the file is larger than " + std::to_string(rules.maxFileSize) + " bytes";
        return false;
    }
    std::string text;
    bool utf16 = false;
    // A byte order mark decides how the header can be read at all. Without one the bytes are taken
    // as they are, which is enough to recognise either ASCII header.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        utf16 = true;
        text = FromUtf16(bytes.data() + 2, bytes.size() - 2);
    } else if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        text.assign(bytes.begin() + 3, bytes.end());
    } else {
        text.assign(bytes.begin(), bytes.end());
    }
    const std::string header = Trimmed(text.substr(0, text.find_first_of("\r\n")));
    // The body of such a file is in the code page, so the text is made again from the raw bytes. A
    // UTF-16 file with this header falls through to the refusal below.
    if (header == kHeader4 && !utf16) {
        text = FromCp1252(bytes.data(), bytes.size());
    } else if (header != kHeader5) {
        problem = "line 1: not a registry export file (\"" + std::string(kHeader4) + "\" or \"" + kHeader5 +
                  "\" expected)";
        return false;
    }
    // Texts inside hex(1), hex(2) and hex(7) are UTF-16 in version 5 files.
    Parser parser(rules, header == kHeader5);
    std::vector<std::string> lines;
    // Running up to begin == text.size() keeps a last line that has no line end; after a final
    // line end it adds an empty line, which is skipped later.
    for (std::size_t begin = 0; begin <= text.size();) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        begin = end + 1;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        parser.SetLine(number);
        std::string line = Trimmed(lines[i]);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (!parser.Key(line, keys, problem))
                return false;
            continue;
        }
        // A line ending with a backslash goes on in the next one.
        while (!line.empty() && line.back() == '\\' && i + 1 < lines.size()) {
            line.pop_back();
            line += Trimmed(lines[++i]);
        }
        if (!parser.Value(line, number, keys, problem))
            return false;
    }
    return true;
}

bool ReadRegFile(const std::string& path, const RegFileRules& rules, std::vector<RegFileKey>& keys,
                 std::string& problem)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        problem = "the file " + path + " cannot be read";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    // The last block is usually short, which makes read fail although gcount is above 0; without
    // the second test the file's end would be lost.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
        // Stops at most one buffer past the limit and leaves it to ParseRegFile to report the
        // size.
        if (bytes.size() > rules.maxFileSize)
            break;
    }
    return ParseRegFile(bytes, rules, keys, problem);
}

bool ImportRegFile(const std::string& path, const RegFileRules& rules, std::string& problem, std::size_t* writtenValues)
{
    std::vector<RegFileKey> keys;
    if (!ReadRegFile(path, rules, keys, problem))
        return false;

    // Opened before the first change and kept until commit, so it spans all writes of the import.
    // Each failure below returns without reaching commit.
    WriteScope scope(Root::CurrentUser);
    if (scope.status() != Status::Ok) {
        problem = std::string("the settings store cannot be written: ") + statusText(scope.status());
        return false;
    }
    std::size_t count = 0;
    for (const RegFileKey& key : keys) {
        if (key.remove) {
            // A key that is already gone is what the file asks for, so NotFound does not count as
            // a failure; deleted values are treated alike below.
            const Status status = Key::deleteTree(Root::CurrentUser, key.path);
            if (status != Status::Ok && status != Status::NotFound) {
                problem = "line " + std::to_string(key.line) + ": the key cannot be deleted: " + statusText(status);
                return false;
            }
            // Nothing is left to do, since the parser refuses values under a deleted key.
            continue;
        }
        std::unique_ptr<Key> open;
        // Runs for a key without values too, so such a key is still made.
        if (const Status status = Key::create(Root::CurrentUser, key.path, Access::ReadWrite, open); status != Status::Ok) {
            problem = "line " + std::to_string(key.line) + ": the key cannot be made: " + statusText(status);
            return false;
        }
        for (const RegFileValue& value : key.values) {
            const Status status = value.remove ? open->deleteValue(value.name)
                                               : open->setValue(value.name, value.type, value.data.data(), value.data.size());
            if (status != Status::Ok && !(value.remove && status == Status::NotFound)) {
                problem = "line " + std::to_string(value.line) + ": the value cannot be written: " + statusText(status);
                return false;
            }
            // Only stored values count, not deletions.
            count += value.remove ? 0 : 1;
        }
    }
    if (scope.commit() != Status::Ok) {
        problem = "the settings store cannot be written: " + lastFailureText();
        return false;
    }
    // Set after the commit succeeded, so a failed import leaves the caller's number alone; the
    // pointer may be null.
    if (writtenValues)
        *writtenValues = count;
    return true;
}

}  // namespace platform::registry
