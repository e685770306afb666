// The computer's calendar.
#pragma once

#include "platform/os_error.h"

namespace tessel {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  bool operator==(const CalendarDate&) const = default;
};

// Today's date in the computer's current time zone, daylight saving included.
OsResult<CalendarDate> local_date();

}  // namespace tessel
