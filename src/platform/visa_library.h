#pragma once

#include <string>

#include "platform/visa_types.h"

namespace tavro::platform {

// The VISA functions the library calls, loaded by name from a VISA library at run time. Tests
// may fill a table of their own and hand it to the VISA session in place of the loaded one.
struct VisaFunctions {
  ViOpenDefaultRMFn viOpenDefaultRM;
  ViOpenFn viOpen;
  ViCloseFn viClose;
  ViSetAttributeFn viSetAttribute;
  ViLockFn viLock;
  ViUnlockFn viUnlock;
  ViVPrintfFn viVPrintf;
  ViVScanfFn viVScanf;
  ViWriteFn viWrite;
  ViReadFn viRead;
  ViReadSTBFn viReadSTB;
};

// The functions of the VISA library: the one that the environment variable TAVRO_VISA_LIBRARY
// names, or else the first of the platform's usual names that loads with all eleven functions
// (visa64.dll on Windows; libvisa.so, libiovisa.so, librsvisa.so elsewhere).
//
// The library is loaded at the first call that succeeds and stays loaded until the process
// ends, so that sessions still open at unload can be closed. A call that fails loads nothing,
// returns null and sets `failure` to a sentence naming every library tried and why it failed;
// the next call tries again.
const VisaFunctions* loadVisaLibrary(std::string& failure);

}  // namespace tavro::platform
