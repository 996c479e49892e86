#include "simulator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "formatted_io.h"
#include "text.h"

namespace tavsim {

namespace {

constexpr const char* kFunctionNames[TAVSIM_FUNCTION_COUNT] = {
    "viOpenDefaultRM", "viOpen",   "viClose", "viSetAttribute", "viLock",   "viUnlock",
    "viVPrintf",       "viVScanf", "viWrite", "viRead",         "viReadSTB"};

// A name VISA cannot parse: empty, or a ':' that is not part of "::" ("TerraBench:").
bool malformedName(std::string_view name) {
  if (name.empty()) return true;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != ':') continue;
    if (i + 1 >= name.size() || name[i + 1] != ':') return true;
    ++i;
  }
  return false;
}

std::string attributeName(ViAttr attribute) {
  if (attribute == VI_ATTR_TMO_VALUE) return "VI_ATTR_TMO_VALUE";
  static const char digits[] = "0123456789ABCDEF";
  std::string name = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) name.push_back(digits[(attribute >> shift) & 15]);
  return name;
}

}  // namespace

// Never destroyed: a library that closes its sessions while the process ends (from its own
// static destructors or DLL detach) may call in after this library's statics are gone.
Simulator& simulator() {
  static Simulator* instance = new Simulator;
  return *instance;
}

Simulator::Simulator() { reset(); }

void Simulator::reset() {
  mainframe_ = Mainframe();
  // TAVSIM_TIME_SCALE sets the clocks' rate; a text that is not a scale leaves the default.
  if (const char* scale = std::getenv("TAVSIM_TIME_SCALE")) {
    if (std::optional<double> value = parseReal(scale)) mainframe_.setTimeScale(*value);
  }
  resources_ = {{"GPIB0::17::INSTR", VI_SUCCESS}, {"PnH9020M", VI_SUCCESS}};
  sessions_.clear();
  lockOwner_ = VI_NULL;
  lockDepth_ = 0;
  foreignLock_ = false;
  faults_ = {};
  trace_.clear();
}

void Simulator::setResource(std::string name, ViStatus openStatus) {
  for (auto& [known, status] : resources_) {
    if (equalsIgnoreCase(known, name)) {
      status = openStatus;
      return;
    }
  }
  resources_.emplace_back(std::move(name), openStatus);
}

void Simulator::failFunction(TavsimFunction function, ViStatus status, int32_t skip,
                             int32_t times) {
  faults_[function] = {status, skip, times};
}

bool Simulator::setForeignLock(bool held) {
  if (held && lockOwner_ != VI_NULL) return false;
  foreignLock_ = held;
  return true;
}

void Simulator::clearFaults() {
  faults_ = {};
  foreignLock_ = false;
  mainframe_.clearFaults();
}

bool Simulator::traceEntry(size_t index, TavsimTraceEntry* entry) const {
  if (index >= trace_.size()) return false;
  const Call& call = trace_[index];
  *entry = {call.function,     kFunctionNames[call.function],
            call.session,      call.text.c_str(),
            call.text.size(),  call.reply.c_str(),
            call.reply.size(), call.status,
            call.lockDepth,    call.value,
            call.repeat};
  return true;
}

void Simulator::keep(std::string* kept, std::string_view bytes) {
  kept->assign(bytes.substr(0, kTraceKept));
}

Simulator::Call& Simulator::begin(TavsimFunction function, ViSession session) {
  // A full trace records nothing more: the call is written into a scratch entry instead, so a
  // program that polls for long does not grow the simulator without bound.
  if (trace_.size() >= kTraceLimit) {
    untraced_ = {function, session, {}, {}};
    return untraced_;
  }
  trace_.push_back({function, session, {}, {}});
  return trace_.back();
}

ViStatus Simulator::finish(Call& call, ViStatus status) {
  call.status = status;
  call.lockDepth = call.session != VI_NULL && call.session == lockOwner_ ? lockDepth_ : 0;
  if (&call == &untraced_) return status;
  if (call.function == TAVSIM_VI_READ_STB && trace_.size() >= 2) {
    Call& previous = trace_[trace_.size() - 2];
    if (previous.function == call.function && previous.session == call.session &&
        previous.status == call.status && previous.value == call.value &&
        previous.lockDepth == call.lockDepth) {
      ++previous.repeat;
      trace_.pop_back();
    }
  }
  return status;
}

ViStatus Simulator::injected(TavsimFunction function) {
  FunctionFault& fault = faults_[function];
  if (fault.times == 0) return VI_SUCCESS;
  if (fault.skip > 0) {
    --fault.skip;
    return VI_SUCCESS;
  }
  if (fault.times > 0) --fault.times;
  return fault.status;
}

bool Simulator::isInstrument(ViSession session) const {
  auto found = sessions_.find(session);
  return found != sessions_.end() && found->second.instrument;
}

ViStatus Simulator::checkIo(ViSession session) const {
  if (!isInstrument(session)) return VI_ERROR_INV_SESSION;
  if (foreignLock_ || (lockOwner_ != VI_NULL && lockOwner_ != session)) {
    return VI_ERROR_RSRC_LOCKED;
  }
  return VI_SUCCESS;
}

ViStatus Simulator::resolve(const char* name) const {
  for (const auto& [known, status] : resources_) {
    if (equalsIgnoreCase(known, name)) return status;
  }
  return malformedName(name) ? VI_ERROR_INV_RSRC_NAME : VI_ERROR_RSRC_NFOUND;
}

ViStatus Simulator::openDefaultRM(ViPSession resourceManager) {
  Call& call = begin(TAVSIM_VI_OPEN_DEFAULT_RM, VI_NULL);
  if (resourceManager == nullptr) return finish(call, VI_ERROR_INV_PARAMETER);
  *resourceManager = VI_NULL;
  if (ViStatus fault = injected(call.function); fault < 0) return finish(call, fault);
  ViSession opened = nextSession_++;
  sessions_[opened] = {false, VI_NULL, 0};
  *resourceManager = opened;
  call.value = opened;
  return finish(call, VI_SUCCESS);
}

ViStatus Simulator::open(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode,
                         ViPSession session) {
  Call& call = begin(TAVSIM_VI_OPEN, resourceManager);
  if (name != nullptr) keep(&call.text, name);
  if (session == nullptr) return finish(call, VI_ERROR_INV_PARAMETER);
  *session = VI_NULL;
  if (ViStatus fault = injected(call.function); fault < 0) return finish(call, fault);
  auto manager = sessions_.find(resourceManager);
  if (manager == sessions_.end() || manager->second.instrument) {
    return finish(call, VI_ERROR_INV_SESSION);
  }
  if (name == nullptr) return finish(call, VI_ERROR_INV_RSRC_NAME);
  if ((mode & ~ViAccessMode(VI_LOAD_CONFIG)) != VI_NO_LOCK) {
    return finish(call, VI_ERROR_INV_ACC_MODE);
  }
  if (ViStatus status = resolve(name); status < 0) return finish(call, status);
  ViSession opened = nextSession_++;
  sessions_[opened] = {true, resourceManager, 2000};
  *session = opened;
  call.value = opened;
  return finish(call, VI_SUCCESS);
}

ViStatus Simulator::close(ViObject object) {
  Call& call = begin(TAVSIM_VI_CLOSE, object);
  if (ViStatus fault = injected(call.function); fault < 0) return finish(call, fault);
  if (object == VI_NULL) return finish(call, VI_WARN_NULL_OBJECT);
  auto found = sessions_.find(object);
  if (found == sessions_.end()) return finish(call, VI_ERROR_INV_OBJECT);
  // Closing a resource manager closes the sessions opened through it as well.
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->first == object || (it->second.instrument && it->second.resourceManager == object)) {
      if (it->first == lockOwner_) {
        lockOwner_ = VI_NULL;
        lockDepth_ = 0;
      }
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  return finish(call, VI_SUCCESS);
}

ViStatus Simulator::setAttribute(ViObject object, ViAttr attribute, ViAttrState value) {
  Call& call = begin(TAVSIM_VI_SET_ATTRIBUTE, object);
  call.text = attributeName(attribute);
  call.value = value;
  if (ViStatus fault = injected(call.function); fault < 0) return finish(call, fault);
  if (!isInstrument(object)) return finish(call, VI_ERROR_INV_OBJECT);
  if (attribute != VI_ATTR_TMO_VALUE) return finish(call, VI_ERROR_NSUP_ATTR);
  sessions_[object].timeoutMs = static_cast<ViUInt32>(value);
  return finish(call, VI_SUCCESS);
}

ViStatus Simulator::lock(ViSession session, ViAccessMode lockType, ViUInt32 timeout) {
  Call& call = begin(TAVSIM_VI_LOCK, session);
  call.value = timeout;
  if (ViStatus fault = injected(call.function); fault < 0) return finish(call, fault);
  if (!isInstrument(session)) return finish(call, VI_ERROR_INV_SESSION);
  if (lockType != VI_EXCLUSIVE_LOCK) return finish(call, VI_ERROR_INV_LOCK_TYPE);
  // Another holder keeps the lock for longer than any wait: the wait expires.
  if (foreignLock_ || (lockOwner_ != VI_NULL && lockOwner_ != session)) {
    return finish(call, VI_ERROR_TMO);
  }
  lockOwner_ = session;
  ++lockDepth_;
  return finish(call, lockDepth_ > 1 ? VI_SUCCESS_NESTED_EXCLUSIVE : VI_SUCCESS);
}

ViStatus Simulator::unlock(ViSession session) {
  Call& call = begin(TAVSIM_VI_UNLOCK, session);
  if (ViStatus fault = injected(call.function); fault < 0) return finish(call, fault);
  if (!isInstrument(session)) return finish(call, VI_ERROR_INV_SESSION);
  if (lockOwner_ != session) return finish(call, VI_ERROR_SESN_NLOCKED);
  if (--lockDepth_ == 0) lockOwner_ = VI_NULL;
  return finish(call, lockDepth_ > 0 ? VI_SUCCESS_NESTED_EXCLUSIVE : VI_SUCCESS);
}

ViStatus Simulator::formattedPrint(ViSession session, ViConstString format, va_list* arguments) {
  Call& call = begin(TAVSIM_VI_VPRINTF, session);
  if (ViStatus fault = injected(call.function); fault < 0) {
    if (format != nullptr) keep(&call.text, format);
    return finish(call, fault);
  }
  if (ViStatus status = checkIo(session); status < 0) return finish(call, status);
  if (format == nullptr) return finish(call, VI_ERROR_INV_PARAMETER);
  std::string text;
  if (ViStatus status = formatText(format, arguments, &text); status < 0) {
    keep(&call.text, format);
    return finish(call, status);
  }
  mainframe_.receive(text);
  keep(&call.text, text);
  return finish(call, VI_SUCCESS);
}

ViStatus Simulator::formattedScan(ViSession session, ViConstString format, va_list* arguments) {
  Call& call = begin(TAVSIM_VI_VSCANF, session);
  if (format != nullptr) keep(&call.text, format);
  if (ViStatus fault = injected(call.function); fault < 0) return finish(call, fault);
  if (ViStatus status = checkIo(session); status < 0) return finish(call, status);
  if (format == nullptr) return finish(call, VI_ERROR_INV_PARAMETER);
  // With nothing to read, the I/O timeout would expire: report it at once.
  if (!mainframe_.hasReply()) return finish(call, VI_ERROR_TMO);
  std::string_view reply = mainframe_.unreadReply();
  size_t consumed = 0;
  ViStatus status = scanText(format, arguments, reply, &consumed);
  keep(&call.reply, reply.substr(0, consumed));
  mainframe_.consumeReply(consumed);
  return finish(call, status);
}

ViStatus Simulator::write(ViSession session, ViConstBuf buffer, ViUInt32 count, ViPUInt32 written) {
  Call& call = begin(TAVSIM_VI_WRITE, session);
  if (written != nullptr) *written = 0;
  std::string_view bytes;
  if (buffer != nullptr) bytes = {reinterpret_cast<const char*>(buffer), count};
  keep(&call.text, bytes);
  if (ViStatus fault = injected(call.function); fault < 0) return finish(call, fault);
  if (ViStatus status = checkIo(session); status < 0) return finish(call, status);
  if (buffer == nullptr && count > 0) return finish(call, VI_ERROR_INV_PARAMETER);
  mainframe_.receive(bytes);
  if (written != nullptr) *written = count;
  call.value = count;
  return finish(call, VI_SUCCESS);
}

ViStatus Simulator::read(ViSession session, ViPBuf buffer, ViUInt32 count, ViPUInt32 received) {
  Call& call = begin(TAVSIM_VI_READ, session);
  if (received != nullptr) *received = 0;
  if (ViStatus fault = injected(call.function); fault < 0) return finish(call, fault);
  if (ViStatus status = checkIo(session); status < 0) return finish(call, status);
  if (buffer == nullptr && count > 0) return finish(call, VI_ERROR_INV_PARAMETER);
  if (!mainframe_.hasReply()) return finish(call, VI_ERROR_TMO);
  std::string_view reply = mainframe_.unreadReply();
  size_t taken = std::min<size_t>(count, reply.size());
  if (taken > 0) std::memcpy(buffer, reply.data(), taken);
  keep(&call.reply, reply.substr(0, taken));
  call.value = taken;
  if (received != nullptr) *received = static_cast<ViUInt32>(taken);
  // The reply's end is its END indicator; stopping short of it is the count filling up.
  ViStatus status = taken == reply.size() ? VI_SUCCESS : VI_SUCCESS_MAX_CNT;
  mainframe_.consumeReply(taken);
  return finish(call, status);
}

ViStatus Simulator::readStatusByte(ViSession session, ViPUInt16 statusByte) {
  Call& call = begin(TAVSIM_VI_READ_STB, session);
  if (ViStatus fault = injected(call.function); fault < 0) {
    if (statusByte != nullptr) *statusByte = mainframe_.statusByte();
    call.value = statusByte != nullptr ? *statusByte : 0;
    return finish(call, fault);
  }
  if (ViStatus status = checkIo(session); status < 0) return finish(call, status);
  if (statusByte == nullptr) return finish(call, VI_ERROR_INV_PARAMETER);
  *statusByte = mainframe_.readStatusByte();
  call.value = *statusByte;
  return finish(call, VI_SUCCESS);
}

}  // namespace tavsim
