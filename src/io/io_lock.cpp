#include "io/io_lock.h"

namespace tavro {

IOLock::IOLock(IIO* io) : io(io) { io->lock(); }

IOLock::IOLock(IIO* io, double wantedSeconds) : io(io) {
  if (wantedSeconds > io->getTimeout()) {
    savedTimeout = io->getTimeout();
    io->setTimeout(wantedSeconds);
  }
  try {
    io->lock();
  } catch (...) {
    restoreTimeout();
    throw;
  }
}

IOLock::~IOLock() {
  if (!held) return;
  // The exchange did not reach release(): an exception is leaving it, and that one goes on.
  try {
    io->unlock();
  } catch (...) {
  }
  restoreTimeout();
}

void IOLock::release() {
  held = false;
  try {
    io->unlock();
  } catch (...) {
    restoreTimeout();
    throw;
  }
  restoreTimeout();
}

void IOLock::restoreTimeout() {
  if (savedTimeout > 0.0) io->setTimeout(savedTimeout);
}

}  // namespace tavro
