#include "platform/local_time.h"

namespace tavro::platform {

void toLocalTime(std::time_t time, std::tm& fields) { localtime_r(&time, &fields); }

}  // namespace tavro::platform
