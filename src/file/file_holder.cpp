#include "file/file_holder.h"

#include "core/exception.h"

namespace tavro {

void FileHolder::write(const void* data, std::size_t size) const {
  if (std::fwrite(data, 1, size, file) != size) failedToWrite();
}

void FileHolder::close() {
  if (!file) return;
  std::FILE* closing = file;
  file = nullptr;
  // Written-out bytes that did not fit (a full disk) show up here at the latest; the error
  // indicator keeps a failed write from before.
  const bool flushed = std::fflush(closing) == 0 && !std::ferror(closing);
  const bool closed = std::fclose(closing) == 0;
  if (!flushed || !closed) failedToWrite();
}

void FileHolder::failedToRead() const {
  throw GeneralException("The file \"" + name + "\" cannot be read.");
}

void FileHolder::failedToWrite() const {
  throw GeneralException("The file \"" + name + "\" cannot be written.");
}

}  // namespace tavro
