#pragma once

// One active-content entry of a page: its texts in order and a flag. The value type of the
// active-page map of old site maps and of the active-content entries of graph nodes.

#include "framework/Object.h"

#include <cstdint>
#include <string>
#include <vector>

class CActivePageNode : public CObject {
    FW_DECLARE_SERIAL(CActivePageNode)

public:
    CActivePageNode() = default;
    CActivePageNode(const CActivePageNode& other);
    CActivePageNode& operator=(const CActivePageNode& other);
    ~CActivePageNode() override = default;

    // The texts as a framework string list (collection count, then each text), then the
    // flag as 32 bits. While the site-map file version is 2 or lower, every text is turned
    // to forward slashes after storing or loading.
    void Serialize(CArchive& ar) override;

    bool operator==(const CActivePageNode& other) const;

    std::int32_t m_nFlag = 0;  // 0 or 1
    std::vector<std::string> m_lstStrings;
};
