// The operations on an open session: timeouts, initialize, self-test and self-calibration, and
// the channel ids found in the module list.

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tavsim_visa_types.h"
#include "session_fixture.h"

namespace session_test {
namespace {

using Clock = std::chrono::steady_clock;

class SessionOperationsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(openSession(), 0);
    tavsim_clearTrace();
  }

  // Runs the call and returns how long it took, in seconds.
  template <class Run>
  static double secondsTaken(Run run) {
    Clock::time_point start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

TEST_F(SessionOperationsTest, SetTimeoutRefusesLessThanOneSecondAndSendsNothing) {
  QueueWatch watch;
  EXPECT_EQ(TAVRO_setTimeout(0.5), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-1, "TAVRO_setTimeout(0.5000000000);",
                       "timeout = 0.5000000000 must be greater than or equal to 1.0000000000."));
  tavsim_clearTrace();
  EXPECT_EQ(TAVRO_setTimeout(1.0), 0);
  EXPECT_EQ(Vk_settimeout(250.0), 0);
  EXPECT_EQ(tavsim_traceCount(), 0u);
}

TEST_F(SessionOperationsTest, InitializeSendsQjrstInOneLockedExchange) {
  ASSERT_EQ(TAVRO_initialize(), 0);
  ASSERT_EQ(Vk_initialize(), 0);
  std::vector<std::string> once = {"viLock", "viReadSTB", "viVPrintf QJRST\n", "viReadSTB",
                                   "viUnlock"};
  std::vector<std::string> expected = once;
  expected.insert(expected.end(), once.begin(), once.end());
  std::vector<Call> calls = trace();
  EXPECT_EQ(steps(calls), expected);
  EXPECT_EQ(calls[2].lockDepth, 1u);
}

TEST_F(SessionOperationsTest, NeverReadyBeforeTheCommandIsAnIoTimeout) {
  ASSERT_EQ(TAVRO_setTimeout(1.0), 0);
  // The watch reads the instrument's errors too, so it starts before the instrument stalls.
  QueueWatch watch;
  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_NOW, nullptr, TAVSIM_FOREVER, 0.0), 0);
  double seconds = secondsTaken([] { EXPECT_EQ(TAVRO_initialize(), TAVRO_ERROR_IO); });
  tavsim_clearFaults();
  EXPECT_GE(seconds, 1.0);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-5, "TAVRO_initialize();", timeoutText("1.0000000000", 0, kAddress)));
}

TEST_F(SessionOperationsTest, NeverReadyAfterTheCommandIsACommandError) {
  ASSERT_EQ(TAVRO_setTimeout(1.0), 0);
  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_AFTER_COMMAND, "QJRST", TAVSIM_FOREVER, 0.0), 0);
  QueueWatch watch;
  EXPECT_EQ(TAVRO_initialize(), TAVRO_ERROR_COMMAND);
  tavsim_clearFaults();
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-6, "TAVRO_initialize();", timeoutText("1.0000000000", 0, kAddress)));
  EXPECT_EQ(tavsim_lockDepth(), 0);
}

TEST_F(SessionOperationsTest, TimeoutThatIsNotANumberIsRefused) {
  EXPECT_EQ(TAVRO_setTimeout(std::numeric_limits<double>::quiet_NaN()),
            TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(tavsim_traceCount(), 0u);
}

TEST_F(SessionOperationsTest, SelfTestWaitsUpTo600SecondsAndTheBoundComesBackAfterIt) {
  ASSERT_EQ(TAVRO_setTimeout(1.0), 0);
  // Longer than the caller's bound, shorter than the self-test's.
  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_AFTER_COMMAND, "*TST?", 0, 1.5), 0);
  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_AFTER_COMMAND, "QJRST", 0, 1.5), 0);
  int result = 1;
  char detail[16];
  int size = 15;
  double seconds = secondsTaken([&] { EXPECT_EQ(TAVRO_doSelfTest(&result, detail, &size), 0); });
  EXPECT_GE(seconds, 1.5);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(size, 0);
  EXPECT_STREQ(detail, "");

  // Back at 1 s: the same busy time after "QJRST" is too long now.
  QueueWatch watch;
  EXPECT_EQ(TAVRO_initialize(), TAVRO_ERROR_COMMAND);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-6, "TAVRO_initialize();", timeoutText("1.0000000000", 0, kAddress)));
}

TEST_F(SessionOperationsTest, SelfTestBoundComesBackAlsoWhenTheExchangeFails) {
  ASSERT_EQ(TAVRO_setTimeout(1.0), 0);
  int result = 1;
  char detail[16];
  int size = 15;
  for (TavsimFunction failing : {TAVSIM_VI_LOCK, TAVSIM_VI_VSCANF, TAVSIM_VI_UNLOCK}) {
    tavsim_clearFaults();
    ASSERT_EQ(tavsim_failFunction(failing, VI_ERROR_SYSTEM_ERROR, 0, 1), 0);
    size = 15;
    EXPECT_EQ(TAVRO_doSelfCalibration(&result, detail, &size), TAVRO_ERROR_IO);
  }
  tavsim_clearFaults();
  ASSERT_EQ(tavsim_setBusy(TAVSIM_BUSY_AFTER_COMMAND, "QJRST", 0, 1.5), 0);
  EXPECT_EQ(TAVRO_initialize(), TAVRO_ERROR_COMMAND);
}

TEST_F(SessionOperationsTest, SelfTestAndCalibrationHandOverTheInstrumentsResult) {
  tavsim_setSelfTestResult(-3);
  tavsim_setSelfCalibrationResult(12);
  int result = 0;
  char detail[8] = "x";
  int size = 7;
  EXPECT_EQ(Vk_doselftest(&result, detail, &size), 0);
  EXPECT_EQ(result, -3);
  EXPECT_EQ(size, 0);
  size = 7;
  EXPECT_EQ(Vk_doselfcal(&result, detail, &size), 0);
  EXPECT_EQ(result, 12);
  std::vector<std::string> sent = sentCommands(trace());
  EXPECT_EQ(sent, (std::vector<std::string>{"*TST? 0\n", "*CAL? 0\n"}));
  int scans = 0;
  for (const Call& call : trace()) {
    if (call.function == TAVSIM_VI_VSCANF) {
      EXPECT_EQ(call.text, "%d%*t");
      ++scans;
    }
  }
  EXPECT_EQ(scans, 2);
}

TEST_F(SessionOperationsTest, ErrorsQueuedDuringTheTestBecomeTheDetail) {
  int result = 0;
  char detail[512];
  int size = 511;
  ASSERT_EQ(tavsim_armError("*CAL?", -330, "Calibration failed", 1), 0);
  EXPECT_EQ(TAVRO_doSelfCalibration(&result, detail, &size), 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::string(detail, size), "-330,\"Calibration failed\"\n");

  ASSERT_EQ(tavsim_armError("*TST?", -330, "Self-test failed", 1), 0);
  ASSERT_EQ(tavsim_armError("*TST?", -350, "Queue overflow", 1), 0);
  size = 511;
  EXPECT_EQ(TAVRO_doSelfTest(&result, detail, &size), 0);
  EXPECT_EQ(std::string(detail, size), std::string(kQueueHeader) +
                                           "-330,\"Self-test failed\"\n"
                                           "-350,\"Queue overflow\"\n");
  EXPECT_EQ(tavsim_errorCount(), 0);
}

TEST_F(SessionOperationsTest, FinalWaitFailureBecomesTheDetailWithTheResultRead) {
  tavsim_setSelfTestResult(4);
  // Status reads of the exchange: before the command, before the reply, then the final wait.
  ASSERT_EQ(tavsim_failFunction(TAVSIM_VI_READ_STB, VI_ERROR_SYSTEM_ERROR, 2, 1), 0);
  int result = 0;
  char detail[64];
  int size = 63;
  EXPECT_EQ(TAVRO_doSelfTest(&result, detail, &size), 0);
  EXPECT_EQ(result, 4);
  EXPECT_STREQ(detail, "viReadSTB returned -1073807360.");
}

TEST_F(SessionOperationsTest, ErrorAlreadyQueuedFailsTheSelfTestWithItsPresets) {
  QueueWatch watch;
  tavsim_queueError(-310, "System error", 1);
  int result = 0;
  char detail[64] = "x";
  int size = 63;
  EXPECT_EQ(TAVRO_doSelfTest(&result, detail, &size), TAVRO_ERROR_COMMAND);
  EXPECT_EQ(result, INT_MIN);
  EXPECT_EQ(size, INT_MIN);
  EXPECT_STREQ(detail, "");
  EXPECT_NE(watch.newErrors().find("\n\t-310,\"System error\"\n"), std::string::npos);
  EXPECT_EQ(countSent(trace(), "*TST? 0\n"), 0);
}

TEST_F(SessionOperationsTest, DetailFollowsTheTextOutputProtocol) {
  ASSERT_EQ(tavsim_armError("*TST?", -330, "Self-test", 1), 0);  // a detail of 17 characters
  int result = 0;
  char detail[8];
  int size = 5;
  QueueWatch watch;
  EXPECT_EQ(TAVRO_doSelfTest(&result, detail, &size), 0);
  EXPECT_EQ(size, 5);
  EXPECT_STREQ(detail, "-330,");
  std::string warnings = watch.newWarnings();
  EXPECT_EQ(warnings.rfind("1002: Warning in TAVRO_doSelfTest(", 0), 0u);
  EXPECT_NE(warnings.find("(5));\n\tNot all information is stored in detail because *size = 5 "
                          "is less than the required size = 17.\n"),
            std::string::npos);

  size = 0;
  result = 9;
  EXPECT_EQ(TAVRO_doSelfTest(&result, detail, &size), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(result, INT_MIN);
  EXPECT_EQ(size, 0);
  EXPECT_STREQ(detail, "");

  size = 5;
  EXPECT_EQ(TAVRO_doSelfTest(nullptr, detail, &size), TAVRO_ERROR_GENERAL);
  EXPECT_NE(watch.newErrors().find("\tresult = 0000000000000000 is an illegal pointer.\n"),
            std::string::npos);
  EXPECT_EQ(Vk_doselftest(&result, nullptr, &size), TAVRO_ERROR_ILLEGAL_STRING);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-2, "Vk_doselftest", "detail = 0000000000000000 is an illegal pointer."));
}

TEST_F(SessionOperationsTest, ModuleListGivesChannelIdsByEntryPosition) {
  ASSERT_EQ(closeSession(), 0);
  struct Case {
    const char* modules;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"R4471T,x;OTHER;R4471T,y\n", {101, 102, 301, 302}},
      {"R4471T,\n", {}},                  // exactly the model text: not a module
      {"R4471T,a;R4471T,b", {101, 102}},  // no separator after the last entry
      {"\nR4471T,1.00;R4415A,1.00\n", {201, 202}},
      {"", {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tavsim_setModules(c.modules), 0);
    ASSERT_EQ(openSession(), 0) << c.modules;
    int size = -1;
    EXPECT_EQ(Vk_getchidsz(&size), 0);
    EXPECT_EQ(size, static_cast<int>(c.ids.size())) << c.modules;
    EXPECT_EQ(channelIds(), c.ids) << c.modules;
    ASSERT_EQ(closeSession(), 0);
  }
}

TEST_F(SessionOperationsTest, ChannelIdsWarnWhenTheArrayDoesNotFit) {
  QueueWatch watch;
  int ids[6] = {};
  int size = 2;
  EXPECT_EQ(TAVRO_getChannelIds(ids, &size), 0);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(ids[0], 101);
  EXPECT_EQ(ids[1], 102);
  EXPECT_EQ(ids[2], 0);
  std::string warning = watch.newWarnings();
  EXPECT_NE(warning.find("(2));\n\tNot all information is stored in channelIds because *size = 2 "
                         "is less than the required size = 4.\n"),
            std::string::npos)
      << warning;

  size = 6;
  EXPECT_EQ(Vk_getchids(ids, &size), 0);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(ids[3], 202);
  warning = watch.newWarnings();
  EXPECT_EQ(warning.rfind("1002: Warning in Vk_getchids(", 0), 0u);
  EXPECT_NE(warning.find("\tAll available information is stored in channelIds but the array is "
                         "not fully filled because *size = 6 is greater than the total size = 4."),
            std::string::npos)
      << warning;

  size = 0;
  EXPECT_EQ(TAVRO_getChannelIds(ids, &size), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(size, 0);
  EXPECT_NE(watch.newErrors().find("(0));\n\t*size = 0 must be greater than 0.\n"),
            std::string::npos);
  EXPECT_EQ(TAVRO_getChannelIds(nullptr, &size), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(watch.newErrors(), errorEntry(-7, "TAVRO_getChannelIds",
                                          "channelIds = 0000000000000000 is an illegal pointer."));
}

}  // namespace
}  // namespace session_test
