#pragma once

// One alias of a site: an address prefix (the alias) and the prefix it stands for (the
// reference).

#include "framework/Object.h"

#include <string>

class CAlias : public CObject {
    FW_DECLARE_SERIAL(CAlias)

public:
    CAlias() = default;
    CAlias(std::string alias, std::string reference);
    CAlias(const CAlias& other);
    CAlias& operator=(const CAlias& other);
    ~CAlias() override = default;

    // The alias text, then the reference text, as framework texts.
    void Serialize(CArchive& ar) override;

    bool operator==(const CAlias& other) const;

    std::string m_sAlias;
    std::string m_sReference;
};
