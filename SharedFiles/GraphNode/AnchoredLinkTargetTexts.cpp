#include "AnchoredLinkTargetTexts.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

std::uint32_t size32(std::size_t size)
{
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("anchored link target text too long");
    return static_cast<std::uint32_t>(size);
}

}  // namespace

void AnchoredLinkTargetTexts::assign(std::string_view address, std::string_view url)
{
    if (address.empty() && url.empty()) {
        m_block.reset();
        return;
    }
    Header head {size32(address.size()), size32(url.size()), 0};
    const std::size_t found = url.empty() ? 0 : address.find(url);
    const bool ownUrl = found == std::string_view::npos;
    head.urlAt = ownUrl ? head.addressSize : static_cast<std::uint32_t>(found);
    const std::size_t charCount = address.size() + (ownUrl ? url.size() : 0);

    // The texts may point into the block being replaced: fill the new one first.
    auto block = std::make_unique_for_overwrite<char[]>(sizeof(Header) + charCount);
    std::memcpy(block.get(), &head, sizeof(Header));
    char* out = block.get() + sizeof(Header);
    if (!address.empty())
        std::memcpy(out, address.data(), address.size());
    if (ownUrl)
        std::memcpy(out + address.size(), url.data(), url.size());
    m_block = std::move(block);
}

AnchoredLinkTargetTexts::Header AnchoredLinkTargetTexts::header() const
{
    Header head {};
    std::memcpy(&head, m_block.get(), sizeof(Header));
    return head;
}

std::string_view AnchoredLinkTargetTexts::address() const
{
    if (!m_block)
        return {};
    return {chars(), header().addressSize};
}

std::string_view AnchoredLinkTargetTexts::url() const
{
    if (!m_block)
        return {};
    const Header head = header();
    return {chars() + head.urlAt, head.urlSize};
}
