/*
 * Keeps header lines back to back in one string and finds each again from its recorded start.
 */
#include "HeaderBlock.h"

namespace platform::inet::detail {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

void HeaderBlock::clear()
{
    m_text.clear();
    m_starts.clear();
}

void HeaderBlock::add(std::string_view line)
{
    m_starts.push_back(m_text.size());
    m_text.append(line);
    m_text.append(kLineEnd);
}

void HeaderBlock::extendLast(std::string_view more)
{
    if (m_starts.empty())
        return;
    m_text.resize(m_text.size() - kLineEnd.size());
    m_text.append(more);
    m_text.append(kLineEnd);
}

std::string_view HeaderBlock::line(std::size_t index) const
{
    const std::size_t start = m_starts[index];
    const std::size_t end = (index + 1 < m_starts.size() ? m_starts[index + 1] : m_text.size()) - kLineEnd.size();
    return std::string_view(m_text).substr(start, end - start);
}

}  // namespace platform::inet::detail
