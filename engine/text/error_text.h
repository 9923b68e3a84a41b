// How the program's default error display words an error's message, which the command line
// repeats for the errors it shares with the window.
#pragma once

#include <string>
#include <string_view>

namespace tervane {

// The UTF-8 message with "." added when its last character sorts after "." (every byte of a
// character beyond ASCII does). Never fails.
inline std::string ErrorDisplayText(std::string_view utf8_message) {
  std::string text(utf8_message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace tervane
