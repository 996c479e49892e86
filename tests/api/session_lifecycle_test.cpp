// Opening and closing the session through the exported functions, on the simulated mainframe.

#include <string>
#include <vector>

#include "session_fixture.h"

namespace session_test {
namespace {

using SessionLifecycleTest = SessionTest;

TEST_F(SessionLifecycleTest, OpenChecksIdentityFindsChannelsAndCloseEndsBothVisaSessions) {
  QueueWatch watch;
  ASSERT_EQ(openSession(), 0);
  // The open: resource manager, instrument, I/O timeout, then the identity exchange, the
  // pending-error read and the module list, each in its own lock.
  std::vector<std::string> expected = {"viOpenDefaultRM",
                                       "viOpen GPIB0::17::INSTR",
                                       "viSetAttribute",
                                       "viLock",
                                       "viReadSTB",
                                       "viVPrintf *IDN?\n",
                                       "viReadSTB",
                                       "viVScanf %4095[^\r]%*t",
                                       "viReadSTB",
                                       "viUnlock",
                                       "viLock",
                                       "viReadSTB",
                                       "viVPrintf ERRX?\n",
                                       "viReadSTB",
                                       "viVScanf %1023[^\r]%*t",
                                       "viUnlock",
                                       "viLock",
                                       "viReadSTB",
                                       "viVPrintf UNT?\n",
                                       "viReadSTB",
                                       "viVScanf %4095[^\r]%*t",
                                       "viReadSTB",
                                       "viUnlock"};
  std::vector<Call> calls = trace();
  EXPECT_EQ(steps(calls), expected);
  EXPECT_EQ(calls[2].text, "VI_ATTR_TMO_VALUE");
  EXPECT_EQ(calls[2].value, 30000u);
  EXPECT_EQ(calls[3].value, 2000u);  // the lock is waited for 2000 ms
  EXPECT_EQ(calls[5].lockDepth, 1u);
  EXPECT_EQ(tavsim_openSessionCount(), 2);
  EXPECT_EQ(tavsim_lockDepth(), 0);

  EXPECT_EQ(channelIds(), (std::vector<int>{101, 102, 201, 202}));
  EXPECT_EQ(watch.newErrors(), "");
  EXPECT_EQ(watch.newWarnings(), "");

  tavsim_clearTrace();
  ASSERT_EQ(closeSession(), 0);
  EXPECT_EQ(sentCommands(trace()), std::vector<std::string>{"ERRX?\n"});
  EXPECT_EQ(tavsim_openSessionCount(), 0);

  int size = 7;
  EXPECT_EQ(TAVRO_getChannelIdSize(&size), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(size, INT_MIN);
}

TEST_F(SessionLifecycleTest, ShortNamesOpenAndCloseAlike) {
  ASSERT_EQ(Vk_opensession(kAddress), 0);
  open = true;
  int size = 0;
  EXPECT_EQ(Vk_getchidsz(&size), 0);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(Vk_closesession(), 0);
  open = false;
  EXPECT_EQ(tavsim_openSessionCount(), 0);
}

TEST_F(SessionLifecycleTest, SecondOpenNamesTheOpenSessionAndChangesNothing) {
  ASSERT_EQ(openSession(), 0);
  tavsim_clearTrace();
  QueueWatch watch;
  EXPECT_EQ(TAVRO_openSession("GPIB0::5::INSTR"), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(watch.newErrors(), errorEntry(-3, "TAVRO_openSession(\"GPIB0::5::INSTR\");",
                                          "A session has already been opened by "
                                          "TAVRO_openSession(\"GPIB0::17::INSTR\")."));
  EXPECT_EQ(tavsim_openSessionCount(), 2);
  for (const Call& call : trace()) EXPECT_NE(call.function, TAVSIM_VI_OPEN);
}

TEST_F(SessionLifecycleTest, NullAddressIsRefusedBeforeTheCallTextIsWritten) {
  QueueWatch watch;
  EXPECT_EQ(Vk_opensession(nullptr), TAVRO_ERROR_ILLEGAL_STRING);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-2, "Vk_opensession", "address = 0000000000000000 is an illegal pointer."));
  EXPECT_EQ(tavsim_traceCount(), 0u);
}

TEST_F(SessionLifecycleTest, OperationsWithoutSessionFailWithMinusThree) {
  struct Case {
    std::string callText;
    int (*run)();
  };
  static int result;
  static char detail[9];
  static int size;
  static int ids[4];
  const Case cases[] = {
      {"TAVRO_closeSession();", [] { return TAVRO_closeSession(); }},
      {"Vk_settimeout(1.0000000000);", [] { return Vk_settimeout(1.0); }},
      {"TAVRO_initialize();", [] { return TAVRO_initialize(); }},
      {"Vk_doselftest(", [] { return Vk_doselftest(&result, detail, &size); }},
      {"TAVRO_doSelfCalibration(", [] { return TAVRO_doSelfCalibration(&result, detail, &size); }},
      {"Vk_getchidsz(", [] { return Vk_getchidsz(&size); }},
      {"TAVRO_getChannelIds(", [] { return TAVRO_getChannelIds(ids, &size); }},
  };
  for (const Case& c : cases) {
    size = 8;
    QueueWatch watch;
    EXPECT_EQ(c.run(), TAVRO_ERROR_ILLEGAL_CONTEXT) << c.callText;
    std::string entry = watch.newErrors();
    EXPECT_EQ(entry.rfind("-3: Error in " + c.callText, 0), 0u) << entry;
    EXPECT_NE(entry.find(";\n\tNo session has been opened by TAVRO_openSession.\n"),
              std::string::npos)
        << entry;
  }
  EXPECT_EQ(tavsim_traceCount(), 0u);
}

TEST_F(SessionLifecycleTest, PendingInstrumentErrorsBecomeOneWarningAtOpenAndAtClose) {
  tavsim_queueError(-113, "Undefined header", 0);
  tavsim_queueError(-222, "Data out of range", 0);
  QueueWatch watch;
  ASSERT_EQ(openSession(), 0);
  EXPECT_EQ(watch.newWarnings(),
            warningEntry(2, "TAVRO_openSession(\"GPIB0::17::INSTR\");",
                         std::string(kQueueHeader) +
                             "-113,\"Undefined header\"\n-222,\"Data out of range\"\n"));
  EXPECT_EQ(tavsim_errorCount(), 0);

  tavsim_queueError(-100, "Command error", 0);
  ASSERT_EQ(closeSession(), 0);
  EXPECT_EQ(watch.newWarnings(),
            warningEntry(2, "TAVRO_closeSession();",
                         std::string(kQueueHeader) + "-100,\"Command error\"\n"));
  EXPECT_EQ(watch.newErrors(), "");
}

TEST_F(SessionLifecycleTest, PendingErrorsWarningRaisedAsErrorLeavesTheSessionOpen) {
  tavsim_queueError(-113, "Undefined header", 0);
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_2), 0);
  QueueWatch watch;
  EXPECT_EQ(TAVRO_openSession(kAddress), TAVRO_ERROR_GENERAL);
  open = true;
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_0), 0);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-7, "TAVRO_openSession(\"GPIB0::17::INSTR\");",
                       std::string("1002: ") + kQueueHeader + "-113,\"Undefined header\"\n"));
  EXPECT_EQ(tavsim_openSessionCount(), 2);
  EXPECT_EQ(channelIds(), (std::vector<int>{101, 102, 201, 202}));
}

TEST_F(SessionLifecycleTest, OpenAndCloseReadAtMost257PendingErrors) {
  for (int i = 0; i < 600; ++i) tavsim_queueError(-100 - i % 50, "Queued", 0);
  ASSERT_EQ(openSession(), 0);
  EXPECT_EQ(countSent(trace(), "ERRX?\n"), 257);
  EXPECT_EQ(tavsim_errorCount(), 600 - 257);
  tavsim_clearTrace();
  ASSERT_EQ(closeSession(), 0);
  EXPECT_EQ(countSent(trace(), "ERRX?\n"), 257);
  EXPECT_EQ(tavsim_errorCount(), 600 - 2 * 257);
}

TEST_F(SessionLifecycleTest, ErrorGettersMoveUpTo256InstrumentErrorsIntoTheQueue) {
  ASSERT_EQ(openSession(), 0);
  QueueWatch watch;
  tavsim_queueError(-113, "Undefined header", 0);
  tavsim_queueErrorReply("free text without line end", 0);
  tavsim_clearTrace();
  int size = 0;
  ASSERT_EQ(TAVRO_getErrorSummarySize(&size), 0);
  EXPECT_EQ(countSent(trace(), "ERRX?\n"), 3);  // two errors and the "+0," that ends the read
  EXPECT_EQ(watch.newErrors(), errorEntry(-6, "Runtime", "-113,\"Undefined header\"\n") +
                                   errorEntry(-6, "Runtime", "free text without line end"));

  for (int i = 0; i < 300; ++i) tavsim_queueError(-100, "Queued", 0);
  tavsim_clearTrace();
  ASSERT_EQ(TAVRO_getErrorSize(&size), 0);
  EXPECT_EQ(countSent(trace(), "ERRX?\n"), 256);
  EXPECT_EQ(tavsim_errorCount(), 300 - 256);
}

TEST_F(SessionLifecycleTest, EachErrorGetterReadsTheInstrumentFirst) {
  ASSERT_EQ(openSession(), 0);
  const std::vector<int (*)()> getters = {
      [] {
        int n = 0;
        return TAVRO_getErrorSize(&n);
      },
      [] {
        int n = 0;
        return Vk_geterrsumsz(&n);
      },
      [] {
        char t[8];
        int n = 7;
        return TAVRO_getError(t, &n);
      },
      [] {
        char t[8];
        int n = 7;
        return Vk_geterrsum(t, &n);
      },
  };
  for (size_t i = 0; i < getters.size(); ++i) {
    tavsim_queueError(-113, "Undefined header", 0);
    tavsim_clearTrace();
    getters[i]();
    EXPECT_EQ(countSent(trace(), "ERRX?\n"), 2) << i;
    EXPECT_EQ(tavsim_errorCount(), 0) << i;
  }
}

TEST_F(SessionLifecycleTest, OverLongReplyIsCutToItsBufferAndTheRestIsDropped) {
  ASSERT_EQ(openSession(), 0);
  QueueWatch watch;
  std::string longError = "-999,\"" + std::string(3000, 'x') + "\"\n";
  tavsim_queueErrorReply(longError.c_str(), 0);
  tavsim_queueError(-113, "Undefined header", 0);
  int size = 0;
  ASSERT_EQ(TAVRO_getErrorSummarySize(&size), 0);
  // The first entry keeps the 1023 characters that fit the reply buffer; nothing of its rest
  // reaches the second reply.
  EXPECT_EQ(watch.newErrors(), errorEntry(-6, "Runtime", longError.substr(0, 1023)) +
                                   errorEntry(-6, "Runtime", "-113,\"Undefined header\"\n"));
}

}  // namespace
}  // namespace session_test
