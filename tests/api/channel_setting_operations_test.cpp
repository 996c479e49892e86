// The channel setting operations through the exported functions, on the simulated mainframe:
// refused values, the settings cache and the commands it sends, the read-back, and failures.

#include <climits>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tavsim_visa_types.h"
#include "session_fixture.h"
#include "support/pointer_text.h"

namespace session_test {
namespace {

using Setter = int (*)(int, int);
using Getter = int (*)(int, int*);
using DelaySetter = int (*)(int, double);
using DelayGetter = int (*)(int, double*);

// An exported function with the name it records its errors under.
template <class Function>
struct Named {
  const char* name;
  Function call;
};
#define NAMED(function) \
  { #function, function }

// One enumerated setting: its parameter name, both exports of its setter and getter, its
// accepted interface values and base, where the simulator keeps it, the command line that
// sets it (a format of the channel and the channel value) and the query that reads it.
struct EnumSetting {
  const char* parameter;
  Named<Setter> set[2];
  Named<Getter> get[2];
  int first;
  int last;
  int base;
  TavsimSetting state;
  const char* command;
  std::vector<std::string> (*queries)(int channel);
  int probe;  // an accepted value that differs from the simulator's default
};

std::string format(const char* pattern, int channel, int value = 0) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, channel, value);
  return text;
}

template <const char* Query>
std::vector<std::string> oneQuery(int channel) {
  return {format(Query, channel)};
}
constexpr char kRangeQuery[] = "QJVR? %d\n";
constexpr char kMeasureQuery[] = "QJRXI? %d\n";
constexpr char kEnabledQuery[] = "QJMDC? %d\n";

std::vector<std::string> modeQueries(int channel) {
  return {format("QJSP? %d\n", channel), format("QJOM? %d\n", channel)};
}

const EnumSetting kOperationMode{"operationMode",
                                 {NAMED(TAVRO_setOperationMode), NAMED(Vk_setopemod)},
                                 {NAMED(TAVRO_getOperationMode), NAMED(Vk_getopemod)},
                                 2000,
                                 2003,
                                 2000,
                                 TAVSIM_SETTING_OPERATION_MODE,
                                 "QJOM %d,%d\n",
                                 modeQueries,
                                 2002};

// The settings whose setter sends one command of its own.
const EnumSetting kSettings[] = {
    {"forceVoltageRange",
     {NAMED(TAVRO_setForceVoltageRange), NAMED(Vk_setfovolrng)},
     {NAMED(TAVRO_getForceVoltageRange), NAMED(Vk_getfovolrng)},
     3000,
     3004,
     3000,
     TAVSIM_SETTING_FORCE_VOLTAGE_RANGE,
     "QJVR %d,%d\n",
     oneQuery<kRangeQuery>,
     3004},
    {"measureMode",
     {NAMED(TAVRO_setMeasureMode), NAMED(Vk_setmemod)},
     {NAMED(TAVRO_getMeasureMode), NAMED(Vk_getmemod)},
     4000,
     4001,
     4000,
     TAVSIM_SETTING_MEASURE_MODE,
     "QJRXI %d,%d,0,0\n",
     oneQuery<kMeasureQuery>,
     4001},
    {"measureVoltageRange",
     {NAMED(TAVRO_setMeasureVoltageRange), NAMED(Vk_setmevolrng)},
     {NAMED(TAVRO_getMeasureVoltageRange), NAMED(Vk_getmevolrng)},
     5001,
     5002,
     5000,
     TAVSIM_SETTING_MEASURE_VOLTAGE_RANGE,
     "QJRXI %d,2,%d,0\n",
     oneQuery<kMeasureQuery>,
     5002},
    {"measureCurrentRange",
     {NAMED(TAVRO_setMeasureCurrentRange), NAMED(Vk_setmecurrng)},
     {NAMED(TAVRO_getMeasureCurrentRange), NAMED(Vk_getmecurrng)},
     6001,
     6005,
     6000,
     TAVSIM_SETTING_MEASURE_CURRENT_RANGE,
     "QJRXI %d,2,0,%d\n",
     oneQuery<kMeasureQuery>,
     6005},
    {"measureEnabled",
     {NAMED(TAVRO_setMeasureEnabled), NAMED(Vk_setmeenabled)},
     {NAMED(TAVRO_isMeasureEnabled), NAMED(Vk_ismeenabled)},
     7000,
     7001,
     7000,
     TAVSIM_SETTING_MEASURE_ENABLED,
     "QJMDC %d,%d\n",
     oneQuery<kEnabledQuery>,
     7000},
};

std::vector<const EnumSetting*> allEnumSettings() {
  std::vector<const EnumSetting*> all = {&kOperationMode};
  for (const EnumSetting& setting : kSettings) all.push_back(&setting);
  return all;
}

struct DelaySetting {
  const char* parameter;
  Named<DelaySetter> set[2];
  Named<DelayGetter> get[2];
  TavsimSetting state;
  int which;  // the second field of "QJWT"
};

const DelaySetting kDelays[] = {
    {"forceDelay",
     {NAMED(TAVRO_setForceDelay), NAMED(Vk_setfodelay)},
     {NAMED(TAVRO_getForceDelay), NAMED(Vk_getfodelay)},
     TAVSIM_SETTING_FORCE_DELAY,
     0},
    {"measureDelay",
     {NAMED(TAVRO_setMeasureDelay), NAMED(Vk_setmedelay)},
     {NAMED(TAVRO_getMeasureDelay), NAMED(Vk_getmedelay)},
     TAVSIM_SETTING_MEASURE_DELAY,
     1},
};

// What every channel reads back when it gets a session, in this order.
std::vector<std::string> readBack(int channel) {
  std::vector<std::string> lines = modeQueries(channel);
  for (int i = 0; i < 3; ++i) lines.push_back(format(kMeasureQuery, channel));
  lines.push_back(format("QJTGP? %d\n", channel));
  lines.push_back(format("QJWT? %d,1\n", channel));
  lines.push_back(format(kEnabledQuery, channel));
  lines.push_back(format(kRangeQuery, channel));
  lines.push_back(format("QJWT? %d,0\n", channel));
  return lines;
}

double simSetting(int channel, TavsimSetting setting) {
  double value = -1e300;
  EXPECT_EQ(tavsim_getChannelSetting(channel, setting, &value), 0);
  return value;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kNoSession = "A session has not opened yet.";
const std::string kNoChannel999 = "Channel 999 does not exist or is not a TAVRO channel.";

class ChannelSettingTest : public SessionTest {
 protected:
  // Creates the channel object with a session open, so that its read-back is done and the
  // trace afterwards shows only what the next calls send.
  void touch(int channel) {
    int mode = 0;
    ASSERT_EQ(TAVRO_getOperationMode(channel, &mode), 0);
    tavsim_clearTrace();
  }

  // Runs the call and returns the command lines it sent.
  template <class Run>
  std::vector<std::string> sentBy(Run run) {
    tavsim_clearTrace();
    run();
    return sentCommands(trace());
  }
};

TEST_F(ChannelSettingTest, RefusedValueIsNamedBeforeTheChannelIsLookedUp) {
  // With a session, 999 is no channel: a refused value still answers -1, not -9.
  ASSERT_EQ(openSession(), 0);
  for (const EnumSetting* setting : allEnumSettings()) {
    for (const Named<Setter>& set : setting->set) {
      for (int value : {setting->first - 1, setting->last + 1}) {
        QueueWatch watch;
        tavsim_clearTrace();
        EXPECT_EQ(set.call(999, value), TAVRO_ERROR_ILLEGAL_PARAMETER);
        EXPECT_EQ(tavsim_traceCount(), 0u) << set.name;
        std::string p = setting->parameter;
        EXPECT_EQ(watch.newErrors(),
                  errorEntry(-1, std::string(set.name) + "(999, " + std::to_string(value) + ");",
                             p + " = " + std::to_string(value) + " is invalid. The value must be " +
                                 std::to_string(setting->first) + " <= " + p +
                                 " <= " + std::to_string(setting->last) + "."));
      }
    }
  }
  // A delay is refused by its value on the grid, under the name "delay".
  struct DelayCase {
    double seconds;
    std::string given;
    std::string onGrid;
  };
  const DelayCase delays[] = {
      {6e-8, "0.0000000600", "0.0000000600"},
      {-6e-8, "-0.0000000600", "-0.0000000600"},
      {5.04e-8, "0.0000000504", "0.0000000506"},
  };
  for (const DelaySetting& delay : kDelays) {
    for (const Named<DelaySetter>& set : delay.set) {
      for (const DelayCase& c : delays) {
        QueueWatch watch;
        tavsim_clearTrace();
        EXPECT_EQ(set.call(999, c.seconds), TAVRO_ERROR_ILLEGAL_PARAMETER);
        EXPECT_EQ(tavsim_traceCount(), 0u) << set.name;
        EXPECT_EQ(watch.newErrors(),
                  errorEntry(-1, std::string(set.name) + "(999, " + c.given + ");",
                             "delay = " + c.onGrid +
                                 " is invalid. The value must be -0.0000000500 <= delay <= "
                                 "0.0000000500."));
      }
    }
  }
}

TEST_F(ChannelSettingTest, RefusedValueWithoutASessionCreatesNoChannelObject) {
  for (const EnumSetting* setting : allEnumSettings()) {
    EXPECT_EQ(setting->set[0].call(101, setting->first - 1), TAVRO_ERROR_ILLEGAL_PARAMETER);
    EXPECT_EQ(setting->set[1].call(102, setting->last + 1), TAVRO_ERROR_ILLEGAL_PARAMETER);
  }
  EXPECT_EQ(TAVRO_setTriggerOutMode(101, 8004, 8102), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(TAVRO_setForceDelay(101, 6e-8), TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(Vk_setmedelay(102, -6e-8), TAVRO_ERROR_ILLEGAL_PARAMETER);
  BinaryExport none = exportBinary();
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.names(), std::vector<std::string>{});

  // A call that gets as far as the channel creates it, even when it then fails.
  int mode = 0;
  EXPECT_EQ(TAVRO_getOperationMode(101, &mode), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(exportBinary().names(), std::vector<std::string>{"img_101"});
}

TEST_F(ChannelSettingTest, NullOutputIsRefusedBeforeTheChannelIsLookedUp) {
  QueueWatch watch;
  int mode = 5;
  EXPECT_EQ(TAVRO_getOperationMode(101, nullptr), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(Vk_getmedelay(101, nullptr), TAVRO_ERROR_GENERAL);
  // The outputs are preset in order, so the mode is preset before the polarity is refused.
  EXPECT_EQ(TAVRO_getTriggerOutMode(101, &mode, nullptr), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(mode, INT_MIN);
  EXPECT_EQ(
      watch.newErrors(),
      errorEntry(-7, "TAVRO_getOperationMode(101, " + kNull + ");",
                 "operationMode = " + kNull + " is an illegal pointer.") +
          errorEntry(-7, "Vk_getmedelay(101, " + kNull + ");",
                     "measureDelay = " + kNull + " is an illegal pointer.") +
          errorEntry(-7, "TAVRO_getTriggerOutMode(101, " + pointerText(&mode) + ", " + kNull + ");",
                     "polarity = " + kNull + " is an illegal pointer."));
  EXPECT_EQ(exportBinary().names(), std::vector<std::string>{});
}

TEST_F(ChannelSettingTest, SetterSendsAChangeOnceAndTheInstrumentTakesIt) {
  ASSERT_EQ(openSession(), 0);
  touch(101);
  for (const EnumSetting& setting : kSettings) {
    // The cache holds what the channel read back at its creation.
    int previous = static_cast<int>(simSetting(101, setting.state)) + setting.base;
    for (int value = setting.first; value <= setting.last; ++value) {
      const Named<Setter>& set = setting.set[(value - setting.first) % 2];
      std::vector<std::string> expected;
      if (value != previous) expected.push_back(format(setting.command, 101, value - setting.base));
      EXPECT_EQ(sentBy([&] { EXPECT_EQ(set.call(101, value), 0); }), expected)
          << set.name << " " << value;
      EXPECT_EQ(simSetting(101, setting.state), value - setting.base) << set.name;
      EXPECT_EQ(sentBy([&] { EXPECT_EQ(set.call(101, value), 0); }), std::vector<std::string>{})
          << set.name << " " << value << " again";
      previous = value;
    }
  }
}

TEST_F(ChannelSettingTest, FourthOperationModeGoesThroughTheSpSwitch) {
  ASSERT_EQ(openSession(), 0);
  touch(101);
  int mode = 0;
  EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_setOperationMode(101, 2003), 0); }),
            std::vector<std::string>{"QJSP 101,1\n"});
  EXPECT_EQ(simSetting(101, TAVSIM_SETTING_SP_MODE), 1.0);
  EXPECT_EQ(simSetting(101, TAVSIM_SETTING_OPERATION_MODE), 0.0);
  // While the switch is on, the mode is 3 without asking "QJOM?".
  EXPECT_EQ(sentBy([&] { EXPECT_EQ(TAVRO_getOperationMode(101, &mode), 0); }),
            std::vector<std::string>{"QJSP? 101\n"});
  EXPECT_EQ(mode, 2003);

  EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_setOperationMode(101, 2001), 0); }),
            (std::vector<std::string>{"QJOM 101,1\n", "QJSP 101,0\n"}));
  EXPECT_EQ(simSetting(101, TAVSIM_SETTING_SP_MODE), 0.0);
  EXPECT_EQ(simSetting(101, TAVSIM_SETTING_OPERATION_MODE), 1.0);
  // The switch is known to be off now.
  EXPECT_EQ(sentBy([] { EXPECT_EQ(Vk_setopemod(101, 2002), 0); }),
            std::vector<std::string>{"QJOM 101,2\n"});
  EXPECT_EQ(sentBy([&] { EXPECT_EQ(Vk_getopemod(101, &mode), 0); }), modeQueries(101));
  EXPECT_EQ(mode, 2002);
  EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_setOperationMode(101, 2000), 0); }),
            std::vector<std::string>{"QJOM 101,0\n"});
  EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_setOperationMode(101, 2000), 0); }),
            std::vector<std::string>{});
}

TEST_F(ChannelSettingTest, GetterAsksTheInstrumentEveryTimeAndAddsTheBase) {
  ASSERT_EQ(openSession(), 0);
  touch(201);
  for (const EnumSetting* setting : allEnumSettings()) {
    ASSERT_EQ(tavsim_setChannelSetting(201, setting->state, setting->probe - setting->base), 0);
  }
  ASSERT_EQ(tavsim_setChannelSetting(201, TAVSIM_SETTING_FORCE_DELAY, -3.125e-8), 0);
  ASSERT_EQ(tavsim_setChannelSetting(201, TAVSIM_SETTING_MEASURE_DELAY, 4.375e-8), 0);
  ASSERT_EQ(tavsim_setChannelSetting(201, TAVSIM_SETTING_TRIGGER_OUT_MODE, 3), 0);
  ASSERT_EQ(tavsim_setChannelSetting(201, TAVSIM_SETTING_TRIGGER_OUT_POLARITY, 1), 0);
  QueueWatch watch;

  for (const EnumSetting* setting : allEnumSettings()) {
    for (const Named<Getter>& get : setting->get) {
      int value = 0;
      EXPECT_EQ(sentBy([&] { EXPECT_EQ(get.call(201, &value), 0); }), setting->queries(201))
          << get.name;
      EXPECT_EQ(value, setting->probe) << get.name;
    }
  }
  const double delays[] = {-3.125e-8, 4.375e-8};
  for (int i = 0; i < 2; ++i) {
    for (const Named<DelayGetter>& get : kDelays[i].get) {
      double seconds = 0.0;
      EXPECT_EQ(sentBy([&] { EXPECT_EQ(get.call(201, &seconds), 0); }),
                std::vector<std::string>{format("QJWT? %d,%d\n", 201, kDelays[i].which)})
          << get.name;
      EXPECT_EQ(seconds, delays[i]) << get.name;
    }
  }
  for (auto get : {Named<int (*)(int, int*, int*)> NAMED(TAVRO_getTriggerOutMode),
                   Named<int (*)(int, int*, int*)> NAMED(Vk_gettrgoutmod)}) {
    int mode = 0;
    int polarity = 0;
    EXPECT_EQ(sentBy([&] { EXPECT_EQ(get.call(201, &mode, &polarity), 0); }),
              std::vector<std::string>{"QJTGP? 201\n"});
    EXPECT_EQ(mode, 8003) << get.name;
    EXPECT_EQ(polarity, 8101) << get.name;
  }
  EXPECT_EQ(watch.newErrors(), "");
}

TEST_F(ChannelSettingTest, TriggerOutIsSentEveryTimeAndARefusedPolarityLeavesItAlone) {
  ASSERT_EQ(openSession(), 0);
  touch(101);
  EXPECT_EQ(sentBy([] {
              EXPECT_EQ(TAVRO_setTriggerOutMode(101, 8003, 8101), 0);
              EXPECT_EQ(Vk_settrgoutmod(101, 8003, 8101), 0);
            }),
            (std::vector<std::string>{"QJTGP 101,3,1\n", "QJTGP 101,3,1\n"}));

  struct Case {
    int mode;
    int polarity;
    std::string message;
  };
  const Case cases[] = {
      // A valid mode does not get through with a refused polarity ...
      {8004, 8102, "polarity = 8102 is invalid. The value must be 8100 <= polarity <= 8101."},
      // ... and the mode is checked first.
      {8005, 8102,
       "triggerOutMode = 8005 is invalid. The value must be 8000 <= triggerOutMode <= 8004."},
      {8000, 8099, "polarity = 8099 is invalid. The value must be 8100 <= polarity <= 8101."},
  };
  for (const Case& c : cases) {
    QueueWatch watch;
    tavsim_clearTrace();
    EXPECT_EQ(TAVRO_setTriggerOutMode(101, c.mode, c.polarity), TAVRO_ERROR_ILLEGAL_PARAMETER);
    EXPECT_EQ(tavsim_traceCount(), 0u);
    EXPECT_EQ(watch.newErrors(),
              errorEntry(-1,
                         "TAVRO_setTriggerOutMode(101, " + std::to_string(c.mode) + ", " +
                             std::to_string(c.polarity) + ");",
                         c.message));
  }
  EXPECT_EQ(simSetting(101, TAVSIM_SETTING_TRIGGER_OUT_MODE), 3.0);
  EXPECT_EQ(simSetting(101, TAVSIM_SETTING_TRIGGER_OUT_POLARITY), 1.0);
}

TEST_F(ChannelSettingTest, DelayIsPlacedOnTheGridWithARoundingWarningAtLevelThree) {
  ASSERT_EQ(openSession(), 0);
  touch(101);
  ASSERT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_3), 0);
  struct Case {
    Named<DelaySetter> set;
    double seconds;
    std::string given;
    std::string sent;
    TavsimSetting state;
    double onGrid;
    std::string warning;  // the rounding text, or "" for none
  };
  const Case cases[] = {
      {NAMED(TAVRO_setForceDelay), 1e-9, "0.0000000010", "QJWT 101,0,1.25e-09\n",
       TAVSIM_SETTING_FORCE_DELAY, 1.25e-9,
       "forceDelay = 0.0000000010 was rounded to 0.0000000013."},
      {NAMED(Vk_setfodelay), 5e-8, "0.0000000500", "QJWT 101,0,5e-08\n", TAVSIM_SETTING_FORCE_DELAY,
       5e-8, ""},
      {NAMED(TAVRO_setMeasureDelay), -5e-8, "-0.0000000500", "QJWT 101,1,-5e-08\n",
       TAVSIM_SETTING_MEASURE_DELAY, -5e-8, ""},
      {NAMED(Vk_setmedelay), 5.03e-8, "0.0000000503", "QJWT 101,1,5e-08\n",
       TAVSIM_SETTING_MEASURE_DELAY, 5e-8,
       "measureDelay = 0.0000000503 was rounded to 0.0000000500."},
  };
  for (const Case& c : cases) {
    QueueWatch watch;
    EXPECT_EQ(sentBy([&] { EXPECT_EQ(c.set.call(101, c.seconds), 0); }),
              std::vector<std::string>{c.sent})
        << c.set.name;
    EXPECT_EQ(simSetting(101, c.state), c.onGrid) << c.set.name;
    std::string call = std::string(c.set.name) + "(101, " + c.given + ");";
    EXPECT_EQ(watch.newWarnings(), c.warning.empty() ? "" : warningEntry(3, call, c.warning));
    EXPECT_EQ(watch.newErrors(), "");
  }

  // At the default level the rounding is not queued.
  ASSERT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_2), 0);
  QueueWatch quiet;
  EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_setForceDelay(101, 2e-9), 0); }),
            std::vector<std::string>{"QJWT 101,0,1.875e-09\n"});
  EXPECT_EQ(quiet.newWarnings(), "");

  // Treated as an error, the warning stops the call before the channel is asked.
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_3), 0);
  QueueWatch strict;
  EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_setForceDelay(101, 1e-9), TAVRO_ERROR_GENERAL); }),
            std::vector<std::string>{});
  EXPECT_EQ(simSetting(101, TAVSIM_SETTING_FORCE_DELAY), 1.875e-9);
  EXPECT_EQ(strict.newErrors(),
            errorEntry(-7, "TAVRO_setForceDelay(101, 0.0000000010);",
                       "1003: forceDelay = 0.0000000010 was rounded to 0.0000000013."));
  EXPECT_EQ(strict.newWarnings(), "");
}

TEST_F(ChannelSettingTest, SettingsAreReadBackInAFixedOrderWheneverTheChannelGetsASession) {
  // Channel objects made without a session are read back at the open, in id order.
  EXPECT_EQ(TAVRO_connect(202), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(TAVRO_connect(101), TAVRO_ERROR_ILLEGAL_CONTEXT);
  ASSERT_EQ(tavsim_setChannelSetting(101, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, 3), 0);
  ASSERT_EQ(openSession(), 0);
  std::vector<std::string> sent = sentCommands(trace());
  ASSERT_EQ(sent.size(), 3 + readBack(101).size() * 2);
  EXPECT_EQ(sent[2], "UNT?\n");
  EXPECT_EQ(std::vector<std::string>(sent.begin() + 3, sent.end()),
            concat(readBack(101), readBack(202)));
  // What was read back is the cache.
  EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_setForceVoltageRange(101, 3003), 0); }),
            std::vector<std::string>{});

  // Initialize resets the instrument and reads every channel back.
  EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_initialize(), 0); }),
            concat({"QJRST\n"}, concat(readBack(101), readBack(202))));
  EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_setForceVoltageRange(101, 3000), 0); }),
            std::vector<std::string>{});
  EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_setForceVoltageRange(101, 3003), 0); }),
            std::vector<std::string>{"QJVR 101,3\n"});

  // A channel first used with a session reads back before the call's own command.
  int range = 0;
  EXPECT_EQ(sentBy([&] { EXPECT_EQ(TAVRO_getForceVoltageRange(102, &range), 0); }),
            concat(readBack(102), {"QJVR? 102\n"}));
}

TEST_F(ChannelSettingTest, WithoutASessionOnlyARepeatedCachedValueSucceeds) {
  ASSERT_EQ(openSession(), 0);
  touch(101);
  ASSERT_EQ(TAVRO_setForceVoltageRange(101, 3002), 0);
  ASSERT_EQ(TAVRO_setMeasureDelay(101, 1e-9), 0);
  ASSERT_EQ(TAVRO_setOperationMode(101, 2003), 0);
  ASSERT_EQ(closeSession(), 0);
  tavsim_clearTrace();
  QueueWatch watch;

  EXPECT_EQ(TAVRO_setForceVoltageRange(101, 3002), 0);
  EXPECT_EQ(Vk_setmedelay(101, 1e-9), 0);  // the same value on the grid
  EXPECT_EQ(Vk_setopemod(101, 2003), 0);
  EXPECT_EQ(watch.newErrors(), "");

  int value = 0;
  double seconds = 0.0;
  int polarity = 0;
  struct Case {
    int rc;
    std::string call;
  };
  const Case cases[] = {
      {TAVRO_setForceVoltageRange(101, 3003), "TAVRO_setForceVoltageRange(101, 3003);"},
      {Vk_setmedelay(101, 2.5e-9), "Vk_setmedelay(101, 0.0000000025);"},
      {TAVRO_setOperationMode(101, 2001), "TAVRO_setOperationMode(101, 2001);"},
      // The trigger output is sent on every call, so it is never taken from the cache.
      {TAVRO_setTriggerOutMode(101, 8000, 8100), "TAVRO_setTriggerOutMode(101, 8000, 8100);"},
      {Vk_getfovolrng(101, &value), "Vk_getfovolrng(101, " + pointerText(&value) + ");"},
      {TAVRO_getMeasureDelay(101, &seconds),
       "TAVRO_getMeasureDelay(101, " + pointerText(&seconds) + ");"},
      {TAVRO_getTriggerOutMode(101, &value, &polarity), "TAVRO_getTriggerOutMode(101, " +
                                                            pointerText(&value) + ", " +
                                                            pointerText(&polarity) + ");"},
      {TAVRO_disconnect(101), "TAVRO_disconnect(101);"},
  };
  std::string expected;
  for (const Case& c : cases) {
    EXPECT_EQ(c.rc, TAVRO_ERROR_ILLEGAL_CONTEXT) << c.call;
    expected += errorEntry(-3, c.call, kNoSession);
  }
  EXPECT_EQ(watch.newErrors(), expected);
  EXPECT_EQ(value, INT_MIN);
  EXPECT_EQ(polarity, INT_MIN);
  EXPECT_EQ(seconds, std::numeric_limits<double>::lowest());
  EXPECT_EQ(tavsim_traceCount(), 0u);
}

TEST_F(ChannelSettingTest, ConnectWithoutASessionCreatesTheChannelAndFails) {
  QueueWatch watch;
  EXPECT_EQ(TAVRO_connect(102), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(watch.newErrors(), errorEntry(-3, "TAVRO_connect(102);", kNoSession));
  ASSERT_EQ(tavsim_setChannelSetting(102, TAVSIM_SETTING_CONNECTED, 0), 0);
  ASSERT_EQ(openSession(), 0);
  EXPECT_EQ(countSent(trace(), "QJSP? 102\n"), 1) << "channel 102 is read back at the open";

  // Connecting is not cached: every call is sent.
  EXPECT_EQ(sentBy([] {
              EXPECT_EQ(TAVRO_connect(102), 0);
              EXPECT_EQ(Vk_connect(102), 0);
            }),
            (std::vector<std::string>{"QJCN 102\n", "QJCN 102\n"}));
  EXPECT_EQ(simSetting(102, TAVSIM_SETTING_CONNECTED), 1.0);
  EXPECT_EQ(sentBy([] {
              EXPECT_EQ(TAVRO_disconnect(102), 0);
              EXPECT_EQ(Vk_disconnect(102), 0);
            }),
            (std::vector<std::string>{"QJCL 102\n", "QJCL 102\n"}));
  EXPECT_EQ(simSetting(102, TAVSIM_SETTING_CONNECTED), 0.0);
  EXPECT_EQ(watch.newErrors(), "");
}

TEST_F(ChannelSettingTest, ChannelTheSessionDoesNotListIsRefusedAndNotCreated) {
  ASSERT_EQ(openSession(), 0);
  tavsim_clearTrace();
  QueueWatch watch;
  int mode = 0;
  EXPECT_EQ(TAVRO_getOperationMode(999, &mode), TAVRO_ERROR_CHANNEL_NOT_FOUND);
  EXPECT_EQ(mode, INT_MIN);
  EXPECT_EQ(Vk_setopemod(999, 2001), TAVRO_ERROR_CHANNEL_NOT_FOUND);
  // Slot 3 holds a module of another kind.
  EXPECT_EQ(TAVRO_connect(301), TAVRO_ERROR_CHANNEL_NOT_FOUND);
  EXPECT_EQ(
      watch.newErrors(),
      errorEntry(-9, "TAVRO_getOperationMode(999, " + pointerText(&mode) + ");", kNoChannel999) +
          errorEntry(-9, "Vk_setopemod(999, 2001);", kNoChannel999) +
          errorEntry(-9, "TAVRO_connect(301);",
                     "Channel 301 does not exist or is not a TAVRO channel."));
  ASSERT_EQ(closeSession(), 0);
  EXPECT_EQ(exportBinary().names(), std::vector<std::string>{});
}

TEST_F(ChannelSettingTest, OpenRefusesAChannelObjectTheInstrumentDoesNotListAndClosesAgain) {
  int mode = 0;
  EXPECT_EQ(TAVRO_getOperationMode(101, &mode), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(TAVRO_getOperationMode(301, &mode), TAVRO_ERROR_ILLEGAL_CONTEXT);
  QueueWatch watch;
  EXPECT_EQ(TAVRO_openSession(kAddress), TAVRO_ERROR_CHANNEL_NOT_FOUND);
  EXPECT_EQ(tavsim_openSessionCount(), 0) << "no session stays open";
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-9, std::string("TAVRO_openSession(\"") + kAddress + "\");",
                       "Channel 301 does not exist or is not a TAVRO channel."));
  // The channel before it in id order was attached and read back, and is detached again.
  EXPECT_EQ(countSent(trace(), "QJSP? 101\n"), 1);
  EXPECT_EQ(TAVRO_getOperationMode(101, &mode), TAVRO_ERROR_ILLEGAL_CONTEXT);
  EXPECT_EQ(mode, INT_MIN);
  EXPECT_EQ(TAVRO_closeSession(), TAVRO_ERROR_ILLEGAL_CONTEXT);
}

TEST_F(ChannelSettingTest, FailedCommandLeavesNothingLockedAndTheCacheAsItWas) {
  ASSERT_EQ(openSession(), 0);
  touch(101);
  struct Fault {
    const char* what;
    void (*arm)();
    int code;
    std::string message;
  };
  const Fault faults[] = {
      {"instrument error", [] { tavsim_armError(nullptr, -222, "Data out of range", 1); },
       TAVRO_ERROR_COMMAND, "-222,\"Data out of range\"\n"},
      {"VISA failure", [] { tavsim_failFunction(TAVSIM_VI_VPRINTF, VI_ERROR_SYSTEM_ERROR, 0, 1); },
       TAVRO_ERROR_IO, "viVPrintf returned " + std::to_string(VI_ERROR_SYSTEM_ERROR) + "."},
      {"foreign lock", [] { tavsim_setForeignLock(1); }, TAVRO_ERROR_IO,
       "viLock returned " + std::to_string(VI_ERROR_TMO) + "."},
  };
  for (const Fault& fault : faults) {
    // The setter.
    QueueWatch watch;
    fault.arm();
    EXPECT_EQ(TAVRO_setForceVoltageRange(101, 3002), fault.code) << fault.what;
    EXPECT_EQ(tavsim_lockDepth(), 0) << fault.what;
    tavsim_clearFaults();
    EXPECT_EQ(watch.newErrors(),
              errorEntry(fault.code, "TAVRO_setForceVoltageRange(101, 3002);", fault.message));
    // Not taken into the cache, so the same value is sent again.
    EXPECT_EQ(sentBy([] { EXPECT_EQ(TAVRO_setForceVoltageRange(101, 3002), 0); }),
              std::vector<std::string>{"QJVR 101,2\n"})
        << fault.what;
    ASSERT_EQ(TAVRO_setForceVoltageRange(101, 3000), 0);

    // The getters keep their presets.
    int range = 0;
    double seconds = 0.0;
    fault.arm();
    EXPECT_EQ(TAVRO_getMeasureCurrentRange(101, &range), fault.code) << fault.what;
    EXPECT_EQ(range, INT_MIN) << fault.what;
    tavsim_clearFaults();
    fault.arm();
    EXPECT_EQ(Vk_getmedelay(101, &seconds), fault.code) << fault.what;
    EXPECT_EQ(seconds, std::numeric_limits<double>::lowest()) << fault.what;
    EXPECT_EQ(tavsim_lockDepth(), 0) << fault.what;
    tavsim_clearFaults();
    watch.newErrors();
  }

  // A read of two queries that fails at the second one.
  int mode = 0;
  tavsim_armError("QJOM?", -100, "Command error", 1);
  EXPECT_EQ(TAVRO_getOperationMode(101, &mode), TAVRO_ERROR_COMMAND);
  EXPECT_EQ(mode, INT_MIN);
}

TEST_F(ChannelSettingTest, ChannelWhoseFirstReadBackFailsIsNotCreated) {
  ASSERT_EQ(openSession(), 0);
  QueueWatch watch;
  tavsim_armError("QJMDC? 102", -100, "Command error", 1);
  int range = 0;
  EXPECT_EQ(TAVRO_getForceVoltageRange(102, &range), TAVRO_ERROR_COMMAND);
  EXPECT_EQ(range, INT_MIN);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-6, "TAVRO_getForceVoltageRange(102, " + pointerText(&range) + ");",
                       "-100,\"Command error\"\n"));
  // The next use creates it again, with a complete read-back.
  EXPECT_EQ(sentBy([&] { EXPECT_EQ(TAVRO_getForceVoltageRange(102, &range), 0); }),
            concat(readBack(102), {"QJVR? 102\n"}));
  EXPECT_EQ(range, 3000);
}

TEST_F(ChannelSettingTest, ReadBackOutsideTheAcceptedValuesIsPassedOnWithItsBase) {
  ASSERT_EQ(openSession(), 0);
  touch(101);
  struct Case {
    Named<Getter> get;
    const char* query;
    const char* reply;
    int expected;
  };
  const Case cases[] = {
      {NAMED(TAVRO_getForceVoltageRange), "QJVR?", "7\n", 3007},
      {NAMED(TAVRO_getMeasureMode), "QJRXI?", "3,0,9\n", 4003},
      {NAMED(TAVRO_getMeasureVoltageRange), "QJRXI?", "3,0,9\n", 5000},
      {NAMED(TAVRO_getMeasureCurrentRange), "QJRXI?", "3,0,9\n", 6009},
      {NAMED(TAVRO_isMeasureEnabled), "QJMDC?", "-1\n", 6999},
      {NAMED(TAVRO_getOperationMode), "QJOM?", "7\n", 2007},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(tavsim_replaceReply(c.query, c.reply, 1), 0);
    int value = 0;
    EXPECT_EQ(c.get.call(101, &value), 0) << c.get.name;
    EXPECT_EQ(value, c.expected) << c.get.name;
  }
  ASSERT_EQ(tavsim_replaceReply("QJTGP?", "9,-1\n", 1), 0);
  int mode = 0;
  int polarity = 0;
  EXPECT_EQ(TAVRO_getTriggerOutMode(101, &mode, &polarity), 0);
  EXPECT_EQ(mode, 8009);
  EXPECT_EQ(polarity, 8099);
  ASSERT_EQ(tavsim_replaceReply("QJWT?", "1e-06\n", 1), 0);
  double seconds = 0.0;
  EXPECT_EQ(TAVRO_getForceDelay(101, &seconds), 0);
  EXPECT_EQ(seconds, 1e-6);
}

}  // namespace
}  // namespace session_test
