// The progress lines a run writes, as the window shows them.
#pragma once

#include <string>
#include <string_view>

namespace tervane::window_test {

inline std::wstring OpenedLine(std::wstring_view path) {
  return L"Октрыли файл: " + std::wstring(path) + L"...";
}

inline constexpr wchar_t kSearchLine[] = L"Поиск м замена...";

inline std::wstring FoundLine(std::wstring_view key, int line, std::wstring_view value) {
  return L"Найден " + std::wstring(key) + L" в строке " + std::to_wstring(line) +
         L" c параметром " + std::wstring(value);
}

inline std::wstring ChangedLine(std::wstring_view replacement) {
  return L"Изменён на " + std::wstring(replacement);
}

}  // namespace tervane::window_test
