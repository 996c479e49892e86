// The channel base: the force-point index over sequences and loops with the 50 ns hold between
// sequences, the walks and the interpolation over it and their refusals, the list of used
// patterns and the compiled state, and the run operations with and without a session.
#include "channel/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "channel/binary_buffer.h"
#include "channel/channel_image.h"
#include "channel/channel_test_support.h"
#include "channel/fake_command.h"
#include "channel/hw_pattern.h"
#include "channel/tavro_channel.h"
#include "core/exception.h"
#include "pattern/event.h"
#include "pattern/pattern.h"

namespace tavro {
namespace {

constexpr int64_t k2To40 = int64_t{1} << 40;

// 3 vectors, so 4 force points per loop, over 1000 ns: 0.5 V, 1 V at 200 ns, 2 V at 500 ns,
// -1 V at 1000 ns.
Pattern threeVectors(const std::string& name = "p") {
  return makePattern(name, 500000, {{200, 1000000}, {300, 2000000}, {500, -1000000}});
}

struct Point {
  int64_t ns;
  double volts;
};

// threeVectors played twice, then once: points 0 to 7 are the two loops, point 8 the hold 50 ns
// after the first sequence, points 9 to 12 the second sequence.
const std::vector<Point> kTwoSequences = {
    {0, 0.5},     {200, 1.0},   {500, 2.0},  {1000, -1.0}, {1000, 0.5}, {1200, 1.0},  {1500, 2.0},
    {2000, -1.0}, {2050, -1.0}, {2050, 0.5}, {2250, 1.0},  {2550, 2.0}, {3050, -1.0},
};

// A walk's times are sums of a loop's start and a point's time in seconds.
constexpr double kTimeTolerance = 1e-15;

class TwoSequencesTest : public ::testing::Test {
 protected:
  TwoSequencesTest() {
    channel.addSequence(pattern, 2);
    channel.addSequence(pattern, 1);
  }

  Pattern pattern = threeVectors();
  TAVROChannel channel{101, nullptr};
};

TEST_F(TwoSequencesTest, IndexHasOneExtraPointBetweenTheSequences) {
  EXPECT_EQ(channel.getForceValueSize(), 13);
  EXPECT_EQ(channel.getForceTimeSize(), 13);
  EXPECT_NEAR(channel.getForceTime(8), 2050e-9, kTimeTolerance);
  EXPECT_EQ(channel.getForceValue(8), -1.0);  // the first sequence's end voltage
  EXPECT_NEAR(channel.getForceTime(9), 2050e-9, kTimeTolerance);
  EXPECT_EQ(channel.getForceValue(9), 0.5);  // the second sequence's initial voltage
}

TEST_F(TwoSequencesTest, WalksFromEveryOffsetReturnExactlyTheRest) {
  const int64_t total = static_cast<int64_t>(kTwoSequences.size());
  for (int64_t offset = 0; offset < total; ++offset) {
    // Room for more than is left, with a mark behind what may be written.
    double times[16];
    double values[16];
    std::fill(std::begin(times), std::end(times), NAN);
    std::fill(std::begin(values), std::end(values), NAN);
    int32_t timeSize = 15;
    int32_t valueSize = 15;
    channel.getForceTimes(offset, &timeSize, times);
    channel.getForceValues(offset, &valueSize, values);
    ASSERT_EQ(timeSize, total - offset) << "offset " << offset;
    ASSERT_EQ(valueSize, total - offset) << "offset " << offset;
    for (int32_t i = 0; i < timeSize; ++i) {
      const Point& expected = kTwoSequences[offset + i];
      EXPECT_NEAR(times[i], expected.ns / 1e9, kTimeTolerance) << "point " << offset + i;
      EXPECT_EQ(values[i], expected.volts) << "point " << offset + i;
    }
    EXPECT_TRUE(std::isnan(times[timeSize])) << "offset " << offset;
    EXPECT_TRUE(std::isnan(values[valueSize])) << "offset " << offset;
  }

  // A walk that ends before the points do keeps the size asked for; one across the hold.
  double values[3];
  int32_t size = 3;
  channel.getForceValues(6, &size, values);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(values[0], 2.0);
  EXPECT_EQ(values[1], -1.0);
  EXPECT_EQ(values[2], -1.0);
}

TEST_F(TwoSequencesTest, Interpolation) {
  struct Case {
    int64_t ns;
    double volts;
  } cases[] = {
      {0, 0.5},  // the initial voltage
      {100, 0.75},    {750, 0.5},
      {1000, -1.0},  // the end of a loop: its end voltage, not the next loop's start
      {1001, 0.5025}, {2000, -1.0},  // the end of the sequence's last loop
      {2025, -1.0},                  // inside the hold after the sequence
      {2049, -1.0},   {2050, 0.5},   // the second sequence's start
      {2150, 0.75},   {3049, -0.994},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(channel.getInterpolatedForceValue(c.ns), c.volts) << c.ns << " ns";
  }
}

TEST_F(TwoSequencesTest, Refusals) {
  double out[4];
  struct Case {
    std::function<std::string()> message;
    std::string expected;
  } cases[] = {
      {[&] {
         int32_t size = 1;
         return messageOf<IllegalParameterException>(
             [&] { channel.getForceTimes(-1, &size, out); });
       },
       "offset = -1 is invalid. The value must be 0 <= offset <= 12."},
      {[&] {
         int32_t size = 1;
         return messageOf<IllegalParameterException>(
             [&] { channel.getForceValues(13, &size, out); });
       },
       "offset = 13 is invalid. The value must be 0 <= offset <= 12."},
      {[&] {
         int32_t size = 0;
         return messageOf<IllegalParameterException>(
             [&] { channel.getForceTimes(12, &size, out); });
       },
       "size = 0 must be greater than or equal to 1."},
      {[&] {  // the offset is checked before the size
         int32_t size = 0;
         return messageOf<IllegalParameterException>(
             [&] { channel.getForceValues(13, &size, out); });
       },
       "offset = 13 is invalid. The value must be 0 <= offset <= 12."},
      {[&] { return messageOf<IllegalParameterException>([&] { channel.getForceTime(13); }); },
       "index = 13 is invalid. The value must be 0 <= index <= 12."},
      {[&] { return messageOf<IllegalParameterException>([&] { channel.getForceValue(-1); }); },
       "index = -1 is invalid. The value must be 0 <= index <= 12."},
      {[&] {
         return messageOf<IllegalParameterException>(
             [&] { channel.getInterpolatedForceValue(-1); });
       },
       "time = -0.0000000010 is invalid. The value must be 0.0000000000 <= time <= "
       "0.0000030490."},
      // The last point lies at 3050 ns, but (2050e-9 + 1000e-9) * 1e9 is just below 3050.
      {[&] {
         return messageOf<IllegalParameterException>(
             [&] { channel.getInterpolatedForceValue(3050); });
       },
       "time = 0.0000030500 is invalid. The value must be 0.0000000000 <= time <= "
       "0.0000030490."},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message(), c.expected);
}

TEST(ChannelTest, ASingleSequenceHasNoExtraPoint) {
  Pattern pattern = threeVectors();
  TAVROChannel channel(101, nullptr);
  channel.addSequence(pattern, 3);
  EXPECT_EQ(channel.getForceValueSize(), 12);
  EXPECT_NEAR(channel.getForceTime(11), 3000e-9, kTimeTolerance);
  EXPECT_EQ(channel.getForceValue(11), -1.0);
  EXPECT_EQ(channel.getTotalTime(), 3000);
  EXPECT_EQ(channel.getInterpolatedForceValue(3000), -1.0);
}

TEST(ChannelTest, TotalTimeTruncatesTheLastPointsTime) {
  // 30e-9 * 1e9 is 29.999999999999996: a last point at 30 ns reports 29 ns.
  Pattern pattern = makePattern("p", 0, {{30, 1000000}});
  TAVROChannel channel(101, nullptr);
  channel.addSequence(pattern, 1);
  EXPECT_EQ(channel.getTotalTime(), 29);
  EXPECT_DOUBLE_EQ(channel.getInterpolatedForceValue(29), 0.966667);
  EXPECT_EQ(
      messageOf<IllegalParameterException>([&] { channel.getInterpolatedForceValue(30); }),
      "time = 0.0000000300 is invalid. The value must be 0.0000000000 <= time <= 0.0000000290.");
}

TEST(ChannelTest, AChannelWithoutPointsRefusesWithItsId) {
  TAVROChannel channel(201, nullptr);
  const std::string none = "There is no sequence on channel 201.";
  EXPECT_EQ(channel.getForceValueSize(), 0);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.getForceTime(0); }), none);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.getForceValue(5); }), none);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.getInterpolatedForceValue(0); }),
            none);
  // The array queries know only their range.
  double out[1];
  int32_t size = 1;
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { channel.getForceTimes(0, &size, out); }),
            "offset = 0 is invalid. The value must be 0 <= offset <= -1.");
}

TEST(ChannelTest, LoopCountsOf2To40AreNeverExpanded) {
  Pattern p = threeVectors();
  Pattern q = makePattern("q", -2000000, {{100, 0}});
  TAVROChannel channel(101, nullptr);
  channel.addSequence(p, k2To40);
  channel.addSequence(q, 1);
  const int64_t hold = 4 * k2To40;                          // the point after the first sequence
  const double end = 1000.0 * static_cast<double>(k2To40);  // ns
  EXPECT_EQ(channel.getForceValueSize(), hold + 1 + 2);

  EXPECT_EQ(channel.getForceValue(2 * k2To40 + 2), 2.0);  // point 2 of loop 2^39
  EXPECT_EQ(channel.getForceValue(hold - 1), -1.0);
  EXPECT_NEAR(channel.getForceTime(hold - 1), end / 1e9, 1e-9);
  EXPECT_EQ(channel.getForceValue(hold), -1.0);
  EXPECT_NEAR(channel.getForceTime(hold), (end + 50) / 1e9, 1e-9);
  EXPECT_EQ(channel.getForceValue(hold + 1), -2.0);
  EXPECT_NEAR(channel.getForceTime(hold + 2), (end + 150) / 1e9, 1e-9);

  const int64_t lastLoop = 1000 * (k2To40 - 1);
  EXPECT_DOUBLE_EQ(channel.getInterpolatedForceValue(lastLoop + 100), 0.75);
  EXPECT_DOUBLE_EQ(channel.getInterpolatedForceValue(lastLoop + 1000), -1.0);
  EXPECT_DOUBLE_EQ(channel.getInterpolatedForceValue(lastLoop + 1025), -1.0);
  EXPECT_DOUBLE_EQ(channel.getInterpolatedForceValue(lastLoop + 1100), -1.0);  // q at 50 ns

  // The range forms print 64-bit numbers.
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { channel.getForceValue(hold + 3); }),
            "index = 4398046511107 is invalid. The value must be 0 <= index <= 4398046511106.");
}

TEST(ChannelTest, UsedPatternsAreKeptOnceInOrderOfFirstUse) {
  Pattern p = threeVectors("p");
  Pattern q = makePattern("q", 0, {{100, 0}});
  TAVROChannel channel(101, nullptr);
  channel.addSequence(p, 1);
  channel.addSequence(q, 2);
  channel.addSequence(p, 3);
  ASSERT_EQ(channel.getSequenceCount(), 3);
  ASSERT_EQ(channel.getPatternCount(), 2);
  EXPECT_EQ(&channel.getSourcePattern(0), &p);
  EXPECT_EQ(&channel.getSourcePattern(1), &q);
  EXPECT_EQ(channel.getSequence(1).getPatternIndex(), 1);
  EXPECT_EQ(channel.getSequence(2).getPatternIndex(), 0);
  EXPECT_EQ(channel.getSequence(2).getLoopCount(), 3);
  auto* compiled = dynamic_cast<HWPattern*>(&channel.getPattern(1));
  ASSERT_NE(compiled, nullptr);
  EXPECT_EQ(compiled->getName(), "q");

  const std::string internal = "Internal error occurs.";
  EXPECT_EQ(messageOf<SequenceNotFoundException>([&] { channel.getSequence(3); }), internal);
  EXPECT_EQ(messageOf<SequenceNotFoundException>([&] { channel.getSequence(-1); }), internal);
  EXPECT_EQ(messageOf<PatternNotFoundException>([&] { channel.getPattern(2); }), internal);
  EXPECT_EQ(messageOf<PatternNotFoundException>([&] { channel.getSourcePattern(-1); }), internal);
}

TEST(ChannelTest, AddingASequenceOrChangingAUsedPatternMakesItUncompiled) {
  Pattern p = threeVectors();
  Pattern q = makePattern("q", 0, {{100, 0}});
  TAVROChannel channel(101, nullptr);
  channel.addSequence(p, 1);
  EXPECT_FALSE(channel.isCompiled());
  EXPECT_EQ(channel.getForceValueSize(), 4);
  EXPECT_TRUE(channel.isCompiled());

  channel.addSequence(q, 2);
  EXPECT_FALSE(channel.isCompiled());
  EXPECT_EQ(channel.getForceValueSize(), 4 + 1 + 4);
  EXPECT_TRUE(channel.isCompiled());

  q.addVector(100, 500000);
  EXPECT_FALSE(channel.isCompiled());
  EXPECT_EQ(channel.getForceValueSize(), 4 + 1 + 6);
  EXPECT_EQ(channel.getForceValue(10), 0.5);
}

TEST(ChannelTest, QueryInterfaceHandsOutItsViews) {
  TAVROChannel channel(101, nullptr);
  void* view = nullptr;
  channel.queryInterface(IChannel::interfaceId(), &view);
  EXPECT_EQ(view, static_cast<IChannel*>(&channel));
  channel.queryInterface(ITAVROChannel::interfaceId(), &view);
  EXPECT_EQ(view, static_cast<ITAVROChannel*>(&channel));

  static const char foreign = 0;  // the same contents as the ids, another address
  const std::string unsupported = "Function not supported.";
  EXPECT_EQ(messageOf<NoInterfaceException>([&] { channel.queryInterface(nullptr, &view); }),
            unsupported);
  EXPECT_EQ(messageOf<NoInterfaceException>([&] { channel.queryInterface(&foreign, &view); }),
            unsupported);
}

TEST(ChannelTest, WithoutASessionNothingReachesTheInstrument) {
  Pattern p = threeVectors();
  TAVROChannel channel(201, nullptr);
  channel.addSequence(p, 1);
  EXPECT_STREQ(channel.getAddress(), "PnH9020M");
  EXPECT_EQ(channel.getModuleSlot(), 2);
  EXPECT_EQ(channel.getModuleChannel(), 1);

  const std::string noSession = "A session has not opened yet.";
  // Inactive: update still wants to send the per-channel update, download does nothing.
  channel.download();
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.getCommand(); }), noSession);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.update(); }), noSession);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.abort(); }), noSession);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.connect(); }), noSession);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.disconnect(); }), noSession);
  EXPECT_FALSE(channel.isStarted());
  EXPECT_FALSE(channel.isAborted());
}

// An active channel (FastIV read back at construction) with one valid sequence.
class ActiveChannelTest : public ::testing::Test {
 protected:
  ActiveChannelTest() {
    channel.addSequence(pattern, 3);
    fake.take();
  }

  std::vector<uint8_t> image() {
    BinaryBuffer buffer;
    buildChannelImage(buffer, channel);
    return std::vector<uint8_t>(buffer.getData(), buffer.getData() + buffer.getSize());
  }

  FreshFixedFolder fixedFolder;
  FakeCommand fake;
  Pattern pattern = makePattern("p", 0, {{1000, 1000000}});
  TAVROChannel channel{101, &fake};
};

TEST_F(ActiveChannelTest, UpdateDownloadsOnceUntilAPatternChanges) {
  ASSERT_TRUE(channel.isActive());
  EXPECT_STREQ(channel.getAddress(), "FAKE::INSTR");
  channel.update();
  EXPECT_EQ(fake.take(), (std::vector<std::string>{"loadWaveform 101,94", "updateChannel 101"}));
  EXPECT_EQ(fake.waveform, image());

  channel.update();
  channel.download();
  EXPECT_EQ(fake.take(), std::vector<std::string>{"updateChannel 101"});

  pattern.addVector(500, 0);
  channel.update();
  EXPECT_EQ(fake.take(), (std::vector<std::string>{"loadWaveform 101,114", "updateChannel 101"}));
  EXPECT_EQ(fake.waveform, image());
}

TEST_F(ActiveChannelTest, AFailedDownloadIsTriedAgain) {
  fake.failing = "loadWaveform";
  EXPECT_EQ(messageOf<CommandException>([&] { channel.update(); }), "fake failure");
  EXPECT_EQ(fake.take(), std::vector<std::string>{"loadWaveform 101,94"});
  fake.failing.clear();
  channel.update();
  EXPECT_EQ(fake.take(), (std::vector<std::string>{"loadWaveform 101,94", "updateChannel 101"}));
}

TEST_F(ActiveChannelTest, TheImageSurvivesClosingAndReopeningTheSession) {
  channel.update();
  fake.take();
  channel.setCommand(nullptr);
  EXPECT_TRUE(fake.take().empty());
  channel.setCommand(&fake);
  EXPECT_EQ(fake.take(), settingsReadBack(101));
  channel.update();
  EXPECT_EQ(fake.take(), std::vector<std::string>{"updateChannel 101"});
}

TEST_F(ActiveChannelTest, ResetForgetsTheImageAndReadsTheSettingsBack) {
  channel.update();
  fake.take();
  channel.reset();
  EXPECT_EQ(fake.take(), settingsReadBack(101));
  EXPECT_FALSE(channel.isCompiled());
  EXPECT_EQ(channel.getSequenceCount(), 1);
  channel.update();
  EXPECT_EQ(fake.take(), (std::vector<std::string>{"loadWaveform 101,94", "updateChannel 101"}));
}

TEST_F(ActiveChannelTest, WithoutASessionTheFlagsStay) {
  channel.setCommand(nullptr);
  const std::string noSession = "A session has not opened yet.";
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.update(); }), noSession);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.download(); }), noSession);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.abort(); }), noSession);
  EXPECT_FALSE(channel.isAborted());
  EXPECT_TRUE(channel.isCompiled());  // the compile on the way stays done

  // Not downloaded: the next update with a session sends the image.
  channel.setCommand(&fake);
  fake.take();
  channel.update();
  EXPECT_EQ(fake.take(), (std::vector<std::string>{"loadWaveform 101,94", "updateChannel 101"}));
}

TEST_F(ActiveChannelTest, ValidationErrorsComeBeforeTheMissingSession) {
  Pattern other = makePattern("q", 0, {{100, 0}});
  channel.addSequence(other, 0);
  channel.setCommand(nullptr);
  const std::string invalid =
      "2nd sequence of channel 101: loopCount = 0 is invalid. The value must be 1 <= loopCount "
      "< = 1099511627776.";
  EXPECT_EQ(messageOf<GeneralException>([&] { channel.update(); }), invalid);
  EXPECT_EQ(messageOf<GeneralException>([&] { channel.download(); }), invalid);
}

TEST_F(ActiveChannelTest, TooManySequencesAreRefusedBeforeTheyAreLaidOut) {
  for (int k = 0; k < 512; ++k) channel.addSequence(pattern, 1);
  const std::string tooMany =
      "Channel 101: The number of sequences = 513 is invalid. The value must be 1 <= the number "
      "of sequences <= 512.";
  EXPECT_EQ(messageOf<GeneralException>([&] { channel.update(); }), tooMany);
  EXPECT_FALSE(channel.isCompiled());
  EXPECT_TRUE(fake.take().empty());

  // A pattern whose events cannot be counted fails its table first, as in a compile.
  Pattern big = makePattern("big", 0, {{30000000000, 0}});
  big.setEvent(std::make_unique<MeasurementEvent>("a", 0, INT32_MAX, 10, 0, 0), nullptr);
  big.setEvent(std::make_unique<MeasurementEvent>("b", 25000000000, 1, 10, 0, 0), nullptr);
  channel.addSequence(big, 1);
  EXPECT_EQ(messageOf<GeneralException>([&] { channel.update(); }),
            "The measurement events of the pattern \"big\" deliver more than 2147483647 values.");
}

TEST_F(ActiveChannelTest, RunCommandsGoOutActiveOrNot) {
  channel.abort();
  EXPECT_TRUE(channel.isAborted());
  channel.connect();
  channel.disconnect();
  EXPECT_EQ(fake.take(),
            (std::vector<std::string>{"abortChannel 101", "connect 101", "disconnect 101"}));

  // DC: not active. Update sends only the per-channel update; download and abort's own part
  // do nothing.
  fake.operationMode = 0;
  TAVROChannel dc(102, &fake);
  dc.addSequence(pattern, 1);
  fake.take();
  dc.download();
  dc.update();
  dc.abort();
  EXPECT_FALSE(dc.isAborted());
  EXPECT_EQ(fake.take(), (std::vector<std::string>{"updateChannel 102", "abortChannel 102"}));
}

}  // namespace
}  // namespace tavro
