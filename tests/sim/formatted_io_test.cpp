// viVPrintf and viVScanf: the directives the library uses, the bounded "%[" forms, the "%t"
// forms refused, real numbers under the caller's locale, and what happens to a reply that a
// format leaves unread.
#include <cstring>

#include "sim_fixture.h"
#include "support/comma_locale.h"

namespace tavsim_test {
namespace {

class FormattedIoTest : public SimTest {
 protected:
  std::string lastText() {
    TavsimTraceEntry entry{};
    tavsim_traceEntry(tavsim_traceCount() - 1, &entry);
    return std::string(entry.text, entry.textLength);
  }
  // Makes `reply` the pending reply: the answer to "*IDN?".
  void pend(const char* reply) {
    ASSERT_EQ(tavsim_setIdentity(reply), 0);
    send("*IDN?\n");
  }
};

TEST_F(FormattedIoTest, PrintfFormatsIntegersAndDoublesAsC) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{1.25e-9, "1.25e-09"},
                        {-5e-8, "-5e-08"},
                        {0.0, "0"},
                        {3.0, "3"},
                        {0.1, "0.1"},
                        {2.5, "2.5"},
                        {100000.0, "100000"},
                        {1e-5, "1e-05"},
                        {1234567.0, "1.23457e+06"},
                        {-1.0, "-1"},
                        {9.9999996, "10"},
                        {4.9375e-8, "4.9375e-08"}};
  for (const Case& c : cases) {
    ASSERT_EQ(print(vi_, "QJWT %d,%d,%lg\n", 101, 0, c.value), VI_SUCCESS);
    EXPECT_EQ(lastText(), std::string("QJWT 101,0,") + c.text + "\n") << c.value;
  }
  ASSERT_EQ(print(vi_, "%d;%d%%", -2147483647 - 1, 0), VI_SUCCESS);
  EXPECT_EQ(lastText(), "-2147483648;0%");
  ASSERT_EQ(print(vi_, "QJWT %d,%d,%s\n", 101, 1, "-5e-08"), VI_SUCCESS);
  EXPECT_EQ(lastText(), "QJWT 101,1,-5e-08\n");
}

// A vendor VISA formats and reads real numbers through its C runtime, whose decimal point
// follows LC_NUMERIC; so does the simulator. Texts and integers pass unchanged.
TEST_F(FormattedIoTest, RealNumbersTakeTheDecimalPointOfTheCallersLocale) {
  CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << comma.describe();
  ASSERT_EQ(print(vi_, "QJDV %d,%lg\n", 101, -0.5), VI_SUCCESS);
  EXPECT_EQ(lastText(), "QJDV 101,-0,5\n");
  ASSERT_EQ(print(vi_, "QJWT %d,%d,%lg\n", 101, 0, 1.25e-9), VI_SUCCESS);
  EXPECT_EQ(lastText(), "QJWT 101,0,1,25e-09\n");
  ASSERT_EQ(print(vi_, "QJDV %d,%s\n", 101, "-0.5"), VI_SUCCESS);
  EXPECT_EQ(lastText(), "QJDV 101,-0.5\n");

  struct Case {
    const char* reply;
    double value;
    const char* rest;
  };
  const Case cases[] = {
      {"0,5\n", 0.5, "\n"},
      {" -1,25e-09\n", -1.25e-9, "\n"},
      // The point of the C locale ends the number, as strtod ends it there.
      {"0.5\n", 0.0, ".5\n"},
      {"7\n", 7.0, "\n"},
  };
  for (const Case& c : cases) {
    pend(c.reply);
    double value = -1;
    char rest[16] = "";
    EXPECT_EQ(scan(vi_, "%lg%t", &value, rest), VI_SUCCESS) << c.reply;
    EXPECT_EQ(value, c.value) << c.reply;
    EXPECT_STREQ(rest, c.rest) << c.reply;
  }
  pend(".5\n");
  double value = -1;
  EXPECT_EQ(scan(vi_, "%lg", &value), VI_ERROR_IO);
  EXPECT_EQ(value, -1);
}

TEST_F(FormattedIoTest, PrintfRefusesOtherDirectivesAndSendsNothing) {
  // Had any of them sent its text, "BAD" would be a command line, and an undefined header.
  for (const char* format : {"BAD%c\n", "BAD%f\n", "BAD%x\n", "BAD%ld\n", "BAD%5d\n", "BAD%"}) {
    EXPECT_EQ(print(vi_, format, 1), VI_ERROR_NSUP_FMT) << format;
    EXPECT_EQ(lastText(), format);
  }
  send("\n");
  EXPECT_EQ(tavsim_errorCount(), 0);
}

TEST_F(FormattedIoTest, ATextWithoutLineFeedWaitsForTheRestOfTheLine) {
  send("*ID");
  EXPECT_EQ(query("N?\n"), "Tolvexa Technologies,H9020M,0,1.00\n");
}

TEST_F(FormattedIoTest, ScanfReadsNumbersAndLiterals) {
  struct Case {
    const char* reply;
    const char* format;
    ViStatus status;
    double first;
  };
  const Case cases[] = {
      {"42\n", "%d%t", VI_SUCCESS, 42},
      {"-7\n", "%d%t", VI_SUCCESS, -7},
      {"+7\n", "%d%t", VI_SUCCESS, 7},
      {"  12\n", "%d%t", VI_SUCCESS, 12},
      {"abc\n", "%d%t", VI_ERROR_IO, 0},
      {"2147483648\n", "%d%t", VI_ERROR_IO, 0},
      {"\n", "%d%t", VI_ERROR_IO, 0},
      {"+-1\n", "%d%t", VI_ERROR_IO, 0},
      {"1.25e-09\n", "%lg%t", VI_SUCCESS, 1.25e-9},
      {"-5E-8\n", "%lg%t", VI_SUCCESS, -5e-8},
      {"+0.5\n", "%lg%t", VI_SUCCESS, 0.5},
      {"7\n", "%lg%t", VI_SUCCESS, 7},
      {"x\n", "%lg%t", VI_ERROR_IO, 0},
  };
  for (const Case& c : cases) {
    pend(c.reply);
    char rest[64] = {};
    if (std::strcmp(c.format, "%d%t") == 0) {
      int value = 0;
      ASSERT_EQ(scan(vi_, c.format, &value, rest), c.status) << c.reply;
      if (c.status == VI_SUCCESS) {
        EXPECT_EQ(value, c.first) << c.reply;
      }
    } else {
      double value = 0;
      ASSERT_EQ(scan(vi_, c.format, &value, rest), c.status) << c.reply;
      if (c.status == VI_SUCCESS) {
        EXPECT_DOUBLE_EQ(value, c.first) << c.reply;
      }
    }
    if (c.status == VI_SUCCESS) {
      EXPECT_STREQ(rest, "\n") << c.reply;
    }
  }

  pend("1,2,3\n");
  int a = 0, b = 0, c = 0;
  char rest[8];
  ASSERT_EQ(scan(vi_, "%d,%d,%d%t", &a, &b, &c, rest), VI_SUCCESS);
  EXPECT_EQ(a * 100 + b * 10 + c, 123);
  pend("1,2\n");
  EXPECT_EQ(scan(vi_, "%d,%d,%d%t", &a, &b, &c, rest), VI_ERROR_IO);
  pend("100%\n");
  EXPECT_EQ(scan(vi_, "%d%%%t", &a, rest), VI_SUCCESS);
  EXPECT_EQ(a, 100);
}

TEST_F(FormattedIoTest, TextFieldsTakeTheRestOrTheirSetWithinTheirBound) {
  struct Case {
    const char* reply;
    const char* format;
    const char* stored;
    const char* rest;  // what a "%t" after it reads; nullptr: the reply was read to its end
  };
  const Case cases[] = {
      {"hello world\n", "%t", "hello world\n", nullptr},
      {"hello world\n", "%5[^\r]", "hello", " world\n"},
      {"hello world\n", "%12[^\r]", "hello world\n", nullptr},
      {"hello world\n", "%20[^\r]", "hello world\n", nullptr},
      {"hello world\n", "%1[^\r]", "h", "ello world\n"},
      {"hello world\n", "%[^\r]", "hello world\n", nullptr},
      {"hello world\n", "%[^ ]", "hello", " world\n"},
      {"hello world\n", "%[ehlo]", "hello", " world\n"},
      {"hello world\n", "%[^\n]", "hello world", "\n"},
      {"hello world\n", "%*6[^\r]%t", "world\n", nullptr},
      {"]]x-y\n", "%[]x]", "]]x", "-y\n"},  // a ']' first is a member, '-' is no range
      {"ab]c\n", "%[^]]", "ab", "]c\n"},
  };
  for (const Case& c : cases) {
    pend(c.reply);
    char buffer[32];
    std::memset(buffer, 'X', sizeof buffer);
    ASSERT_EQ(scan(vi_, c.format, buffer), VI_SUCCESS) << c.format;
    EXPECT_STREQ(buffer, c.stored) << c.format;
    EXPECT_EQ(buffer[std::strlen(c.stored) + 1], 'X') << "stored past the bound: " << c.format;
    char rest[32] = {};
    EXPECT_EQ(scan(vi_, "%t", rest), c.rest ? VI_SUCCESS : VI_ERROR_TMO) << c.format;
    EXPECT_STREQ(rest, c.rest ? c.rest : "") << c.format;
  }
}

TEST_F(FormattedIoTest, LibraryReplyFormatKeepsTheBoundedReplyAndDropsItsRest) {
  struct Case {
    const char* reply;
    const char* stored;
  };
  // "%5[^\r]%*t" is the form of "%1023[^\r]%*t" and "%4095[^\r]%*t" at a size a test can read.
  const Case cases[] = {
      {"hello world\n", "hello"},
      {"hi\n", "hi\n"},
      {"hello", "hello"},
      {"\n", "\n"},
      {"", "XXXX"},  // the end at once: nothing is stored, the caller's preset stays
  };
  for (const Case& c : cases) {
    pend(c.reply);
    char buffer[8] = "XXXX";
    ASSERT_EQ(scan(vi_, "%5[^\r]%*t", buffer), VI_SUCCESS) << c.reply;
    EXPECT_STREQ(buffer, c.stored) << c.reply;
    EXPECT_EQ(scan(vi_, "%t", buffer), VI_ERROR_TMO) << "nothing is left: " << c.reply;
  }

  // A field of no characters before the end does not match, and leaves the reply unread.
  pend("\rx\n");
  char buffer[8] = "XXXX";
  EXPECT_EQ(scan(vi_, "%5[^\r]%*t", buffer), VI_ERROR_IO);
  EXPECT_STREQ(buffer, "XXXX");
  ASSERT_EQ(scan(vi_, "%t", buffer), VI_SUCCESS);
  EXPECT_STREQ(buffer, "\rx\n");
}

TEST_F(FormattedIoTest, WidthsOnPercentTAndHashWidthsAreRefusedAsNotSupported) {
  // Not every VISA library documents them (and "%T" is not simulated): refused, so that the
  // library cannot come to rely on them.
  for (const char* format : {"%5t", "%1023t%*t", "%*5t", "%T", "%5T", "%*T"}) {
    pend("hello world\n");
    char buffer[16] = "XXXX";
    EXPECT_EQ(scan(vi_, format, buffer), VI_ERROR_NSUP_FMT) << format;
    EXPECT_STREQ(buffer, "XXXX") << format;
  }
  for (const char* format : {"%#t", "%#[^\r]", "%*#t", "%#d"}) {
    pend("hello world\n");
    char buffer[16] = "XXXX";
    int bound = 5;
    EXPECT_EQ(scan(vi_, format, &bound, buffer), VI_ERROR_NSUP_FMT) << format;
    EXPECT_STREQ(buffer, "XXXX") << format;
    EXPECT_EQ(bound, 5) << format;
  }
}

TEST_F(FormattedIoTest, SkippedFieldsAndMalformedDirectives) {
  pend("12,abc\n");
  int value = 0;
  ASSERT_EQ(scan(vi_, "%*d,%*t"), VI_SUCCESS);
  char buffer[8];
  EXPECT_EQ(scan(vi_, "%t", buffer), VI_ERROR_TMO);

  for (const char* format : {"%0t", "%5d", "%s", "%lf", "%", "%[abc", "%0[a]", "%5[^\r"}) {
    pend("1\n");
    EXPECT_EQ(scan(vi_, format, &value), VI_ERROR_INV_FMT) << format;
  }
}

TEST_F(FormattedIoTest, UnreadRepliesStayUntilTheNextCommandLine) {
  EXPECT_EQ(scan(vi_, "%t", nullptr), VI_ERROR_TMO) << "nothing asked, nothing to read";

  send("*TST? 0\n");
  int result = -1;
  ASSERT_EQ(scan(vi_, "%d", &result), VI_SUCCESS);
  char rest[8] = {};
  ASSERT_EQ(scan(vi_, "%t", rest), VI_SUCCESS);
  EXPECT_STREQ(rest, "\n");

  send("*TST? 0\n");
  ASSERT_EQ(scan(vi_, "%d", &result), VI_SUCCESS);
  send("QJRST\n");
  EXPECT_EQ(scan(vi_, "%t", rest), VI_ERROR_TMO) << "a new command drops the unread reply";
}

}  // namespace
}  // namespace tavsim_test
