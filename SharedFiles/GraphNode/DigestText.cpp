/*
 * Stores a text of kHexDigits lowercase hex digits as packed bytes, and any other non-empty text
 * as a heap string. m_state tells which form is held, and every reader checks it before touching
 * the bytes or the string. Both forms give back exactly the text that was assigned.
 */
#include "DigestText.h"

// An alignment of 1 lets the value sit beside other fields without padding.
static_assert(sizeof(DigestText) == 17 && alignof(DigestText) == 1);

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;  // capitals are kept as text, so that they read back as they were
}

constexpr char kDigits[] = "0123456789abcdef";

}  // namespace

void DigestText::assign(std::string_view text)
{
    if (text.size() == kHexDigits) {
        std::array<unsigned char, kHexDigits / 2> bytes {};
        bool packed = true;
        for (std::size_t at = 0; at < bytes.size() && packed; ++at) {
            const int high = hexValue(text[2 * at]);
            const int low = hexValue(text[2 * at + 1]);
            packed = high >= 0 && low >= 0;
            // "3f" becomes 3 * 16 + 15 = 63. After a bad digit the value is meaningless, but the
            // loop ends and the bytes are dropped.
            bytes[at] = static_cast<unsigned char>(high * 16 + low);
        }
        if (packed) {
            // The text has been fully decoded by now, so it may have pointed into the string
            // released here.
            release();
            m_bytes = bytes;
            m_state = kPacked;
            return;
        }
    }
    if (text.empty()) {
        release();
        return;
    }
    if (m_state == kOther) {
        other_text()->assign(text);  // text may lie inside the old one
        return;
    }
    // Reached only from the empty or packed state, so there is no old string to free.
    set_other_text(new std::string(text));
}

std::string DigestText::str() const
{
    if (m_state == kEmpty)
        return std::string();
    if (m_state == kOther)
        return *other_text();
    std::string text(kHexDigits, '0');
    for (std::size_t at = 0; at < m_bytes.size(); ++at) {
        text[2 * at] = kDigits[m_bytes[at] >> 4];
        text[2 * at + 1] = kDigits[m_bytes[at] & 0x0f];
    }
    return text;
}

std::size_t DigestText::size() const
{
    if (m_state == kEmpty)
        return 0;
    return m_state == kPacked ? kHexDigits : other_text()->size();
}

bool DigestText::equals(std::string_view text) const
{
    if (m_state == kEmpty)
        return text.empty();
    if (m_state == kOther)
        return *other_text() == text;
    // Packed digits are lowercase, so the same digest in capitals compares unequal.
    return text.size() == kHexDigits && str() == text;
}

// A string is duplicated, so each object deletes its own. The current content is not released
// here: the caller must hold no string at this point.
void DigestText::copy_from(const DigestText& other)
{
    if (other.m_state == kOther) {
        set_other_text(new std::string(*other.other_text()));
        return;
    }
    m_bytes = other.m_bytes;
    m_state = other.m_state;
}

void DigestText::release()
{
    if (m_state == kOther)
        delete other_text();
    // The bytes keep their old values; the state alone marks them as unused.
    m_state = kEmpty;
}
