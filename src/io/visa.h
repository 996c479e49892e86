#pragma once

#include <cstdarg>
#include <string>

#include "io/iio.h"
#include "platform/visa_library.h"
#include "platform/visa_types.h"

namespace tavro {

// The instrument session over a VISA library.
//
// Opening: the default resource manager, then the address; when that fails, the fixed alias
// "PnH9020M" (followed by "QUIBSRV 0\n" in its own lock); then the VISA I/O timeout of
// 30000 ms. When both opens fail, the IOException names the caller's address and what the
// first open said: "*address = \"<address>\" is not found." / "... is invalid." /
// "... cannot be opened.". A constructor that fails closes every VISA session it opened.
// The destructor closes the instrument session, then the resource manager.
class VISA : public IIO {
 public:
  // Loads the VISA library at the first open (IOException naming the libraries tried when
  // none loads).
  explicit VISA(std::string address);
  // Opens through the given functions instead, which must outlive the object.
  VISA(const platform::VisaFunctions& functions, std::string address);
  ~VISA() override;
  VISA(const VISA&) = delete;
  VISA& operator=(const VISA&) = delete;

  const char* getAddress() override { return address.c_str(); }
  void setTimeout(double seconds) override;
  double getTimeout() override { return timeout; }
  void printf(const char* format, ...) override;
  void scanf(const char* format, ...) override;
  void scanfWithoutErrorCheck(const char* format, ...) override;
  void write(const void* buffer, uint32_t count, uint32_t* written) override;
  void read(void* buffer, uint32_t count, uint32_t* received) override;
  void readStatusByte(uint16_t* statusByte) override;
  void lock() override;
  void unlock() override;

 private:
  void open(const std::string& requested);
  void closeSessions();
  // Polls the status byte until the ready bit is set, then makes the call.
  template <class Call>
  void whenReady(const char* functionName, Call call);
  void scanList(const char* format, va_list arguments);
  // Reads the instrument's error queue and raises it as a CommandException.
  void drainErrors();

  const platform::VisaFunctions& vi;
  ViSession resourceManager = VI_NULL;
  ViSession instrument = VI_NULL;
  std::string address;
  bool errorCheck = true;
  double timeout = 100.0;
};

}  // namespace tavro
