// The computer's calendar, and readings of a monotonic clock.
#pragma once

#include <chrono>
#include <functional>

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

// Readings of a monotonic clock, as time since any fixed moment. Displays that
// pace themselves take one, so that tests can set the time by hand.
using MonotonicClock = std::function<std::chrono::nanoseconds()>;

inline MonotonicClock steady_clock_reading() {
  return [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  };
}

}  // namespace tessel
