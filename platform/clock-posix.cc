#include <cerrno>
#include <ctime>

#include "platform/clock.h"

namespace tessel {

OsResult<CalendarDate> local_date() {
  std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return Unexpected{last_os_error()};
  // localtime_r need not read TZ again by itself; tzset makes a changed TZ count.
  tzset();
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return Unexpected{OsError{errno != 0 ? errno : EOVERFLOW}};
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace tessel
