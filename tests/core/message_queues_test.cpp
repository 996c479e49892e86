#include "core/message_queues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/exception.h"
#include "support/text_files.h"

namespace tavro {
namespace {

std::string summaryOfWarnings(const MessageQueues& engine) {
  std::string text;
  engine.getWarningSummary(text);
  return text;
}

TEST(MessageQueuesTest, ErrorEntriesAreHandedOutOnceAndSummarisedAlways) {
  MessageQueues engine;
  engine.addError("X", "first", -1);
  engine.addError("Y(1);", "second", -10);
  const std::string first = "-1: Error in X\n\tfirst\n";
  const std::string second = "-10: Error in Y(1);\n\tsecond\n";
  EXPECT_EQ(engine.getErrorSummarySize(), static_cast<int>(first.size() + second.size()));

  std::string text;
  EXPECT_EQ(engine.getErrorSize(), static_cast<int>(first.size()));
  engine.getError(text);
  EXPECT_EQ(text, first);
  engine.getError(text);
  EXPECT_EQ(text, second);
  engine.getError(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(engine.getErrorSize(), 0);

  engine.getErrorSummary(text);
  EXPECT_EQ(text, first + second);
}

TEST(MessageQueuesTest, WarningLevelsDecideQueuedDroppedOrRaised) {
  MessageQueues engine;
  engine.addWarning("F", "three", 3);
  engine.addWarning("F", "two", 2);
  engine.addWarning("F", "one", 1);
  EXPECT_EQ(summaryOfWarnings(engine), "1002: Warning in F\n\ttwo\n1001: Warning in F\n\tone\n");
  EXPECT_EQ(engine.getWarningSummarySize(), static_cast<int>(summaryOfWarnings(engine).size()));

  const std::string queued = summaryOfWarnings(engine);
  engine.setWarningLevel(0);
  engine.addWarning("F", "one", 1);
  EXPECT_EQ(summaryOfWarnings(engine), queued);

  engine.treatWarningsAsErrors(2);
  for (int level : {1, 2}) {
    try {
      engine.addWarning("F", "raised", level);
      FAIL() << level;
    } catch (const GeneralException& error) {
      EXPECT_EQ(error.getMessage(), std::to_string(1000 + level) + ": raised");
    }
  }
  EXPECT_NO_THROW(engine.addWarning("F", "dropped", 3));
}

TEST(MessageQueuesTest, DroppedWarningIsNeverComposed) {
  MessageQueues engine;
  CallText call("F");
  bool composed = false;
  engine.addWarning(call, 3, [&] {
    composed = true;
    return std::string("x");
  });
  EXPECT_FALSE(composed);
  engine.addWarning(call, 2, [&] {
    composed = true;
    return std::string("x");
  });
  EXPECT_TRUE(composed);
}

class LogFileTest : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path.c_str()); }
  std::string path = temporaryPath("log");
};

TEST_F(LogFileTest, HoldsStartLineEntriesAndEndLine) {
  {
    MessageQueues engine;
    engine.openLogFile(path);
    engine.addError("F(1);", "bad", -1);
    engine.addWarning("G", "note", 1);
    engine.closeLogFile();
    engine.openLogFile(path);  // appends
    engine.addError("H", "again", -3);
  }  // unloading closes the log with its end line
  // Time stamps differ from run to run: compare with every digit masked.
  std::string content = readBinaryFile(path);
  for (char& c : content) {
    if (c >= '0' && c <= '9') c = 'D';
  }
  std::string eol = textModeLineEnd();
  std::string start = "Log started: DDDD/DD/DD DD:DD:DD";
  std::string end = eol + "Log ended: DDDD/DD/DD DD:DD:DD (" + start + ")" + eol + eol;
  EXPECT_EQ(content, start + eol + eol + "-D: Error in F(D);" + eol + "\tbad" + eol +
                         "DDDD: Warning in G" + eol + "\tnote" + eol + end + start + eol + eol +
                         "-D: Error in H" + eol + "\tagain" + eol + end);
}

TEST_F(LogFileTest, RefusalsChangeNothing) {
  MessageQueues engine;
  auto message = [&](auto action) -> std::string {
    try {
      action();
    } catch (const Exception& error) {
      return std::to_string(error.getCode()) + " " + error.getMessage();
    }
    return "accepted";
  };
  EXPECT_EQ(message([&] { engine.closeLogFile(); }),
            "-3 No log file has been opened by TAVRO_openLogFile.");
  EXPECT_EQ(message([&] { engine.openLogFile(""); }), "-2 A log file name must be specified.");
  std::string missing = path + "_no_such_folder/log.txt";
  EXPECT_EQ(message([&] { engine.openLogFile(missing); }),
            "-7 The log file \"" + missing + "\" cannot been opened.");
  engine.openLogFile(path);
  EXPECT_EQ(message([&] { engine.openLogFile("other"); }),
            "-3 The log file \"" + path + "\" has already been opened.");
  engine.closeLogFile();
}

TEST(LogFileCloseTest, FailedCloseIsReportedAndLeavesNoDanglingStream) {
  // /dev/full accepts the open but refuses every write, so closing (which flushes) fails.
  if (std::FILE* probe = std::fopen("/dev/full", "a")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << "no /dev/full here";
  }
  MessageQueues engine;
  engine.openLogFile("/dev/full");
  engine.addError("F", "lost", -1);
  try {
    engine.closeLogFile();
    FAIL() << "close succeeded";
  } catch (const GeneralException& error) {
    EXPECT_EQ(error.getMessage(), "The log file \"/dev/full\" cannot be closed.");
  }
  // The stream is gone; entries go to standard error only and a new log can be opened.
  engine.addError("F", "after", -1);
  EXPECT_THROW(engine.closeLogFile(), IllegalContextException);
}

}  // namespace
}  // namespace tavro
