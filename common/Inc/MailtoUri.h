#pragma once

// Mail addresses: always keyed in lower case ("mailto:" and the address).

#include "Uri.h"

class CMailtoUri : public CUri {
public:
    CMailtoUri(std::string_view text, std::string_view fullText);
    ~CMailtoUri() override;
    std::unique_ptr<CUri> clone() const override;
};
