// The VISA side of the simulator: sessions, the exclusive lock, injected failures and the trace,
// over one Mainframe. The exported VISA functions and tavsim_* functions forward to the one
// instance that simulator() returns.
#ifndef TAVSIM_SIMULATOR_H
#define TAVSIM_SIMULATOR_H

#include <array>
#include <cstdarg>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mainframe.h"
#include "platform/visa_types.h"
#include "tavsim.h"

namespace tavsim {

class Simulator {
 public:
  Simulator();

  // Everything back to the defaults; open sessions are forgotten.
  void reset();

  // ---- The eleven VISA functions, with VISA's arguments.
  ViStatus openDefaultRM(ViPSession resourceManager);
  ViStatus open(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode, ViPSession session);
  ViStatus close(ViObject object);
  ViStatus setAttribute(ViObject object, ViAttr attribute, ViAttrState value);
  ViStatus lock(ViSession session, ViAccessMode lockType, ViUInt32 timeout);
  ViStatus unlock(ViSession session);
  ViStatus formattedPrint(ViSession session, ViConstString format, va_list* arguments);
  ViStatus formattedScan(ViSession session, ViConstString format, va_list* arguments);
  ViStatus write(ViSession session, ViConstBuf buffer, ViUInt32 count, ViPUInt32 written);
  ViStatus read(ViSession session, ViPBuf buffer, ViUInt32 count, ViPUInt32 received);
  ViStatus readStatusByte(ViSession session, ViPUInt16 statusByte);

  // ---- Control
  Mainframe& mainframe() { return mainframe_; }
  void setResource(std::string name, ViStatus openStatus);
  void failFunction(TavsimFunction function, ViStatus status, int32_t skip, int32_t times);
  bool setForeignLock(bool held);
  void clearFaults();

  // ---- Inspection
  int32_t openSessionCount() const { return static_cast<int32_t>(sessions_.size()); }
  int32_t lockDepth() const { return static_cast<int32_t>(lockDepth_); }
  size_t traceCount() const { return trace_.size(); }
  bool traceEntry(size_t index, TavsimTraceEntry* entry) const;
  void clearTrace() { trace_.clear(); }

 private:
  struct Session {
    bool instrument;
    ViSession resourceManager;  // the manager an instrument session was opened through
    ViUInt32 timeoutMs;
  };
  struct FunctionFault {
    ViStatus status = VI_SUCCESS;
    int32_t skip = 0;
    int32_t times = 0;  // TAVSIM_ALWAYS: without end
  };
  struct Call {
    TavsimFunction function;
    ViSession session;
    std::string text;
    std::string reply;
    ViStatus status = VI_SUCCESS;
    uint32_t lockDepth = 0;
    uint64_t value = 0;
    uint64_t repeat = 1;
  };

  Call& begin(TavsimFunction function, ViSession session);
  // Completes the newest trace entry; `call` must not be used afterwards (a repeated poll is
  // folded into the entry before it).
  ViStatus finish(Call& call, ViStatus status);
  // The status an armed failure makes this call return, or VI_SUCCESS.
  ViStatus injected(TavsimFunction function);
  bool isInstrument(ViSession session) const;
  // VI_SUCCESS when `session` may do I/O now: an open instrument session that no other holder
  // of the lock shuts out.
  ViStatus checkIo(ViSession session) const;
  ViStatus resolve(const char* name) const;
  // Stores the first kTraceKept bytes of `bytes` as an entry's text or reply.
  static void keep(std::string* kept, std::string_view bytes);

  Mainframe mainframe_;
  std::vector<std::pair<std::string, ViStatus>> resources_;
  std::map<ViSession, Session> sessions_;
  ViSession nextSession_ = 0x1000;  // never reset, so a stale handle never names a new session
  ViSession lockOwner_ = VI_NULL;
  uint32_t lockDepth_ = 0;
  bool foreignLock_ = false;
  std::array<FunctionFault, TAVSIM_FUNCTION_COUNT> faults_{};
  std::deque<Call> trace_;  // a deque: entries never move, so their texts stay put
  Call untraced_;           // the call being made once the trace is full
  static constexpr size_t kTraceLimit = 200000;
  // What an entry keeps of its text and of its reply. Every command and format the library
  // sends fits whole, as does a binary reply's header with its first values. With the entry
  // limit it bounds a full trace, however long the transfers: an entry is its Call and at most
  // kTraceKept + 1 bytes for each of its two strings (the allocator's bookkeeping aside).
  static constexpr size_t kTraceKept = 96;
  static_assert(kTraceLimit * (sizeof(Call) + 2 * (kTraceKept + 1)) <= 64000000,
                "a full trace must stay within 64 MB");
};

Simulator& simulator();

}  // namespace tavsim

#endif  // TAVSIM_SIMULATOR_H
