/*
 * Reads today's date through GetLocalTime, which reports no failure, so none is returned.
 */
#include <windows.h>

#include "platform/clock.h"

namespace tessel {

OsResult<CalendarDate> local_date() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return CalendarDate{local.wYear, local.wMonth, local.wDay};
}

}  // namespace tessel
