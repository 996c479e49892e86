#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace tavro {

// Composes the lines of a text file in a buffer and hands them to a stdio stream in large
// writes. Numbers come out as printf writes them in the C locale: fixed(value, 9) as "%.9lf",
// fixed(value, 6) as "%.6lf", integer(value) as "%d" or a 64-bit "%lld".
//
// Only whole lines reach the stream: endLine() ends the line being composed, and flush() and
// the destructor write every ended line, so that an exception that stops a writer between two
// lines leaves the file with exactly the lines before it (a single line longer than the
// buffer's 64 KiB goes out in parts as it grows). The result of the writes is not looked at.
class LineWriter {
 public:
  explicit LineWriter(std::FILE* file);
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  ~LineWriter() { flush(); }

  LineWriter& text(std::string_view text);
  LineWriter& fixed(double value, int decimals);
  LineWriter& integer(int64_t value);
  // Appends "\n" (which a text-mode stream stores as the platform's line end).
  LineWriter& endLine();
  void flush();

 private:
  // Room for `size` more characters, after writing out what is ended when the buffer is full.
  char* room(std::size_t size);

  std::FILE* file;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  std::size_t ended = 0;
};

}  // namespace tavro
