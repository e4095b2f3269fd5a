#pragma once

// Archived records cross the bus as byte arrays; inside the engine they live in streams.

#include "com/ComPtr.h"
#include "com/Stream.h"

#include <cstdint>
#include <vector>

// Every byte of the stream from its beginning; the position is left at the end. Empty for
// a null stream.
std::vector<std::uint8_t> BytesOfStream(IStream* stream);
// A new memory stream holding the bytes, positioned at its beginning; null on failure.
ComPtr<IStream> StreamOfBytes(const std::vector<std::uint8_t>& bytes);
