// The eleven VISA functions, exported under their VISA names with C linkage.
#include "guarded.h"
#include "simulator.h"
#include "tavsim_visa.h"

using tavsim::guarded;
using tavsim::simulator;

namespace {

// Runs a formatted-I/O body on its own copy of the caller's argument list.
template <typename Body>
ViStatus withArguments(ViVAList arguments, Body body) {
  va_list copy;
  va_copy(copy, arguments);
  ViStatus status = guarded(VI_ERROR_ALLOC, [&] { return body(&copy); });
  va_end(copy);
  return status;
}

}  // namespace

extern "C" {

ViStatus viOpenDefaultRM(ViPSession resourceManager) {
  return guarded(VI_ERROR_ALLOC, [&] { return simulator().openDefaultRM(resourceManager); });
}

ViStatus viOpen(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode,
                ViUInt32 /*openTimeout*/, ViPSession session) {
  return guarded(VI_ERROR_ALLOC,
                 [&] { return simulator().open(resourceManager, name, mode, session); });
}

ViStatus viClose(ViObject object) {
  return guarded(VI_ERROR_ALLOC, [&] { return simulator().close(object); });
}

ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
  return guarded(VI_ERROR_ALLOC,
                 [&] { return simulator().setAttribute(object, attribute, value); });
}

// Keys belong to shared locks, which the mainframe does not offer.
ViStatus viLock(ViSession session, ViAccessMode lockType, ViUInt32 timeout,
                ViConstKeyId /*requestedKey*/, ViKeyId /*accessKey*/) {
  return guarded(VI_ERROR_ALLOC, [&] { return simulator().lock(session, lockType, timeout); });
}

ViStatus viUnlock(ViSession session) {
  return guarded(VI_ERROR_ALLOC, [&] { return simulator().unlock(session); });
}

ViStatus viVPrintf(ViSession session, ViConstString format, ViVAList arguments) {
  return withArguments(
      arguments, [&](va_list* copy) { return simulator().formattedPrint(session, format, copy); });
}

ViStatus viVScanf(ViSession session, ViConstString format, ViVAList arguments) {
  return withArguments(
      arguments, [&](va_list* copy) { return simulator().formattedScan(session, format, copy); });
}

ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count, ViPUInt32 written) {
  return guarded(VI_ERROR_ALLOC,
                 [&] { return simulator().write(session, buffer, count, written); });
}

ViStatus viRead(ViSession session, ViPBuf buffer, ViUInt32 count, ViPUInt32 received) {
  return guarded(VI_ERROR_ALLOC,
                 [&] { return simulator().read(session, buffer, count, received); });
}

ViStatus viReadSTB(ViSession session, ViPUInt16 statusByte) {
  return guarded(VI_ERROR_ALLOC, [&] { return simulator().readStatusByte(session, statusByte); });
}

}  // extern "C"
