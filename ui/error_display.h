// The program's default error display: where an error that leaves a message handler ends up.
#pragma once

#include <string>
#include <string_view>

namespace tervane {

// Shows a UTF-8 error message in an error box modal to the whole program, worded as
// ErrorDisplayText says; returns when the box is dismissed.
void ShowError(std::string_view utf8_message);

// Shows the exception being handled as ShowError does: its what() for a std::exception,
// kUnknownErrorMessage for anything else. Call it only inside a catch block.
void ShowCurrentError();

}  // namespace tervane
