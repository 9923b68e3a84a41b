// The program's default error display: where an error that leaves a message handler ends up.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tervane {

// The program's title: the main window's caption and the caption of the error display.
inline constexpr wchar_t kApplicationTitle[] = L"Tervane line changer";

// The text the error display shows for a UTF-8 message: the message, with "." added when its last
// character sorts after ".".
std::wstring ErrorDisplayText(std::string_view utf8_message);

// Shows the error's message in an error box modal to the whole program; returns when dismissed.
void ShowDefaultError(const std::exception& error);

}  // namespace tervane
