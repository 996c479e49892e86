#include "platform/local_time.h"

namespace tavro::platform {

void toLocalTime(std::time_t time, std::tm& fields) { localtime_s(&fields, &time); }

}  // namespace tavro::platform
