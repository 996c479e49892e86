// The module channel: reading the settings back, the settings cache and the commands each
// setting sends, the operation mode with its "QJSP" state, DC force and measure, and the
// validation against the hardware limits with each of its messages.
#include "channel/tavro_channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "channel/channel_test_support.h"
#include "channel/fake_command.h"
#include "core/exception.h"
#include "pattern/event.h"
#include "pattern/pattern.h"

namespace tavro {
namespace {

using Calls = std::vector<std::string>;

const std::string kNoSession = "A session has not opened yet.";

TEST(TAVROChannelTest, ASessionCommandReadsEverySettingBackInOrder) {
  FakeCommand fake;
  TAVROChannel channel(101, &fake);
  // Never the DC force voltage.
  EXPECT_EQ(fake.take(), settingsReadBack(101));

  channel.setCommand(nullptr);
  channel.setCommand(&fake);
  EXPECT_EQ(fake.take(), settingsReadBack(101));

  // A failure while reading back fails the construction.
  fake.failing = "getMeasureDelay";
  EXPECT_EQ(messageOf<CommandException>([&] { TAVROChannel failed(102, &fake); }), "fake failure");
  Calls upToTheFailure = settingsReadBack(102);
  upToTheFailure.resize(7);
  EXPECT_EQ(fake.take(), upToTheFailure);

  TAVROChannel withoutSession(103, nullptr);
  EXPECT_FALSE(withoutSession.isActive());
}

// One cached setting: its setter and getter, the fake's read-back answer, a value that differs
// from it and what the setter sends for that value.
template <class Value>
struct CachedSetting {
  void (TAVROChannel::*set)(Value);
  void (TAVROChannel::*get)(Value*);
  Value FakeCommand::*answer;
  Value other;
  const char* setCommand;
  const char* sent;
  const char* query;
};

template <class Value>
void checkCachedSetting(const CachedSetting<Value>& setting) {
  SCOPED_TRACE(setting.setCommand);
  FakeCommand fake;
  TAVROChannel channel(101, &fake);
  fake.take();
  auto set = [&](Value value) { (channel.*setting.set)(value); };
  const Value answered = fake.*setting.answer;

  // The value read back is cached: repeating it sends nothing and needs no session.
  set(answered);
  channel.setCommand(nullptr);
  set(answered);
  EXPECT_TRUE(fake.take().empty());
  EXPECT_EQ(messageOf<IllegalContextException>([&] { set(setting.other); }), kNoSession);
  channel.setCommand(&fake);
  fake.take();

  // A failed command leaves the cache as it was, so the value is sent again; then only once.
  fake.failing = setting.setCommand;
  EXPECT_EQ(messageOf<CommandException>([&] { set(setting.other); }), "fake failure");
  fake.failing.clear();
  set(setting.other);
  set(setting.other);
  EXPECT_EQ(fake.take(), (Calls{setting.sent, setting.sent}));

  // A getter always asks, and caches the reply.
  Value read{};
  (channel.*setting.get)(&read);
  EXPECT_EQ(read, answered);
  set(answered);
  EXPECT_EQ(fake.take(), Calls{std::string(setting.query) + " 101"});
}

TEST(TAVROChannelTest, SettersSendOnlyWhatDiffersFromTheCache) {
  const CachedSetting<int32_t> ints[] = {
      {&TAVROChannel::setForceVoltageRange, &TAVROChannel::getForceVoltageRange,
       &FakeCommand::forceVoltageRange, 2, "setForceVoltageRange", "setForceVoltageRange 101,2",
       "getForceVoltageRange"},
      {&TAVROChannel::setMeasureMode, &TAVROChannel::getMeasureMode, &FakeCommand::measureMode, 1,
       "setMeasureMode", "setMeasureMode 101,1", "getMeasureMode"},
      {&TAVROChannel::setMeasureVoltageRange, &TAVROChannel::getMeasureVoltageRange,
       &FakeCommand::measureVoltageRange, 2, "setMeasureVoltageRange",
       "setMeasureVoltageRange 101,2", "getMeasureVoltageRange"},
      {&TAVROChannel::setMeasureCurrentRange, &TAVROChannel::getMeasureCurrentRange,
       &FakeCommand::measureCurrentRange, 4, "setMeasureCurrentRange",
       "setMeasureCurrentRange 101,4", "getMeasureCurrentRange"},
      {&TAVROChannel::setMeasureEnabled, &TAVROChannel::isMeasureEnabled,
       &FakeCommand::measureEnabled, 1, "setMeasureEnabled", "setMeasureEnabled 101,1",
       "isMeasureEnabled"},
  };
  for (const auto& setting : ints) checkCachedSetting(setting);
  const CachedSetting<double> doubles[] = {
      {&TAVROChannel::setForceDelay, &TAVROChannel::getForceDelay, &FakeCommand::forceDelay, 2e-6,
       "setForceDelay", "setForceDelay 101,2e-06", "getForceDelay"},
      {&TAVROChannel::setMeasureDelay, &TAVROChannel::getMeasureDelay, &FakeCommand::measureDelay,
       1.5e-5, "setMeasureDelay", "setMeasureDelay 101,1.5e-05", "getMeasureDelay"},
  };
  for (const auto& setting : doubles) checkCachedSetting(setting);
}

TEST(TAVROChannelTest, TriggerOutIsSentOnEveryCall) {
  FakeCommand fake;
  fake.triggerOutMode = 2;
  fake.triggerOutPolarity = 1;
  TAVROChannel channel(101, &fake);
  fake.take();
  channel.setTriggerOutMode(2, 1);
  channel.setTriggerOutMode(2, 1);
  EXPECT_EQ(fake.take(), (Calls{"setTriggerOutMode 101,2,1", "setTriggerOutMode 101,2,1"}));

  fake.triggerOutMode = 4;
  fake.triggerOutPolarity = 0;
  int32_t mode = 0;
  int32_t polarity = 1;
  channel.getTriggerOutMode(&mode, &polarity);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(polarity, 0);
  EXPECT_EQ(fake.take(), Calls{"getTriggerOutMode 101"});

  channel.setCommand(nullptr);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.setTriggerOutMode(4, 0); }),
            kNoSession);
}

TEST(TAVROChannelTest, OperationModeSwitchesTheSpStateOnAndOff) {
  FakeCommand fake;  // FastIV, "QJSP" off
  TAVROChannel channel(101, &fake);
  fake.take();
  channel.setOperationMode(1);
  EXPECT_TRUE(fake.take().empty());
  channel.setOperationMode(3);
  EXPECT_EQ(fake.take(), Calls{"setSpMode 101,1"});
  EXPECT_FALSE(channel.isActive());
  channel.setOperationMode(1);
  EXPECT_EQ(fake.take(), (Calls{"setOperationMode 101,1", "setSpMode 101,0"}));
  EXPECT_TRUE(channel.isActive());
  channel.setOperationMode(2);
  EXPECT_EQ(fake.take(), Calls{"setOperationMode 101,2"});

  // A failed switch keeps the cached mode, so the same request goes out again.
  fake.failing = "setOperationMode";
  EXPECT_EQ(messageOf<CommandException>([&] { channel.setOperationMode(0); }), "fake failure");
  EXPECT_TRUE(channel.isActive());
  fake.failing.clear();
  channel.setOperationMode(0);
  EXPECT_EQ(fake.take(), (Calls{"setOperationMode 101,0", "setOperationMode 101,0"}));
  EXPECT_FALSE(channel.isActive());

  // After a reset whose read-back failed the state is unknown, and is switched off too.
  fake.failing = "getSpMode";
  EXPECT_EQ(messageOf<CommandException>([&] { channel.reset(); }), "fake failure");
  fake.failing.clear();
  fake.take();
  channel.setOperationMode(1);
  EXPECT_EQ(fake.take(), (Calls{"setOperationMode 101,1", "setSpMode 101,0"}));
}

TEST(TAVROChannelTest, ReadingTheModeWhileTheSpStateIsOnAnswersMode3) {
  FakeCommand fake;
  fake.spMode = 1;
  TAVROChannel channel(101, &fake);
  Calls readBack = settingsReadBack(101);
  readBack.erase(readBack.begin() + 1);  // no "QJOM?"
  EXPECT_EQ(fake.take(), readBack);

  int32_t mode = 0;
  channel.getOperationMode(&mode);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(fake.take(), Calls{"getSpMode 101"});
  channel.setOperationMode(3);
  EXPECT_TRUE(fake.take().empty());

  fake.spMode = 0;
  channel.getOperationMode(&mode);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(fake.take(), (Calls{"getSpMode 101", "getOperationMode 101"}));
  channel.setOperationMode(2);  // the state read back is off: nothing to switch off
  EXPECT_EQ(fake.take(), Calls{"setOperationMode 101,2"});
}

TEST(TAVROChannelTest, OnlyFastIvAndPgAreActive) {
  struct Case {
    int spMode;
    int operationMode;
    bool active;
  } cases[] = {{0, 0, false}, {0, 1, true}, {0, 2, true}, {1, 1, false}};
  for (const Case& c : cases) {
    FakeCommand fake;
    fake.spMode = c.spMode;
    fake.operationMode = c.operationMode;
    TAVROChannel channel(101, &fake);
    EXPECT_EQ(channel.isActive(), c.active) << c.spMode << ", " << c.operationMode;
  }
  TAVROChannel unknown(101, nullptr);
  EXPECT_FALSE(unknown.isActive());
}

TEST(TAVROChannelTest, DcOperationsNeedTheDcModeBeforeTheSession) {
  FakeCommand fake;  // FastIV
  TAVROChannel fastIv(101, &fake);
  fastIv.setCommand(nullptr);
  TAVROChannel unknown(102, nullptr);
  fake.take();
  const std::string notDc = "Operation mode must be in the DC mode.";
  double value = 0.0;
  for (TAVROChannel* channel : {&fastIv, &unknown}) {
    EXPECT_EQ(messageOf<IllegalContextException>([&] { channel->dcforceVoltage(1.0); }), notDc);
    EXPECT_EQ(messageOf<IllegalContextException>([&] { channel->dcmeasureValue(&value); }), notDc);
    EXPECT_EQ(messageOf<IllegalContextException>(
                  [&] { channel->dcmeasureAveragedValue(10, 20, &value); }),
              notDc);
  }
  EXPECT_TRUE(fake.take().empty());
}

TEST(TAVROChannelTest, DcForceSendsTheVoltageOnlyWhenItChanges) {
  FakeCommand fake;
  fake.operationMode = 0;
  TAVROChannel channel(101, &fake);
  fake.take();
  channel.dcforceVoltage(1.5);
  channel.dcforceVoltage(1.5);
  EXPECT_EQ(fake.take(), (Calls{"forceVoltage 101,1.5", "updateChannel 101", "updateChannel 101"}));

  double value = 0.0;
  channel.dcmeasureValue(&value);
  EXPECT_EQ(value, 0.25);
  channel.dcmeasureAveragedValue(10, 20, &value);
  EXPECT_EQ(fake.take(), (Calls{"updateChannel 101", "measureValue 101", "updateChannel 101",
                                "measureAveragedValue 101,10,20"}));

  // A failed force keeps the voltage cached before it.
  fake.failing = "forceVoltage";
  EXPECT_EQ(messageOf<CommandException>([&] { channel.dcforceVoltage(-2.0); }), "fake failure");
  fake.failing.clear();
  channel.dcforceVoltage(-2.0);
  EXPECT_EQ(fake.take(),
            (Calls{"forceVoltage 101,-2", "forceVoltage 101,-2", "updateChannel 101"}));

  // Reading the settings back leaves the forced voltage cached; without a session the update
  // still needs one.
  channel.setCommand(&fake);
  fake.take();
  channel.dcforceVoltage(-2.0);
  EXPECT_EQ(fake.take(), Calls{"updateChannel 101"});
  channel.setCommand(nullptr);
  EXPECT_EQ(messageOf<IllegalContextException>([&] { channel.dcforceVoltage(-2.0); }), kNoSession);
}

// A module channel whose operation mode and force voltage range were read back from a fake
// session, with the patterns of its sequences (which outlive it).
struct Rig {
  explicit Rig(int mode = 1, int range = 0) {
    fake.operationMode = mode;
    fake.forceVoltageRange = range;
    channel = std::make_unique<TAVROChannel>(101, &fake);
  }
  // A new pattern in a new sequence.
  Pattern& add(const Pattern& pattern, int64_t loops = 1) {
    patterns.push_back(pattern);
    channel->addSequence(patterns.back(), loops);
    return patterns.back();
  }
  std::string validationError() {
    return messageOf<GeneralException>([&] { channel->validate(); });
  }

  FakeCommand fake;
  std::deque<Pattern> patterns;
  std::unique_ptr<TAVROChannel> channel;
};

const std::string kPasses = "(nothing thrown)";

Pattern oneVector(const std::string& name = "p") { return makePattern(name, 0, {{10, 0}}); }

// n vectors of 10 ns at 0 V.
Pattern vectors(const std::string& name, int n) {
  Pattern pattern(name, 0);
  for (int i = 0; i < n; ++i) pattern.addVector(10, 0);
  return pattern;
}

TEST(TAVROChannelValidateTest, SequenceCount) {
  const std::string count = " is invalid. The value must be 1 <= the number of sequences <= 512.";
  Rig active(1);
  EXPECT_EQ(active.validationError(), "Channel 101: The number of sequences = 0" + count);

  // Inactive without sequences passes the count and fails the total of vectors.
  Rig inactive(0);
  EXPECT_EQ(inactive.validationError(),
            "Channel 101: The number of total vectors (0 patterns in 0 sequences) = 0 is invalid. "
            "The value must be 1 <= the number of total vectors <= 2048.");

  Rig many(0);
  Pattern& p = many.add(oneVector());
  for (int k = 1; k < 512; ++k) many.channel->addSequence(p, 1);
  EXPECT_EQ(many.validationError(), kPasses);
  many.channel->addSequence(p, 1);
  EXPECT_EQ(many.validationError(), "Channel 101: The number of sequences = 513" + count);
}

TEST(TAVROChannelValidateTest, LoopCountsNameTheSequenceWithItsOrdinal) {
  constexpr int64_t k2To40 = int64_t{1} << 40;
  struct Case {
    int position;  // of the sequence with the loop count, counted from 1
    int64_t loops;
    const char* ordinal;  // null: passes
  } cases[] = {
      {1, 1, nullptr},        {1, k2To40, nullptr}, {1, 0, "1st"},   {2, -1, "2nd"},
      {3, k2To40 + 1, "3rd"}, {4, 0, "4th"},        {11, 0, "11th"}, {12, 0, "12th"},
      {13, 0, "13th"},        {21, 0, "21st"},      {22, 0, "22nd"}, {101, 0, "101st"},
      {111, 0, "111th"},      {112, 0, "112th"},
  };
  for (const Case& c : cases) {
    Rig rig;
    Pattern& p = rig.add(oneVector(), c.position == 1 ? c.loops : 1);
    for (int k = 2; k <= c.position; ++k)
      rig.channel->addSequence(p, k == c.position ? c.loops : 1);
    const std::string expected =
        c.ordinal ? std::string(c.ordinal) +
                        " sequence of channel 101: loopCount = " + std::to_string(c.loops) +
                        " is invalid. The value must be 1 <= loopCount < = 1099511627776."
                  : kPasses;
    EXPECT_EQ(rig.validationError(), expected) << c.position << ", " << c.loops;
  }
}

TEST(TAVROChannelValidateTest, TotalVectorsAtTheLimit) {
  const std::string invalid =
      " is invalid. The value must be 1 <= the number of total vectors <= 2048.";
  Rig fits;
  fits.add(vectors("big", 2047));
  EXPECT_EQ(fits.validationError(), kPasses);

  Rig over;
  over.add(vectors("big", 2048));
  EXPECT_EQ(over.validationError(),
            "Channel 101: The number of total vectors (1 patterns in 1 sequences) = 2049" +
                invalid + "Pattern \"big\" used in  sequence 0 contains 2049 vectors. ");

  // A pattern without vectors counts one.
  Rig withEmpty;
  withEmpty.add(vectors("big", 2048));
  withEmpty.add(Pattern("e", 0));
  EXPECT_EQ(withEmpty.validationError(),
            "Channel 101: The number of total vectors (2 patterns in 2 sequences) = 2050" +
                invalid +
                "Pattern \"big\" used in  sequence 0 contains 2049 vectors. "
                "Pattern \"e\" used in  sequence 1 contains 1 vector. ");
}

TEST(TAVROChannelValidateTest, TotalVectorsNameTheFiveLargestPatterns) {
  Rig rig;
  // Sequences 0 to 5 of p0, then p1, p2, p3, p4, p5, p4.
  Pattern& p0 = rig.add(vectors("p0", 399));
  for (int k = 1; k < 6; ++k) rig.channel->addSequence(p0, 1);
  rig.add(vectors("p1", 899));
  rig.add(vectors("p2", 399));  // as large as p0 and used later: named first
  // 97 vectors that a range event inside the first cuts into 99 segments: 100 counted.
  Pattern p3 = makePattern("p3", 0, {});
  for (int i = 0; i < 97; ++i) p3.addVector(100, 0);
  p3.setEvent(std::make_unique<RangeEvent>("r", 50, 2), nullptr);
  rig.add(p3);
  Pattern& p4 = rig.add(vectors("p4", 299));
  rig.add(vectors("p5", 49));  // the smallest of six: not named
  rig.channel->addSequence(p4, 1);
  EXPECT_EQ(rig.validationError(),
            "Channel 101: The number of total vectors (6 patterns in 12 sequences) = 2150 is "
            "invalid. The value must be 1 <= the number of total vectors <= 2048."
            "Pattern \"p1\" used in  sequence 6 contains 900 vectors. "
            "Pattern \"p2\" used in  sequence 7 contains 400 vectors. "
            "Pattern \"p0\" used in 6 sequences (0, 1, 2, 3, ...) contains 400 vectors. "
            "Pattern \"p4\" used in 2 sequences (9, 11) contains 300 vectors. "
            "Pattern \"p3\" used in  sequence 8 contains 100 vectors. ");
}

TEST(TAVROChannelValidateTest, ForceVoltagesByRangeAndMode) {
  const std::string pgRange = "Invalid Force Voltage Range on PG mode.";
  struct Case {
    int mode;
    int range;
    // Per pattern, each in a sequence of its own: the initial voltage, then each vector's end
    // voltage, µV.
    std::vector<std::vector<int32_t>> patterns;
    std::string expected;
  } cases[] = {
      {1, 0, {{-10000000, 10000000}}, kPasses},
      {2,
       0,
       {{-10000000}},
       "Initial voltage on pattern \"a\" = -10.0000000000 [V] is lower than the lower limit = "
       "-5.0000000000 [V]."},
      {2, 0, {{0, 5000000, -5000000}}, kPasses},
      {1,
       3,
       {{0, 500000}},
       "Volatge of 1st vector on pattern \"a\" = 0.5000000000 [V] is greater than the upper "
       "limit = 0.0000000000 [V]."},
      {1, 3, {{-10000000, 0}}, kPasses},
      {2, 3, {{0}}, pgRange},
      {2, 4, {{0}}, pgRange},
      // Checked on inactive channels too.
      {0,
       4,
       {{0, 0, -1000000}},
       "Volatge of 2nd vector on pattern \"a\" = -1.0000000000 [V] is lower than the lower "
       "limit = 0.0000000000 [V]."},
      {0, 4, {{10000000, 0}}, kPasses},
      {1, 1, {{3000000, -3000000}}, kPasses},
      {2,
       1,
       {{0, 0, 0, 3000001}},
       "Volatge of 3rd vector on pattern \"a\" = 3.0000010000 [V] is greater than the upper "
       "limit = 3.0000000000 [V]."},
      {1, 2, {{-5000000, 5000000}}, kPasses},
      // Over every used pattern.
      {2,
       2,
       {{0}, {-5000001}},
       "Initial voltage on pattern \"b\" = -5.0000010000 [V] is lower than the lower limit = "
       "-5.0000000000 [V]."},
      // Any other range: as range 0.
      {1, 7, {{10000000, -10000000}}, kPasses},
      {2,
       7,
       {{5500000}},
       "Initial voltage on pattern \"a\" = 5.5000000000 [V] is greater than the upper limit = "
       "5.0000000000 [V]."},
      // The lower limit first.
      {2,
       1,
       {{4000000, -4000000}},
       "Volatge of 1st vector on pattern \"a\" = -4.0000000000 [V] is lower than the lower "
       "limit = -3.0000000000 [V]."},
      // Of equal voltages the first wins.
      {2,
       0,
       {{0, 0, -6000000, -6000000}, {-6000000}},
       "Volatge of 2nd vector on pattern \"a\" = -6.0000000000 [V] is lower than the lower "
       "limit = -5.0000000000 [V]."},
      {2,
       0,
       {{0, 6000000}, {6000000}},
       "Volatge of 1st vector on pattern \"a\" = 6.0000000000 [V] is greater than the upper "
       "limit = 5.0000000000 [V]."},
      {1,
       1,
       {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3500000}},
       "Volatge of 11th vector on pattern \"a\" = 3.5000000000 [V] is greater than the upper "
       "limit = 3.0000000000 [V]."},
  };
  for (const Case& c : cases) {
    Rig rig(c.mode, c.range);
    std::string name = "a";
    for (const std::vector<int32_t>& voltages : c.patterns) {
      Pattern pattern(name, voltages.front());
      for (std::size_t i = 1; i < voltages.size(); ++i) pattern.addVector(10, voltages[i]);
      rig.add(pattern);
      ++name[0];
    }
    EXPECT_EQ(rig.validationError(), c.expected) << "mode " << c.mode << ", range " << c.range;
  }
}

}  // namespace
}  // namespace tavro
