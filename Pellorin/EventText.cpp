/*
 * Writes the fields of an event as one comma-separated text and reads them back. The text carries
 * no field names, so the reader's calls must follow the order and kinds of the writer's, with the
 * same text form and password key. Reading does not report errors: missing fields give empty texts
 * or zero, and malformed digits count as zero or end the number.
 */
#include "EventText.h"

#include "PasswordScrambling.h"
#include "registry/Registry.h"

#include <cstdio>
#include <memory>

namespace {

constexpr std::string_view kEventPasswordKeyDefault =
    "Monitor event texts keep FTP passwords scrambled with this text; a new text makes stored passwords unusable";
// Passwords can be read only with the text they were scrambled with. This stops an edit that
// changes its length at compile time.
static_assert(kEventPasswordKeyDefault.size() == 107);
constexpr std::string_view kOldSitePasswordKeyDefault =
    "Site settings blocks of the older monitor keep their FTP password scrambled with this text of one hundred and "
    "fifty-three characters: keep it for reading";
static_assert(kOldSitePasswordKeyDefault.size() == 153);

std::string keySetting(const char* valueName, std::string_view builtIn)
{
    using namespace platform::registry;
    std::unique_ptr<Key> settings;
    std::string key;
    // A non-empty machine-wide setting wins over the built-in text. The result is therefore never
    // empty, which XorWithKey relies on.
    if (Key::open(Root::LocalMachine, kPasswordScrambleSettingsKey, Access::Read, settings) == Status::Ok &&
        settings->readString(valueName, key) == Status::Ok && !key.empty())
        return key;
    return std::string(builtIn);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Whole three-digit decimal groups; a group with another character counts its digits only.
int decimalGroup(std::string_view digits)
{
    int value = 0;
    // Another character counts as 0 in its place: "065" gives 65 and "1x3" gives 103.
    for (char c : digits)
        value = value * 10 + (c >= '0' && c <= '9' ? c - '0' : 0);
    return value;
}

// The count field holds twice the length in four digits. 4999 gives 9998, which leaves 9999 free
// to mean "not counted".
constexpr std::size_t kLongestCountedPassword = 4999;

}  // namespace

std::uint64_t ParseHexText(std::string_view text)
{
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        // A character that is no hex digit shifts in a zero, and beyond 16 digits only the last 16
        // remain.
        value = (value << 4) + static_cast<std::uint64_t>(digit < 0 ? 0 : digit);
    }
    return value;
}

std::string EventPasswordKey()
{
    return keySetting("EventPasswordKey", kEventPasswordKeyDefault);
}

std::string OldSitePasswordKey()
{
    return keySetting("OldSitePasswordKey", kOldSitePasswordKeyDefault);
}

// Applying the same key twice restores the data, so writer and reader share this function. The key
// repeats when the data is longer, and it must not be empty because its size is the divisor.
void XorWithKey(std::string& data, std::string_view key)
{
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(static_cast<unsigned char>(data[i]) ^ static_cast<unsigned char>(key[i % key.size()]));
}

void EventTextWriter::Separator()
{
    if (!m_first)
        m_out += ',';
    m_first = false;
}

void EventTextWriter::Text(std::string_view text)
{
    Separator();
    if (m_form == EventTextForm::Plain) {
        m_out += text;
        return;
    }
    // Commas would split the field and a bare '%' could be read as an escape: "a,b%" becomes
    // "a%2Cb%25".
    for (char c : text) {
        switch (c) {
        case ',': m_out += "%2C"; break;
        case '%': m_out += "%25"; break;
        case '\r': m_out += "%0D"; break;
        case '\n': m_out += "%0A"; break;
        default: m_out += c;
        }
    }
}

void EventTextWriter::Decimal(std::int64_t value)
{
    Separator();
    m_out += std::to_string(value);
}

void EventTextWriter::Hex(std::uint32_t value)
{
    Separator();
    char digits[24];
    std::snprintf(digits, sizeof digits, "%x", value);
    m_out += digits;
}

void EventTextWriter::Time(std::int64_t value, bool signed32)
{
    Separator();
    char digits[24];
    // The length tells the reader the width. With signed32, -1 becomes "ffffffff"; without it, the
    // 16 digits of the 64-bit value.
    if (value >= 0 && value <= 0xffffffffLL)
        std::snprintf(digits, sizeof digits, "%x", static_cast<std::uint32_t>(value));
    else if (signed32 && value < 0 && value >= INT32_MIN)
        std::snprintf(digits, sizeof digits, "%x", static_cast<std::uint32_t>(static_cast<std::int32_t>(value)));
    else
        std::snprintf(digits, sizeof digits, "%llx", static_cast<unsigned long long>(value));
    m_out += digits;
}

void EventTextWriter::Password(std::string_view password, std::string_view key)
{
    Separator();
    if (password.empty())
        return;
    std::string scrambled(password);
    XorWithKey(scrambled, key);
    char group[8];
    if (scrambled.size() > kLongestCountedPassword) {
        m_out += "9999";
    } else {
        // Three bytes give "0006" and nine digits. Scrambling can produce a comma or a NUL, so the
        // bytes are written as numbers.
        std::snprintf(group, sizeof group, "%.4d", static_cast<int>(scrambled.size() * 2));
        m_out += group;
    }
    for (char c : scrambled) {
        std::snprintf(group, sizeof group, "%.3d", static_cast<unsigned char>(c));
        m_out += group;
    }
}

std::string_view EventTextReader::NextField()
{
    // After the last field each further call yields an empty one; "a,,b" gives "a", "", "b" and
    // then empty fields.
    if (m_ended)
        return {};
    const std::size_t comma = m_text.find(',', m_pos);
    std::string_view field;
    if (comma == std::string_view::npos) {
        field = m_text.substr(m_pos);
        m_ended = true;
    } else {
        field = m_text.substr(m_pos, comma - m_pos);
        m_pos = comma + 1;
    }
    return field;
}

std::string EventTextReader::Text()
{
    const std::string_view field = NextField();
    if (m_form == EventTextForm::Plain)
        return std::string(field);
    std::string text;
    text.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An incomplete or invalid escape such as "%2" or "%zz" is kept literally.
        if (field[i] == '%' && i + 2 < field.size() && hexDigit(field[i + 1]) >= 0 && hexDigit(field[i + 2]) >= 0) {
            text += static_cast<char>(hexDigit(field[i + 1]) * 16 + hexDigit(field[i + 2]));
            i += 2;
        } else {
            text += field[i];
        }
    }
    return text;
}

int EventTextReader::Decimal()
{
    const std::string_view field = NextField();
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    // Unsigned, so that too many digits wrap around instead of overflowing a signed int. " -12x"
    // gives -12.
    std::uint32_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10 + static_cast<std::uint32_t>(field[i] - '0');
    return static_cast<int>(negative ? 0u - value : value);
}

std::uint32_t EventTextReader::Hex()
{
    return static_cast<std::uint32_t>(ParseHexText(NextField()));
}

std::int64_t EventTextReader::Time(bool signed32)
{
    const std::string_view field = NextField();
    const std::uint64_t value = ParseHexText(field);
    // More than eight digits mean a 64-bit value. "ffffffff" is -1 with signed32 and 4294967295
    // without.
    if (field.size() > 8)
        return static_cast<std::int64_t>(value);
    if (signed32)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::uint32_t>(value);
}

std::string EventTextReader::Password(std::string_view key)
{
    const std::string_view field = NextField();
    if (field.size() < 4)
        return {};
    const int count = decimalGroup(field.substr(0, 4));
    const std::size_t available = (field.size() - 4) / 3;
    std::size_t bytes = count == 9999 ? available : static_cast<std::size_t>(count / 2);
    // The count is limited to the groups present: "0006" followed by six digits gives two bytes,
    // not three.
    if (bytes > available)
        bytes = available;
    std::string password(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i)
        password[i] = static_cast<char>(decimalGroup(field.substr(4 + i * 3, 3)) & 0xff);
    XorWithKey(password, key);
    // The password ends at the first NUL found after unscrambling.
    const std::size_t end = password.find('\0');
    if (end != std::string::npos)
        password.resize(end);
    return password;
}
