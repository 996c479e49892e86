#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tavro {

// Owns one open file stream of a file operation (null when the open failed), with the name
// under which its messages give the file. The destructor closes the file quietly, so that a
// failure that ends an operation closes its file on the way out; an operation that wrote the
// file ends with close(), which reports what the destructor cannot.
class FileHolder {
 public:
  FileHolder(std::FILE* file, std::string name) : file(file), name(std::move(name)) {}
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;
  ~FileHolder() {
    if (file) std::fclose(file);
  }
  std::FILE* get() const { return file; }
  const std::string& getName() const { return name; }

  // Hands `size` bytes to the stream; GeneralException "The file \"<name>\" cannot be
  // written." when it takes fewer.
  void write(const void* data, std::size_t size) const;
  // Writes out what the stream still buffers and closes the file; GeneralException "The file
  // \"<name>\" cannot be written." when a write of the stream failed, now or before, or the
  // close fails. The file is closed either way.
  void close();
  // GeneralException "The file \"<name>\" cannot be read.", for a reader whose stream failed.
  [[noreturn]] void failedToRead() const;

 private:
  [[noreturn]] void failedToWrite() const;

  std::FILE* file;
  std::string name;
};

}  // namespace tavro
