// The status wait before each command and reply: the ready bit, and the instrument's error
// queue read out when the error bit is set.

#include <string>
#include <vector>

#include "tavsim_visa_types.h"
#include "session_fixture.h"

namespace session_test {
namespace {

class SessionDrainTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(openSession(), 0);
    tavsim_clearTrace();
  }
};

TEST_F(SessionDrainTest, ReadyInstrumentCostsOneStatusReadBeforeEachCall) {
  ASSERT_EQ(TAVRO_initialize(), 0);
  EXPECT_EQ(steps(trace()), (std::vector<std::string>{"viLock", "viReadSTB", "viVPrintf QJRST\n",
                                                      "viReadSTB", "viUnlock"}));
}

TEST_F(SessionDrainTest, QueuedErrorsFailTheCommandWithTheirTexts) {
  struct Case {
    std::vector<std::string> entries;
    std::string message;
  };
  const Case cases[] = {
      {{"-113,\"Undefined header\"\n"}, "-113,\"Undefined header\"\n"},
      {{"-113,\"Undefined header\"\n", "no line end", "-222,\"Data out of range\"\n"},
       std::string(kQueueHeader) +
           "-113,\"Undefined header\"\nno line end-222,\"Data out of range\"\n"},
      // A reply of "0,..." is an error text like any other; only "+0," ends the read.
      {{"0,\"No error\"\n"}, "0,\"No error\"\n"},
      // A bare line end is a text of its own, an empty reply an empty one; neither leaves
      // anything for the reply after it.
      {{"\n", "", "-113,\"Undefined header\"\n"},
       std::string(kQueueHeader) + "\n-113,\"Undefined header\"\n"},
  };
  for (const Case& c : cases) {
    QueueWatch watch;
    for (const std::string& entry : c.entries) tavsim_queueErrorReply(entry.c_str(), 1);
    tavsim_clearTrace();
    EXPECT_EQ(TAVRO_initialize(), TAVRO_ERROR_COMMAND);
    std::vector<Call> calls = trace();
    EXPECT_EQ(watch.newErrors(), errorEntry(-6, "TAVRO_initialize();", c.message));
    EXPECT_EQ(countSent(calls, "ERRX?\n"), static_cast<int>(c.entries.size()) + 1);
    EXPECT_EQ(countSent(calls, "QJRST\n"), 0);
    EXPECT_EQ(tavsim_errorCount(), 0);
    EXPECT_EQ(tavsim_lockDepth(), 0);
  }
}

TEST_F(SessionDrainTest, DrainReadsAtMost256Replies) {
  QueueWatch watch;
  for (int i = 0; i < 257; ++i) tavsim_queueError(-100, "Command error", 1);
  EXPECT_EQ(TAVRO_initialize(), TAVRO_ERROR_COMMAND);
  EXPECT_EQ(tavsim_errorCount(), 1);
  // Read quietly, the last one becomes an entry of its own.
  ASSERT_EQ(tavsim_setErrorBitPolicy(TAVSIM_ERROR_BIT_NEVER), 0);
  std::string expected = kQueueHeader;
  for (int i = 0; i < 256; ++i) expected += "-100,\"Command error\"\n";
  EXPECT_EQ(watch.newErrors(), errorEntry(-6, "TAVRO_initialize();", expected) +
                                   errorEntry(-6, "Runtime", "-100,\"Command error\"\n"));
}

TEST_F(SessionDrainTest, OverLongErrorIsCutTo1023CharactersInTheDrain) {
  QueueWatch watch;
  std::string longEntry = std::string(1500, 'e') + "\n";
  tavsim_queueErrorReply(longEntry.c_str(), 1);
  tavsim_queueError(-113, "Undefined header", 1);
  EXPECT_EQ(TAVRO_initialize(), TAVRO_ERROR_COMMAND);
  EXPECT_EQ(watch.newErrors(), errorEntry(-6, "TAVRO_initialize();",
                                          std::string(kQueueHeader) + std::string(1023, 'e') +
                                              "-113,\"Undefined header\"\n"));
}

TEST_F(SessionDrainTest, StaleErrorBitCostsOneErrorQueryAndRaisesNothing) {
  ASSERT_EQ(tavsim_setErrorBitPolicy(TAVSIM_ERROR_BIT_STUCK), 0);
  ASSERT_EQ(TAVRO_initialize(), 0);
  std::vector<Call> calls = trace();
  // One drain per status read of the exchange (before the command, the final wait), each
  // answered "+0,"; the drain's own waits read without the check.
  EXPECT_EQ(countSent(calls, "ERRX?\n"), 2);
  EXPECT_EQ(countSent(calls, "QJRST\n"), 1);
}

TEST_F(SessionDrainTest, ErrorBitOnAFailedStatusReadIsDrainedFirst) {
  QueueWatch watch;
  tavsim_queueError(-113, "Undefined header", 1);
  ASSERT_EQ(tavsim_failFunction(TAVSIM_VI_READ_STB, VI_ERROR_SYSTEM_ERROR, 0, 1), 0);
  EXPECT_EQ(TAVRO_initialize(), TAVRO_ERROR_COMMAND);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-6, "TAVRO_initialize();", "-113,\"Undefined header\"\n"));
}

TEST_F(SessionDrainTest, VisaFailuresOfAnExchangeAreIoErrorsAndReleaseTheLock) {
  struct Case {
    TavsimFunction function;
    int32_t skip;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {TAVSIM_VI_LOCK, 0, -5, "viLock returned -1073807345."},
      {TAVSIM_VI_READ_STB, 0, -5, "viReadSTB returned -1073807345."},
      {TAVSIM_VI_VPRINTF, 0, -5, "viVPrintf returned -1073807345."},
      {TAVSIM_VI_READ_STB, 1, -6, "viReadSTB returned -1073807345."},  // the final wait
      {TAVSIM_VI_UNLOCK, 0, -5, "viUnlock returned -1073807345."},
  };
  for (const Case& c : cases) {
    QueueWatch watch;
    ASSERT_EQ(tavsim_failFunction(c.function, VI_ERROR_RSRC_LOCKED, c.skip, 1), 0);
    EXPECT_EQ(TAVRO_initialize(), c.code) << c.message;
    tavsim_clearFaults();
    EXPECT_EQ(watch.newErrors(), errorEntry(c.code, "TAVRO_initialize();", c.message));
    // A lock that VISA refused to release stays with the session until it closes.
    if (c.function != TAVSIM_VI_UNLOCK) {
      EXPECT_EQ(tavsim_lockDepth(), 0) << c.message;
    }
  }
  EXPECT_EQ(TAVRO_initialize(), 0);
}

TEST_F(SessionDrainTest, ForeignLockFailsTheExchangeAtOnce) {
  QueueWatch watch;
  ASSERT_EQ(tavsim_setForeignLock(1), 0);
  EXPECT_EQ(TAVRO_initialize(), TAVRO_ERROR_IO);
  ASSERT_EQ(tavsim_setForeignLock(0), 0);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-5, "TAVRO_initialize();", "viLock returned -1073807339."));
}

}  // namespace
}  // namespace session_test
