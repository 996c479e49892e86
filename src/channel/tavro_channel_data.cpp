// The module channel's run status and measured data.

#include "channel/tavro_channel.h"
#include "core/exception.h"

namespace tavro {

void TAVROChannel::compile() { Channel::compile(); }

void TAVROChannel::execute() { Channel::execute(); }

void TAVROChannel::getChannelStatus(int32_t*, double*, double*) {
  throw GeneralException("Internal error occurs.");
}
void TAVROChannel::getMeasureValueSize(int32_t*, int32_t*) {
  throw GeneralException("Internal error occurs.");
}
void TAVROChannel::getMeasureValue(int32_t, double*) {
  throw GeneralException("Internal error occurs.");
}
void TAVROChannel::getMeasureValues(int32_t, int32_t*, double*) {
  throw GeneralException("Internal error occurs.");
}
void TAVROChannel::getCompletedMeasureEventSize(int32_t*, int32_t*) {
  throw GeneralException("Internal error occurs.");
}
void TAVROChannel::isMeasureEventCompleted(const char*, const char*, int32_t, int64_t, int32_t,
                                           int32_t*, int32_t*, int32_t*, int32_t*) {
  throw GeneralException("Internal error occurs.");
}

}  // namespace tavro
