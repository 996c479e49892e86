// The binary export through the exported functions: one file of the channel's waveform image
// per channel object, each in a folder of its own test.

#include <cstdio>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "support/pointer_text.h"

namespace session_test {
namespace {

// Bytes written as hexadecimal pairs separated by blanks.
std::string hexBytes(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3) {
    bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

const std::string kZeros = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// One sequence of "p" (initial 0 V, one vector of 1000 ns to 1 V) with loop count 3.
const std::string kImageOfP =
    hexBytes("01 01 00 00" + kZeros + " 00 00 00 01" + kZeros +
             " 00 00 00 00 00 00 00 03"  // pattern 0, 3 loops
             " 00 00 00 01" +
             kZeros +
             " 00 01 00 00 00 00"                                            // 1 segment, from 0 V
             " 00 0F 42 40 00 00 00 00 03 E8 00 00 00 00 00 00 00 00 00 00"  // to 1 V in 1000 ns
    );

// Two sequences: "q" (initial -1 V, one vector of 2000 ns to 0.5 V) twice, then "p" 2^40 times.
const std::string kImageOfQAndP =
    hexBytes("01 01 00 00" + kZeros + " 00 00 00 02" + kZeros +
             " 00 00 00 00 00 00 00 02"  // pattern 0, 2 loops
             " 00 01 01 00 00 00 00 00"  // pattern 1, 2^40 loops
             " 00 00 00 02" +
             kZeros +
             " 00 01 FF F0 BD C0"
             " 00 07 A1 20 00 00 00 00 07 D0 00 00 00 00 00 00 00 00 00 00"
             " 00 01 00 00 00 00"
             " 00 0F 42 40 00 00 00 00 03 E8 00 00 00 00 00 00 00 00 00 00");

class BinaryExportTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
    ASSERT_EQ(TAVRO_addVector("p", 1e-6, 1.0), 0);
    ASSERT_EQ(TAVRO_createPattern("q", -1.0), 0);
    ASSERT_EQ(TAVRO_addVector("q", 2e-6, 0.5), 0);
  }

  // Opens a session and puts the channels in the FastIV mode, so that they take part in a run.
  void fastIv(std::vector<int> channels) {
    ASSERT_EQ(openSession(), 0);
    for (int channel : channels) {
      ASSERT_EQ(TAVRO_setOperationMode(channel, TAVRO_OPERATION_MODE_FASTIV), 0);
    }
  }

  TemporaryFolder folder;
};

TEST_F(BinaryExportTest, WritesEachChannelsImageIntoAFileOfItsOwn) {
  fastIv({102, 101});
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  ASSERT_EQ(TAVRO_addSequence(102, "q", 2.0), 0);
  ASSERT_EQ(TAVRO_addSequence(102, "p", 1099511627776.0), 0);
  // An older, longer file of the name is replaced, not overwritten in part.
  if (std::FILE* old = std::fopen(folder.file("img_101").c_str(), "wb")) {
    std::fputs(std::string(200, 'x').c_str(), old);
    std::fclose(old);
  }
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportBinary(folder.file("img").c_str()), 0);
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"img_101", "img_102"}));
  EXPECT_EQ(folder.read("img_101"), kImageOfP);
  EXPECT_EQ(folder.read("img_101").size(), 94u);
  EXPECT_EQ(folder.read("img_102"), kImageOfQAndP);

  EXPECT_EQ(Vk_exportbinary(folder.file("short").c_str()), 0);
  EXPECT_EQ(folder.read("short_101"), kImageOfP);
  EXPECT_EQ(folder.read("short_102"), kImageOfQAndP);
  EXPECT_EQ(watch.newErrors(), "");
  EXPECT_EQ(watch.newWarnings(), "");
}

TEST_F(BinaryExportTest, WithoutChannelObjectsNothingIsWritten) {
  EXPECT_EQ(TAVRO_exportBinary(folder.file("img").c_str()), 0);
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  // Clearing deletes the channel objects.
  ASSERT_EQ(TAVRO_clear(), 0);
  EXPECT_EQ(TAVRO_exportBinary(folder.file("img").c_str()), 0);
  EXPECT_EQ(folder.fileNames(), std::vector<std::string>{});
}

TEST_F(BinaryExportTest, EmptyNameWritesFilesNamedAfterTheIdAlone) {
  // Without a session the channels are not active, and one sequence each makes them valid.
  ASSERT_EQ(TAVRO_addSequence(102, "p", 3.0), 0);
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  {
    CurrentFolder inside(folder.path());
    EXPECT_EQ(TAVRO_exportBinary(""), 0);
  }
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"_101", "_102"}));
  EXPECT_EQ(folder.read("_101"), kImageOfP);
  EXPECT_EQ(folder.read("_102"), kImageOfP);
}

TEST_F(BinaryExportTest, FileThatCannotBeOpenedIsNamedWithoutTheChannelId) {
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  const std::string name = (folder.path() / "missing" / "img").string();
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportBinary(name.c_str()), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(watch.newErrors(), errorEntry(-7, "TAVRO_exportBinary(\"" + name + "\");",
                                          "The file \"" + name + "\" cannot be opened."));
  EXPECT_EQ(folder.fileNames(), std::vector<std::string>{});
}

TEST_F(BinaryExportTest, ChannelThatFailsItsChecksLeavesAnEmptyFileAndEndsTheExport) {
  fastIv({101, 102, 201});
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  ASSERT_EQ(TAVRO_addSequence(201, "p", 3.0), 0);
  const std::string name = folder.file("img");
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportBinary(name.c_str()), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-7, "TAVRO_exportBinary(\"" + name + "\");",
                       "Channel 102: The number of sequences = 0 is invalid. The value must be 1 "
                       "<= the number of sequences <= 512."));
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"img_101", "img_102"}));
  EXPECT_EQ(folder.read("img_101"), kImageOfP);
  EXPECT_EQ(folder.read("img_102"), "");
}

TEST_F(BinaryExportTest, NullFileNameIsRefusedUnderTheBareFunctionName) {
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportBinary(nullptr), TAVRO_ERROR_ILLEGAL_STRING);
  EXPECT_EQ(Vk_exportbinary(nullptr), TAVRO_ERROR_ILLEGAL_STRING);
  const std::string message = "fileName = " + kNull + " is an illegal pointer.";
  EXPECT_EQ(watch.newErrors(), errorEntry(-2, "TAVRO_exportBinary", message) +
                                   errorEntry(-2, "Vk_exportbinary", message));
}

}  // namespace
}  // namespace session_test
