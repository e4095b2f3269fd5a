#pragma once

// A list of texts that crosses component interfaces as one archived object (the broken links
// of a page, its place holders, the known servers of a scan).

#include "framework/Object.h"

#include <string>
#include <utility>
#include <vector>

class CStringArray : public CObject {
    FW_DECLARE_SERIAL(CStringArray)

public:
    CStringArray() = default;
    explicit CStringArray(std::vector<std::string> texts) : m_texts(std::move(texts)) {}
    CStringArray(const CStringArray& other) : CObject(other), m_texts(other.m_texts) {}
    CStringArray& operator=(const CStringArray& other);
    ~CStringArray() override = default;

    // The framework's collection form: the count (16 bits, or 0xFFFF and 32 bits), then the
    // texts. Loading replaces the texts; a count the data left cannot hold raises
    // CArchiveException before anything is allocated.
    void Serialize(CArchive& ar) override;

    std::vector<std::string> m_texts;
};
