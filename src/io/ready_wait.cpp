#include "io/ready_wait.h"

#include <cstdint>

#include "core/stopwatch.h"
#include "core/exception.h"

namespace tavro {

void waitForReadyBit(IIO& io, double timeoutSeconds) {
  constexpr uint16_t kReadyBit = 0x10;
  Stopwatch watch;
  watch.start();
  uint16_t statusByte = 0;
  // The bound is at least 1 s, so it cannot have passed before the first read.
  io.readStatusByte(&statusByte);
  while (!(statusByte & kReadyBit)) {
    if (watch.getElapsedTime() > timeoutSeconds) {
      throw IOException(timeoutSeconds, statusByte, kReadyBit, io.getAddress());
    }
    io.readStatusByte(&statusByte);
  }
}

}  // namespace tavro
