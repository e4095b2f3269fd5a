#pragma once

// The bytes of a stream and a stream over bytes: how streams cross a connection that carries
// byte arrays (the engine's bus interfaces send an archived object as its bytes).

#include "ComPtr.h"
#include "Stream.h"

#include <cstdint>
#include <vector>

// A new memory stream holding bytes, positioned at its beginning; null when bytes is empty
// (no stream was sent) or no stream could be made.
ComPtr<IStream> StreamFromBytes(const std::vector<std::uint8_t>& bytes);

// Every byte of the stream from its beginning; empty for a null stream. The stream's
// position is left at its end.
std::vector<std::uint8_t> BytesOfStream(IStream* stream);
