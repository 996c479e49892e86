// The error, warning and log operations through the exported C interface.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/pointer_text.h"
#include "support/queue_watch.h"
#include "support/text_files.h"
#include "tavro.h"

namespace {

// Hands out every unread error entry, so the next getError returns what a test records.
void drainErrors() {
  char buffer[4096];
  int size = 0;
  while (TAVRO_getErrorSize(&size) == 0 && size > 0) {
    size = 4095;
    TAVRO_getError(buffer, &size);
  }
}

class ErrorOperationsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_2);
    TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_0);
  }
  QueueWatch watch;
};

TEST_F(ErrorOperationsTest, NullPointersAreRefusedWithTheirNames) {
  char buffer[8];
  int size = 7;
  struct Case {
    int rc;
    int code;
    std::string entry;
  } cases[] = {
      {TAVRO_getError(nullptr, &size), -2,
       "-2: Error in TAVRO_getError\n\terror = " + kNull + " is an illegal pointer.\n"},
      {Vk_geterr(buffer, nullptr), -7,
       "-7: Error in Vk_geterr\n\tsize = " + kNull + " is an illegal pointer.\n"},
      {TAVRO_getErrorSummary(nullptr, &size), -2,
       "-2: Error in TAVRO_getErrorSummary\n\terrorSummary = " + kNull +
           " is an illegal pointer.\n"},
      {Vk_getwarsum(nullptr, &size), -2,
       "-2: Error in Vk_getwarsum\n\twarningSummary = " + kNull + " is an illegal pointer.\n"},
      {TAVRO_getErrorSize(nullptr), -7,
       "-7: Error in TAVRO_getErrorSize(" + kNull + ");\n\tsize = " + kNull +
           " is an illegal pointer.\n"},
      {Vk_getwarsumsz(nullptr), -7,
       "-7: Error in Vk_getwarsumsz(" + kNull + ");\n\tsize = " + kNull +
           " is an illegal pointer.\n"},
      {TAVRO_getWarningLevel(nullptr), -7,
       "-7: Error in TAVRO_getWarningLevel(" + kNull + ");\n\twarningLevel = " + kNull +
           " is an illegal pointer.\n"},
      {Vk_openlogfile(nullptr), -2,
       "-2: Error in Vk_openlogfile\n\tfileName = " + kNull + " is an illegal pointer.\n"},
  };
  // The calls ran in order while the table was built; their entries follow one another.
  std::string entries;
  for (const Case& c : cases) {
    EXPECT_EQ(c.rc, c.code) << c.entry;
    entries += c.entry;
  }
  EXPECT_EQ(watch.newErrors(), entries);
}

TEST_F(ErrorOperationsTest, SizeOfZeroIsRefusedAfterThePresets) {
  char buffer[4] = "abc";
  int size = 0;
  EXPECT_EQ(TAVRO_getWarningSummary(buffer, &size), -1);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(size, 0);
  EXPECT_EQ(watch.newErrors(), "-1: Error in TAVRO_getWarningSummary(" + pointerText(buffer) +
                                   ", " + pointerText(&size) +
                                   "(0));\n\t*size = 0 must be greater than 0.\n");
}

TEST_F(ErrorOperationsTest, ShortBufferGetsItsSizeAndTheRestOfTheEntryIsConsumed) {
  drainErrors();
  ASSERT_EQ(TAVRO_setWarningLevel(999), -1);
  const std::string entry =
      "-1: Error in TAVRO_setWarningLevel(999);\n\twarningLevel = 999 is invalid. The value "
      "must be 1000 <= warningLevel <= 1003.\n";
  int length = 0;
  ASSERT_EQ(TAVRO_getErrorSize(&length), 0);
  EXPECT_EQ(length, static_cast<int>(entry.size()));
  watch.newErrors();

  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  int size = 5;
  EXPECT_EQ(TAVRO_getError(buffer, &size), 0);
  EXPECT_EQ(std::string(buffer, 6), std::string("-1: E") + '\0');
  EXPECT_EQ(buffer[6], 'x');
  EXPECT_EQ(size, 5);
  EXPECT_EQ(watch.newWarnings(), "1002: Warning in TAVRO_getError(" + pointerText(buffer) + ", " +
                                     pointerText(&size) +
                                     "(5));\n\tNot all information is stored in error because "
                                     "*size = 5 is less than the required size = " +
                                     std::to_string(entry.size()) + ".\n");
  // The entry was handed out; the next one is empty, the summary still holds it.
  size = 15;
  EXPECT_EQ(TAVRO_getError(buffer, &size), 0);
  EXPECT_EQ(size, 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(errorSummary().find(entry), std::string::npos);
}

TEST_F(ErrorOperationsTest, WarningLevels) {
  int level = 0;
  EXPECT_EQ(Vk_getwarlevel(&level), 0);
  EXPECT_EQ(level, TAVRO_WARNING_LEVEL_2);
  EXPECT_EQ(TAVRO_setWarningLevel(1004), -1);
  EXPECT_EQ(Vk_treatwarserr(999), -1);
  EXPECT_EQ(watch.newErrors(),
            "-1: Error in TAVRO_setWarningLevel(1004);\n\twarningLevel = 1004 is invalid. The "
            "value must be 1000 <= warningLevel <= 1003.\n"
            "-1: Error in Vk_treatwarserr(999);\n\twarningLevel = 999 is invalid. The value must "
            "be 1000 <= warningLevel <= 1003.\n");

  // Level 0: the not-all-stored warning of a short buffer is dropped.
  EXPECT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_0), 0);
  char buffer[4];
  int size = 3;
  EXPECT_EQ(TAVRO_getErrorSummary(buffer, &size), 0);
  EXPECT_EQ(watch.newWarnings(), "");

  // Treated as an error, it fails the call after the text was copied; *size keeps its preset.
  EXPECT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_2), 0);
  size = 3;
  EXPECT_EQ(TAVRO_getErrorSummary(buffer, &size), -7);
  EXPECT_EQ(size, INT_MIN);
  EXPECT_EQ(std::strlen(buffer), 3u);
  std::string error = watch.newErrors();
  EXPECT_EQ(error.rfind("-7: Error in TAVRO_getErrorSummary(", 0), 0u) << error;
  EXPECT_NE(error.find("(3));\n\t1002: Not all information is stored in errorSummary because "
                       "*size = 3 is less than the required size = "),
            std::string::npos)
      << error;
}

TEST_F(ErrorOperationsTest, LogFileThroughBothNames) {
  EXPECT_EQ(TAVRO_closeLogFile(), -3);
  EXPECT_EQ(Vk_closelogfile(), -3);
  EXPECT_EQ(watch.newErrors(),
            "-3: Error in TAVRO_closeLogFile\n\tNo log file has been opened by "
            "TAVRO_openLogFile.\n"
            "-3: Error in Vk_closelogfile\n\tNo log file has been opened by TAVRO_openLogFile.\n");

  std::string path = temporaryPath("api_log");
  ASSERT_EQ(TAVRO_openLogFile(path.c_str()), 0);
  EXPECT_EQ(Vk_openlogfile("second"), -3);
  EXPECT_EQ(watch.newErrors(), "-3: Error in Vk_openlogfile(\"second\");\n\tThe log file \"" +
                                   path + "\" has already been opened.\n");
  EXPECT_EQ(Vk_closelogfile(), 0);
  std::string log = readBinaryFile(path);
  EXPECT_NE(log.find("-3: Error in Vk_openlogfile(\"second\");"), std::string::npos) << log;
  EXPECT_NE(log.find("Log ended: "), std::string::npos) << log;
  std::remove(path.c_str());
}

TEST_F(ErrorOperationsTest, SuccessQueuesAndPrintsNothing) {
  int level = 0;
  int size = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TAVRO_getWarningLevel(&level), 0);
  EXPECT_EQ(Vk_getwarsumsz(&size), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(watch.newErrors(), "");
  EXPECT_EQ(watch.newWarnings(), "");
}

TEST_F(ErrorOperationsTest, ErrorsArePrintedToStandardError) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(TAVRO_setWarningLevel(5), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "-1: Error in TAVRO_setWarningLevel(5);\n\twarningLevel = 5 is invalid. The value "
            "must be 1000 <= warningLevel <= 1003.\n");
}

}  // namespace
