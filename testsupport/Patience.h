#pragma once

// How much longer tests wait for work to end in this build. Under ThreadSanitizer every
// program runs several times slower (loading the report libraries alone takes tens of
// seconds on a busy machine), so limits meant to catch only a hang grow with it.

namespace testsupport {

#if defined(__SANITIZE_THREAD__)
inline constexpr int kPatienceFactor = 5;
#else
inline constexpr int kPatienceFactor = 1;
#endif

}  // namespace testsupport
