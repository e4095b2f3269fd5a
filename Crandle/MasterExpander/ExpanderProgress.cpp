// The worker's parser and its progress messages.

#include "Expander.h"

#include "Parse.h"
#include "VFileParseSource.h"

std::unique_ptr<CParse> CExpander::makeParser()
{
    auto source = std::make_unique<CVFileParseSource>(*m_pReader);
    m_pSource = source.get();
    return std::make_unique<CParse>(nullptr, std::move(source));
}

void sendThreadProgress(CSiteManager*, std::uint32_t, int, const std::string&)
{
}
