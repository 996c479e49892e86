#pragma once

#include <cstdio>
#include <string>

#include "file/setup_file.h"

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

namespace tavro {

// The file-name rule of the text files: IllegalStringException "A file name must be
// specified." for an empty name, GeneralException "The file name = \"<name>\" is invalid." for
// one ending in "\\", "/" or ":"; otherwise ".csv" is appended unless the name ends in exactly
// that.
void checkFileName(std::string& name);

// The building operations through which the setup import rebuilds a setup, as a caller would
// call them.
extern const SetupOperations kSetupBuildingOperations;

}  // namespace tavro

// Implementation functions of the file operations. Each takes the exported name under which
// the caller entered, then the file name, and returns 0 or a negative error code. The text
// files are named by checkFileName and opened in text mode; a file that cannot be opened is
// refused with GeneralException "The file \"<checked name>\" cannot be opened.". Every file is
// closed on every way out, and a file written in part keeps the lines before the failure.

// Writes the setup (patterns, events, channels with their sequences) into a text file.
int TAVRO_exportAsciiImpl(const char* functionName, const char* fileName);
// Replaces the setup with the one in a setup text file. A file that cannot be opened leaves
// the setup untouched.
int TAVRO_importAsciiImpl(const char* functionName, const char* fileName);
// Writes the expanded waveforms and measurement points of every channel into a text file.
int TAVRO_exportAscii2Impl(const char* functionName, const char* fileName);

// Writes each channel's binary waveform image, in ascending id order, to the file named
// fileName + "_" + the channel id (no extension added). A channel's file is created before its
// image is built, so a channel that fails validation leaves an empty file; the channels
// before it are complete and no later one is written.
int TAVRO_exportBinaryImpl(const char* functionName, const char* fileName);
