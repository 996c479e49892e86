#include "file/line_writer.h"

#include <charconv>
#include <cstring>

#include "core/fixed_text.h"
#include "file/file_holder.h"

namespace tavro {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

LineWriter::LineWriter(const FileHolder& file) : file(&file), buffer(new char[kBufferSize]) {}

LineWriter::LineWriter() : buffer(new char[kBufferSize]) {}

LineWriter::~LineWriter() {
  if (file && !failed) std::fwrite(buffer.get(), 1, ended, file->get());
}

char* LineWriter::room(std::size_t size) {
  if (kBufferSize - used < size) {
    flush();
    // A line longer than the buffer is written out in part; it ends later all the same.
    if (kBufferSize - used < size) {
      writeOut(used);
      spilled += used;
      used = 0;
    }
  }
  return buffer.get() + used;
}

void LineWriter::writeOut(std::size_t size) {
  if (!file || failed) return;
  try {
    file->write(buffer.get(), size);
  } catch (...) {
    failed = true;
    throw;
  }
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
  char* first = room(kFixedTextRoom);
  used = writeFixed(first, first + kFixedTextRoom, value, decimals) - buffer.get();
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
  spilled = 0;
  return *this;
}

void LineWriter::flush() {
  writeOut(ended);
  std::memmove(buffer.get(), buffer.get() + ended, used - ended);
  used -= ended;
  ended = 0;
}

}  // namespace tavro
