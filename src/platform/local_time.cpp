#include "platform/local_time.h"

namespace tavro::platform {

LocalTime localTimeNow() {
  std::tm fields{};
  toLocalTime(std::time(nullptr), fields);
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

}  // namespace tavro::platform
