// Fault injection: failing VISA functions, replaced replies, and what clearFaults ends.
#include <functional>

#include "sim_fixture.h"

namespace tavsim_test {
namespace {

class FaultTest : public SimTest {
 protected:
  // One ordinary call of each VISA function, on the fixture's sessions.
  ViStatus call(TavsimFunction function) {
    ViSession session = VI_NULL;
    ViUInt16 byte = 0;
    ViUInt32 count = 0;
    ViByte buffer[8] = {};
    char text[16];
    switch (function) {
      case TAVSIM_VI_OPEN_DEFAULT_RM:
        return viOpenDefaultRM(&session);
      case TAVSIM_VI_OPEN:
        return viOpen(rm_, "PnH9020M", VI_NULL, VI_NULL, &session);
      case TAVSIM_VI_CLOSE:
        viOpen(rm_, "PnH9020M", VI_NULL, VI_NULL, &session);
        return viClose(session);
      case TAVSIM_VI_SET_ATTRIBUTE:
        return viSetAttribute(vi_, VI_ATTR_TMO_VALUE, 30000);
      case TAVSIM_VI_LOCK: {
        ViStatus status = viLock(vi_, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL);
        viUnlock(vi_);
        return status;
      }
      case TAVSIM_VI_UNLOCK:
        viLock(vi_, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL);
        return viUnlock(vi_);
      case TAVSIM_VI_VPRINTF:
        return print(vi_, "QJVR 101,%d\n", 3);
      case TAVSIM_VI_VSCANF:
        print(vi_, "*TST? 0\n");
        return scan(vi_, "%t", text);
      case TAVSIM_VI_WRITE:
        return viWrite(vi_, reinterpret_cast<ViConstBuf>("QJVR 101,3\n"), 11, &count);
      case TAVSIM_VI_READ:
        print(vi_, "*TST? 0\n");
        return viRead(vi_, buffer, sizeof buffer, &count);
      case TAVSIM_VI_READ_STB:
        return viReadSTB(vi_, &byte);
      case TAVSIM_FUNCTION_COUNT:
        break;
    }
    return VI_ERROR_SYSTEM_ERROR;
  }
};

TEST_F(FaultTest, EachFunctionFailsOnceWithTheGivenStatus) {
  for (int f = 0; f < TAVSIM_FUNCTION_COUNT; ++f) {
    TavsimFunction function = static_cast<TavsimFunction>(f);
    ASSERT_EQ(tavsim_failFunction(function, -42 - f, 0, 1), 0);
    EXPECT_EQ(call(function), -42 - f) << f;
    EXPECT_GE(call(function), VI_SUCCESS) << f;
  }
}

TEST_F(FaultTest, FailedCallsHaveNoEffect) {
  int32_t sessions = tavsim_openSessionCount();
  tavsim_failFunction(TAVSIM_VI_OPEN_DEFAULT_RM, -1, 0, 1);
  tavsim_failFunction(TAVSIM_VI_OPEN, -2, 0, 1);
  ViSession session = 77;
  EXPECT_EQ(viOpenDefaultRM(&session), -1);
  EXPECT_EQ(session, ViSession(VI_NULL));
  EXPECT_EQ(viOpen(rm_, "PnH9020M", VI_NULL, VI_NULL, &session), -2);
  EXPECT_EQ(session, ViSession(VI_NULL));
  EXPECT_EQ(tavsim_openSessionCount(), sessions);

  tavsim_failFunction(TAVSIM_VI_VPRINTF, -3, 0, 1);
  tavsim_failFunction(TAVSIM_VI_LOCK, -4, 0, 1);
  EXPECT_EQ(call(TAVSIM_VI_VPRINTF), -3);
  EXPECT_EQ(setting(101, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE), 0);
  EXPECT_EQ(viLock(vi_, VI_EXCLUSIVE_LOCK, 2000, VI_NULL, VI_NULL), -4);
  EXPECT_EQ(tavsim_lockDepth(), 0);
}

TEST_F(FaultTest, SkipAndTimesChooseTheFailingCalls) {
  ASSERT_EQ(tavsim_failFunction(TAVSIM_VI_READ_STB, -5, 1, 2), 0);
  std::vector<ViStatus> statuses;
  for (int i = 0; i < 4; ++i) statuses.push_back(call(TAVSIM_VI_READ_STB));
  EXPECT_EQ(statuses, (std::vector<ViStatus>{VI_SUCCESS, -5, -5, VI_SUCCESS}));

  ASSERT_EQ(tavsim_failFunction(TAVSIM_VI_UNLOCK, -6, 0, TAVSIM_ALWAYS), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(viUnlock(vi_), -6);
  tavsim_clearFaults();
  EXPECT_EQ(viUnlock(vi_), VI_ERROR_SESN_NLOCKED);

  EXPECT_EQ(tavsim_failFunction(TAVSIM_FUNCTION_COUNT, -1, 0, 1), -1);
  EXPECT_EQ(tavsim_failFunction(TAVSIM_VI_READ, 0, 0, 1), -1);
  EXPECT_EQ(tavsim_failFunction(TAVSIM_VI_READ, -1, -1, 1), -1);
}

TEST_F(FaultTest, AFailingStatusReadStillWritesTheByte) {
  tavsim_queueError(-222, "Data out of range", 1);
  tavsim_failFunction(TAVSIM_VI_READ_STB, -9, 0, 1);
  ViUInt16 byte = 0;
  EXPECT_EQ(viReadSTB(vi_, &byte), -9);
  EXPECT_EQ(byte, 0x30);
}

TEST_F(FaultTest, RepliesCanBeReplacedOrRemoved) {
  ASSERT_EQ(tavsim_replaceReply("UNT?", "garbage\n", 1), 0);
  EXPECT_EQ(query("*IDN?\n"), "Tolvexa Technologies,H9020M,0,1.00\n");
  EXPECT_EQ(query("UNT?\n"), "garbage\n");
  EXPECT_EQ(query("UNT?\n"), "R4471T,1.00;R4471T,1.00;R4415A,1.00\n");

  ASSERT_EQ(tavsim_replaceReply("QJVR? 101", nullptr, TAVSIM_ALWAYS), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(query("QJVR? 101\n"), "<none>");
  EXPECT_EQ(query("QJVR? 102\n"), "0\n");

  ASSERT_EQ(tavsim_replaceReply("QJVR 1", "7\n", 1), 0);
  EXPECT_EQ(query("QJVR 101,2\n"), "7\n") << "a set command that answers";
  EXPECT_EQ(setting(101, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE), 2) << "still carried out";

  ASSERT_EQ(tavsim_replaceReply(nullptr, "x\n", TAVSIM_ALWAYS), 0);
  tavsim_clearFaults();
  EXPECT_EQ(query("QJVR? 101\n"), "2\n");
  EXPECT_EQ(tavsim_replaceReply("", "x", -2), -1);
}

TEST_F(FaultTest, ClearFaultsEndsEveryFault) {
  tavsim_failFunction(TAVSIM_VI_VPRINTF, -1, 0, TAVSIM_ALWAYS);
  tavsim_setBusy(TAVSIM_BUSY_NOW, nullptr, TAVSIM_FOREVER, 0);
  tavsim_setBusy(TAVSIM_BUSY_AFTER_COMMAND, nullptr, TAVSIM_FOREVER, 0);
  tavsim_replaceReply(nullptr, nullptr, TAVSIM_ALWAYS);
  tavsim_armError(nullptr, -1, "armed", 1);
  tavsim_setForeignLock(1);
  tavsim_queueError(-100, "kept", 0);
  tavsim_clearFaults();
  EXPECT_EQ(statusByte(), 0x10);
  EXPECT_EQ(query("QJVR? 101\n"), "0\n");
  EXPECT_EQ(statusByte(), 0x10);
  EXPECT_EQ(drainErrors(), std::vector<std::string>{"-100,\"kept\"\n"});
}

}  // namespace
}  // namespace tavsim_test
