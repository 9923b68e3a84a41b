// The program's default error display: where an error that leaves a message handler ends up.
#pragma once

#include <string>
#include <string_view>

namespace tervane {

// The program's title: the main window's caption and the caption of the error display.
inline constexpr wchar_t kApplicationTitle[] = L"Tervane line changer";

// The text the error display shows for a UTF-8 message: the message, with "." added when its last
// character sorts after ".".
std::wstring ErrorDisplayText(std::string_view utf8_message);

// The message the error display shows for an exception that is no std::exception.
inline constexpr char kUnknownErrorMessage[] = "Unexpected error";

// Shows the exception being handled in an error box modal to the whole program: its what() for a
// std::exception, kUnknownErrorMessage for anything else. Call it only inside a catch block;
// returns when the box is dismissed.
void ShowCurrentError();

}  // namespace tervane
