#pragma once

// One line of the engine's defect lists (broken links, slow pages and the like), as the
// report queries build it from the nodes of a list.

#include <bit>
#include <cstdint>
#include <string>

class CReportItem {
public:
    explicit CReportItem(std::string url) : m_sUrl(std::move(url)) {}
    CReportItem(std::string url, std::string detail) : m_sUrl(std::move(url)), m_sDetail(std::move(detail)) {}

    const std::string& url_of() const { return m_sUrl; }
    const std::string& detail_of() const { return m_sDetail; }

private:
    std::string m_sUrl;
    std::string m_sDetail;
};

// A line with a number: 8 bytes handed over as two 32-bit halves, the low half first. The
// slow-page list stores the page's download time, a double, in it.
class CReportCountItem {
public:
    CReportCountItem(std::string url, std::uint32_t lowHalf, std::uint32_t highHalf)
        : m_sUrl(std::move(url)), m_nValue((static_cast<std::uint64_t>(highHalf) << 32) | lowHalf)
    {
    }

    const std::string& url_of() const { return m_sUrl; }
    const std::string& detail_of() const { return m_sDetail; }
    std::uint64_t value_of() const { return m_nValue; }
    double value_as_double() const { return std::bit_cast<double>(m_nValue); }

private:
    std::string m_sUrl;
    std::string m_sDetail;
    std::uint64_t m_nValue = 0;
};
