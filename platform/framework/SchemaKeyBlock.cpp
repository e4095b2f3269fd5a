#include "SchemaKeyBlock.h"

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
    // The file must stand at the archive's logical position before it is read directly.
    ar.Flush();
    CFile* file = ar.GetFile();
    std::uint64_t start = file->GetPosition();
    std::vector<char> block(width);
    std::size_t got = file->Read(block.data(), width);
    std::string_view text(block.data(), got);
    text = text.substr(0, text.find('\0'));
    if (blockText)
        *blockText = std::string(text);
    if (got == width) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (text == keys[i])
                return static_cast<int>(i);
        }
    }
    file->Seek(static_cast<std::int64_t>(start), CFile::begin);
    return -1;
}

int ReadSchemaKeyBlock(CArchive& ar, std::initializer_list<std::string_view> keys, std::size_t width,
                       std::string* blockText)
{
    return ReadSchemaKeyBlock(ar, std::span<const std::string_view>(keys.begin(), keys.size()), width, blockText);
}
