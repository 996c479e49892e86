#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tavro {

// A growable byte buffer, written only at its end, that holds a binary waveform image.
// Multi-byte values are stored most significant byte first; each write keeps only the low
// bits that its field holds. The writes are inline and check the room once per value, so that
// filling the buffer costs about what storing the bytes costs.
class BinaryBuffer {
 public:
  BinaryBuffer() = default;
  BinaryBuffer(const BinaryBuffer&) = delete;
  BinaryBuffer& operator=(const BinaryBuffer&) = delete;

  // Makes room for at least `bytes` bytes in all, so that writes up to that size do not
  // reallocate. Never shrinks; what is written stays.
  void reserve(int bytes) {
    if (bytes > 0 && static_cast<std::size_t>(bytes) > capacity) reallocate(bytes);
  }

  void writeByte(uint8_t value) { *room(1) = value; }
  void writeShort(uint16_t value) { writeBigEndian<2>(value); }
  // Signed values in two's complement.
  void writeInt(uint32_t value) { writeBigEndian<4>(value); }
  // The low 48 bits as 6 bytes.
  void writeLong48(uint64_t value) { writeBigEndian<6>(value); }

  // The first byte; null while nothing was written or reserved. Valid until the next write.
  const uint8_t* getData() const { return bytes.get(); }
  int getSize() const { return static_cast<int>(size); }

 private:
  // Where the next n bytes go; the size already counts them.
  uint8_t* room(std::size_t n) {
    if (capacity - size < n) reallocate(size + n);
    uint8_t* p = bytes.get() + size;
    size += n;
    return p;
  }
  void reallocate(std::size_t needed);
  // The low n bytes of value, most significant first. The bytes are put together in a local
  // array and copied in one go: a store through a byte pointer may alias any object, so
  // storing them one by one into the buffer would make the compiler reload the buffer's own
  // fields after every byte.
  template <int n>
  void writeBigEndian(uint64_t value) {
    uint8_t field[n];
    for (int i = 0; i < n; ++i) field[i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
    std::memcpy(room(n), field, n);
  }

  // Raw storage rather than std::vector: a vector would zero every byte that it grows by
  // before the write stores it.
  std::unique_ptr<uint8_t[]> bytes;
  std::size_t size = 0;
  std::size_t capacity = 0;
};

}  // namespace tavro
