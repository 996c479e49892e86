#pragma once

#include <cstdint>

namespace tavro {

// The library's only byte and format channel to the instrument.
//
// Formats are those of VISA formatted I/O, in the forms every VISA library documents: "%d"
// (int), "%s" (a text, written), "%*t" (the rest of the reply, read and dropped) and a text
// bounded by the width of a scanset ("%1023[^\r]" stores at most 1023 characters and the zero
// byte; see reply_format.h). Real numbers never pass through VISA's formatting, whose decimal
// point would follow the caller's locale: they travel as text (real_text.h). printf, scanf and read first wait until the instrument is ready (status bit
// 0x10), at most getTimeout() seconds; every status-byte read drains the instrument's error
// queue into a CommandException when bit 0x20 is set and the error check is on. Failures raise
// IOException "<VISA function> returned <status>." or the timeout text.
class IIO {
 public:
  virtual ~IIO() = default;

  // The resource name actually opened.
  virtual const char* getAddress() = 0;
  // The bound of every status wait, in seconds; values below 1.0 are stored as 1.0.
  virtual void setTimeout(double seconds) = 0;
  virtual double getTimeout() = 0;
  virtual void printf(const char* format, ...) = 0;
  virtual void scanf(const char* format, ...) = 0;
  // As scanf, with the error-queue check off for the whole call.
  virtual void scanfWithoutErrorCheck(const char* format, ...) = 0;
  // Sends raw bytes at once, without a status wait.
  virtual void write(const void* buffer, uint32_t count, uint32_t* written) = 0;
  // Reads up to count raw bytes after a status wait; *received tells how many arrived.
  virtual void read(void* buffer, uint32_t count, uint32_t* received) = 0;
  // One status-byte read, then the error-queue drain when it is due.
  virtual void readStatusByte(uint16_t* statusByte) = 0;
  // The exclusive lock of the instrument session, waited for up to 2000 ms.
  virtual void lock() = 0;
  virtual void unlock() = 0;
};

}  // namespace tavro
