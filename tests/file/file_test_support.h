// Helpers shared by the file format tests: files of given bytes, and what a writer put into
// one.
#ifndef TAVRO_TESTS_FILE_FILE_TEST_SUPPORT_H
#define TAVRO_TESTS_FILE_FILE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/exception.h"
#include "file/file_holder.h"
#include "support/text_files.h"

namespace tavro {

// A temporary file holding exactly `bytes`, opened with `mode` and named by its path, closed
// and removed at the end.
class FileOf {
 public:
  explicit FileOf(const std::string& bytes, const char* mode = "r")
      : path(temporaryPath("file_of")) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), out);
      std::fclose(out);
    }
    holder.emplace(std::fopen(path.c_str(), mode), path);
    EXPECT_NE(holder->get(), nullptr) << path;
  }
  FileOf(const FileOf&) = delete;
  FileOf& operator=(const FileOf&) = delete;
  ~FileOf() {
    holder.reset();
    std::remove(path.c_str());
  }
  std::FILE* get() const { return holder->get(); }
  FileHolder& file() { return *holder; }
  const std::string& getPath() const { return path; }

 private:
  std::string path;
  std::optional<FileHolder> holder;
};

// What write(file) put into a file opened with `mode` (text mode "w" unless told; the file
// exists before, for modes that only read), with the platform's line ends turned back into
// "\n", and the message of the Exception that ended it or the close after it ("" when none).
// The file is named "written.csv" in messages.
struct Written {
  std::string text;
  std::string error;
};

template <class Write>
Written writeText(Write write, const char* mode = "w") {
  const std::string path = temporaryPath("written");
  if (std::FILE* created = std::fopen(path.c_str(), "wb")) std::fclose(created);
  Written result;
  {
    FileHolder file(std::fopen(path.c_str(), mode), "written.csv");
    EXPECT_NE(file.get(), nullptr) << path;
    if (file.get()) {
      try {
        write(file);
        file.close();
      } catch (const Exception& error) {
        result.error = error.getMessage();
      }
    }
  }
  result.text = fromTextMode(readBinaryFile(path));
  std::remove(path.c_str());
  return result;
}

}  // namespace tavro

#endif  // TAVRO_TESTS_FILE_FILE_TEST_SUPPORT_H
