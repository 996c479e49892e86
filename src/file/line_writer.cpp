#include "file/line_writer.h"

#include <charconv>
#include <cstring>

namespace tavro {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;
// Fixed notation prints every integer digit: the largest double has 309 of them.
constexpr std::size_t kNumberRoom = 400;

}  // namespace

LineWriter::LineWriter(std::FILE* file) : file(file), buffer(new char[kBufferSize]) {}

char* LineWriter::room(std::size_t size) {
  if (kBufferSize - used < size) {
    flush();
    // A line longer than the buffer is written out in part; it ends later all the same.
    if (kBufferSize - used < size) {
      std::fwrite(buffer.get(), 1, used, file);
      used = 0;
    }
  }
  return buffer.get() + used;
}

LineWriter& LineWriter::text(std::string_view text) {
  while (!text.empty()) {
    std::size_t part = text.size() < kBufferSize ? text.size() : kBufferSize;
    std::memcpy(room(part), text.data(), part);
    used += part;
    text.remove_prefix(part);
  }
  return *this;
}

LineWriter& LineWriter::fixed(double value, int decimals) {
  char* first = room(kNumberRoom);
  used = std::to_chars(first, first + kNumberRoom, value, std::chars_format::fixed, decimals).ptr -
         buffer.get();
  return *this;
}

LineWriter& LineWriter::integer(int64_t value) {
  char* first = room(24);
  used = std::to_chars(first, first + 24, value).ptr - buffer.get();
  return *this;
}

LineWriter& LineWriter::endLine() {
  *room(1) = '\n';
  ended = ++used;
  return *this;
}

void LineWriter::flush() {
  std::fwrite(buffer.get(), 1, ended, file);
  std::memmove(buffer.get(), buffer.get() + ended, used - ended);
  used -= ended;
  ended = 0;
}

}  // namespace tavro
