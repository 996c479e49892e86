#include "mainframe.h"

#include <algorithm>
#include <cstring>

#include "text.h"

namespace tavsim {

namespace {

constexpr const char* kDefaultIdentity = "Tolvexa Technologies,H9020M,0,1.00\n";
constexpr const char* kDefaultModules = "R4471T,1.00;R4471T,1.00;R4415A,1.00\n";
constexpr std::string_view kTavroModel = "R4471T,";

}  // namespace

std::string formatErrorEntry(int32_t code, std::string_view text) {
  std::string entry = code >= 0 ? "+" : "";
  appendInt(&entry, code);
  entry += ",\"";
  for (char c : text) {
    entry.push_back(c);
    if (c == '"') entry.push_back('"');
  }
  entry += "\"\n";
  return entry;
}

ChannelState::ChannelState() { resetSettings(); }

void ChannelState::resetSettings() {
  settings.fill(0.0);
  settings[TAVSIM_SETTING_MEASURE_VOLTAGE_RANGE] = 1;
  settings[TAVSIM_SETTING_MEASURE_CURRENT_RANGE] = 1;
  settings[TAVSIM_SETTING_MEASURE_ENABLED] = 1;
  settings[TAVSIM_SETTING_CONNECTED] = 1;
}

Mainframe::Mainframe() : identity_(kDefaultIdentity) { setModules(kDefaultModules); }

void Mainframe::setModules(std::string reply) {
  modules_ = std::move(reply);
  moduleSlots_.clear();
  std::string_view rest = modules_;
  for (int32_t slot = 1; !rest.empty(); ++slot) {
    size_t end = std::min(rest.find_first_of(";\n"), rest.size());
    std::string_view entry = rest.substr(0, end);
    if (entry.size() > kTavroModel.size() && startsWith(entry, kTavroModel)) {
      moduleSlots_.push_back(slot);
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
}

bool Mainframe::isChannel(int32_t id) const {
  int32_t unit = id % 100;
  return id > 0 && (unit == 1 || unit == 2) &&
         std::find(moduleSlots_.begin(), moduleSlots_.end(), id / 100) != moduleSlots_.end();
}

ChannelState* Mainframe::channel(int32_t id) { return isChannel(id) ? &channels_[id] : nullptr; }

std::vector<ChannelState*> Mainframe::allChannels() {
  std::vector<ChannelState*> all;
  for (int32_t slot : moduleSlots_) {
    all.push_back(channel(slot * 100 + 1));
    all.push_back(channel(slot * 100 + 2));
  }
  return all;
}

std::vector<ChannelState*> Mainframe::namedChannels(const CommandRow& row) {
  if (row.parameters[0] == 'c') return {&argumentChannel()};
  return allChannels();
}

void Mainframe::resetChannels() {
  // Measured-data replies queued by a test are scaffolding, not instrument memory: they stay.
  for (auto& [id, state] : channels_) {
    state.resetSettings();
    state.image.reset();
    state.run.reset();
  }
}

void Mainframe::queueError(std::string reply, bool announce) {
  errors_.push_back({std::move(reply), announce});
}

void Mainframe::armError(std::string prefix, std::string reply, bool announce) {
  armedErrors_.push_back({std::move(prefix), {std::move(reply), announce}});
}

void Mainframe::queueLineError(int32_t code, std::string_view text, std::string_view line) {
  std::string message(text);
  message += "; ";
  message += line;
  queueError(formatErrorEntry(code, message), true);
}

void Mainframe::loadImage(int32_t channelId, std::string bytes, std::string_view command) {
  ChannelState* target = channel(channelId);
  if (target == nullptr) return;  // the module list changed during the download
  auto decoded = decodeWaveformImage(bytes);
  if (const ImageError* error = std::get_if<ImageError>(&decoded)) {
    return queueLineError(error->code, error->text, command);
  }
  target->image = ChannelImage{std::move(bytes), std::get<WaveformProgram>(std::move(decoded))};
}

void Mainframe::setBusy(TavsimBusyStart start, std::string prefix, int32_t polls, double seconds) {
  if (start == TAVSIM_BUSY_NOW) {
    startBusy(polls, seconds);
  } else {
    busyRules_.push_back({start, std::move(prefix), polls, seconds});
  }
}

void Mainframe::replaceReply(std::string prefix, std::optional<std::string> reply, int32_t times) {
  replacements_.push_back({std::move(prefix), std::move(reply), times});
}

void Mainframe::clearFaults() {
  armedErrors_.clear();
  busyRules_.clear();
  replacements_.clear();
  busyPolls_ = 0;
  busyUntil_ = {};
  for (auto& [id, state] : channels_) state.faults = {};
}

void Mainframe::startBusy(int32_t polls, double seconds) {
  if (polls == TAVSIM_FOREVER || busyPolls_ == TAVSIM_FOREVER) {
    busyPolls_ = TAVSIM_FOREVER;
  } else {
    busyPolls_ = std::max(busyPolls_, polls);
  }
  auto until = Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  busyUntil_ = std::max(busyUntil_, until);
}

void Mainframe::applyBusyRules(TavsimBusyStart start, std::string_view line) {
  for (const BusyRule& rule : busyRules_) {
    if (rule.start == start && startsWith(line, rule.prefix)) startBusy(rule.polls, rule.seconds);
  }
}

bool Mainframe::busy(Clock::time_point now) const { return busyPolls_ != 0 || now < busyUntil_; }

void Mainframe::expireDownload(Clock::time_point now) {
  if (!download_ || downloadTimeout_ < 0.0 ||
      now - download_->started <= std::chrono::duration<double>(downloadTimeout_)) {
    return;
  }
  queueLineError(-300, "Device-specific error; binary data incomplete", download_->command);
  download_.reset();
}

uint16_t Mainframe::statusByte() {
  Clock::time_point now = Clock::now();
  expireDownload(now);
  uint16_t byte = !download_ && !busy(now) ? kReadyBit : 0;
  bool errorBit = false;
  switch (errorBitPolicy_) {
    case TAVSIM_ERROR_BIT_PER_ENTRY:
      errorBit = std::any_of(errors_.begin(), errors_.end(),
                             [](const ErrorEntry& entry) { return entry.announce; });
      break;
    case TAVSIM_ERROR_BIT_ANY_QUEUED:
      errorBit = !errors_.empty();
      break;
    case TAVSIM_ERROR_BIT_NEVER:
      break;
    case TAVSIM_ERROR_BIT_STUCK:
      errorBit = true;
      break;
  }
  return errorBit ? byte | kErrorBit : byte;
}

uint16_t Mainframe::readStatusByte() {
  uint16_t byte = statusByte();
  if (busyPolls_ > 0) --busyPolls_;
  return byte;
}

std::string_view Mainframe::unreadReply() const {
  return reply_ ? std::string_view(*reply_).substr(replyPosition_) : std::string_view();
}

void Mainframe::consumeReply(size_t count) {
  if (!reply_) return;
  replyPosition_ += count;
  if (replyPosition_ < reply_->size()) return;
  reply_.reset();
  replyPosition_ = 0;
  applyBusyRules(TAVSIM_BUSY_AFTER_REPLY, replyCommand_);
}

void Mainframe::receive(std::string_view bytes) {
  expireDownload(Clock::now());
  while (!bytes.empty()) {
    if (download_) {
      size_t taken = std::min(download_->remaining, bytes.size());
      download_->bytes.append(bytes.substr(0, taken));
      download_->remaining -= taken;
      bytes.remove_prefix(taken);
      if (download_->remaining == 0) {
        Download done = std::move(*download_);
        download_.reset();
        loadImage(done.channel, std::move(done.bytes), done.command);
      }
      continue;
    }
    size_t end = bytes.find('\n');
    lineBuffer_.append(bytes.substr(0, end));
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    std::string line = std::move(lineBuffer_);
    lineBuffer_.clear();
    processLine(line);
  }
}

void Mainframe::processLine(std::string_view line) {
  line = trim(line);
  if (line.empty()) return;
  // A new command drops whatever reply is still unread, as an IEEE 488.2 device does.
  reply_.reset();
  replyPosition_ = 0;
  execute(line);
  for (auto armed = armedErrors_.begin(); armed != armedErrors_.end();) {
    if (startsWith(line, armed->prefix)) {
      errors_.push_back(std::move(armed->entry));
      armed = armedErrors_.erase(armed);
    } else {
      ++armed;
    }
  }
  for (Replacement& replacement : replacements_) {
    if (startsWith(line, replacement.prefix) && takeUse(&replacement.times)) {
      reply_ = replacement.reply;
      break;
    }
  }
  applyBusyRules(TAVSIM_BUSY_AFTER_COMMAND, line);
  if (reply_) replyCommand_ = line;
}

void Mainframe::execute(std::string_view line) {
  currentLine_ = line;
  size_t space = line.find_first_of(" \t");
  std::string_view header = line.substr(0, space);
  std::vector<std::string_view> arguments;
  if (space != std::string_view::npos) {
    std::string_view rest = line.substr(space + 1);
    for (size_t comma; (comma = rest.find(',')) != std::string_view::npos;) {
      arguments.push_back(rest.substr(0, comma));
      rest.remove_prefix(comma + 1);
    }
    arguments.push_back(rest);
  }

  const CommandRow* match = nullptr;
  size_t mostParameters = 0;
  bool known = false;
  for (const CommandRow& row : commands()) {
    if (!equalsIgnoreCase(row.header, header)) continue;
    known = true;
    size_t parameters = std::strlen(row.parameters);
    mostParameters = std::max(mostParameters, parameters);
    if (parameters == arguments.size()) match = &row;
  }
  if (!known) return queueCommandError(-113, "Undefined header");
  if (match == nullptr) {
    return arguments.size() < mostParameters ? queueCommandError(-109, "Missing parameter")
                                             : queueCommandError(-108, "Parameter not allowed");
  }
  for (size_t i = 0; i < arguments.size(); ++i) {
    char kind = match->parameters[i];
    std::optional<double> value;
    if (kind == 'r') {
      value = parseReal(arguments[i]);
    } else if (std::optional<int32_t> integer = parseInt(arguments[i])) {
      value = *integer;
    }
    if (!value) return queueCommandError(-104, "Data type error");
    if (kind == 'c' && !isChannel(static_cast<int32_t>(*value))) {
      return queueCommandError(-241, "Hardware missing");
    }
    arguments_[i] = *value;
  }
  if (!(this->*match->run)(*match)) queueCommandError(-222, "Data out of range");
}

}  // namespace tavsim
