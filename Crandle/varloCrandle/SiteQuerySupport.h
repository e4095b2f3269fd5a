#pragma once

// What the engine's query methods share: asking the current site manager, taking objects
// from their callers' streams and handing objects out in fresh streams.

#include "ObjectStream.h"
#include "SiteManager.h"

#include "com/ComPtr.h"
#include "com/HResult.h"
#include "com/Stream.h"
#include "framework/Object.h"

#include <memory>
#include <type_traits>

// Answers E_FAIL when there is no site manager, never touching it; otherwise asks it and
// answers what ask answers, S_OK when ask answers nothing.
template <class Ask>
HRESULT AskSiteManager(const std::shared_ptr<CSiteManager>& manager, Ask&& ask)
{
    if (!manager)
        return E_FAIL;
    if constexpr (std::is_void_v<std::invoke_result_t<Ask, CSiteManager&>>) {
        ask(*manager);
        return S_OK;
    } else {
        return ask(*manager);
    }
}

namespace querystreams {

// Fills object from the stream; a null stream leaves it as made. False when the stream does
// not hold such an object.
inline bool Read(CObject& object, IStream* stream)
{
    return UTL::ArchiveFromStream(object, stream, false);
}

// A fresh stream with the object's archive, positioned at its beginning; E_FAIL (stream
// null) when none could be made.
inline HRESULT Write(CObject& object, ComPtr<IStream>& stream)
{
    stream = UTL::CreateStream(object);
    return stream ? S_OK : E_FAIL;
}

}  // namespace querystreams
