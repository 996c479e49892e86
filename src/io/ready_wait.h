#pragma once

#include "io/iio.h"

namespace tavro {

// Reads the status byte through the IIO (so a due error-queue drain runs and may raise) until
// the ready bit 0x10 is set; at least one read. Once more than timeoutSeconds have passed
// without the bit, raises the timeout IOException naming the bound, the last status byte and
// the IIO's address.
//
// Each pass is one status-byte read and one counter read; nothing is allocated or formatted
// unless the wait fails.
void waitForReadyBit(IIO& io, double timeoutSeconds);

}  // namespace tavro
