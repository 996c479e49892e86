// The cost of the status wait: a command sent through the VISA session after the instrument
// has answered "not ready" a number of times, against the bare loop of status reads it needs
// at the least. A real instrument answers each status read in one round trip, so the wait's
// own cost per pass (the time bound) must stay small against the read itself.
//
// Both sides use the same stand-in VISA functions, which answer at once; the ratio
// visaStatusWait / barePolling at the same number of polls is the overhead of the wait.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "io/visa.h"
#include "platform/visa_library.h"

namespace {

int notReadyLeft = 0;

ViStatus openDefaultRM(ViPSession session) {
  *session = 1;
  return VI_SUCCESS;
}
ViStatus open(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViPSession session) {
  *session = 2;
  return VI_SUCCESS;
}
ViStatus close(ViObject) { return VI_SUCCESS; }
ViStatus setAttribute(ViObject, ViAttr, ViAttrState) { return VI_SUCCESS; }
ViStatus lock(ViSession, ViAccessMode, ViUInt32, ViConstKeyId, ViKeyId) { return VI_SUCCESS; }
ViStatus unlock(ViSession) { return VI_SUCCESS; }
ViStatus vprintf(ViSession, ViConstString, ViVAList) { return VI_SUCCESS; }
ViStatus vscanf(ViSession, ViConstString, ViVAList) { return VI_SUCCESS; }
ViStatus write(ViSession, ViConstBuf, ViUInt32, ViPUInt32) { return VI_SUCCESS; }
ViStatus read(ViSession, ViPBuf, ViUInt32, ViPUInt32) { return VI_SUCCESS; }
ViStatus readSTB(ViSession, ViPUInt16 statusByte) {
  *statusByte = notReadyLeft > 0 ? 0 : 0x10;
  if (notReadyLeft > 0) --notReadyLeft;
  return VI_SUCCESS;
}

const tavro::platform::VisaFunctions kFunctions = {
    openDefaultRM, open, close, setAttribute, lock, unlock, vprintf, vscanf, write, read, readSTB};

void visaStatusWait(benchmark::State& state) {
  const int polls = static_cast<int>(state.range(0));
  tavro::VISA visa(kFunctions, "BENCH::INSTR");
  for (auto _ : state) {
    notReadyLeft = polls;
    visa.printf("QJRST\n");
  }
  state.SetItemsProcessed(state.iterations() * (polls + 1));
}

void barePolling(benchmark::State& state) {
  const int polls = static_cast<int>(state.range(0));
  const tavro::platform::VisaFunctions* vi = &kFunctions;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vi);
    notReadyLeft = polls;
    uint16_t statusByte = 0;
    while (!(statusByte & 0x10)) vi->viReadSTB(2, &statusByte);
    benchmark::DoNotOptimize(statusByte);
    va_list none{};
    benchmark::DoNotOptimize(vi->viVPrintf(2, "QJRST\n", none));
  }
  state.SetItemsProcessed(state.iterations() * (polls + 1));
}

}  // namespace

// Each pair side by side, the longest wait last.
BENCHMARK(visaStatusWait)->Arg(1);
BENCHMARK(barePolling)->Arg(1);
BENCHMARK(visaStatusWait)->Arg(16);
BENCHMARK(barePolling)->Arg(16);
BENCHMARK(visaStatusWait)->Arg(256);
BENCHMARK(barePolling)->Arg(256);

BENCHMARK_MAIN();
