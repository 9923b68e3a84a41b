/*
 * Starts from an empty string, which the platform's own AppendDisplayText fills.
 */
#include "display_text.h"

namespace tervane {

std::string DisplayText(std::string_view data_bytes) {
  std::string out;
  AppendDisplayText(data_bytes, out);
  return out;
}

}  // namespace tervane
