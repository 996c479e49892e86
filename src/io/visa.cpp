#include "io/visa.h"

#include <cstring>
#include <utility>

#include "core/exception.h"
#include "io/io_lock.h"
#include "io/ready_wait.h"
#include "io/reply_format.h"
#include "io/toggle_guard.h"

namespace tavro {
namespace {

constexpr uint16_t kErrorBit = 0x20;
constexpr char kAlias[] = "PnH9020M";
constexpr ViUInt32 kIoTimeoutMs = 30000;
constexpr ViUInt32 kLockTimeoutMs = 2000;

const platform::VisaFunctions& loadedVisa() {
  std::string failure;
  const platform::VisaFunctions* functions = platform::loadVisaLibrary(failure);
  if (!functions) throw IOException(failure);
  return *functions;
}

std::string openFailure(const std::string& address, ViStatus first) {
  std::string text = "*address = \"" + address + "\" ";
  if (first == VI_ERROR_RSRC_NFOUND) return text + "is not found.";
  if (first == VI_ERROR_INV_RSRC_NAME) return text + "is invalid.";
  return text + "cannot be opened.";
}

}  // namespace

VISA::VISA(std::string address) : VISA(loadedVisa(), std::move(address)) {}

VISA::VISA(const platform::VisaFunctions& functions, std::string requested) : vi(functions) {
  ViStatus status = vi.viOpenDefaultRM(&resourceManager);
  if (status < 0) {
    resourceManager = VI_NULL;
    throw IOException("viOpenDefaultRM", status);
  }
  try {
    open(requested);
  } catch (...) {
    closeSessions();
    throw;
  }
}

void VISA::open(const std::string& requested) {
  ViStatus first = vi.viOpen(resourceManager, requested.c_str(), VI_NO_LOCK, 0, &instrument);
  if (first >= 0) {
    address = requested;
  } else {
    instrument = VI_NULL;
    if (vi.viOpen(resourceManager, kAlias, VI_NO_LOCK, 0, &instrument) < 0) {
      instrument = VI_NULL;
      throw IOException(openFailure(requested, first));
    }
    address = kAlias;
    IOLock guard(this);
    printf("QUIBSRV 0\n");
    guard.release();
  }
  vi.viSetAttribute(instrument, VI_ATTR_TMO_VALUE, kIoTimeoutMs);
}

VISA::~VISA() { closeSessions(); }

void VISA::closeSessions() {
  if (instrument != VI_NULL) vi.viClose(instrument);
  if (resourceManager != VI_NULL) vi.viClose(resourceManager);
  instrument = VI_NULL;
  resourceManager = VI_NULL;
}

void VISA::setTimeout(double seconds) {
  // Written so that a NaN also becomes the minimum: a wait bound that no elapsed time exceeds
  // would make every status wait endless.
  timeout = seconds >= 1.0 ? seconds : 1.0;
}

template <class Call>
void VISA::whenReady(const char* functionName, Call call) {
  waitForReadyBit(*this, timeout);
  ViStatus status = call();
  if (status < 0) throw IOException(functionName, status);
}

void VISA::printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  try {
    whenReady("viVPrintf", [&] { return vi.viVPrintf(instrument, format, arguments); });
  } catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
}

void VISA::scanList(const char* format, va_list arguments) {
  whenReady("viVScanf", [&] { return vi.viVScanf(instrument, format, arguments); });
}

void VISA::scanf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  try {
    scanList(format, arguments);
  } catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
}

void VISA::scanfWithoutErrorCheck(const char* format, ...) {
  ToggleGuard off(&errorCheck);
  va_list arguments;
  va_start(arguments, format);
  try {
    scanList(format, arguments);
  } catch (...) {
    va_end(arguments);
    throw;
  }
  va_end(arguments);
}

void VISA::write(const void* buffer, uint32_t count, uint32_t* written) {
  ViStatus status = vi.viWrite(instrument, static_cast<ViConstBuf>(buffer), count, written);
  if (status < 0) throw IOException("viWrite", status);
}

void VISA::read(void* buffer, uint32_t count, uint32_t* received) {
  whenReady("viRead",
            [&] { return vi.viRead(instrument, static_cast<ViPBuf>(buffer), count, received); });
}

void VISA::readStatusByte(uint16_t* statusByte) {
  ViStatus status = vi.viReadSTB(instrument, statusByte);
  // The error bit counts even when the read itself failed.
  if (errorCheck && (*statusByte & kErrorBit)) drainErrors();
  if (status < 0) throw IOException("viReadSTB", status);
}

void VISA::drainErrors() {
  // The nested printf and scanf run their own status waits; with the check off they cannot
  // start a drain inside this one.
  ToggleGuard off(&errorCheck);
  std::string collected;
  for (int i = 0; i < 256; ++i) {
    ErrorReply error;
    printf("ERRX?\n");
    readReply(*this, error);
    if (std::strncmp(error.text, "+0,", 3) == 0) break;
    if (i == 1) {
      collected.insert(0,
                       "The following error messages were in the error queue of the instrument:\n");
    }
    collected += error.text;
  }
  if (!collected.empty()) throw CommandException(collected);
}

void VISA::lock() {
  ViStatus status = vi.viLock(instrument, VI_EXCLUSIVE_LOCK, kLockTimeoutMs, nullptr, nullptr);
  if (status < 0) throw IOException("viLock", status);
}

void VISA::unlock() {
  ViStatus status = vi.viUnlock(instrument);
  if (status < 0) throw IOException("viUnlock", status);
}

}  // namespace tavro
