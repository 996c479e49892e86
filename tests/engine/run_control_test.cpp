// The engine's run control over its channels: the status folded over the active channels, the
// wait, and the order of the channel steps. Each channel of the engine talks to a fake
// instrument of its own, attached as its session command; the engine itself has no session,
// so its final command ("QJUPD", "QJBC" and "QJRP", "QJPP") is refused after the channel
// steps, and the api tests show those commands on the simulated mainframe. Without its run
// command the engine's execute leaves no channel started, so the tests of a started run start
// it with each channel's own run start.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "channel/channel_test_support.h"
#include "channel/fake_command.h"
#include "channel/tavro_channel.h"
#include "core/exception.h"
#include "engine/orlem.h"
#include "pattern/event.h"

namespace tavro {
namespace {

using Calls = std::vector<std::string>;

const std::string kNoSession = "No session has been opened by TAVRO_openSession.";
const std::string kNotRunnable =
    "This fuction did nothing because the status is not runnning, done or completed.";

class EngineRunTest : public ::testing::Test {
 protected:
  ~EngineRunTest() override { engine.clear(); }

  // The engine's channel `id` on `fake` in operation mode `mode`, with one sequence of a
  // pattern of one vector of `length` ns.
  TAVROChannel& attach(int id, FakeCommand& fake, int mode, int64_t length = 1000) {
    fake.operationMode = mode;
    TAVROChannel& channel = engine.getChannel(id);
    channel.setCommand(&fake);
    const std::string name = "p" + std::to_string(id);
    Pattern& pattern = engine.createPattern(name, 0);
    pattern.addVector(length, 0);
    channel.addSequence(pattern, 1);
    fake.take();
    return channel;
  }

  // The engine's execute: the channel steps go through, then the session is missing.
  void execute() {
    EXPECT_EQ(messageOf<IllegalContextException>([&] { engine.execute(); }), kNoSession);
  }

  // The channels' part of a run whose run command went through.
  static void start(std::initializer_list<TAVROChannel*> channels) {
    for (TAVROChannel* channel : channels) channel->execute();
  }

  FreshFixedFolder fixedFolder;
  ORLEM& engine = getEngine();
  FakeCommand a, b, c;
};

TEST_F(EngineRunTest, StatusIsTheLargestOfEachOverTheActiveChannels) {
  TAVROChannel& ends = attach(101, a, 1, 1000000000000);  // status 0 after 1000 s
  TAVROChannel& runs = attach(102, b, 2, 2000000000000);  // status 2, 2000 s in all
  attach(201, c, 0);                                      // DC: would be 6
  ASSERT_TRUE(engine.isAnyChannelActive());
  start({&ends, &runs});
  a.statusWords = {0};
  b.statusWords = {1};
  a.take();
  b.take();
  c.take();
  int status = -1;
  double elapsed = -1, total = -1;
  engine.getStatus(&status, &elapsed, &total);
  EXPECT_EQ(status, 2);
  EXPECT_DOUBLE_EQ(elapsed, 1000.0);
  EXPECT_DOUBLE_EQ(total, 2000.0);
  EXPECT_EQ(a.take(), Calls{"getChannelStatus 101"});
  EXPECT_EQ(b.take(), Calls{"getChannelStatus 102"});
  EXPECT_EQ(c.take(), Calls{});
}

TEST_F(EngineRunTest, WithoutAnActiveChannelTheStatusIsIdleAndTheWaitFails) {
  int status = -1;
  double elapsed = -1, total = -1;
  engine.getStatus(&status, &elapsed, &total);  // no channel at all
  EXPECT_EQ(status, 6);

  attach(201, c, 0);
  EXPECT_FALSE(engine.isAnyChannelActive());
  engine.getStatus(&status, &elapsed, &total);
  EXPECT_EQ(status, 6);
  EXPECT_EQ(elapsed, 0.0);
  EXPECT_EQ(total, 0.0);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { engine.waitUntilCompleted(); }), kNotRunnable);
  EXPECT_EQ(c.take(), Calls{});
}

TEST_F(EngineRunTest, WaitPollsWhileRunningOrDoneUntilCompleted) {
  a.measureEnabled = 1;
  TAVROChannel& channel = attach(101, a, 1);
  Pattern& pattern = engine.getPattern("p101");
  pattern.setEvent(std::make_unique<MeasurementEvent>("m", 0, 2, 10, 0, 0), nullptr);
  start({&channel});
  // Running, then ended with both values still in the instrument, then ended and all read.
  a.statusWords = {1, 2, 0};
  a.measureBlocks = {{}, {}, {0.5, 1.0}};
  a.take();
  engine.waitUntilCompleted();
  const std::string fetch = "getMeasureData 101,2000";
  const std::string word = "getChannelStatus 101";
  EXPECT_EQ(a.take(), (Calls{fetch, word, fetch, word, fetch, word}));

  // Once all is read it returns after one poll; an aborted run ends it.
  engine.waitUntilCompleted();
  EXPECT_EQ(a.take(), Calls{word});
  start({&channel});
  EXPECT_EQ(messageOf<IllegalContextException>([&] { engine.abort(); }), kNoSession);
  EXPECT_TRUE(channel.isAborted());
  a.measureBlocks = {{0.5, 1.0}};
  EXPECT_EQ(messageOf<IllegalContextException>([&] { engine.waitUntilCompleted(); }), kNotRunnable);
}

TEST_F(EngineRunTest, ExecuteDownloadsEveryChannelBeforeStartingAny) {
  TAVROChannel& first = attach(101, a, 1);
  TAVROChannel& second = attach(102, b, 2);
  start({&first});  // an earlier run of the first channel
  b.failing = "loadWaveform";
  EXPECT_EQ(messageOf<CommandException>([&] { engine.execute(); }), "fake failure");
  EXPECT_EQ(a.take(), Calls{"loadWaveform 101,94"});
  // Nothing of the new run has begun, so the earlier one stays.
  EXPECT_TRUE(first.isStarted());

  b.failing.clear();
  execute();
  EXPECT_EQ(a.take(), Calls{});                          // sent already
  EXPECT_EQ(b.take(), Calls(2, "loadWaveform 102,94"));  // the failed one, then again
  // The run command never went out: neither channel counts as started.
  EXPECT_FALSE(first.isStarted());
  EXPECT_FALSE(second.isStarted());
}

TEST_F(EngineRunTest, UpdateAndAbortDoTheChannelStepsBeforeTheSessionCommand) {
  TAVROChannel& fastIv = attach(101, a, 1);
  TAVROChannel& dc = attach(201, c, 0);
  // A failing channel step ends the loop there.
  a.failing = "loadWaveform";
  EXPECT_EQ(messageOf<CommandException>([&] { engine.update(); }), "fake failure");
  a.failing.clear();
  EXPECT_EQ(messageOf<IllegalContextException>([&] { engine.update(); }), kNoSession);
  EXPECT_EQ(a.take(), (Calls{"loadWaveform 101,94", "loadWaveform 101,94"}));
  EXPECT_EQ(c.take(), Calls{});

  EXPECT_EQ(messageOf<IllegalContextException>([&] { engine.abort(); }), kNoSession);
  EXPECT_TRUE(fastIv.isAborted());
  EXPECT_FALSE(dc.isAborted());
  EXPECT_EQ(a.take(), Calls{});
}

}  // namespace
}  // namespace tavro
