#include "pattern/pattern.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "core/argument_checks.h"
#include "core/exception.h"
#include "pattern/saturating.h"

namespace tavro {

Pattern::Pattern(std::string name, int32_t initialVoltage)
    : name(std::move(name)), initialVoltage(initialVoltage) {}

Pattern::Pattern(const Pattern& other)
    : name(other.name), initialVoltage(other.initialVoltage), vectors(other.vectors) {
  cloneEventsOf(other);
}

Pattern& Pattern::operator=(const Pattern& other) {
  PatternChangeGuard guard(this);
  if (this == &other) return *this;
  name = other.name;
  initialVoltage = other.initialVoltage;
  vectors = other.vectors;
  events.clear();
  removedEvents = 0;
  eventsByKind.clear();
  cloneEventsOf(other);
  compiledForm = CompiledForm();
  return *this;
}

Pattern::~Pattern() = default;

void Pattern::cloneEventsOf(const Pattern& other) {
  events.reserve(other.events.size() - other.removedEvents);
  for (const EventSlot& slot : other.events) {
    if (!slot.event) continue;
    if (auto copy = cloneEvent(*slot.event)) storeEvent(std::move(copy));
  }
}

void Pattern::storeEvent(std::unique_ptr<Event> event) {
  const uint64_t serial = nextSerial++;
  eventsByKind[event->getType()].insert({event->getTime(), getEventEnd(*event), serial});
  events.push_back({serial, std::move(event)});
}

void Pattern::compactEvents() const {
  events.erase(std::remove_if(events.begin(), events.end(),
                              [](const EventSlot& slot) { return !slot.event; }),
               events.end());
  removedEvents = 0;
}

const Vector& Pattern::getVector(int index) const {
  if (index < 0 || index >= getVectorSize()) {
    throw VectorNotFoundException("Internal error occurs.");
  }
  return vectors[index];
}

Event* Pattern::getEvent(int index) const {
  if (index < 0 || index >= getEventSize()) throw EventNotFoundException("Internal error occurs.");
  if (removedEvents > 0) compactEvents();
  return events[index].event.get();
}

void Pattern::findVectorIndex(int64_t time, int& index, bool& atVector, bool& onVector) const {
  index = -1;
  atVector = false;
  onVector = false;
  if (vectors.empty() || time < 0 || time > getLength()) return;
  int low = 0;
  int high = getVectorSize() - 1;
  int mid = 0;
  while (low <= high) {
    mid = (low + high) / 2;
    int64_t end = vectors[mid].getTime();
    if (time == end) {
      index = mid;
      atVector = true;
      onVector = true;
      return;
    }
    if (time > end) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  index = time > vectors[mid].getTime() ? mid + 1 : mid;
  onVector = true;
}

double Pattern::getForceTime(int index) const {
  int n = getVectorSize();
  if (index < 0 || index > n) throw IllegalParameterException("index", index, 0, n);
  return index == 0 ? 0.0 : static_cast<double>(vectors[index - 1].getTime()) / 1e9;
}

double Pattern::getForceValue(int index) const {
  int n = getVectorSize();
  if (index < 0 || index > n) throw IllegalParameterException("index", index, 0, n);
  int32_t voltage = index == 0 ? initialVoltage : vectors[index - 1].getVoltage();
  return static_cast<double>(voltage) / 1e6;
}

template <class Point>
void Pattern::fillForcePoints(int offset, int* size, const char* sizeName, double* out,
                              Point point) const {
  int n = getVectorSize();
  if (offset < 0 || offset > n) throw IllegalParameterException("offset", offset, 0, n);
  if (*size < 1) throw IllegalParameterException(sizeName, *size, 1, true);
  // Summed in 64 bits: a huge capacity must not wrap around and pass the test.
  if (static_cast<int64_t>(offset) + *size > static_cast<int64_t>(n) + 1) *size = n + 1 - offset;
  int count = *size;
  int k = offset;
  if (k == 0 && count > 0) {
    out[0] = point(nullptr);
    ++out;
    --count;
    ++k;
  }
  const Vector* source = vectors.data() + (k - 1);
  for (int i = 0; i < count; ++i) out[i] = point(source + i);
}

void Pattern::getForceTimes(int offset, int* size, double* times) const {
  fillForcePoints(offset, size, "*size", times, [](const Vector* vector) {
    return vector ? static_cast<double>(vector->getTime()) / 1e9 : 0.0;
  });
}

void Pattern::getForceValues(int offset, int* size, double* values) const {
  fillForcePoints(offset, size, "size", values, [this](const Vector* vector) {
    return static_cast<double>(vector ? vector->getVoltage() : initialVoltage) / 1e6;
  });
}

double Pattern::getInterpolatedForceValue(int64_t time) const {
  int64_t length = getLength();
  if (time < 0 || time > length) {
    double seconds = static_cast<double>(time) / 1e9;
    double lengthSeconds = static_cast<double>(length) / 1e9;
    throw IllegalParameterException("time", seconds, 0.0, lengthSeconds);
  }
  if (vectors.empty()) return static_cast<double>(initialVoltage) / 1e6;
  int k;
  bool atVector;
  bool onVector;
  findVectorIndex(time, k, atVector, onVector);
  const Vector& vector = vectors[k];
  int64_t end = vector.getTime();
  int64_t a = time - (end - vector.getDeltaTime());
  int64_t b = end - time;
  double p = k == 0 ? initialVoltage : vectors[k - 1].getVoltage();
  double q = vector.getVoltage();
  // A vector of no duration (never built by the interface) holds its end voltage.
  double v = a + b == 0 ? q
                        : (p * static_cast<double>(b) + q * static_cast<double>(a)) /
                              static_cast<double>(a + b);
  // v lies between two int32 voltages, so the rounded value fits.
  return roundHalfAway(v) / 1e6;
}

void Pattern::checkEvent(const Event& event) const {
  int64_t t = event.getTime();
  int64_t d = event.getDuration();
  int64_t end = getEventEnd(event);
  int64_t length = getLength();
  double ts = static_cast<double>(t) / 1e9;
  double ds = static_cast<double>(d) / 1e9;
  double ls = static_cast<double>(length) / 1e9;
  StringStream reason;
  if (t < 0) {
    reason << "time = " << ts << " is less than 0.";
  } else if (d < 0) {
    reason << "duration = " << ds << " is less than 0.";
  } else if (t > length) {
    reason << "time = " << ts << " is greater than the pattern length = " << ls << ".";
  } else if (end > length) {
    reason << "time = " << ts << ", duration = " << ds
           << ". time + duration = " << static_cast<double>(end) / 1e9
           << " is greater than the pattern length = " << ls << ".";
  } else if (t != 0 && d == 0) {
    reason << "When time is not equal to 0, duration must be greater than 0.";
  } else {
    return;
  }
  StringStream text;
  text << "Event \"" << event.getName() << "\" cannot be set outside the pattern \"" << name
       << "\". " << reason.str();
  throw GeneralException(text.take());
}

void Pattern::addVector(int64_t deltaTime, int32_t voltage) {
  PatternChangeGuard guard(this);
  int64_t length = getLength();
  int64_t end;
  if (__builtin_add_overflow(length, deltaTime, &end)) {
    double seconds = static_cast<double>(deltaTime) / 1e9;
    double room = static_cast<double>(std::numeric_limits<int64_t>::max() - length) / 1e9;
    throw IllegalParameterException("deltaTime", seconds, 1e-8, room);
  }
  vectors.emplace_back(deltaTime, voltage);
  vectors.back().setTime(end);
}

void Pattern::setVector(int64_t time, int32_t voltage) {
  PatternChangeGuard guard(this);
  if (time < 0) return;
  if (time == 0) {
    initialVoltage = voltage;
    return;
  }
  int k;
  bool atVector;
  bool onVector;
  findVectorIndex(time, k, atVector, onVector);
  if (atVector) {
    vectors[k].setVoltage(voltage);
  } else if (onVector) {
    Vector& containing = vectors[k];
    int64_t end = containing.getTime();
    int64_t begin = end - containing.getDeltaTime();
    containing.setDeltaTime(end - time);
    Vector inserted(time - begin, voltage);
    inserted.setTime(time);
    vectors.insert(vectors.begin() + k, inserted);
  } else {
    Vector appended(time - getLength(), voltage);
    appended.setTime(time);
    vectors.push_back(appended);
  }
}

namespace {

void describe(StringStream& text, const Event& event) {
  text << "\"" << event.getName() << "\" (time = " << static_cast<double>(event.getTime()) / 1e9
       << ", duration = " << static_cast<double>(event.getDuration()) / 1e9 << ")";
}

}  // namespace

void Pattern::setEvent(std::unique_ptr<Event> event, StringStream* messages) {
  PatternChangeGuard guard(this);
  int64_t start = event->getTime();
  if (start < 0) return;
  int64_t end = getEventEnd(*event);
  if (end < start) return;
  // A stored event x of the kind conflicts when x.start < end and x.end > start (events that
  // only touch do not). Those starting before `end` precede `last`; of them, the ends that
  // pass `start` form the run that ends there.
  std::multiset<TimedEvent>& sameKind = eventsByKind[event->getType()];
  const auto last = sameKind.lower_bound({end, std::numeric_limits<int64_t>::min(), 0});
  auto first = last;
  while (first != sameKind.begin() && std::prev(first)->end > start) --first;
  if (first != last) {
    std::vector<uint64_t> overwritten;
    for (auto i = first; i != last; ++i) overwritten.push_back(i->serial);
    sameKind.erase(first, last);
    // The messages and the removal follow the list order.
    std::sort(overwritten.begin(), overwritten.end());
    int conflicts = 0;
    for (uint64_t serial : overwritten) {
      auto slot = std::lower_bound(
          events.begin(), events.end(), serial,
          [](const EventSlot& place, uint64_t wanted) { return place.serial < wanted; });
      if (messages) {
        *messages << "An event ";
        describe(*messages, *slot->event);
        *messages << " is overwritten by the event ";
        describe(*messages, *event);
        *messages << ".\n";
        if (conflicts == 1) {
          std::string earlier = messages->str();
          *messages = StringStream();
          *messages << "The following messages were generated:\n" << earlier;
        }
      }
      ++conflicts;
      slot->event.reset();
      ++removedEvents;
    }
    if (removedEvents >= events.size() - removedEvents) compactEvents();
  }
  storeEvent(std::move(event));
}

void Pattern::addListener(IPatternModifiedListener* listener) {
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
    listeners.push_back(listener);
  }
}

void Pattern::notifyListeners(int argument) {
  for (IPatternModifiedListener* listener : listeners) listener->patternModified(argument);
}

CompiledPattern* Pattern::getCompiledPattern(IPatternCompiler* compiler) {
  const void* key = compiler->getTypeId();
  if (!compiledValid) {
    // The stale form goes first, so a compiler that fails leaves none behind.
    compiledForm = CompiledForm();
    std::unique_ptr<CompiledPattern> compiled(compiler->compilePattern(*this));
    if (compiled) compiledForm = {key, std::move(compiled)};
    compiledValid = true;
  }
  if (!compiledForm.form || compiledForm.key != key) {
    throw GeneralException("Internal error occurs.");
  }
  return compiledForm.form.get();
}

}  // namespace tavro
