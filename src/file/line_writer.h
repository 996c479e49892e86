#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace tavro {

class FileHolder;

// Composes the lines of a text file in a buffer and hands them to a file in large writes.
// Numbers come out as printf writes them in the C locale: fixed(value, 9) as "%.9lf",
// fixed(value, 6) as "%.6lf", integer(value) as "%d" or a 64-bit "%lld".
//
// Only whole lines reach the file: endLine() ends the line being composed, and flush() writes
// every ended line, so that an exception that stops a writer between two lines leaves the file
// with exactly the lines before it (a single line longer than the buffer's 64 KiB goes out in
// parts as it grows). A write that the file refuses raises the file's GeneralException "The
// file \"<name>\" cannot be written." (FileHolder::write), and nothing more is written after
// it. A writer ends with flush(): the destructor writes the ended lines that are left without
// looking at the result, which serves the way out of a failure.
class LineWriter {
 public:
  explicit LineWriter(const FileHolder& file);
  // Composes without a file: ended lines are dropped, so that a writer can be run to see what
  // its lines would be.
  LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  ~LineWriter();

  LineWriter& text(std::string_view text);
  LineWriter& fixed(double value, int decimals);
  LineWriter& integer(int64_t value);
  // Appends "\n" (which a text-mode stream stores as the platform's line end).
  LineWriter& endLine();
  void flush();
  // The characters of the line being composed so far, its line end not yet among them.
  std::size_t lineLength() const { return spilled + used - ended; }

 private:
  // Room for `size` more characters, after writing out what is ended when the buffer is full.
  char* room(std::size_t size);
  // Hands the first `size` characters of the buffer to the file.
  void writeOut(std::size_t size);

  const FileHolder* file = nullptr;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  std::size_t ended = 0;
  // Characters of the line being composed that went out before it ended.
  std::size_t spilled = 0;
  bool failed = false;
};

}  // namespace tavro
