#pragma once

#include <cstdio>

namespace tavro {

// Owns one open file stream (null when the open failed) and closes it when the scope ends,
// normally or by an exception; the result of the close is not looked at.
class FileHolder {
 public:
  explicit FileHolder(std::FILE* file) : file(file) {}
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  ~FileHolder() {
    if (file) std::fclose(file);
  }
  std::FILE* get() const { return file; }

 private:
  std::FILE* file;
};

}  // namespace tavro

// Implementation functions of the file operations. Each takes the exported name under which
// the caller entered, then the file name, and returns 0 or a negative error code.

// Writes each channel's binary waveform image, in ascending id order, to the file named
// fileName + "_" + the channel id (no extension added). A channel's file is created before its
// image is built, so a channel that fails validation leaves an empty file; the channels
// before it are complete and no later one is written.
int TAVRO_exportBinaryImpl(const char* functionName, const char* fileName);
