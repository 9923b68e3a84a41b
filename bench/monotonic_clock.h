// The clock every timing of the benchmark uses.
#pragma once

#include <time.h>  // NOLINT(modernize-deprecated-headers): POSIX declares clock_gettime here

namespace tervane::bench {

// Seconds on the monotonic clock, which no clock adjustment moves.
inline double MonotonicSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace tervane::bench
