// An IIO that records what it is asked to do and answers from a script, for the tests of the
// classes above the VISA session.
#ifndef TAVRO_TESTS_IO_FAKE_IO_H
#define TAVRO_TESTS_IO_FAKE_IO_H

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/exception.h"
#include "io/iio.h"

namespace tavro {

class FakeIO : public IIO {
 public:
  explicit FakeIO(bool* deleted = nullptr) : deleted(deleted) {}
  ~FakeIO() override {
    if (deleted) *deleted = true;
  }

  const char* getAddress() override { return "FAKE::INSTR"; }
  void setTimeout(double seconds) override { timeout = seconds < 1.0 ? 1.0 : seconds; }
  double getTimeout() override { return timeout; }

  void printf(const char* format, ...) override {
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    record("printf " + std::string(text));
  }

  // Fills the fields of the format from `fields`, one scripted text per directive: "%d" and
  // "%lg" parse it, "%<N>[...]" copies at most N characters of it whatever the scanset, "%*t"
  // takes nothing.
  void scanf(const char* format, ...) override {
    va_list arguments;
    va_start(arguments, format);
    scanList("scanf ", format, arguments);
    va_end(arguments);
  }
  void scanfWithoutErrorCheck(const char* format, ...) override {
    va_list arguments;
    va_start(arguments, format);
    scanList("scanfWithoutErrorCheck ", format, arguments);
    va_end(arguments);
  }

  void write(const void* buffer, uint32_t count, uint32_t* written) override {
    *written = count;
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    lastWrite.assign(bytes, bytes + count);
    record("write " + std::to_string(count));
  }

  void read(void* buffer, uint32_t count, uint32_t* received) override {
    uint32_t n = binaryReply.size() < count ? static_cast<uint32_t>(binaryReply.size()) : count;
    if (n) std::memcpy(buffer, binaryReply.data(), n);
    *received = n;
    record("read " + std::to_string(count));
  }

  void readStatusByte(uint16_t* statusByte) override {
    record("stb");
    if (statusFailure) statusFailure();
    *statusByte = 0x10;
  }

  void lock() override {
    record("lock");
    if (lockFailure) lockFailure();
  }
  void unlock() override {
    record("unlock");
    if (unlockFailure) unlockFailure();
  }

  // Each call as one word with its text; the timeout in force is recorded with printf.
  std::vector<std::string> calls;
  std::vector<double> timeoutsAtPrintf;
  std::deque<std::string> fields;
  std::vector<unsigned char> binaryReply;
  std::vector<unsigned char> lastWrite;
  std::function<void()> lockFailure;
  std::function<void()> unlockFailure;
  std::function<void()> statusFailure;

 private:
  void record(const std::string& call) {
    calls.push_back(call);
    if (call.rfind("printf ", 0) == 0) timeoutsAtPrintf.push_back(timeout);
  }

  std::string nextField() {
    if (fields.empty()) return "";
    std::string field = fields.front();
    fields.pop_front();
    return field;
  }

  void scanList(const std::string& name, const char* format, va_list arguments) {
    record(name + format);
    for (const char* p = format; *p; ++p) {
      if (*p != '%') continue;
      ++p;
      bool store = *p != '*';
      if (!store) ++p;
      char* end = nullptr;
      long width = std::strtol(p, &end, 10);
      p = end;
      if (*p == '[') {
        p = std::strchr(p + 1, ']');
        if (!store) continue;
        std::string text = nextField();
        if (width > 0 && text.size() > static_cast<size_t>(width)) text.resize(width);
        std::memcpy(va_arg(arguments, char*), text.c_str(), text.size() + 1);
      } else if (*p == 'd') {
        *va_arg(arguments, int*) = std::atoi(nextField().c_str());
      } else if (p[0] == 'l' && p[1] == 'g') {
        ++p;
        *va_arg(arguments, double*) = std::atof(nextField().c_str());
      }
    }
  }

  bool* deleted;
  double timeout = 100.0;
};

}  // namespace tavro

#endif  // TAVRO_TESTS_IO_FAKE_IO_H
