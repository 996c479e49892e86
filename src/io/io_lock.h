#pragma once

#include "io/iio.h"

namespace tavro {

// Holds the instrument's exclusive lock for one command exchange, optionally with a longer
// status-wait bound.
//
// The second form raises the IIO's timeout to the wanted seconds when it is lower, and sets it
// back at the end of the scope, also when locking or unlocking fails. A failed unlock raises
// its IOException only when the scope ends normally; while an exception is already leaving
// the scope, that exception goes on and the unlock failure is dropped.
class IOLock {
 public:
  explicit IOLock(IIO* io);
  IOLock(IIO* io, double wantedSeconds);
  ~IOLock() noexcept(false);
  IOLock(const IOLock&) = delete;
  IOLock& operator=(const IOLock&) = delete;

 private:
  void restoreTimeout();

  IIO* io;
  double savedTimeout = 0.0;  // 0.0: nothing to set back
  int exceptionsAtStart;
};

}  // namespace tavro
