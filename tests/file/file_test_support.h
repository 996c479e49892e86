// Helpers shared by the file format tests: files of given bytes, and what a writer put into
// one.
#ifndef TAVRO_TESTS_FILE_FILE_TEST_SUPPORT_H
#define TAVRO_TESTS_FILE_FILE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/exception.h"
#include "support/text_files.h"

namespace tavro {

// A temporary file holding exactly `bytes`, opened with `mode`, closed and removed at the end.
class FileOf {
 public:
  explicit FileOf(const std::string& bytes, const char* mode = "r")
      : path(temporaryPath("file_of")) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
    file = std::fopen(path.c_str(), mode);
    EXPECT_NE(file, nullptr) << path;
  }
  FileOf(const FileOf&) = delete;
  FileOf& operator=(const FileOf&) = delete;
  ~FileOf() {
    if (file) std::fclose(file);
    std::remove(path.c_str());
  }
  std::FILE* get() const { return file; }

 private:
  std::string path;
  std::FILE* file = nullptr;
};

// What write(file) put into a file opened in text mode ("w"), with the platform's line ends
// turned back into "\n", and the message of the Exception that ended it ("" when none).
struct Written {
  std::string text;
  std::string error;
};

template <class Write>
Written writeText(Write write) {
  const std::string path = temporaryPath("written");
  Written result;
  if (std::FILE* file = std::fopen(path.c_str(), "w")) {
    try {
      write(file);
    } catch (const Exception& error) {
      result.error = error.getMessage();
    }
    std::fclose(file);
  }
  result.text = fromTextMode(readBinaryFile(path));
  std::remove(path.c_str());
  return result;
}

}  // namespace tavro

#endif  // TAVRO_TESTS_FILE_FILE_TEST_SUPPORT_H
