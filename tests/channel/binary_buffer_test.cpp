// The image buffer: big-endian fields cut to their width, appended in order, kept across growth.
#include "channel/binary_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tavro {
namespace {

std::vector<uint8_t> bytesOf(const BinaryBuffer& buffer) {
  return std::vector<uint8_t>(buffer.getData(), buffer.getData() + buffer.getSize());
}

TEST(BinaryBufferTest, FieldsAreBigEndianAndCutToTheirWidth) {
  struct Case {
    void (*write)(BinaryBuffer&);
    std::vector<uint8_t> bytes;
  } cases[] = {
      {[](BinaryBuffer& b) { b.writeByte(0xA5); }, {0xA5}},
      {[](BinaryBuffer& b) { b.writeShort(0x8001); }, {0x80, 0x01}},
      {[](BinaryBuffer& b) { b.writeShort(3); }, {0x00, 0x03}},
      {[](BinaryBuffer& b) { b.writeInt(-1000000); }, {0xFF, 0xF0, 0xBD, 0xC0}},
      {[](BinaryBuffer& b) { b.writeInt(1000000); }, {0x00, 0x0F, 0x42, 0x40}},
      {[](BinaryBuffer& b) { b.writeLong48(uint64_t{1} << 40); }, {1, 0, 0, 0, 0, 0}},
      {[](BinaryBuffer& b) { b.writeLong48(1000); }, {0, 0, 0, 0, 0x03, 0xE8}},
      {[](BinaryBuffer& b) { b.writeLong48(0xFFFF010203040506); }, {1, 2, 3, 4, 5, 6}},
      {[](BinaryBuffer& b) { b.writeLong48(static_cast<uint64_t>(int64_t{-2})); },
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
  };
  for (const Case& c : cases) {
    BinaryBuffer buffer;
    c.write(buffer);
    EXPECT_EQ(bytesOf(buffer), c.bytes);
  }
}

TEST(BinaryBufferTest, WritesAppendInOrderAndSurviveGrowth) {
  BinaryBuffer buffer;
  EXPECT_EQ(buffer.getSize(), 0);
  buffer.writeByte(0x01);
  buffer.writeShort(0x0203);
  buffer.writeInt(0x04050607);
  buffer.writeLong48(0x08090A0B0C0D);
  EXPECT_EQ(bytesOf(buffer), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));

  // Far past the first block, and past a reservation smaller than what is written.
  BinaryBuffer large;
  large.reserve(100);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 20000; ++i) {
    large.writeShort(static_cast<uint16_t>(i));
    expected.push_back(static_cast<uint8_t>(i >> 8));
    expected.push_back(static_cast<uint8_t>(i));
    if (i == 10000) large.reserve(1);  // never shrinks
  }
  EXPECT_EQ(large.getSize(), 40000);
  EXPECT_EQ(bytesOf(large), expected);
}

}  // namespace
}  // namespace tavro
