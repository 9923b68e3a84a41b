// The local time in a kept copy's name, on POSIX systems.
#include <ctime>

#include "kept_copies.h"

namespace tervane {

std::string LocalTimeInName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!::localtime_r(&now, &local)) return "0000-00-00 00.00.00";
  const auto at = [](int value, std::size_t width) {
    return Padded(static_cast<std::uint64_t>(value < 0 ? 0 : value), width);
  };
  return at(local.tm_year + 1900, 4) + '-' + at(local.tm_mon + 1, 2) + '-' + at(local.tm_mday, 2) +
         ' ' + at(local.tm_hour, 2) + '.' + at(local.tm_min, 2) + '.' + at(local.tm_sec, 2);
}

}  // namespace tervane
