/*
 * Builds and frees the counted block that holds a link's address and URL. assign makes a new block
 * each time instead of changing the old one, since other holders may still read that. The URL is
 * stored as a position and a size, whether it lies within the address or after it, so url() reads
 * both cases alike.
 */
#include "AnchoredLinkTargetTexts.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace {

std::uint32_t size32(std::size_t size)
{
    // Thrown before anything is allocated or released, so the old texts survive.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("anchored link target text too long");
    return static_cast<std::uint32_t>(size);
}

}  // namespace

void AnchoredLinkTargetTexts::assign(std::string_view address, std::string_view url)
{
    if (address.empty() && url.empty()) {
        release();
        return;
    }
    const std::uint32_t addressSize = size32(address.size());
    const std::uint32_t urlSize = size32(url.size());
    const std::size_t found = url.empty() ? 0 : address.find(url);
    const bool ownUrl = found == std::string_view::npos;
    const std::size_t charCount = address.size() + (ownUrl ? url.size() : 0);

    // The texts may point into the block being replaced: fill the new one first.
    Block* block = new (::operator new(sizeof(Block) + charCount)) Block;
    block->holders.store(1, std::memory_order_relaxed);
    block->addressSize = addressSize;
    block->urlSize = urlSize;
    block->urlAt = ownUrl ? addressSize : static_cast<std::uint32_t>(found);
    char* out = block->chars();
    if (!address.empty())
        std::memcpy(out, address.data(), address.size());
    if (ownUrl && !url.empty())
        std::memcpy(out + address.size(), url.data(), url.size());
    release();
    m_block = block;
}

std::string_view AnchoredLinkTargetTexts::address() const
{
    if (!m_block)
        return {};
    return {m_block->chars(), m_block->addressSize};
}

std::string_view AnchoredLinkTargetTexts::url() const
{
    if (!m_block)
        return {};
    return {m_block->chars() + m_block->urlAt, m_block->urlSize};
}

void AnchoredLinkTargetTexts::release()
{
    Block* block = m_block;
    m_block = nullptr;
    // fetch_sub returns the count before the subtraction, so 1 means this was the last holder.
    if (block && block->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(block);
    }
}
