#pragma once

// The comma-separated text form of the monitor's event records: a writer and a reader of
// its fields (texts, decimal and hexadecimal numbers, time values, the scrambled FTP
// password), shared by the current and the older record.
//
// Two forms exist. The plain form keeps texts as typed, so a comma in a text ends its field
// when the text is read back; older stored texts are in this form. The escaped form writes
// ',', '%', CR and LF inside texts as "%2C", "%25", "%0D" and "%0A", so every text comes
// back whole. A text without those characters is the same in both forms.

#include <cstdint>
#include <string>
#include <string_view>

enum class EventTextForm { Plain, Escaped };

// A hexadecimal field: from 0, each character shifts the value four bits left and adds its
// digit value ('0'-'9', 'a'-'f', 'A'-'F'); every other character counts 0, so "1z" gives 16.
// The value wraps at 64 bits.
std::uint64_t ParseHexText(std::string_view text);

// The key with which the FTP password of an event text is scrambled: the machine setting
// "EventPasswordKey" under the password scrambling settings key when it is present and not
// empty, else a built-in text of 107 characters.
std::string EventPasswordKey();
// The key of the FTP password inside the older product's site-settings blocks: the setting
// "OldSitePasswordKey", else a built-in text of 153 characters.
std::string OldSitePasswordKey();

// XORs byte i of data with key character i modulo the key's length (the key is never empty).
void XorWithKey(std::string& data, std::string_view key);

class EventTextWriter {
public:
    EventTextWriter(std::string& out, EventTextForm form) : m_out(out), m_form(form) {}

    void Text(std::string_view text);
    void Decimal(std::int64_t value);
    // Lower-case hexadecimal without leading zeros.
    void Hex(std::uint32_t value);
    // A time value: up to 0xffffffff in the 32-bit digits of the stored form; a negative
    // value that fits 32 bits, when signed32 is set (a weekly time of day east of UTC), as
    // its 32-bit two's complement; any other value as the 64-bit two's complement.
    void Time(std::int64_t value, bool signed32);
    // "%.4d" of twice the byte count, then each scrambled byte as three decimal digits; an
    // empty password gives an empty field. Over 4999 bytes the count is written as 9999 and
    // the length of the field gives the byte count.
    void Password(std::string_view password, std::string_view key);

private:
    void Separator();

    std::string& m_out;
    EventTextForm m_form;
    bool m_first = true;
};

class EventTextReader {
public:
    EventTextReader(std::string_view text, EventTextForm form) : m_text(text), m_form(form) {}

    // Each field runs to the next comma or the end; past the end every field is empty.
    std::string Text();
    // Like atoi: leading blanks and a sign, then digits up to the first other character.
    int Decimal();
    std::uint32_t Hex();
    // A field of up to eight digits is a 32-bit value, unsigned, or signed when signed32 is
    // set; a longer field is a 64-bit two's complement value.
    std::int64_t Time(bool signed32);
    std::string Password(std::string_view key);

private:
    std::string_view NextField();

    std::string_view m_text;
    EventTextForm m_form;
    std::size_t m_pos = 0;
    bool m_ended = false;
};
