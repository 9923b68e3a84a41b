// Conversions between UTF-8, the engine's text, and UTF-16, the W functions' text, on Windows.
// None of them fails: ill-formed input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace tervane {

// UTF-8 to UTF-16.
std::wstring Utf8ToWide(std::string_view utf8);

// Appends UTF-8 as UTF-16 to out.
void AppendUtf8AsWide(std::string_view utf8, std::wstring& out);

// UTF-16 to bytes of a Windows code page (CP_ACP, CP_UTF8, ...).
std::string WideToCodePage(std::wstring_view wide, unsigned code_page);

// UTF-16 to UTF-8.
std::string WideToUtf8(std::wstring_view wide);

}  // namespace tervane
