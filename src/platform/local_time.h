#pragma once

#include <ctime>

namespace tavro::platform {

// Calendar fields of the current local time.
struct LocalTime {
  int year;    // e.g. 2026
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 60
};

LocalTime localTimeNow();

// The thread-safe form of localtime that the platform offers.
void toLocalTime(std::time_t time, std::tm& fields);

}  // namespace tavro::platform
