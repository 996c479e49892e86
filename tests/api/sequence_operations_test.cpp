// Appending pattern sequences to a channel through the exported functions. What a channel
// holds is read from its binary image, which TAVRO_exportBinary writes.

#include <string>
#include <utility>
#include <vector>

#include "session_fixture.h"
#include "support/pointer_text.h"

namespace session_test {
namespace {

// (pattern index, loop count) of each sequence.
using Sequences = std::vector<std::pair<int, long long>>;

struct Image {
  Sequences sequences;
  int patterns = 0;
};

unsigned byteAt(const std::string& image, std::size_t i) {
  return static_cast<unsigned char>(image[i]);
}

// The sequence records and the pattern count of a channel image; an empty file has none.
Image readImage(const std::string& image) {
  Image read;
  if (image.size() < 40) return read;
  const std::size_t count = byteAt(image, 22) << 8 | byteAt(image, 23);
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t at = 40 + 8 * k;
    long long loops = 0;
    for (std::size_t i = 2; i < 8; ++i) loops = loops << 8 | byteAt(image, at + i);
    read.sequences.emplace_back(byteAt(image, at) << 8 | byteAt(image, at + 1), loops);
  }
  const std::size_t table = 40 + 8 * count;
  read.patterns = static_cast<int>(byteAt(image, table + 2) << 8 | byteAt(image, table + 3));
  return read;
}

class SequenceOperationsTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(TAVRO_createPattern("a", 0.0), 0);
    ASSERT_EQ(TAVRO_addVector("a", 1e-6, 1.0), 0);
    ASSERT_EQ(TAVRO_createPattern("b", 0.0), 0);
    ASSERT_EQ(TAVRO_addVector("b", 2e-6, -1.0), 0);
  }

  // The sequences of channel 101, the only channel object.
  static Image channel101() {
    BinaryExport written = exportBinary();
    EXPECT_EQ(written.names(), std::vector<std::string>{"img_101"});
    return readImage(written.files["img_101"]);
  }
};

TEST_F(SequenceOperationsTest, LoopCountIsRoundedHalfAwayFromZeroWithALevelThreeWarning) {
  ASSERT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_3), 0);
  struct Case {
    double loopCount;
    std::string given;
    int code;
    std::string warning;
    std::string error;
  };
  const Case cases[] = {
      {2.4, "2.4000000000", 0, "loopCount = 2.4000000000 was rounded to 2.", ""},
      {2.5, "2.5000000000", 0, "loopCount = 2.5000000000 was rounded to 3.", ""},
      {0.9996, "0.9996000000", 0, "", ""},  // a whole number to three decimals
      {1e12, "1000000000000.0000000000", 0, "", ""},
      {0.4, "0.4000000000", TAVRO_ERROR_ILLEGAL_PARAMETER,
       "loopCount = 0.4000000000 was rounded to 0.",
       "loopCount = 0 must be greater than or equal to 1."},
      // The double just below 0.5, which an added 0.5 would carry to 1.
      {0.49999999999999994, "0.5000000000", TAVRO_ERROR_ILLEGAL_PARAMETER,
       "loopCount = 0.5000000000 was rounded to 0.",
       "loopCount = 0 must be greater than or equal to 1."},
  };
  for (const Case& c : cases) {
    QueueWatch watch;
    EXPECT_EQ(TAVRO_addSequence(101, "a", c.loopCount), c.code) << c.given;
    std::string call = "TAVRO_addSequence(101, \"a\", " + c.given + ");";
    EXPECT_EQ(watch.newWarnings(), c.warning.empty() ? "" : warningEntry(3, call, c.warning));
    EXPECT_EQ(watch.newErrors(), c.error.empty() ? "" : errorEntry(-1, call, c.error));
  }
  EXPECT_EQ(channel101().sequences, (Sequences{{0, 2}, {0, 3}, {0, 1}, {0, 1000000000000}}));

  ASSERT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_2), 0);
  QueueWatch quiet;
  EXPECT_EQ(Vk_addsequence(101, "b", 2.4), 0);
  EXPECT_EQ(quiet.newWarnings(), "");
}

TEST_F(SequenceOperationsTest, ChannelIsCreatedBeforeThePatternIsLookedUpAndStays) {
  QueueWatch watch;
  EXPECT_EQ(TAVRO_addSequence(999, "none", 1.0), TAVRO_ERROR_PATTERN_NOT_FOUND);
  EXPECT_EQ(watch.newErrors(), errorEntry(-10, "TAVRO_addSequence(999, \"none\", 1.0000000000);",
                                          "Pattern \"none\" is not found."));
  // The instrument has no channel 999: the open refuses the channel object and closes the
  // session again.
  EXPECT_EQ(TAVRO_openSession(kAddress), TAVRO_ERROR_CHANNEL_NOT_FOUND);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-9, std::string("TAVRO_openSession(\"") + kAddress + "\");",
                       "Channel 999 does not exist or is not a TAVRO channel."));
  EXPECT_EQ(tavsim_openSessionCount(), 0);
  EXPECT_EQ(TAVRO_closeSession(), TAVRO_ERROR_ILLEGAL_CONTEXT);
}

TEST_F(SequenceOperationsTest, ChecksRunInOrderAndAFailureAppendsNothing) {
  ASSERT_EQ(openSession(), 0);
  const char* const names[] = {"none"};
  const double loops[] = {0.4};
  const std::string namesText = pointerText(names);
  const std::string loopsText = pointerText(loops);
  QueueWatch watch;
  struct Case {
    int rc;
    int code;
    std::string call;
    std::string message;
  };
  const Case cases[] = {
      {TAVRO_addSequence(101, nullptr, 1.0), -2, "TAVRO_addSequence",
       "patternName = " + kNull + " is an illegal pointer."},
      // The channel, then the pattern, then the loop count.
      {Vk_addsequence(999, "none", 0.4), -9, "Vk_addsequence(999, \"none\", 0.4000000000);",
       "Channel 999 does not exist or is not a TAVRO channel."},
      {TAVRO_addSequence(101, "none", 0.4), -10, "TAVRO_addSequence(101, \"none\", 0.4000000000);",
       "Pattern \"none\" is not found."},
      {TAVRO_addSequence(101, "a", -1.0), -1, "TAVRO_addSequence(101, \"a\", -1.0000000000);",
       "loopCount = -1 must be greater than or equal to 1."},
      // The array form: the channel, the size, both arrays, then each element.
      {TAVRO_addSequences(999, nullptr, nullptr, 0), -9,
       "TAVRO_addSequences(999, \"" + kNull + "\", " + kNull + ", 0);",
       "Channel 999 does not exist or is not a TAVRO channel."},
      {TAVRO_addSequences(101, nullptr, nullptr, 0), -1,
       "TAVRO_addSequences(101, \"" + kNull + "\", " + kNull + ", 0);",
       "size = 0 must be greater than 0."},
      {TAVRO_addSequences(101, nullptr, nullptr, 1), -7,
       "TAVRO_addSequences(101, \"" + kNull + "\", " + kNull + ", 1);",
       "patternNames = " + kNull + " is an illegal pointer."},
      {TAVRO_addSequences(101, names, nullptr, 1), -7,
       "TAVRO_addSequences(101, \"" + namesText + "\", " + kNull + ", 1);",
       "loopCounts = " + kNull + " is an illegal pointer."},
      {TAVRO_addSequences(101, names, loops, 1), -10,
       "TAVRO_addSequences(101, \"" + namesText + "\", " + loopsText + ", 1);",
       "Pattern \"none\" is not found."},
  };
  std::string expected;
  for (const Case& c : cases) {
    EXPECT_EQ(c.rc, c.code) << c.call;
    expected += errorEntry(c.code, c.call, c.message);
  }
  EXPECT_EQ(watch.newErrors(), expected);
  // Channel 101 is in DC mode and has no sequence, which its image checks refuse.
  BinaryExport written = exportBinary();
  EXPECT_EQ(written.code, TAVRO_ERROR_GENERAL);
  EXPECT_EQ(written.names(), std::vector<std::string>{"img_101"});
  EXPECT_EQ(written.files["img_101"], "");
}

TEST_F(SequenceOperationsTest, ArrayFormAppendsEachElementUpToTheFirstThatFails) {
  ASSERT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_3), 0);
  const char* const names[] = {"a", "b", "a"};
  const double loops[] = {1.0, 1.5, 0.0};
  QueueWatch watch;
  EXPECT_EQ(TAVRO_addSequences(101, names, loops, 3), TAVRO_ERROR_ILLEGAL_PARAMETER);
  const std::string call =
      "TAVRO_addSequences(101, \"" + pointerText(names) + "\", " + pointerText(loops) + ", 3);";
  EXPECT_EQ(watch.newWarnings(),
            warningEntry(3, call, "loopCounts[1] = 1.5000000000 was rounded to 2."));
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-1, call, "loopCounts[2] = 0 must be greater than or equal to 1."));
  Image image = channel101();
  EXPECT_EQ(image.sequences, (Sequences{{0, 1}, {1, 2}}));
  EXPECT_EQ(image.patterns, 2);

  // A pattern the channel uses already keeps its index.
  const char* const more[] = {"b", "a"};
  const double moreLoops[] = {3.0, 4.0};
  EXPECT_EQ(TAVRO_addSequences(101, more, moreLoops, 2), 0);
  image = channel101();
  EXPECT_EQ(image.sequences, (Sequences{{0, 1}, {1, 2}, {1, 3}, {0, 4}}));
  EXPECT_EQ(image.patterns, 2);
}

TEST_F(SequenceOperationsTest, NullNameAmongTheNamesIsRefusedWhereItStands) {
  const char* const names[] = {"a", nullptr, "b"};
  const double loops[] = {1.0, 1.0, 1.0};
  QueueWatch watch;
  EXPECT_EQ(TAVRO_addSequences(101, names, loops, 3), TAVRO_ERROR_ILLEGAL_STRING);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-2,
                       "TAVRO_addSequences(101, \"" + pointerText(names) + "\", " +
                           pointerText(loops) + ", 3);",
                       "patternNames[1] = " + kNull + " is an illegal pointer."));
  EXPECT_EQ(channel101().sequences, (Sequences{{0, 1}}));
}

}  // namespace
}  // namespace session_test
