// libFuzzer target of the setup import: any bytes, read as a setup file and rebuilt through
// the library's own building operations. When the setup it built can be exported, the export
// is imported again and must export the very same bytes (the export refuses a setup whose
// names would not be read back, a row too long for the reader's pieces of 127 characters among
// them), and the expanded waveform file is written as well. Only times below 2^53 ns (about 104
// days) come back exactly: a double of seconds holds no more digits, so beyond that the nearest
// double is written and read back onto the 10 ns grid, a few ns away.
//
//   tavro_setup_fuzzer -max_total_time=60 -close_fd_mask=2 <work corpus> <seed corpus>
//
// (close_fd_mask=2: the refused rows' errors go to the standard error stream.)
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "api/file_operations.h"
#include "core/exception.h"
#include "engine/orlem.h"
#include "file/setup_file.h"
#include "file/waveform_file.h"
#include "platform/fixed_files.h"

namespace {

using namespace tavro;

// The output of write(file), written into memory; empty with ok false when it raised.
template <class Write>
std::string written(Write write, bool& ok) {
  char* data = nullptr;
  std::size_t size = 0;
  ok = true;
  {
    FileHolder file(open_memstream(&data, &size), "memory");
    if (!file.get()) std::abort();
    try {
      write(file);
      file.close();
    } catch (const Exception&) {
      ok = false;
    }
  }
  std::string text(data, size);
  free(data);
  return text;
}

// Imports the bytes; false when the import refused the file.
bool imported(const uint8_t* data, std::size_t size) {
  FileHolder file(fmemopen(const_cast<uint8_t*>(data), size, "r"), "input");
  if (!file.get()) std::abort();
  try {
    importAscii(file, kSetupBuildingOperations);
  } catch (const GeneralException&) {
    return false;
  }
  return true;
}

// Whether every time of the setup is written exactly: its patterns end before 2^53 ns, and
// their events lie inside them (the export checked that).
bool timesAreExact() {
  ORLEM& engine = getEngine();
  for (int i = 0; i < engine.getPatternCount(); ++i) {
    if (engine.getPatternAt(i).getLength() >= (int64_t{1} << 53)) return false;
  }
  return true;
}

// The setup export as the operation makes it: rows that would not read back are refused first.
void exportSetup(FileHolder& file) {
  refuseUnreadableSetup(getEngine());
  exportAscii(file, getEngine());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A fixed location of its own: no debug marker, and a small point limit for the expanded
  // export.
  static char folder[] = "/tmp/tavro_fuzz_XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  platform::setFixedFileFolder(folder);
  if (std::FILE* limit = platform::openFixedFileForWriting(kPointLimitFile)) {
    std::fputs("20000", limit);
    std::fclose(limit);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!imported(data, size)) return 0;
  bool exported = false;
  const std::string first = written(exportSetup, exported);
  bool expanded = false;
  written([](FileHolder& file) { exportAscii2(file, getEngine()); }, expanded);
  if (!exported || !timesAreExact()) return 0;
  if (!imported(reinterpret_cast<const uint8_t*>(first.data()), first.size())) std::abort();
  bool again = false;
  const std::string second = written(exportSetup, again);
  if (!again || second != first) {
    std::fprintf(stdout, "export after import differs:\n%s\n----\n%s\n", first.c_str(),
                 second.c_str());
    std::fflush(stdout);
    std::abort();
  }
  return 0;
}
