// The run control operations through the exported functions, on the simulated mainframe: the
// warnings about channels outside the FastIV and PG modes, the commands each operation sends
// and their order, the downloaded image, the status base and the wait's refusals. Nothing
// here needs the mainframe to run a program.

#include <climits>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "support/pointer_text.h"

namespace session_test {
namespace {

using Lines = std::vector<std::string>;

const std::string kNoActiveChannel = "At least, one channel must be in the FastIV mode or PG mode.";
const std::string kNotRunnable =
    "This fuction did nothing because the status is not runnning, done or completed.";
const std::string kNoSession = "No session has been opened by TAVRO_openSession.";

std::string notActive(int channel) {
  return "Channel " + std::to_string(channel) + " is not in the FastIV mode or PG mode.";
}

// "p": 0 V, then 1 V after 1 us.
class RunControlTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
    ASSERT_EQ(TAVRO_addVector("p", 1e-6, 1.0), 0);
  }

  // A session with the channels in the FastIV mode, each with three loops of "p".
  void fastIv(const std::vector<int>& channels) {
    ASSERT_EQ(openSession(), 0);
    for (int channel : channels) {
      ASSERT_EQ(TAVRO_setOperationMode(channel, TAVRO_OPERATION_MODE_FASTIV), 0);
      ASSERT_EQ(TAVRO_addSequence(channel, "p", 3.0), 0);
    }
  }

  // The command lines sent since the trace was last cleared. A QueueWatch reads the
  // instrument's error queue, so tests start theirs before they clear the trace.
  static Lines sent() {
    Lines lines = sentCommands(trace());
    tavsim_clearTrace();
    return lines;
  }

  static std::string statusCall(const char* name, const int* status, const double* elapsed,
                                const double* total, const std::string& channel = "") {
    return std::string(name) + "(" + channel + pointerText(status) + ", " + pointerText(elapsed) +
           ", " + pointerText(total) + ");";
  }
};

TEST_F(RunControlTest, WithoutAnActiveChannelTheStatusIsIdleWithAWarning) {
  ASSERT_EQ(TAVRO_addSequence(101, "p", 1.0), 0);  // a channel object, not active
  int status = 0;
  double elapsed = 1, total = 1;
  QueueWatch watch;
  EXPECT_EQ(TAVRO_getStatus(&status, &elapsed, &total), 0);
  EXPECT_EQ(status, TAVRO_STATUS_IDLE);
  EXPECT_EQ(elapsed, 0.0);
  EXPECT_EQ(total, 0.0);
  EXPECT_EQ(Vk_getstatus(&status, &elapsed, &total), 0);
  EXPECT_EQ(TAVRO_waitUntilCompleted(), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(
      watch.newWarnings(),
      warningEntry(2, statusCall("TAVRO_getStatus", &status, &elapsed, &total), kNoActiveChannel) +
          warningEntry(2, statusCall("Vk_getstatus", &status, &elapsed, &total), kNoActiveChannel) +
          warningEntry(2, "TAVRO_waitUntilCompleted();", kNoActiveChannel));
  EXPECT_EQ(watch.newErrors(), errorEntry(-3, "TAVRO_waitUntilCompleted();", kNotRunnable));

  // A null output is refused by its preset, after the call text.
  EXPECT_EQ(TAVRO_getStatus(&status, nullptr, &total), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(status, INT_MIN);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-7, statusCall("TAVRO_getStatus", &status, nullptr, &total),
                       "elapsedTime = " + kNull + " is an illegal pointer."));
}

TEST_F(RunControlTest, WithoutASessionTheCommandStepFails) {
  QueueWatch watch;
  EXPECT_EQ(TAVRO_update(), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(TAVRO_execute(), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(Vk_abort(), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(TAVRO_updateChannel(101), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(watch.newWarnings(), warningEntry(2, "TAVRO_execute();", kNoActiveChannel) +
                                     warningEntry(2, "Vk_abort();", kNoActiveChannel));
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-3, "TAVRO_update();", kNoSession) +
                errorEntry(-3, "TAVRO_execute();", kNoSession) +
                errorEntry(-3, "Vk_abort();", kNoSession) +
                errorEntry(-3, "TAVRO_updateChannel(101);", "A session has not opened yet."));
}

TEST_F(RunControlTest, ChannelsOutsideTheRunOnlyGetTheirCommands) {
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(TAVRO_addSequence(101, "p", 1.0), 0);  // DC
  QueueWatch watch;
  tavsim_clearTrace();
  EXPECT_EQ(TAVRO_update(), 0);
  EXPECT_EQ(sent(), Lines{"QJUPD\n"});
  EXPECT_EQ(watch.newWarnings(), "");

  EXPECT_EQ(TAVRO_abortChannel(101), 0);
  EXPECT_EQ(sent(), Lines{"QJPP 101\n"});
  EXPECT_EQ(TAVRO_updateChannel(101), 0);
  EXPECT_EQ(sent(), Lines{"QJUPD 101\n"});
  int status = 0;
  double elapsed = 1, total = 1;
  EXPECT_EQ(TAVRO_getChannelStatus(101, &status, &elapsed, &total), 0);
  EXPECT_EQ(status, TAVRO_STATUS_IDLE);
  EXPECT_EQ(elapsed, 0.0);
  EXPECT_EQ(total, 0.0);
  EXPECT_EQ(sent(), Lines{});
  EXPECT_EQ(
      watch.newWarnings(),
      warningEntry(1, "TAVRO_abortChannel(101);", notActive(101)) +
          warningEntry(1, statusCall("TAVRO_getChannelStatus", &status, &elapsed, &total, "101, "),
                       notActive(101)));

  // As an error the warning stops the operation.
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_1), 0);
  EXPECT_EQ(Vk_abortch(101), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(sent(), Lines{});
  EXPECT_EQ(watch.newErrors(), errorEntry(-7, "Vk_abortch(101);", "1001: " + notActive(101)));

  // A channel id used for the first time gets its object.
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_0), 0);
  ASSERT_EQ(TAVRO_clear(), 0);
  EXPECT_EQ(Vk_getchstatus(202, &status, &elapsed, &total), 0);
  EXPECT_EQ(exportBinary().names(), Lines{"img_202"});
}

TEST_F(RunControlTest, TreatedAsAnErrorTheMissingActiveChannelStopsTheRun) {
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_2), 0);
  QueueWatch watch;
  tavsim_clearTrace();
  EXPECT_EQ(TAVRO_execute(), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(Vk_waituntilcd(), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(sent(), Lines{});
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-7, "TAVRO_execute();", "1002: " + kNoActiveChannel) +
                errorEntry(-7, "Vk_waituntilcd();", "1002: " + kNoActiveChannel));
}

TEST_F(RunControlTest, ExecuteDownloadsThenClearsTheBufferThenRuns) {
  fastIv({101, 102});
  QueueWatch watch;
  tavsim_clearTrace();
  EXPECT_EQ(TAVRO_execute(), 0);
  EXPECT_EQ(sent(), (Lines{"QJLV 101,94\n", "QJLV 102,94\n", "QJBC\n", "QJRP\n"}));
  EXPECT_EQ(watch.newWarnings(), "");

  // The mainframe holds the image that the binary export writes.
  BinaryExport written = exportBinary();
  ASSERT_EQ(written.code, 0);
  for (int channel : {101, 102}) {
    std::string image(94, '\0');
    ASSERT_EQ(tavsim_getDownload(channel, &image[0], image.size()), 94);
    EXPECT_EQ(image, written.files["img_" + std::to_string(channel)]) << channel;
  }

  // Sent already: a run again, or an update, sends no image.
  EXPECT_EQ(Vk_execute(), 0);
  EXPECT_EQ(sent(), (Lines{"QJBC\n", "QJRP\n"}));
  EXPECT_EQ(Vk_update(), 0);
  EXPECT_EQ(sent(), Lines{"QJUPD\n"});
  EXPECT_EQ(Vk_updatech(102), 0);
  EXPECT_EQ(sent(), Lines{"QJUPD 102\n"});
  // A changed pattern goes out again on the next update.
  ASSERT_EQ(TAVRO_addVector("p", 1e-6, 0.0), 0);
  EXPECT_EQ(TAVRO_update(), 0);
  EXPECT_EQ(sent(), (Lines{"QJLV 101,114\n", "QJLV 102,114\n", "QJUPD\n"}));
}

TEST_F(RunControlTest, WaitEndsAtOnceWhenAllIsReadAndFailsAfterAnAbort) {
  fastIv({101});
  QueueWatch watch;
  ASSERT_EQ(TAVRO_execute(), 0);
  tavsim_clearTrace();
  // Without measurement events nothing is to be read once the instrument stops.
  EXPECT_EQ(TAVRO_waitUntilCompleted(), 0);
  EXPECT_GE(countSent(trace(), "QJST? 101\n"), 1);

  tavsim_clearTrace();
  EXPECT_EQ(TAVRO_abort(), 0);
  EXPECT_EQ(sent(), Lines{"QJPP\n"});
  EXPECT_EQ(TAVRO_waitUntilCompleted(), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(watch.newErrors(), errorEntry(-3, "TAVRO_waitUntilCompleted();", kNotRunnable));

  int status = 0;
  double elapsed = -1, total = -1;
  EXPECT_EQ(TAVRO_getChannelStatus(101, &status, &elapsed, &total), 0);
  EXPECT_EQ(status, TAVRO_STATUS_ABORT_COMPLETED);
  EXPECT_GE(elapsed, 0.0);
  EXPECT_DOUBLE_EQ(total, 3e-6);
  EXPECT_EQ(TAVRO_getStatus(&status, &elapsed, &total), 0);
  EXPECT_EQ(status, TAVRO_STATUS_ABORT_COMPLETED);

  // One channel's abort sends its own command, and no warning for an active channel.
  ASSERT_EQ(TAVRO_execute(), 0);
  tavsim_clearTrace();
  EXPECT_EQ(TAVRO_abortChannel(101), 0);
  EXPECT_EQ(sent(), Lines{"QJPP 101\n"});
  EXPECT_EQ(watch.newWarnings(), "");
}

}  // namespace
}  // namespace session_test
