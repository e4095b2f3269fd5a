#pragma once

// An ordered set of distinct texts (byte order), such as the distinct values of a report
// field.

#include "framework/Object.h"

#include <cstddef>
#include <set>
#include <string>

class TStringSet : public CObject {
    FW_DECLARE_SERIAL(TStringSet)

public:
    using Texts = std::set<std::string>;

    TStringSet() = default;
    TStringSet(const TStringSet& other) : CObject(other), m_texts(other.m_texts) {}
    TStringSet& operator=(const TStringSet& other);
    ~TStringSet() override = default;

    // True when the text was not held yet.
    bool Insert(const std::string& text) { return m_texts.insert(text).second; }
    bool Contains(const std::string& text) const { return m_texts.contains(text); }
    std::size_t GetSize() const { return m_texts.size(); }
    bool IsEmpty() const { return m_texts.empty(); }
    void RemoveAll() { m_texts.clear(); }
    Texts::const_iterator begin() const { return m_texts.begin(); }
    Texts::const_iterator end() const { return m_texts.end(); }

    bool operator==(const TStringSet& other) const { return m_texts == other.m_texts; }

    // A 32-bit count, then the texts in ascending order. Loading empties the set and inserts
    // the texts read; a count of 0 reads none, a negative count raises
    // CArchiveException(generic), a count the data left cannot hold
    // CArchiveException(endOfFile).
    void Serialize(CArchive& ar) override;

private:
    Texts m_texts;
};
