#include "io/io_lock.h"

#include <exception>

namespace tavro {

IOLock::IOLock(IIO* io) : io(io), exceptionsAtStart(std::uncaught_exceptions()) { io->lock(); }

IOLock::IOLock(IIO* io, double wantedSeconds)
    : io(io), exceptionsAtStart(std::uncaught_exceptions()) {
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

IOLock::~IOLock() noexcept(false) {
  try {
    io->unlock();
  } catch (...) {
    restoreTimeout();
    if (std::uncaught_exceptions() > exceptionsAtStart) return;
    throw;
  }
  restoreTimeout();
}

void IOLock::restoreTimeout() {
  if (savedTimeout > 0.0) io->setTimeout(savedTimeout);
}

}  // namespace tavro
