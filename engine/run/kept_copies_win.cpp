// The local time in a kept copy's name, on Windows.
#include <windows.h>

#include "kept_copies.h"

namespace tervane {

std::string LocalTimeInName() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  return Padded(local.wYear, 4) + '-' + Padded(local.wMonth, 2) + '-' + Padded(local.wDay, 2) +
         ' ' + Padded(local.wHour, 2) + '.' + Padded(local.wMinute, 2) + '.' +
         Padded(local.wSecond, 2);
}

}  // namespace tervane
