#include "SchemaKeyBlock.h"

#include <array>
#include <cstring>
#include <vector>

void WriteSchemaKeyBlock(CArchive& ar, std::string_view key, std::size_t width)
{
    if (key.size() >= width || key.find('\0') != std::string_view::npos)
        throw CArchiveException(CArchiveException::generic);
    std::vector<char> block(width, 'X');
    std::memcpy(block.data(), key.data(), key.size());
    block[key.size()] = '\0';
    ar.Write(block.data(), block.size());
}

int ReadSchemaKeyBlock(CArchive& ar, std::span<const std::string_view> keys, std::size_t width, std::string* blockText)
{
    if (!ar.IsLoading())
        throw CArchiveException(CArchiveException::writeOnly);
    // The block is looked at without being taken; it is taken only when a key matches. This
    // reads from the archive's buffer, so a record with several blocks costs no file access
    // of its own for each.
    std::array<char, 64> small {};
    std::vector<char> large(width > small.size() ? width : 0);
    char* block = width > small.size() ? large.data() : small.data();
    const std::size_t got = ar.Peek(block, width);
    std::string_view text(block, got);
    text = text.substr(0, text.find('\0'));
    if (blockText)
        *blockText = std::string(text);
    if (got == width) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (text == keys[i]) {
                ar.ReadExact(block, width);
                return static_cast<int>(i);
            }
        }
    }
    return -1;
}

int ReadSchemaKeyBlock(CArchive& ar, std::initializer_list<std::string_view> keys, std::size_t width,
                       std::string* blockText)
{
    return ReadSchemaKeyBlock(ar, std::span<const std::string_view>(keys.begin(), keys.size()), width, blockText);
}
