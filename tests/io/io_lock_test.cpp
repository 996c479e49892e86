#include "io/io_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/exception.h"
#include "fake_io.h"
#include "io/toggle_guard.h"

namespace tavro {
namespace {

TEST(IOLockTest, LocksForTheScopeAndUnlocksAtItsEnd) {
  FakeIO io;
  {
    IOLock guard(&io);
    EXPECT_EQ(io.calls, std::vector<std::string>{"lock"});
  }
  EXPECT_EQ(io.calls, (std::vector<std::string>{"lock", "unlock"}));
}

TEST(IOLockTest, LongerWaitIsSetForTheScopeAndSetBackOnEveryWayOut) {
  FakeIO io;
  {
    IOLock guard(&io, 600.0);
    EXPECT_EQ(io.getTimeout(), 600.0);
  }
  EXPECT_EQ(io.getTimeout(), 100.0);

  EXPECT_THROW(
      {
        IOLock guard(&io, 600.0);
        throw CommandException("in the exchange");
      },
      CommandException);
  EXPECT_EQ(io.getTimeout(), 100.0);

  io.lockFailure = [] { throw IOException("viLock", -1); };
  EXPECT_THROW(IOLock(&io, 600.0), IOException);
  EXPECT_EQ(io.getTimeout(), 100.0);
  io.lockFailure = nullptr;

  io.unlockFailure = [] { throw IOException("viUnlock", -1); };
  EXPECT_THROW({ IOLock guard(&io, 600.0); }, IOException);
  EXPECT_EQ(io.getTimeout(), 100.0);
}

TEST(IOLockTest, ShorterWaitLeavesTheTimeoutAlone) {
  FakeIO io;
  io.setTimeout(700.0);
  {
    IOLock guard(&io, 600.0);
    EXPECT_EQ(io.getTimeout(), 700.0);
  }
  EXPECT_EQ(io.getTimeout(), 700.0);
  io.setTimeout(50.0);
  { IOLock guard(&io, 50.0); }
  EXPECT_EQ(io.getTimeout(), 50.0);
}

TEST(IOLockTest, UnlockFailureIsRaisedOnlyWhenNothingElseIsLeavingTheScope) {
  FakeIO io;
  io.unlockFailure = [] { throw IOException("viUnlock", -1073807360); };
  try {
    IOLock guard(&io);
  } catch (const IOException& error) {
    EXPECT_EQ(error.getMessage(), "viUnlock returned -1073807360.");
  }
  try {
    IOLock guard(&io);
    throw CommandException("first");
  } catch (const CommandException& error) {
    EXPECT_EQ(error.getMessage(), "first");
  }
  // Also inside a handler, where an exception is already being handled but none is leaving.
  try {
    throw std::runtime_error("handled");
  } catch (const std::exception&) {
    EXPECT_THROW({ IOLock guard(&io); }, IOException);
  }
}

TEST(ToggleGuardTest, InvertsForTheScopeOnly) {
  bool check = true;
  {
    ToggleGuard off(&check);
    EXPECT_FALSE(check);
  }
  EXPECT_TRUE(check);
  try {
    ToggleGuard off(&check);
    throw IOException("viVScanf", -1);
  } catch (const IOException&) {
  }
  EXPECT_TRUE(check);
}

}  // namespace
}  // namespace tavro
