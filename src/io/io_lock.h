#pragma once

#include "io/iio.h"

namespace tavro {

// Holds the instrument's exclusive lock for one command exchange, optionally with a longer
// status-wait bound.
//
// The second form raises the IIO's timeout to the wanted seconds when it is lower, and sets it
// back when the lock is given up, also when locking or unlocking fails.
//
// The exchange gives the lock up with release() at the end of its happy path; that is where a
// failed unlock raises its IOException. A lock not released by then (the scope is being left
// by an exception) is given up by the destructor, which never throws: the unlock failure is
// dropped and the exception that is leaving goes on.
class IOLock {
 public:
  explicit IOLock(IIO* io);
  IOLock(IIO* io, double wantedSeconds);
  ~IOLock();
  IOLock(const IOLock&) = delete;
  IOLock& operator=(const IOLock&) = delete;

  // Unlocks and sets the timeout back; IOException when the unlock fails (the timeout is set
  // back all the same). Called once; the destructor then does nothing more.
  void release();

 private:
  void restoreTimeout();

  IIO* io;
  double savedTimeout = 0.0;  // 0.0: nothing to set back
  bool held = true;
};

}  // namespace tavro
