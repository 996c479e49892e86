// The mainframe's command language: identity, modules, error queue, the channel settings and
// the commands that are only accepted.
#include <algorithm>
#include <limits>
#include <string>

#include "sim_fixture.h"

namespace tavsim_test {
namespace {

using MainframeTest = SimTest;

TEST_F(MainframeTest, IdentityAndModuleListAreConfigurable) {
  EXPECT_EQ(query("*IDN?\n"), "Tolvexa Technologies,H9020M,0,1.00\n");
  EXPECT_EQ(query("UNT?\n"), "R4471T,1.00;R4471T,1.00;R4415A,1.00\n");
  ASSERT_EQ(tavsim_setIdentity("Tolvexa Technologies,H9020M"), 0);
  EXPECT_EQ(query("*IDN?\n"), "Tolvexa Technologies,H9020M");
  EXPECT_EQ(tavsim_setIdentity(nullptr), -1);
}

TEST_F(MainframeTest, ModuleListDecidesWhichChannelsExist) {
  struct Case {
    const char* modules;
    std::vector<int32_t> channels;
  };
  const Case cases[] = {
      {"R4471T,1.00;R4471T,1.00;R4415A,1.00\n", {101, 102, 201, 202}},
      {"R4471T,x;OTHER;R4471T,y\n", {101, 102, 301, 302}},
      {"R4471T,;R4471T,a", {201, 202}},  // "R4471T," alone is no module; no final separator
      {"R4415A,1.00\n", {}},
  };
  const int32_t probes[] = {101, 102, 103, 201, 202, 301, 302, 100, 0, -101};
  for (const Case& c : cases) {
    ASSERT_EQ(tavsim_setModules(c.modules), 0);
    EXPECT_EQ(query("UNT?\n"), c.modules);
    for (int32_t channel : probes) {
      bool exists = std::find(c.channels.begin(), c.channels.end(), channel) != c.channels.end();
      double value = 0;
      EXPECT_EQ(tavsim_getChannelSetting(channel, TAVSIM_SETTING_MEASURE_ENABLED, &value),
                exists ? 0 : -1)
          << c.modules << channel;
      EXPECT_EQ(query("QJMDC? " + std::to_string(channel) + "\n"), exists ? "1\n" : "<none>")
          << c.modules << channel;
    }
    drainErrors();
  }
}

TEST_F(MainframeTest, SettingCommandsKeepTheirStateAndAnswerQueries) {
  struct Case {
    const char* command;
    const char* query;
    const char* reply;
    int32_t channel;
    TavsimSetting setting;
    double value;
  };
  const Case cases[] = {
      {"QJOM 101,2\n", "QJOM? 101\n", "2\n", 101, TAVSIM_SETTING_OPERATION_MODE, 2},
      {"QJSP 102,1\n", "QJSP? 102\n", "1\n", 102, TAVSIM_SETTING_SP_MODE, 1},
      {"QJVR 201,4\n", "QJVR? 201\n", "4\n", 201, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, 4},
      {"QJMDC 202,0\n", "QJMDC? 202\n", "0\n", 202, TAVSIM_SETTING_MEASURE_ENABLED, 0},
      {"QJRXI 101,1,0,0\n", "QJRXI? 101\n", "1,1,1\n", 101, TAVSIM_SETTING_MEASURE_MODE, 1},
      {"QJRXI 201,2,2,0\n", "QJRXI? 201\n", "0,2,1\n", 201, TAVSIM_SETTING_MEASURE_VOLTAGE_RANGE,
       2},
      {"QJRXI 201,2,0,5\n", "QJRXI? 201\n", "0,1,5\n", 201, TAVSIM_SETTING_MEASURE_CURRENT_RANGE,
       5},
      {"QJTGP 101,3,1\n", "QJTGP? 101\n", "3,1\n", 101, TAVSIM_SETTING_TRIGGER_OUT_POLARITY, 1},
      {"QJWT 101,0,1.25e-09\n", "QJWT? 101,0\n", "1.25e-09\n", 101, TAVSIM_SETTING_FORCE_DELAY,
       1.25e-9},
      {"QJWT 101,1,-5e-08\n", "QJWT? 101,1\n", "-5e-08\n", 101, TAVSIM_SETTING_MEASURE_DELAY,
       -5e-8},
      {"QJWT 102,1,4.9375e-08\n", "QJWT? 102,1\n", "4.9375e-08\n", 102,
       TAVSIM_SETTING_MEASURE_DELAY, 4.9375e-8},
      {"QJDV 101,-2.5\n", "QJDV? 101\n", "-2.5\n", 101, TAVSIM_SETTING_DC_VOLTAGE, -2.5},
      {"QJCL 102\n", "QJMDC? 102\n", "1\n", 102, TAVSIM_SETTING_CONNECTED, 0},
      {"qjvr 102,2\n", "QJVR? 102\n", "2\n", 102, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, 2},
  };
  for (const Case& c : cases) {
    tavsim_reset();
    SetUp();
    send(c.command);
    EXPECT_EQ(query(c.query), c.reply) << c.command;
    EXPECT_EQ(setting(c.channel, c.setting), c.value) << c.command;
    EXPECT_EQ(tavsim_errorCount(), 0) << c.command;
  }
  EXPECT_EQ(query("QJSPM 7\nQJSPM?\n"), "7\n");
  EXPECT_EQ(query("QJTGP? 202\n"), "0,0\n");
}

TEST_F(MainframeTest, RefusedCommandsQueueAnAnnouncedErrorAndChangeNothing) {
  struct Case {
    const char* line;
    const char* reply;
  };
  const Case cases[] = {
      {"QJXX 101", "-113,\"Undefined header; QJXX 101\"\n"},
      {"QJVR? 101,1", "-108,\"Parameter not allowed; QJVR? 101,1\"\n"},
      {"*IDN? 1", "-108,\"Parameter not allowed; *IDN? 1\"\n"},
      {"QJVR 101", "-109,\"Missing parameter; QJVR 101\"\n"},
      {"QJVR 101,x", "-104,\"Data type error; QJVR 101,x\"\n"},
      {"QJVR 101,", "-104,\"Data type error; QJVR 101,\"\n"},
      {"QJVR 101,1.5", "-104,\"Data type error; QJVR 101,1.5\"\n"},
      {"QJVR 301,1", "-241,\"Hardware missing; QJVR 301,1\"\n"},
      {"QJVR 103,1", "-241,\"Hardware missing; QJVR 103,1\"\n"},
      {"QJVR 101,5", "-222,\"Data out of range; QJVR 101,5\"\n"},
      {"QJOM 101,3", "-222,\"Data out of range; QJOM 101,3\"\n"},
      {"QJRXI 101,3,0,0", "-222,\"Data out of range; QJRXI 101,3,0,0\"\n"},
      {"QJRXI 101,2,3,0", "-222,\"Data out of range; QJRXI 101,2,3,0\"\n"},
      {"QJTGP 101,5,0", "-222,\"Data out of range; QJTGP 101,5,0\"\n"},
      {"QJWT 101,0,6e-08", "-222,\"Data out of range; QJWT 101,0,6e-08\"\n"},
      {"QJWT 101,0,1e-10", "-222,\"Data out of range; QJWT 101,0,1e-10\"\n"},
      {"QJWT 101,2,0", "-222,\"Data out of range; QJWT 101,2,0\"\n"},
      {"QJDV 101,10.5", "-222,\"Data out of range; QJDV 101,10.5\"\n"},
      {"QJMS? 101,0,1", "-222,\"Data out of range; QJMS? 101,0,1\"\n"},
      {"QJMS? 101,1,65536", "-222,\"Data out of range; QJMS? 101,1,65536\"\n"},
      {"QJMB? 101,2001", "-222,\"Data out of range; QJMB? 101,2001\"\n"},
      {"QJLV 101,-1", "-222,\"Data out of range; QJLV 101,-1\"\n"},
  };
  for (const Case& c : cases) {
    send(std::string(c.line) + "\n");
    EXPECT_EQ(statusByte(), 0x30) << c.line;
    EXPECT_EQ(drainErrors(), std::vector<std::string>{c.reply});
  }
  double value = 0;
  for (TavsimSetting s : {TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, TAVSIM_SETTING_OPERATION_MODE,
                          TAVSIM_SETTING_FORCE_DELAY, TAVSIM_SETTING_DC_VOLTAGE}) {
    ASSERT_EQ(tavsim_getChannelSetting(101, s, &value), 0);
    EXPECT_EQ(value, 0) << s;
  }
  EXPECT_EQ(setting(101, TAVSIM_SETTING_MEASURE_VOLTAGE_RANGE), 1);
}

TEST_F(MainframeTest, ErrorQueueAnswersInOrderThenNoError) {
  EXPECT_EQ(query("ERRX?\n"), "+0,\"No error\"\n");
  ASSERT_EQ(tavsim_queueError(-350, "Queue \"overflow\"", 0), 0);
  ASSERT_EQ(tavsim_queueError(5, "positive", 0), 0);
  ASSERT_EQ(tavsim_queueErrorReply("0,No error", 0), 0);
  ASSERT_EQ(tavsim_queueErrorReply("", 0), 0);
  for (int i = 0; i < 300; ++i) tavsim_queueError(-100 - i, "Command error", 0);
  EXPECT_EQ(tavsim_errorCount(), 304);
  EXPECT_EQ(statusByte(), 0x10) << "not announced";

  EXPECT_EQ(query("ERRX?\n"), "-350,\"Queue \"\"overflow\"\"\"\n");
  EXPECT_EQ(query("ERRX? 101\n"), "+5,\"positive\"\n") << "the channel form reads the same queue";
  EXPECT_EQ(query("ERRX?\n"), "0,No error");
  EXPECT_EQ(query("ERRX?\n"), "");
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(query("ERRX?\n"), "-" + std::to_string(100 + i) + ",\"Command error\"\n");
  }
  EXPECT_EQ(query("ERRX?\n"), "+0,\"No error\"\n");
  EXPECT_EQ(tavsim_queueError(1, nullptr, 0), -1);
}

TEST_F(MainframeTest, ArmedErrorsArriveWithTheirCommandOnce) {
  ASSERT_EQ(tavsim_armError("*CAL?", -330, "Self-test failed", 1), 0);
  EXPECT_EQ(query("*TST? 0\n"), "0\n");
  EXPECT_EQ(tavsim_errorCount(), 0);
  EXPECT_EQ(query("*CAL? 0\n"), "0\n");
  EXPECT_EQ(statusByte(), 0x30);
  EXPECT_EQ(drainErrors(), std::vector<std::string>{"-330,\"Self-test failed\"\n"});
  EXPECT_EQ(query("*CAL? 0\n"), "0\n");
  EXPECT_EQ(tavsim_errorCount(), 0);
}

TEST_F(MainframeTest, SelfTestAndCalibrationResults) {
  tavsim_setSelfTestResult(-3);
  tavsim_setSelfCalibrationResult(17);
  EXPECT_EQ(query("*TST? 0\n"), "-3\n");
  EXPECT_EQ(query("*CAL? 0\n"), "17\n");
  EXPECT_EQ(query("*TST?\n"), "-3\n");
}

TEST_F(MainframeTest, DcVoltageReachesTheOutputAtUpdate) {
  send("QJDV 101,1.5\nQJDV 102,-0.25\n");
  EXPECT_EQ(query("QJMS? 101,1,1\n"), "0\n");
  send("QJUPD 101\n");
  EXPECT_EQ(query("QJMS? 101,1,1\n"), "1.5\n");
  EXPECT_EQ(query("QJMS? 102,65535,65535\n"), "0\n");
  send("QJUPD\n");
  EXPECT_EQ(query("QJMS? 102,65535,65535\n"), "-0.25\n");
  EXPECT_EQ(setting(102, TAVSIM_SETTING_DC_OUTPUT), -0.25);
}

TEST_F(MainframeTest, ResetAndInitializeRestoreTheDefaults) {
  tavsim_queueError(-100, "Command error", 0);
  send("QJVR 101,2\nQJVR 102,3\nQJCL\nQJIN 101\n");
  EXPECT_EQ(setting(101, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE), 0);
  EXPECT_EQ(setting(101, TAVSIM_SETTING_CONNECTED), 1);
  EXPECT_EQ(setting(102, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE), 3);
  EXPECT_EQ(setting(202, TAVSIM_SETTING_CONNECTED), 0);
  send("QJCN 202\n");
  EXPECT_EQ(setting(202, TAVSIM_SETTING_CONNECTED), 1);

  send("QJRST\n");
  EXPECT_EQ(setting(102, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE), 0);
  EXPECT_EQ(setting(201, TAVSIM_SETTING_CONNECTED), 1);
  EXPECT_EQ(tavsim_errorCount(), 1) << "the error queue stays";
  send("QJVR 101,2\nQJIN\n");
  EXPECT_EQ(setting(101, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE), 0);
}

TEST_F(MainframeTest, PresetSettingsAreWhatTheQueriesAnswer) {
  ASSERT_EQ(tavsim_setChannelSetting(101, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, 7), 0);
  EXPECT_EQ(query("QJVR? 101\n"), "7\n");
  EXPECT_EQ(tavsim_setChannelSetting(301, TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, 1), -1);
  EXPECT_EQ(tavsim_setChannelSetting(101, TAVSIM_SETTING_COUNT, 1), -1);
}

// A preset that its query cannot answer (an int reply of NaN or of 1e10) is refused and leaves
// the setting as it was; the ends of the int range and any finite real are answered.
TEST_F(MainframeTest, PresetsThatTheQueryCannotAnswerAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    TavsimSetting setting;
    const char* query;
    double value;
    const char* answer;  // nullptr: refused, the query answers as before
  };
  const Case cases[] = {
      {TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, "QJVR? 101\n", 2147483647, "2147483647\n"},
      {TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, "QJVR? 101\n", -2147483648.0, "-2147483648\n"},
      {TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, "QJVR? 101\n", 2147483648.0, nullptr},
      {TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, "QJVR? 101\n", -2147483649.0, nullptr},
      {TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, "QJVR? 101\n", 1e300, nullptr},
      {TAVSIM_SETTING_FORCE_VOLTAGE_RANGE, "QJVR? 101\n", nan, nullptr},
      {TAVSIM_SETTING_TRIGGER_OUT_MODE, "QJTGP? 101\n", -inf, nullptr},
      {TAVSIM_SETTING_MEASURE_MODE, "QJRXI? 101\n", inf, nullptr},
      {TAVSIM_SETTING_DC_VOLTAGE, "QJDV? 101\n", 1e10, "1e+10\n"},
      {TAVSIM_SETTING_DC_VOLTAGE, "QJDV? 101\n", nan, nullptr},
      {TAVSIM_SETTING_FORCE_DELAY, "QJWT? 101,0\n", inf, nullptr},
      {TAVSIM_SETTING_MEASURE_DELAY, "QJWT? 101,1\n", -inf, nullptr},
      {TAVSIM_SETTING_DC_OUTPUT, "QJMS? 101,1,1\n", nan, nullptr},
  };
  for (const Case& c : cases) {
    std::string before = query(c.query);
    EXPECT_EQ(tavsim_setChannelSetting(101, c.setting, c.value), c.answer ? 0 : -1) << c.value;
    EXPECT_EQ(query(c.query), c.answer ? std::string(c.answer) : before) << c.value;
  }
}

TEST_F(MainframeTest, RunCommandsAreAccepted) {
  const char* lines = "QUIBSRV 0\nQJBC\nQJBC 101\nQJRP\nQJPP\nQJPP 202\nQJUPD\n";
  send(lines);
  EXPECT_EQ(tavsim_errorCount(), 0);
  EXPECT_EQ(query("QJST?\n"), "0\n");
  EXPECT_EQ(query("QJST? 101\n"), "0\n");
  const unsigned char header[4] = {0, 0, 0, 0};
  ASSERT_EQ(tavsim_queueMeasureReply(101, header, 4), 0);
  EXPECT_EQ(query("QJST? 101\n"), "2\n") << "data remain";
  EXPECT_EQ(query("QJST? 102\n"), "0\n");
}

}  // namespace
}  // namespace tavsim_test
