#pragma once

// Helpers for the page-rule tests: rules built in one line, and archives in memory.

#include "AssertionNode.h"
#include "framework/Archive.h"
#include "framework/MemFile.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline std::unique_ptr<CAssertionNode> MakeRule(const std::string& name, std::uint32_t flags = 0,
                                                std::int32_t status = CAssertionNode::kNotEvaluated,
                                                std::int32_t failures = 0, const std::string& target = {},
                                                const std::string& page = {})
{
    auto rule = std::make_unique<CAssertionNode>();
    rule->m_sName = name;
    rule->m_nFlags = flags;
    rule->m_nStatus = status;
    rule->m_nFailures = failures;
    rule->m_sTarget = target;
    rule->m_sPage = page;
    return rule;
}

inline Bytes Stored(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
    return file.Detach();
}

inline void Loaded(Bytes bytes, const std::function<void(CArchive&)>& read)
{
    CMemFile file(std::move(bytes));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

inline Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A 32-bit little-endian value.
inline Bytes Int32(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// A short text in the archive's form: one length byte, then the bytes.
inline Bytes Text(const std::string& text)
{
    Bytes bytes{static_cast<std::uint8_t>(text.size())};
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

// A 20-byte schema key block.
inline Bytes KeyBlock(const std::string& key)
{
    Bytes bytes = BytesOf(key);
    bytes.push_back(0);
    bytes.resize(20, 'X');
    return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
