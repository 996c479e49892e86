// The status byte: the ready bit 0x10 with the busy times, and the error bit 0x20 by policy.
#include <chrono>
#include <thread>

#include "sim_fixture.h"

namespace tavsim_test {
namespace {

using StatusByteTest = SimTest;

TEST_F(StatusByteTest, ErrorBitFollowsThePolicy) {
  struct Case {
    TavsimErrorBitPolicy policy;
    int announced;  // -1: nothing queued
    uint16_t byte;
  };
  const Case cases[] = {
      {TAVSIM_ERROR_BIT_PER_ENTRY, -1, 0x10}, {TAVSIM_ERROR_BIT_PER_ENTRY, 0, 0x10},
      {TAVSIM_ERROR_BIT_PER_ENTRY, 1, 0x30},  {TAVSIM_ERROR_BIT_ANY_QUEUED, -1, 0x10},
      {TAVSIM_ERROR_BIT_ANY_QUEUED, 0, 0x30}, {TAVSIM_ERROR_BIT_NEVER, 1, 0x10},
      {TAVSIM_ERROR_BIT_STUCK, -1, 0x30},
  };
  for (const Case& c : cases) {
    tavsim_reset();
    ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
    ASSERT_EQ(viOpen(rm_, "PnH9020M", VI_NULL, VI_NULL, &vi_), VI_SUCCESS);
    ASSERT_EQ(tavsim_setErrorBitPolicy(c.policy), 0);
    if (c.announced >= 0) {
      ASSERT_EQ(tavsim_queueError(-222, "Data out of range", c.announced), 0);
    }
    EXPECT_EQ(statusByte(), c.byte) << c.policy << " " << c.announced;
  }
  EXPECT_EQ(tavsim_setErrorBitPolicy(static_cast<TavsimErrorBitPolicy>(9)), -1);
}

TEST_F(StatusByteTest, ReadingTheLastAnnouncedEntryClearsTheBit) {
  tavsim_queueError(-100, "Command error", 0);
  tavsim_queueError(-222, "Data out of range", 1);
  EXPECT_EQ(statusByte(), 0x30);
  EXPECT_EQ(query("ERRX?\n"), "-100,\"Command error\"\n");
  EXPECT_EQ(statusByte(), 0x30);
  EXPECT_EQ(query("ERRX?\n"), "-222,\"Data out of range\"\n");
  EXPECT_EQ(statusByte(), 0x10);
}

TEST_F(StatusByteTest, BusyForAGivenNumberOfPollsOrForever) {
  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_NOW, nullptr, 2, 0.0), 0);
  EXPECT_EQ(statusByte(), 0);
  EXPECT_EQ(statusByte(), 0);
  EXPECT_EQ(statusByte(), 0x10);

  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_NOW, nullptr, TAVSIM_FOREVER, 0.0), 0);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(statusByte(), 0);
  tavsim_clearFaults();
  EXPECT_EQ(statusByte(), 0x10);

  EXPECT_EQ(tavsim_setBusy(TAVSIM_BUSY_NOW, nullptr, -2, 0.0), -1);
  EXPECT_EQ(tavsim_setBusy(TAVSIM_BUSY_NOW, nullptr, 1, -1.0), -1);
}

TEST_F(StatusByteTest, BusyAfterMatchingCommandsOnly) {
  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_AFTER_COMMAND, "QJVR", 1, 0.0), 0);
  send("QJMDC 101,1\n");
  EXPECT_EQ(statusByte(), 0x10);
  for (int round = 0; round < 2; ++round) {
    send("QJVR 101,1\n");
    EXPECT_EQ(statusByte(), 0) << round;
    EXPECT_EQ(statusByte(), 0x10) << round;
  }
}

TEST_F(StatusByteTest, BusyAfterTheReplyHasBeenRead) {
  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_AFTER_REPLY, "*TST?", 1, 0.0), 0);
  send("*TST? 0\n");
  EXPECT_EQ(statusByte(), 0x10) << "the reply is ready at once";
  int result = -1;
  ASSERT_EQ(scan(vi_, "%d", &result), VI_SUCCESS);
  EXPECT_EQ(statusByte(), 0x10) << "not read to its end yet";
  char rest[8];
  ASSERT_EQ(scan(vi_, "%t", rest), VI_SUCCESS);
  EXPECT_EQ(statusByte(), 0);
  EXPECT_EQ(statusByte(), 0x10);
}

TEST_F(StatusByteTest, BusyForWallClockTime) {
  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_NOW, nullptr, 0, 0.03), 0);
  EXPECT_EQ(statusByte(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(statusByte(), 0x10);
}

}  // namespace
}  // namespace tavsim_test
