/*
 * Turns each operation into a text command for the instrument and, for queries, parses the reply
 * into the caller's variables. Most methods hand a lambda to exchange, which keeps the I/O lock
 * from the sending through the reply to the wait for the ready bit. The identity check, the self
 * test and the error queries arrange their own locking, because they treat the wait or its failure
 * differently. The constructor checks the identity first, so a Command that exists has been
 * accepted by that check. createCommand builds the object together with its VISA connection.
 */
#include "io/command.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "io/io_lock.h"
#include "io/ready_wait.h"
#include "io/real_text.h"
#include "io/reply_format.h"
#include "io/visa.h"
#include "platform/visa_types.h"

namespace tavro {
namespace {

// Only this beginning of the reply is compared. The closing comma belongs to it, so a longer model
// name that merely starts the same way is refused, while the fields after it may hold anything.
constexpr char kIdentity[] = "Tolvexa Technologies,H9020M,";
constexpr char kFrontEnd[] = "TerraBench:";
constexpr double kSelfTestSeconds = 600.0;

// Reply formats after a number: the rest of the reply (its line end) is dropped.
constexpr char kInt[] = "%d%*t";
constexpr char kTwoInts[] = "%d,%d%*t";
constexpr char kThreeInts[] = "%d,%d,%d%*t";

// The most characters a real-number reply text holds.
constexpr std::size_t kRealBound = sizeof(RealReply::text) - 1;

// A reply that holds a real number, read as text and parsed by the library (real_text.h), so
// that the caller's locale cannot change it. A reply that holds none, or none known to be whole
// within the buffer, is an I/O fault of its own: the formatted read itself succeeded.
void scanReal(IIO& io, double* value) {
  RealReply reply;
  readReply(io, reply);
  // A text that filled its buffer may have been cut inside the number ("1.000...e5" as 1).
  const bool cut = std::strlen(reply.text) == kRealBound && !numberEndsWithin(reply.text);
  // The cut test comes first, so a number that may be incomplete is not parsed into the caller's
  // value.
  if (!cut && parseReal(reply.text, value)) return;
  std::string text = reply.text;
  // Drops the final line feed, so that the quoted reply does not break the message in two.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  throw IOException(
      "The reply \"" + text + "\" holds no real number" +
      (cut ? " within its first " + std::to_string(kRealBound) + " characters." : "."));
}

}  // namespace

// Takes ownership of io. The frontEnd flag is kept for readError, which sends no error query when
// it is set.
Command::Command(std::unique_ptr<IIO> io, bool frontEnd) : io(std::move(io)), frontEnd(frontEnd) {
  // A failure leaves the constructor with io a finished member, so io is deleted on the way out
  // and closes its VISA sessions.
  checkIdentity();
}

// The verdict is carried out of the locked block in accepted, so that the lock is already released
// when the identity error is thrown.
void Command::checkIdentity() {
  LongReply reply;
  bool accepted = false;
  {
    IOLock guard(io.get());
    io->printf("*IDN?\n");
    readReply(*io, reply);
    // A shorter reply differs at its zero byte at the latest.
    accepted = std::strncmp(reply.text, kIdentity, sizeof kIdentity - 1) == 0;
    // A device with another identity is not polled for the ready bit; a failed wait would
    // otherwise hide the identity error from the caller.
    if (accepted) waitUntilReady();
    guard.release();
  }
  if (!accepted) {
    throw IOException("The identity of " + std::string(io->getAddress()) + ", " + reply.text +
                      ", is different from " + kIdentity + "0,revision.");
  }
}

// Runs one command as a unit: lock, body, ready wait, release. The body stores its results before
// the wait, so a caller's output variables may already be set when the wait throws. An exception
// skips release() and leaves the rest to the guard's destructor.
template <class Body>
void Command::exchange(Body body) {
  IOLock guard(io.get());
  body();
  waitUntilReady();
  guard.release();
}

// Called with the lock held. Only a failure of the wait itself becomes a CommandException; an
// IOException from sending or reading passes through exchange unchanged. selfExchange depends on
// this difference.
void Command::waitUntilReady() {
  try {
    waitForReadyBit(*io, io->getTimeout());
  } catch (const IOException& error) {
    throw CommandException(error.getMessage());
  }
}

const char* Command::getAddress() { return io->getAddress(); }

// The same value bounds the ready wait, which asks io for its timeout each time, so a change takes
// effect from the next command.
void Command::setTimeout(double seconds) { io->setTimeout(seconds); }

void Command::reset() {
  exchange([&] { io->printf("QJRST\n"); });
}

// The command must be a format with exactly one %d, which is filled with 0. Unlike exchange, this
// takes the lock with 600 seconds and turns a failed ready wait into text for the caller instead
// of an exception. The detail string is left untouched when the wait succeeds, so the caller has
// to pass it in empty to tell the two cases apart.
void Command::selfExchange(const char* command, int* result, std::string* detail) {
  IOLock guard(io.get(), kSelfTestSeconds);
  io->printf(command, 0);
  // Read before the wait, so that the result is with the caller even when the wait then fails and
  // fills the detail.
  io->scanfWithoutErrorCheck(kInt, result);
  try {
    waitUntilReady();
  } catch (const CommandException& error) {
    *detail = error.getMessage();
  }
  guard.release();
}

void Command::doSelfTest(int* result, std::string* detail) {
  selfExchange("*TST? %d\n", result, detail);
}

void Command::doSelfCalibration(int* result, std::string* detail) {
  selfExchange("*CAL? %d\n", result, detail);
}

void Command::getModules(LongReply& reply) {
  exchange([&] {
    // Emptied first, so that a failure while sending does not leave the text of an earlier call in
    // the buffer.
    reply.text[0] = '\0';
    io->printf("UNT?\n");
    readReply(*io, reply);
  });
}

// Fetches an error text; an empty reply stands for no error. There is no ready wait here, unlike
// in exchange. The send argument lets the channel query and the general query share the rest.
template <class Send>
void Command::readError(ErrorReply& reply, Send send) {
  IOLock guard(io.get());
  reply.text[0] = '\0';
  // Behind a front end nothing is sent and the reply stays empty, which the caller cannot tell
  // from an instrument without errors.
  if (frontEnd) {
    guard.release();
    return;
  }
  send();
  readReply(*io, reply);
  // The comma is part of the comparison, so only the code 0 is turned into an empty text; a reply
  // that begins with "+10," stays as it is.
  if (std::strncmp(reply.text, "+0,", 3) == 0) reply.text[0] = '\0';
  guard.release();
}

void Command::getChannelError(int channel, ErrorReply& reply) {
  readError(reply, [&] { io->printf("ERRX? %d\n", channel); });
}

void Command::getError(ErrorReply& reply) {
  readError(reply, [&] { io->printf("ERRX?\n"); });
}

void Command::setOperationMode(int channel, int mode) {
  exchange([&] { io->printf("QJOM %d,%d\n", channel, mode); });
}

void Command::getOperationMode(int channel, int* mode) {
  exchange([&] {
    io->printf("QJOM? %d\n", channel);
    io->scanf(kInt, mode);
  });
}

void Command::setSpMode(int channel, int on) {
  exchange([&] { io->printf("QJSP %d,%d\n", channel, on); });
}

void Command::getSpMode(int channel, int* on) {
  exchange([&] {
    io->printf("QJSP? %d\n", channel);
    io->scanf(kInt, on);
  });
}

void Command::setForceVoltageRange(int channel, int range) {
  exchange([&] { io->printf("QJVR %d,%d\n", channel, range); });
}

void Command::getForceVoltageRange(int channel, int* range) {
  exchange([&] {
    io->printf("QJVR? %d\n", channel);
    io->scanf(kInt, range);
  });
}

// QJRXI carries mode, voltage range and current range together, so setting the mode also sends 0
// for both ranges.
void Command::setMeasureMode(int channel, int mode) {
  exchange([&] { io->printf("QJRXI %d,%d,%d,%d\n", channel, mode, 0, 0); });
}

// The reply holds all three settings in the order of the command. The three getters below share
// this read, and each drops the two values it was not asked for.
void Command::readMeasureRanges(int channel, int* mode, int* voltageRange, int* currentRange) {
  exchange([&] {
    io->printf("QJRXI? %d\n", channel);
    io->scanf(kThreeInts, mode, voltageRange, currentRange);
  });
}

void Command::getMeasureMode(int channel, int* mode) {
  int voltageRange = 0;
  int currentRange = 0;
  readMeasureRanges(channel, mode, &voltageRange, &currentRange);
}

// Sends mode 2 and voltage range 0 along with the current range: channel 1 with range 5 gives
// "QJRXI 1,2,0,5". setMeasureVoltageRange differs only in the place of the range, "QJRXI 1,2,5,0".
void Command::setMeasureCurrentRange(int channel, int range) {
  exchange([&] { io->printf("QJRXI %d,%d,%d,%d\n", channel, 2, 0, range); });
}

void Command::getMeasureCurrentRange(int channel, int* range) {
  int mode = 0;
  int voltageRange = 0;
  readMeasureRanges(channel, &mode, &voltageRange, range);
}

void Command::setMeasureVoltageRange(int channel, int range) {
  exchange([&] { io->printf("QJRXI %d,%d,%d,%d\n", channel, 2, range, 0); });
}

void Command::getMeasureVoltageRange(int channel, int* range) {
  int mode = 0;
  int currentRange = 0;
  readMeasureRanges(channel, &mode, range, &currentRange);
}

// QJWT serves both delays: its second parameter is 0 for the force delay and 1 for the measure
// delay, in the queries as well.
void Command::setForceDelay(int channel, double seconds) {
  // The number goes out as ready text under %s, so printf formats no real number itself. The
  // RealText temporary lives until the end of the full expression, which keeps c_str() valid
  // during the call.
  exchange([&] { io->printf("QJWT %d,%d,%s\n", channel, 0, RealText(seconds).c_str()); });
}

void Command::getForceDelay(int channel, double* seconds) {
  exchange([&] {
    io->printf("QJWT? %d,%d\n", channel, 0);
    scanReal(*io, seconds);
  });
}

void Command::setMeasureDelay(int channel, double seconds) {
  exchange([&] { io->printf("QJWT %d,%d,%s\n", channel, 1, RealText(seconds).c_str()); });
}

void Command::getMeasureDelay(int channel, double* seconds) {
  exchange([&] {
    io->printf("QJWT? %d,%d\n", channel, 1);
    scanReal(*io, seconds);
  });
}

void Command::setMeasureEnabled(int channel, int enabled) {
  exchange([&] { io->printf("QJMDC %d,%d\n", channel, enabled); });
}

void Command::isMeasureEnabled(int channel, int* enabled) {
  exchange([&] {
    io->printf("QJMDC? %d\n", channel);
    io->scanf(kInt, enabled);
  });
}

void Command::setTriggerOutMode(int channel, int mode, int polarity) {
  exchange([&] { io->printf("QJTGP %d,%d,%d\n", channel, mode, polarity); });
}

void Command::getTriggerOutMode(int channel, int* mode, int* polarity) {
  exchange([&] {
    io->printf("QJTGP? %d\n", channel);
    io->scanf(kTwoInts, mode, polarity);
  });
}

void Command::connect(int channel) {
  exchange([&] { io->printf("QJCN %d\n", channel); });
}

// The same keyword as connect, without a channel number. The disconnect, initialize, update,
// clear, abort and status commands below come in the same two forms.
void Command::connectAll() {
  exchange([&] { io->printf("QJCN\n"); });
}

void Command::disconnect(int channel) {
  exchange([&] { io->printf("QJCL %d\n", channel); });
}

void Command::disconnectAll() {
  exchange([&] { io->printf("QJCL\n"); });
}

void Command::initializeChannel(int channel) {
  exchange([&] { io->printf("QJIN %d\n", channel); });
}

void Command::initializeAll() {
  exchange([&] { io->printf("QJIN\n"); });
}

void Command::updateChannel(int channel) {
  exchange([&] { io->printf("QJUPD %d\n", channel); });
}

void Command::update() {
  exchange([&] { io->printf("QJUPD\n"); });
}

void Command::clearBufferChannel(int channel) {
  exchange([&] { io->printf("QJBC %d\n", channel); });
}

void Command::clearBuffer() {
  exchange([&] { io->printf("QJBC\n"); });
}

void Command::loadWaveform(int channel, int byteCount, const void* data) {
  exchange([&] {
    // Announcement and data go out under one lock, so that no other holder of it can send a
    // command between them.
    io->printf("QJLV %d,%d\n", channel, byteCount);
    // The instrument decides from the announced count whether the image arrived whole; what
    // VISA reports as written is not examined.
    uint32_t written = 0;
    // A negative count is written as 0 bytes, since the cast alone would turn it into a huge
    // unsigned length.
    io->write(data, byteCount > 0 ? static_cast<uint32_t>(byteCount) : 0, &written);
  });
}

void Command::run() {
  exchange([&] { io->printf("QJRP\n"); });
}

void Command::abortChannel(int channel) {
  exchange([&] { io->printf("QJPP %d\n", channel); });
}

void Command::abort() {
  exchange([&] { io->printf("QJPP\n"); });
}

void Command::getChannelStatus(int channel, int* status) {
  exchange([&] {
    io->printf("QJST? %d\n", channel);
    io->scanf(kInt, status);
  });
}

void Command::getStatus(int* status) {
  exchange([&] {
    io->printf("QJST?\n");
    io->scanf(kInt, status);
  });
}

// On entry *count is the number of values wanted, on return the number stored, so values needs
// room for the count passed in. A negative count asks for 0 values. The upper clamp is 1073741822,
// whose reply of 4294967292 bytes still fits 32 bits.
void Command::getMeasureData(int channel, int* count, double* values) {
  // The reply of `wanted` values is 4 + 4 * wanted bytes, which must fit one VISA count.
  const int wanted = std::clamp(*count, 0, static_cast<int>((UINT32_MAX - 4) / 4));
  exchange([&] {
    // The buffer is a member that later calls reuse, so it is resized and read only while the lock
    // is held.
    measureReply.resize(static_cast<std::size_t>(wanted) * 4 + 4);
    io->printf("QJMB? %d,%d\n", channel, wanted);
    uint32_t received = 0;
    io->read(measureReply.data(), static_cast<uint32_t>(measureReply.size()), &received);
    *count = decodeMeasureReply(
        measureReply.data(), std::min<std::size_t>(received, measureReply.size()), wanted, values);
  });
}

void Command::forceVoltage(int channel, double volts) {
  exchange([&] { io->printf("QJDV %d,%s\n", channel, RealText(volts).c_str()); });
}

void Command::getForceVoltage(int channel, double* volts) {
  exchange([&] {
    io->printf("QJDV? %d\n", channel);
    scanReal(*io, volts);
  });
}

// The same query as measureAveragedValue with count 1 and interval 1.
void Command::measureValue(int channel, double* value) {
  exchange([&] {
    io->printf("QJMS? %d,%d,%d\n", channel, 1, 1);
    scanReal(*io, value);
  });
}

void Command::measureAveragedValue(int channel, int count, int interval, double* value) {
  exchange([&] {
    io->printf("QJMS? %d,%d,%d\n", channel, count, interval);
    scanReal(*io, value);
  });
}

void Command::setSpm(int value) {
  exchange([&] { io->printf("QJSPM %d\n", value); });
}

void Command::getSpm(int* value) {
  exchange([&] {
    io->printf("QJSPM?\n");
    io->scanf(kInt, value);
  });
}

// Decodes a 4-byte header followed by big-endian single-precision values and returns how many it
// stored, at most count. A short reply is no error: the values that arrived whole are kept.
int decodeMeasureReply(const unsigned char* bytes, std::size_t received, int count,
                       double* values) {
  // A reply without a complete header, or with either of the two top bits of its first byte set,
  // yields no values.
  if (received < 4 || (bytes[0] & 0xC0) != 0) return 0;
  int stored = 0;
  // Takes complete words only. With 14 bytes received and count 5, the words at 4 and 8 are
  // stored; the one at 12 would end at 16, so the result is 2.
  for (std::size_t at = 4; at + 4 <= received && stored < count; at += 4) {
    // Shifting the bytes together gives the same word on a host of either byte order. Each byte is
    // widened first, because a promoted int could overflow when shifted by 24. The bytes 3F 80 00
    // 00 become 0x3F800000, which is 1.0.
    uint32_t word =
        static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
        static_cast<uint32_t>(bytes[at + 2]) << 8 | static_cast<uint32_t>(bytes[at + 3]);
    float value;
    static_assert(sizeof value == sizeof word, "IEEE 754 single precision expected");
    // Copying the bits reads them as a float without breaking the aliasing rules, which a pointer
    // cast would do.
    std::memcpy(&value, &word, sizeof value);
    values[stored++] = value;
  }
  return stored;
}

// Changes the caller's string: a front-end prefix is cut off, so the caller ends up with the same
// address that VISA is given. Returns only after the constructor's identity check has passed;
// otherwise its exception goes to the caller.
std::unique_ptr<ICommand> createCommand(std::string& address) {
  constexpr std::size_t prefixLength = sizeof kFrontEnd - 1;
  bool frontEnd = false;
  // The size must exceed the prefix, so an address made of the prefix alone is not cut down to an
  // empty string but passed on as it is.
  if (address.size() > prefixLength && address.compare(0, prefixLength, kFrontEnd) == 0) {
    address.erase(0, prefixLength);
    frontEnd = true;
  }
  return std::make_unique<Command>(std::make_unique<VISA>(address), frontEnd);
}

}  // namespace tavro
