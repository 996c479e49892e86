#include "io/io_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <type_traits>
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
  // Released at the end of the exchange, the lock is given up once.
  {
    IOLock guard(&io);
    guard.release();
    EXPECT_EQ(io.calls, (std::vector<std::string>{"lock", "unlock", "lock", "unlock"}));
  }
  EXPECT_EQ(io.calls, (std::vector<std::string>{"lock", "unlock", "lock", "unlock"}));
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
  EXPECT_THROW(
      {
        IOLock guard(&io, 600.0);
        guard.release();
      },
      IOException);
  EXPECT_EQ(io.getTimeout(), 100.0);
  EXPECT_NO_THROW({ IOLock guard(&io, 600.0); });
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

// The release at the end of the happy path raises a failed unlock; the destructor, which gives
// the lock up when an exception leaves the exchange, drops it, so a lock beside another guard
// that throws, or held as a member, never ends the program.
TEST(IOLockTest, UnlockFailureIsRaisedByTheReleaseOnly) {
  static_assert(std::is_nothrow_destructible_v<IOLock>);
  FakeIO io;
  io.unlockFailure = [] { throw IOException("viUnlock", -1073807360); };
  try {
    IOLock guard(&io);
    guard.release();
    ADD_FAILURE() << "the unlock failure was not raised";
  } catch (const IOException& error) {
    EXPECT_EQ(error.getMessage(), "viUnlock returned -1073807360.");
  }
  try {
    IOLock guard(&io);
    throw CommandException("first");
  } catch (const CommandException& error) {
    EXPECT_EQ(error.getMessage(), "first");
  }
  // Two locks left by an exception: both unlock, both failures are dropped.
  try {
    IOLock outer(&io);
    IOLock inner(&io);
    throw CommandException("second");
  } catch (const CommandException& error) {
    EXPECT_EQ(error.getMessage(), "second");
  }
  EXPECT_EQ(std::count(io.calls.begin(), io.calls.end(), "unlock"), 4);
  // Also inside a handler, where an exception is already being handled but none is leaving.
  try {
    throw std::runtime_error("handled");
  } catch (const std::exception&) {
    EXPECT_THROW(
        {
          IOLock guard(&io);
          guard.release();
        },
        IOException);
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
