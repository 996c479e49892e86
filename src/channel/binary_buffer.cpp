#include "channel/binary_buffer.h"

#include <algorithm>
#include <cstring>

namespace tavro {

void BinaryBuffer::reallocate(std::size_t needed) {
  // Doubling keeps appending amortised constant; an image of a few sequences fits the first
  // block.
  std::size_t grown = std::max({needed, capacity * 2, std::size_t{256}});
  // Left uninitialised: every byte below `size` is written before it is read.
  std::unique_ptr<uint8_t[]> larger(new uint8_t[grown]);
  if (size > 0) std::memcpy(larger.get(), bytes.get(), size);
  bytes = std::move(larger);
  capacity = grown;
}

}  // namespace tavro
