#pragma once

// A key-to-value table read from a comma-separated text file: one "key,value" pair a line,
// keys compared without regard to case (stored in lower case), kept in key order.

#include "TextOrResource.h"

#include <map>
#include <string>
#include <vector>

class CKeyValueMap {
public:
    // Keys and values are read up to this many characters; the rest of each is skipped.
    static constexpr std::size_t kMaxField = 199;

    // An empty map; with a file name, Load of that file.
    explicit CKeyValueMap(const std::string& fileName = {});

    // Remembers the file name, empties the map and, when the file exists, reads it with
    // Parse; false when it does not exist or Parse stopped at a repeated key.
    bool Load(const std::string& fileName);
    // Reads the remembered file: a key up to the next "," and a value up to the end of the
    // line, for every line. A key that is already present ends the reading with false; the
    // pairs before it stay. A line without a "," is skipped.
    bool Parse();
    // Inserts the pair with the key in lower case; false when the key is present.
    bool Insert(const std::string& key, const std::string& value);
    // The value of the key (any case; a text or a string-table number); an empty value and
    // false when it is missing.
    bool Lookup(const TextOrResource& key, std::string& value) const;
    // Appends every key, in key order.
    void Keys(std::vector<std::string>& keys) const;

    const std::string& FileName() const { return m_sFileName; }
    std::size_t Size() const { return m_map.size(); }

private:
    std::map<std::string, std::string> m_map;
    std::string m_sFileName;
};
