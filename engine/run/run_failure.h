// The failure that ends a run after the open test, from whichever of its steps it comes.
#pragma once

#include <string>
#include <string_view>

#include "file_system.h"
#include "run_texts.h"

namespace tervane {

// A failure after the open test; the run undoes what it did and reports it. Thrown by the run's
// steps, caught by the run.
struct RunFailure {
  std::string_view what;
  std::string system_message;
  std::string_view outcome = kLeftUnchanged;
  // What follows outcome: where the file now is, when outcome names a place.
  std::string outcome_tail = {};
};

// Throws RunFailure{what, status.message} when status failed.
inline void ThrowIfFailed(const FsStatus& status, std::string_view what) {
  if (!status.ok()) throw RunFailure{what, status.message};
}

}  // namespace tervane
