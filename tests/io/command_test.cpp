#include "io/command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "fake_io.h"
#include "support/message_of.h"

namespace tavro {
namespace {

constexpr char kIdentity[] = "Tolvexa Technologies,H9020M,0,1.00\n";

// A Command over a fake whose identity check has passed; the fake's record starts empty.
struct Fixture {
  Fixture() {
    auto owned = std::make_unique<FakeIO>(&deleted);
    io = owned.get();
    io->fields.push_back(kIdentity);
    command = std::make_unique<Command>(std::move(owned), false);
    io->calls.clear();
    io->timeoutsAtPrintf.clear();
  }
  bool deleted = false;
  FakeIO* io;
  std::unique_ptr<Command> command;
};

// One exchange: the lock, the command line, the reply (when the command has one), the final
// wait for the ready bit, the unlock.
std::vector<std::string> exchange(const std::string& line, const std::string& format = "") {
  std::vector<std::string> calls = {"lock", "printf " + line};
  if (!format.empty()) calls.push_back("scanf " + format);
  calls.push_back("stb");
  calls.push_back("unlock");
  return calls;
}

TEST(CommandTest, EveryCommandWithoutReplyIsOneExchange) {
  struct Case {
    std::function<void(Command&)> run;
    const char* line;
  };
  const Case cases[] = {
      {[](Command& c) { c.reset(); }, "QJRST\n"},
      {[](Command& c) { c.setOperationMode(101, 2); }, "QJOM 101,2\n"},
      {[](Command& c) { c.setSpMode(102, 1); }, "QJSP 102,1\n"},
      {[](Command& c) { c.setForceVoltageRange(201, 4); }, "QJVR 201,4\n"},
      {[](Command& c) { c.setMeasureMode(201, 1); }, "QJRXI 201,1,0,0\n"},
      {[](Command& c) { c.setMeasureVoltageRange(201, 3); }, "QJRXI 201,2,3,0\n"},
      {[](Command& c) { c.setMeasureCurrentRange(201, 3); }, "QJRXI 201,2,0,3\n"},
      {[](Command& c) { c.setForceDelay(101, 1.25e-9); }, "QJWT 101,0,1.25e-09\n"},
      {[](Command& c) { c.setMeasureDelay(101, -5e-8); }, "QJWT 101,1,-5e-08\n"},
      {[](Command& c) { c.setMeasureEnabled(102, 0); }, "QJMDC 102,0\n"},
      {[](Command& c) { c.setTriggerOutMode(101, 4, 1); }, "QJTGP 101,4,1\n"},
      {[](Command& c) { c.connect(101); }, "QJCN 101\n"},
      {[](Command& c) { c.connectAll(); }, "QJCN\n"},
      {[](Command& c) { c.disconnect(102); }, "QJCL 102\n"},
      {[](Command& c) { c.disconnectAll(); }, "QJCL\n"},
      {[](Command& c) { c.initializeChannel(201); }, "QJIN 201\n"},
      {[](Command& c) { c.initializeAll(); }, "QJIN\n"},
      {[](Command& c) { c.updateChannel(202); }, "QJUPD 202\n"},
      {[](Command& c) { c.update(); }, "QJUPD\n"},
      {[](Command& c) { c.clearBufferChannel(101); }, "QJBC 101\n"},
      {[](Command& c) { c.clearBuffer(); }, "QJBC\n"},
      {[](Command& c) { c.run(); }, "QJRP\n"},
      {[](Command& c) { c.abortChannel(102); }, "QJPP 102\n"},
      {[](Command& c) { c.abort(); }, "QJPP\n"},
      {[](Command& c) { c.forceVoltage(101, -1.5); }, "QJDV 101,-1.5\n"},
      {[](Command& c) { c.setSpm(3); }, "QJSPM 3\n"},
  };
  for (const Case& c : cases) {
    Fixture f;
    c.run(*f.command);
    EXPECT_EQ(f.io->calls, exchange(c.line)) << c.line;
  }
}

TEST(CommandTest, EveryQueryReadsItsReplyAndDropsTheRest) {
  struct Case {
    std::function<double(Command&)> run;
    const char* line;
    const char* format;
    std::vector<std::string> fields;
    double expected;
  };
  auto integer = [](void (Command::*query)(int, int*), int channel) {
    return [=](Command& c) {
      int value = -1;
      (c.*query)(channel, &value);
      return static_cast<double>(value);
    };
  };
  auto real = [](void (Command::*query)(int, double*), int channel) {
    return [=](Command& c) {
      double value = -1;
      (c.*query)(channel, &value);
      return value;
    };
  };
  const Case cases[] = {
      {integer(&Command::getOperationMode, 101), "QJOM? 101\n", "%d%*t", {"2"}, 2},
      {integer(&Command::getSpMode, 101), "QJSP? 101\n", "%d%*t", {"1"}, 1},
      {integer(&Command::getForceVoltageRange, 102), "QJVR? 102\n", "%d%*t", {"4"}, 4},
      {integer(&Command::getMeasureMode, 201), "QJRXI? 201\n", "%d,%d,%d%*t", {"1", "2", "5"}, 1},
      {integer(&Command::getMeasureVoltageRange, 201),
       "QJRXI? 201\n",
       "%d,%d,%d%*t",
       {"1", "2", "5"},
       2},
      {integer(&Command::getMeasureCurrentRange, 201),
       "QJRXI? 201\n",
       "%d,%d,%d%*t",
       {"1", "2", "5"},
       5},
      {real(&Command::getForceDelay, 101), "QJWT? 101,0\n", "%1023[^\r]%*t", {"1.25e-09"}, 1.25e-9},
      {real(&Command::getMeasureDelay, 101), "QJWT? 101,1\n", "%1023[^\r]%*t", {"5e-08"}, 5e-8},
      {integer(&Command::isMeasureEnabled, 202), "QJMDC? 202\n", "%d%*t", {"1"}, 1},
      {integer(&Command::getChannelStatus, 202), "QJST? 202\n", "%d%*t", {"3"}, 3},
      {[](Command& c) {
         int status = -1;
         c.getStatus(&status);
         return static_cast<double>(status);
       },
       "QJST?\n",
       "%d%*t",
       {"6"},
       6},
      {real(&Command::getForceVoltage, 101), "QJDV? 101\n", "%1023[^\r]%*t", {"-2.5"}, -2.5},
      {real(&Command::measureValue, 101), "QJMS? 101,1,1\n", "%1023[^\r]%*t", {"0.75"}, 0.75},
      {[](Command& c) {
         double value = 0;
         c.measureAveragedValue(102, 100, 65535, &value);
         return value;
       },
       "QJMS? 102,100,65535\n",
       "%1023[^\r]%*t",
       {"1.5"},
       1.5},
      {[](Command& c) {
         int value = -1;
         c.getSpm(&value);
         return static_cast<double>(value);
       },
       "QJSPM?\n",
       "%d%*t",
       {"9"},
       9},
      {[](Command& c) {
         int mode = -1;
         int polarity = -1;
         c.getTriggerOutMode(101, &mode, &polarity);
         return mode * 10.0 + polarity;
       },
       "QJTGP? 101\n",
       "%d,%d%*t",
       {"3", "1"},
       31},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.io->fields.assign(c.fields.begin(), c.fields.end());
    EXPECT_EQ(c.run(*f.command), c.expected) << c.line;
    EXPECT_EQ(f.io->calls, exchange(c.line, c.format)) << c.line;
  }
}

// The reply of a real number is read as text and parsed by the library; one that holds no number
// fails as "%lg" fails on it, and the value is left alone.
TEST(CommandTest, RealReplyWithoutANumberIsAnIOFaultThatShowsTheReply) {
  const struct {
    const char* reply;
    const char* shown;
  } cases[] = {{"abc\n", "abc"}, {"", ""}, {",5\n", ",5"}, {"1e999\n", "1e999"}};
  for (const auto& [reply, shown] : cases) {
    Fixture f;
    f.io->fields.push_back(reply);
    double seconds = -1.0;
    EXPECT_EQ(messageOf<IOException>([&] { f.command->getForceDelay(101, &seconds); }),
              std::string("The reply \"") + shown + "\" holds no real number.")
        << reply;
    EXPECT_EQ(seconds, -1.0) << reply;
    EXPECT_EQ(f.io->calls, (std::vector<std::string>{"lock", "printf QJWT? 101,0\n",
                                                     "scanf %1023[^\r]%*t", "unlock"}))
        << reply;
  }
}

// A reply longer than its buffer is read from the part that fits only when white space there
// shows that the number ended; otherwise it could have been cut inside the number.
TEST(CommandTest, RealReplyCutByItsBufferIsReadOnlyWhenTheNumberEndedInIt) {
  const std::string zeros(1100, '0');
  const struct {
    std::string reply;
    bool read;
    double value;
  } cases[] = {
      {"1." + zeros + "e5\n", false, 0},
      {std::string(1100, ' ') + "5\n", false, 0},
      {"2.5e-09 " + std::string(1100, 'x') + "\n", true, 2.5e-9},
      {"-0x1p-3" + std::string(1100, '\n'), true, -0.125},
      {"1." + std::string(1018, '0') + "e5\n", true, 1e5},  // 1023 characters with the line end
  };
  for (const auto& c : cases) {
    Fixture f;
    f.io->fields.push_back(c.reply);
    double volts = -1.0;
    if (c.read) {
      f.command->measureValue(101, &volts);
      EXPECT_EQ(volts, c.value) << c.reply.substr(0, 20);
      continue;
    }
    EXPECT_EQ(messageOf<IOException>([&] { f.command->measureValue(101, &volts); }),
              "The reply \"" + c.reply.substr(0, 1023) +
                  "\" holds no real number within its first 1023 characters.")
        << c.reply.substr(0, 20);
    EXPECT_EQ(volts, -1.0);
  }
}

TEST(CommandTest, ModuleListIsReadIntoItsBufferAndCut) {
  Fixture f;
  std::string modules(5000, 'm');
  f.io->fields.push_back(modules);
  // The reply type's buffer, with room after it that must stay untouched.
  struct {
    LongReply reply;
    char after[8];
  } buffer;
  static_assert(sizeof buffer.reply.text == 4096);
  std::fill(std::begin(buffer.reply.text), std::end(buffer.reply.text), 'z');
  std::fill(std::begin(buffer.after), std::end(buffer.after), 'z');
  f.command->getModules(buffer.reply);
  EXPECT_EQ(std::string(buffer.reply.text), modules.substr(0, 4095));
  EXPECT_EQ(buffer.after[0], 'z');
  EXPECT_EQ(f.io->calls, exchange("UNT?\n", "%4095[^\r]%*t"));
}

TEST(CommandTest, InstrumentErrorReplies) {
  struct Case {
    std::function<void(Command&, ErrorReply&)> run;
    const char* line;
    std::string reply;
    std::string expected;
  };
  const Case cases[] = {
      {[](Command& c, ErrorReply& r) { c.getError(r); }, "ERRX?\n", "-113,\"Undefined header\"\n",
       "-113,\"Undefined header\"\n"},
      {[](Command& c, ErrorReply& r) { c.getError(r); }, "ERRX?\n", "+0,\"No error\"\n", ""},
      {[](Command& c, ErrorReply& r) { c.getError(r); }, "ERRX?\n", "0,\"No error\"\n",
       "0,\"No error\"\n"},
      {[](Command& c, ErrorReply& r) { c.getError(r); }, "ERRX?\n", std::string(2000, 'e'),
       std::string(1023, 'e')},
      {[](Command& c, ErrorReply& r) { c.getChannelError(201, r); }, "ERRX? 201\n", "+0,\n", ""},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.io->fields.push_back(c.reply);
    ErrorReply reply;
    c.run(*f.command, reply);
    EXPECT_EQ(std::string(reply.text), c.expected) << c.reply;
    // No wait for the ready bit after an error query.
    EXPECT_EQ(f.io->calls, (std::vector<std::string>{"lock", std::string("printf ") + c.line,
                                                     "scanf %1023[^\r]%*t", "unlock"}));
  }
}

TEST(CommandTest, FrontEndReadsNoErrors) {
  auto owned = std::make_unique<FakeIO>();
  FakeIO* io = owned.get();
  io->fields.push_back(kIdentity);
  Command command(std::move(owned), true);
  io->calls.clear();
  ErrorReply reply;
  std::strcpy(reply.text, "stale");
  command.getError(reply);
  EXPECT_STREQ(reply.text, "");
  std::strcpy(reply.text, "stale");
  command.getChannelError(101, reply);
  EXPECT_STREQ(reply.text, "");
  EXPECT_EQ(io->calls, (std::vector<std::string>{"lock", "unlock", "lock", "unlock"}));
}

TEST(CommandTest, IdentityIsRefusedUnlessItBeginsWithTheMainframesName) {
  struct Case {
    std::string reply;
    bool accepted;
  };
  const Case cases[] = {
      {kIdentity, true},
      {"Tolvexa Technologies,H9020M,", true},
      {"Tolvexa Technologies,H9020M", false},
      {"Tolvexa Technologies,H9020X,0,1\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    bool deleted = false;
    auto io = std::make_unique<FakeIO>(&deleted);
    io->fields.push_back(c.reply);
    try {
      Command command(std::move(io), false);
      EXPECT_TRUE(c.accepted) << c.reply;
    } catch (const IOException& error) {
      EXPECT_FALSE(c.accepted) << c.reply;
      EXPECT_EQ(error.getMessage(), "The identity of FAKE::INSTR, " + c.reply +
                                        ", is different from Tolvexa Technologies,H9020M,0,"
                                        "revision.");
    }
    // Refused or not, the IIO has gone with the Command.
    EXPECT_TRUE(deleted) << c.reply;
  }
}

TEST(CommandTest, IdentityExchangeFailureDeletesTheIo) {
  bool deleted = false;
  auto io = std::make_unique<FakeIO>(&deleted);
  io->fields.push_back(kIdentity);
  io->statusFailure = [] { throw IOException("viReadSTB", -1); };
  EXPECT_THROW(Command(std::move(io), false), CommandException);
  EXPECT_TRUE(deleted);
}

TEST(CommandTest, FinalWaitTurnsIoFailuresIntoCommandExceptions) {
  Fixture f;
  f.io->statusFailure = [] { throw IOException("viReadSTB", -1073807360); };
  try {
    f.command->reset();
    FAIL();
  } catch (const CommandException& error) {
    EXPECT_EQ(error.getMessage(), "viReadSTB returned -1073807360.");
  }
  f.io->statusFailure = [] { throw CommandException("-113,\"Undefined header\"\n"); };
  try {
    f.command->update();
    FAIL();
  } catch (const CommandException& error) {
    EXPECT_EQ(error.getMessage(), "-113,\"Undefined header\"\n");
  }
  EXPECT_EQ(f.io->calls.back(), "unlock");
}

// A failed unlock at the end of an exchange that went well is the call's failure, in every
// shape of exchange; the wait bound of the self-test is set back all the same.
TEST(CommandTest, UnlockFailureAtTheEndOfAnExchangeIsRaised) {
  struct Case {
    std::function<void(Command&)> run;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {[](Command& c) { c.reset(); }, {}},
      {[](Command& c) {
         int status = 0;
         c.getChannelStatus(101, &status);
       },
       {"2"}},
      {[](Command& c) {
         ErrorReply reply;
         c.getError(reply);
       },
       {"+0,\"No error\"\n"}},
      {[](Command& c) {
         int result = 0;
         std::string detail;
         c.doSelfCalibration(&result, &detail);
       },
       {"0"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.io->fields.assign(c.fields.begin(), c.fields.end());
    f.io->unlockFailure = [] { throw IOException("viUnlock", -1073807360); };
    try {
      c.run(*f.command);
      ADD_FAILURE() << "no failure after " << f.io->calls[1];
    } catch (const IOException& error) {
      EXPECT_EQ(error.getMessage(), "viUnlock returned -1073807360.");
    }
    EXPECT_EQ(f.io->calls.back(), "unlock");
    EXPECT_EQ(f.io->getTimeout(), 100.0);
  }
}

TEST(CommandTest, SelfTestRaisesTheBoundAndKeepsItsDetail) {
  Fixture f;
  f.io->fields.push_back("5");
  int result = 0;
  std::string detail = "as set";
  f.command->doSelfTest(&result, &detail);
  EXPECT_EQ(result, 5);
  EXPECT_EQ(detail, "as set");
  EXPECT_EQ(f.io->timeoutsAtPrintf, std::vector<double>{600.0});
  EXPECT_EQ(f.io->getTimeout(), 100.0);
  EXPECT_EQ(f.io->calls,
            (std::vector<std::string>{"lock", "printf *TST? 0\n", "scanfWithoutErrorCheck %d%*t",
                                      "stb", "unlock"}));

  f.io->calls.clear();
  f.io->setTimeout(900.0);
  f.io->fields.push_back("-1");
  f.io->statusFailure = [] { throw CommandException("calibration errors"); };
  f.command->doSelfCalibration(&result, &detail);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(detail, "calibration errors");
  EXPECT_EQ(f.io->calls[1], "printf *CAL? 0\n");
  EXPECT_EQ(f.io->timeoutsAtPrintf.back(), 900.0);  // a longer bound is kept
  EXPECT_EQ(f.io->getTimeout(), 900.0);
}

TEST(CommandTest, WaveformGoesOutInOneWriteRightAfterItsLine) {
  Fixture f;
  std::vector<unsigned char> image(1000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<unsigned char>(i * 7);
  f.command->loadWaveform(101, 1000, image.data());
  EXPECT_EQ(f.io->calls, (std::vector<std::string>{"lock", "printf QJLV 101,1000\n", "write 1000",
                                                   "stb", "unlock"}));
  EXPECT_EQ(f.io->lastWrite, image);
}

std::vector<unsigned char> measureReply(unsigned char firstByte, std::vector<uint32_t> words,
                                        size_t extraBytes = 0) {
  std::vector<unsigned char> bytes = {firstByte, 0, 0, 0};
  for (uint32_t word : words) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back((word >> shift) & 0xFF);
  }
  bytes.insert(bytes.end(), extraBytes, 0xAB);
  return bytes;
}

TEST(CommandTest, MeasuredValuesAreBigEndianSinglesAfterAFourByteHeader) {
  const uint32_t one = 0x3F800000;       // 1.0f
  const uint32_t minusTwo = 0xC0000000;  // -2.0f
  const uint32_t quarter = 0x3E800000;   // 0.25f
  struct Case {
    std::vector<unsigned char> reply;
    int count;
    std::vector<double> values;
  };
  const Case cases[] = {
      {measureReply(0x00, {one, minusTwo, quarter}), 2000, {1.0, -2.0, 0.25}},
      {measureReply(0x3F, {one, minusTwo}), 2000, {1.0, -2.0}},     // low header bits ignored
      {measureReply(0x00, {one, minusTwo}, 2), 2000, {1.0, -2.0}},  // a partial value is not
      {measureReply(0x00, {one, minusTwo, quarter}), 2, {1.0, -2.0}},
      {measureReply(0x40, {one}), 2000, {}},
      {measureReply(0x80, {one}), 2000, {}},
      {{0x00, 0x00, 0x00}, 2000, {}},
      {measureReply(0x00, {}), 2000, {}},
  };
  for (const Case& c : cases) {
    std::vector<double> values(c.count, -99.0);
    int stored = decodeMeasureReply(c.reply.data(), c.reply.size(), c.count, values.data());
    values.resize(stored);
    EXPECT_EQ(values, c.values) << c.reply.size();
  }

  // 2000 values asked for: one read of 8004 bytes; 4 + 400 bytes give 100 values.
  Fixture f;
  std::vector<uint32_t> words(100, quarter);
  f.io->binaryReply = measureReply(0x00, words, 2);
  std::vector<double> values(2000);
  int count = 2000;
  f.command->getMeasureData(101, &count, values.data());
  EXPECT_EQ(count, 100);
  EXPECT_EQ(values[99], 0.25);
  EXPECT_EQ(f.io->calls, (std::vector<std::string>{"lock", "printf QJMB? 101,2000\n", "read 8004",
                                                   "stb", "unlock"}));
}

}  // namespace
}  // namespace tavro
