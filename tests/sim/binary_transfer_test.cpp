// Binary transfers: the waveform image after "QJLV" and the measured-data reply of "QJMB?".
#include <chrono>
#include <string>
#include <thread>

#include "sim_fixture.h"

namespace tavsim_test {
namespace {

using BinaryTransferTest = SimTest;

TEST_F(BinaryTransferTest, AnnouncedBytesBecomeTheChannelsImage) {
  // The segment's duration and range bytes spell "QJRST\n", which must not run as a command.
  tavsim::WaveformProgram program = exampleProgram();
  program.patterns[0].segments[0].durationNs = 0x514A525354;
  program.patterns[0].segments[0].rangeIndex = '\n';
  const std::string image = encodeImage(program);
  ASSERT_NE(image.find("QJRST\n"), std::string::npos);
  send("QJLV 101," + std::to_string(image.size()) + "\n");
  EXPECT_EQ(statusByte(), 0) << "waiting for the bytes";
  ASSERT_EQ(write(image.substr(0, 4)), VI_SUCCESS);
  EXPECT_EQ(statusByte(), 0);
  ASSERT_EQ(write(image.substr(4)), VI_SUCCESS);
  EXPECT_EQ(statusByte(), 0x10);
  EXPECT_EQ(download(101), image);
  EXPECT_EQ(download(102), "<none>");
  EXPECT_EQ(tavsim_errorCount(), 0) << "the bytes were not read as commands";

  char part[4] = {};
  EXPECT_EQ(tavsim_getDownload(101, part, 3), static_cast<int64_t>(image.size()));
  EXPECT_EQ(std::string(part, 3), image.substr(0, 3));

  send("QJLV 102,0\n");
  EXPECT_EQ(statusByte(), 0x30) << "no bytes are no image";
  EXPECT_EQ(download(102), "<none>");
  EXPECT_EQ(drainErrors(), std::vector<std::string>{"-300,\"Device-specific error; waveform "
                                                    "image: byte count 0 ends inside the "
                                                    "header; QJLV 102,0\"\n"});

  send("QJRST\n");
  EXPECT_EQ(download(101), "<none>");
}

TEST_F(BinaryTransferTest, BytesAfterTheImageAreCommandText) {
  const std::string image = encodeImage(exampleProgram());
  send("QJLV 201," + std::to_string(image.size()) + "\n");
  ASSERT_EQ(write(image + "QJVR? 201\n"), VI_SUCCESS);
  EXPECT_EQ(download(201), image);
  char reply[8] = {};
  ASSERT_EQ(scan(vi_, "%t", reply), VI_SUCCESS);
  EXPECT_STREQ(reply, "0\n");
}

TEST_F(BinaryTransferTest, MissingBytesAreDroppedAfterTheDownloadTimeout) {
  const std::string image = encodeImage(exampleProgram());
  loadImage(101, image);
  tavsim_setDownloadTimeout(0.01);
  send("QJLV 101,8\n");
  ASSERT_EQ(write("1234"), VI_SUCCESS);
  EXPECT_EQ(statusByte(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(statusByte(), 0x30);
  EXPECT_EQ(download(101), image) << "the channel keeps the image it had";
  EXPECT_EQ(drainErrors(),
            std::vector<std::string>{"-300,\"Device-specific error; binary data incomplete; "
                                     "QJLV 101,8\"\n"});
}

TEST_F(BinaryTransferTest, MeasuredDataRepliesAreReadInPieces) {
  const unsigned char bytes[10] = {0, 0, 0, 1, 0x3F, 0x80, 0, 0, 0xAA, 0xBB};
  ASSERT_EQ(tavsim_queueMeasureReply(101, bytes, sizeof bytes), 0);
  ViByte buffer[16] = {};
  ViUInt32 received = 99;
  const std::string noValues(4, '\0');
  send("QJMB? 102,2000\n");
  ASSERT_EQ(viRead(vi_, buffer, sizeof buffer, &received), VI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), received), noValues)
      << "102 answers from its empty memory";

  send("QJMB? 101,2000\n");
  ASSERT_EQ(viRead(vi_, buffer, 4, &received), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(received, 4u);
  ASSERT_EQ(viRead(vi_, buffer + 4, sizeof buffer - 4, &received), VI_SUCCESS);
  EXPECT_EQ(received, 6u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10),
            std::string(reinterpret_cast<const char*>(bytes), 10));
  EXPECT_EQ(viRead(vi_, buffer, sizeof buffer, nullptr), VI_ERROR_TMO);
  send("QJMB? 101,2000\n");
  ASSERT_EQ(viRead(vi_, buffer, sizeof buffer, &received), VI_SUCCESS);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), received), noValues)
      << "a queued reply answers once";
  EXPECT_EQ(tavsim_queueMeasureReply(301, bytes, 4), -1);
}

TEST_F(BinaryTransferTest, TextRepliesCanBeReadRaw) {
  send("*TST? 0\n");
  char buffer[8] = {};
  ViUInt32 received = 0;
  ASSERT_EQ(viRead(vi_, reinterpret_cast<ViPBuf>(buffer), sizeof buffer, &received), VI_SUCCESS);
  EXPECT_EQ(std::string(buffer, received), "0\n");
}

}  // namespace
}  // namespace tavsim_test
