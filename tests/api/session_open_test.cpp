// The ways a session open can go: the fallback alias, the "TerraBench:" front end, identity
// refusals, VISA failures and failures after the identity. After every failure no VISA session
// stays open.

#include <functional>
#include <string>
#include <vector>

#include "tavsim_visa_types.h"
#include "session_fixture.h"

namespace session_test {
namespace {

using SessionOpenTest = SessionTest;

// What a failed open must leave: no session in the library, none in VISA, no lock.
void expectNothingOpen() {
  EXPECT_EQ(tavsim_openSessionCount(), 0);
  EXPECT_EQ(tavsim_lockDepth(), 0);
  int size = 0;
  EXPECT_EQ(TAVRO_getChannelIdSize(&size), TAVRO_ERROR_ILLEGAL_CONTEXT);
}

TEST_F(SessionOpenTest, AddressThatFailsOpensTheAliasAndSendsQuibsrvOnce) {
  ASSERT_EQ(tavsim_setResource("GPIB0::9::INSTR", VI_ERROR_IO), 0);
  ASSERT_EQ(openSession("GPIB0::9::INSTR"), 0);
  std::vector<Call> calls = trace();
  std::vector<std::string> expected = {
      "viOpenDefaultRM", "viOpen GPIB0::9::INSTR", "viOpen PnH9020M", "viLock",
      "viReadSTB",       "viVPrintf QUIBSRV 0\n",  "viUnlock",        "viSetAttribute"};
  std::vector<std::string> opening = steps(calls);
  opening.resize(expected.size());
  EXPECT_EQ(opening, expected);
  EXPECT_EQ(countSent(calls, "QUIBSRV 0\n"), 1);

  // The session reports the alias as its address.
  QueueWatch watch;
  EXPECT_EQ(TAVRO_openSession("GPIB0::9::INSTR"), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_NE(watch.newErrors().find("TAVRO_openSession(\"PnH9020M\")."), std::string::npos);
}

TEST_F(SessionOpenTest, BothOpensFailingNameTheCallersAddressByTheFirstStatus) {
  ASSERT_EQ(tavsim_setResource("PnH9020M", VI_ERROR_RSRC_NFOUND), 0);
  ASSERT_EQ(tavsim_setResource("GPIB0::3::INSTR", VI_ERROR_IO), 0);
  struct Case {
    const char* address;
    const char* message;
  };
  const Case cases[] = {
      {"GPIB0::8::INSTR", "*address = \"GPIB0::8::INSTR\" is not found."},
      {"TerraBench:", "*address = \"TerraBench:\" is invalid."},
      {"GPIB0::3::INSTR", "*address = \"GPIB0::3::INSTR\" cannot be opened."},
  };
  for (const Case& c : cases) {
    QueueWatch watch;
    tavsim_clearTrace();
    EXPECT_EQ(openSession(c.address), TAVRO_ERROR_IO) << c.address;
    EXPECT_EQ(watch.newErrors(),
              errorEntry(-5, std::string("TAVRO_openSession(\"") + c.address + "\");", c.message));
    std::vector<std::string> opening = steps(trace());
    opening.resize(3);
    EXPECT_EQ(opening,
              (std::vector<std::string>{"viOpenDefaultRM", std::string("viOpen ") + c.address,
                                        "viOpen PnH9020M"}));
    expectNothingOpen();
  }
}

TEST_F(SessionOpenTest, FrontEndPrefixIsStrippedAndItsErrorsAreNotRead) {
  QueueWatch watch;
  ASSERT_EQ(openSession("TerraBench:GPIB0::17::INSTR"), 0);
  tavsim_queueError(-113, "Undefined header", 0);
  int size = 0;
  ASSERT_EQ(TAVRO_getErrorSummarySize(&size), 0);
  ASSERT_EQ(closeSession(), 0);
  std::vector<Call> calls = trace();
  EXPECT_EQ(steps(calls)[1], "viOpen GPIB0::17::INSTR");
  EXPECT_EQ(countSent(calls, "ERRX?\n"), 0);
  EXPECT_EQ(tavsim_errorCount(), 1);
  EXPECT_EQ(watch.newErrors(), "");
  EXPECT_EQ(watch.newWarnings(), "");
}

TEST_F(SessionOpenTest, IdentityIsCheckedByItsPrefixOnly) {
  struct Case {
    std::string reply;
    bool accepted;
  };
  const Case cases[] = {
      {"Tolvexa Technologies,H9020M,MY1234,2.10\n", true},
      {"Tolvexa Technologies,H9020M,", true},
      {"Tolvexa Technologies,H9020M,0," + std::string(5000, 'r') + "\n", true},
      {"Tolvexa Technologies,H9020M\n", false},
      {"Tolvexa Technologies,H9021M,0,1.00\n", false},
      {"tolvexa technologies,H9020M,0,1.00\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tavsim_setIdentity(c.reply.c_str()), 0);
    QueueWatch watch;
    int code = openSession();
    if (c.accepted) {
      EXPECT_EQ(code, 0) << c.reply;
      // What the identity left unread does not reach the module list.
      EXPECT_EQ(channelIds(), (std::vector<int>{101, 102, 201, 202}));
      EXPECT_EQ(closeSession(), 0);
    } else {
      EXPECT_EQ(code, TAVRO_ERROR_IO) << c.reply;
      EXPECT_EQ(watch.newErrors(),
                errorEntry(-5, "TAVRO_openSession(\"GPIB0::17::INSTR\");",
                           "The identity of GPIB0::17::INSTR, " + c.reply +
                               ", is different from Tolvexa Technologies,H9020M,0,revision."));
      expectNothingOpen();
    }
  }
}

TEST_F(SessionOpenTest, RefusedIdentityNamesTheAliasActuallyOpened) {
  ASSERT_EQ(tavsim_setIdentity("Other Instruments,X1\n"), 0);
  QueueWatch watch;
  EXPECT_EQ(openSession("GPIB0::2::INSTR"), TAVRO_ERROR_IO);
  EXPECT_NE(watch.newErrors().find("\tThe identity of PnH9020M, Other Instruments,X1\n, is "),
            std::string::npos);
  expectNothingOpen();
}

TEST_F(SessionOpenTest, OverLongRefusedIdentityIsQuotedUpToItsBuffer) {
  std::string reply = "Wrong," + std::string(6000, 'w') + "\n";
  ASSERT_EQ(tavsim_setIdentity(reply.c_str()), 0);
  QueueWatch watch;
  EXPECT_EQ(openSession(), TAVRO_ERROR_IO);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-5, "TAVRO_openSession(\"GPIB0::17::INSTR\");",
                       "The identity of GPIB0::17::INSTR, " + reply.substr(0, 4095) +
                           ", is different from Tolvexa Technologies,H9020M,0,revision."));
  expectNothingOpen();
}

// A VISA function failing on its first call (after `skip` calls went through) during the open.
TEST_F(SessionOpenTest, VisaFailuresDuringTheOpenCloseEverySession) {
  struct Case {
    TavsimFunction function;
    int32_t skip;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {TAVSIM_VI_OPEN_DEFAULT_RM, 0, -5, "viOpenDefaultRM returned -1073807360."},
      {TAVSIM_VI_LOCK, 0, -5, "viLock returned -1073807360."},
      {TAVSIM_VI_VPRINTF, 0, -5, "viVPrintf returned -1073807360."},
      {TAVSIM_VI_VSCANF, 0, -5, "viVScanf returned -1073807360."},
      {TAVSIM_VI_READ_STB, 0, -5, "viReadSTB returned -1073807360."},
      // The third status read is the final wait of the identity exchange.
      {TAVSIM_VI_READ_STB, 2, -6, "viReadSTB returned -1073807360."},
      {TAVSIM_VI_UNLOCK, 0, -5, "viUnlock returned -1073807360."},
  };
  for (const Case& c : cases) {
    tavsim_clearFaults();
    ASSERT_EQ(tavsim_failFunction(c.function, VI_ERROR_SYSTEM_ERROR, c.skip, 1), 0);
    QueueWatch watch;
    EXPECT_EQ(openSession(), c.code) << c.message;
    EXPECT_EQ(watch.newErrors(),
              errorEntry(c.code, "TAVRO_openSession(\"GPIB0::17::INSTR\");", c.message));
    EXPECT_EQ(tavsim_openSessionCount(), 0) << c.message;
    // viUnlock may have failed; the simulator then still holds the lock of a closed session.
    tavsim_clearFaults();
    expectNothingOpen();
  }
}

TEST_F(SessionOpenTest, UnlockFailureIsDroppedWhileAnotherFailureLeaves) {
  ASSERT_EQ(tavsim_failFunction(TAVSIM_VI_VSCANF, VI_ERROR_IO, 0, 1), 0);
  ASSERT_EQ(tavsim_failFunction(TAVSIM_VI_UNLOCK, VI_ERROR_SYSTEM_ERROR, 0, 1), 0);
  QueueWatch watch;
  EXPECT_EQ(openSession(), TAVRO_ERROR_IO);
  EXPECT_EQ(watch.newErrors(), errorEntry(-5, "TAVRO_openSession(\"GPIB0::17::INSTR\");",
                                          "viVScanf returned -1073807298."));
  tavsim_clearFaults();
  expectNothingOpen();
}

TEST_F(SessionOpenTest, ErrorQueuedBeforeTheOpenFailsTheIdentityExchange) {
  tavsim_queueError(-310, "System error", 1);
  QueueWatch watch;
  EXPECT_EQ(openSession(), TAVRO_ERROR_COMMAND);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-6, "TAVRO_openSession(\"GPIB0::17::INSTR\");", "-310,\"System error\"\n"));
  expectNothingOpen();
}

// The caller is told that the open failed, so nothing of it may stay: not the VISA session, not
// the command of a channel attached before the failing step. The next open then succeeds.
TEST_F(SessionOpenTest, FailureAfterTheIdentityClosesTheSessionAgain) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"the pending errors cannot be read",
       [] { ASSERT_EQ(tavsim_replaceReply("ERRX?", nullptr, 1), 0); }, -5,
       "viVScanf returned -1073807339."},
      {"the module list cannot be read",
       [] { ASSERT_EQ(tavsim_replaceReply("UNT?", nullptr, 1), 0); }, -5,
       "viVScanf returned -1073807339."},
      {"a channel set up earlier is not on this mainframe",
       [] {
         int mode = 0;
         ASSERT_EQ(TAVRO_getOperationMode(999, &mode), TAVRO_ERROR_ILLEGAL_CONTEXT);
       },
       -9, "Channel 999 does not exist or is not a TAVRO channel."},
      {"a channel's read-back fails", [] { tavsim_armError("QJ", -100, "Command error", 1); }, -6,
       "-100,\"Command error\"\n"},
  };
  for (const Case& c : cases) {
    // Channel 101 is set up first, so that it is attached before the failing step.
    int mode = 0;
    ASSERT_EQ(TAVRO_getOperationMode(101, &mode), TAVRO_ERROR_ILLEGAL_CONTEXT);
    c.arrange();
    QueueWatch watch;
    EXPECT_EQ(TAVRO_openSession(kAddress), c.code) << c.what;
    EXPECT_EQ(watch.newErrors(),
              errorEntry(c.code, "TAVRO_openSession(\"GPIB0::17::INSTR\");", c.message))
        << c.what;
    expectNothingOpen();
    EXPECT_EQ(TAVRO_getOperationMode(101, &mode), TAVRO_ERROR_ILLEGAL_CONTEXT) << c.what;

    tavsim_clearFaults();
    TAVRO_clear();
    EXPECT_EQ(openSession(), 0) << c.what;
    EXPECT_EQ(closeSession(), 0) << c.what;
  }
}

// An instrument that went away (every lock failing) must not trap the caller in a session it
// can neither close nor replace: the failure is reported, and the session is left anyway.
TEST_F(SessionOpenTest, AFailedDrainAtCloseIsReportedAndTheSessionIsLeftAnyway) {
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(TAVRO_setOperationMode(101, 2001), 0);
  ASSERT_EQ(tavsim_failFunction(TAVSIM_VI_LOCK, VI_ERROR_SYSTEM_ERROR, 0, TAVSIM_FOREVER), 0);
  EXPECT_EQ(TAVRO_closeSession(), TAVRO_ERROR_IO);
  EXPECT_EQ(tavsim_openSessionCount(), 0);
  // The channel is detached: a setting that must reach the instrument finds no session.
  EXPECT_EQ(TAVRO_setOperationMode(101, 2002), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(TAVRO_closeSession(), TAVRO_ERROR_ILLEGAL_CONTEXT);

  tavsim_clearFaults();
  EXPECT_EQ(openSession(), 0);
  EXPECT_EQ(TAVRO_setOperationMode(101, 2002), 0);
  EXPECT_EQ(closeSession(), 0);
}

}  // namespace
}  // namespace session_test
