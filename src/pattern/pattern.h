#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/string_stream.h"
#include "pattern/event.h"
#include "pattern/measure_event_record.h"
#include "pattern/pattern_interfaces.h"
#include "pattern/vector.h"

namespace tavro {

// A named piecewise-linear waveform: an initial voltage (µV) and vectors whose end times rise
// strictly, with events placed on it. Times are ns, voltages µV unless a method says seconds
// or volts.
//
// Force points: point 0 is (0, initialVoltage), point k (1 <= k <= vector count) the end time
// and end voltage of vector k - 1.
//
// Every change, and every attempted change, invalidates the compiled-form cache and the
// measurement-event table and then tells the listeners (PatternChangeGuard).
class Pattern {
 public:
  Pattern(std::string name, int32_t initialVoltage);
  // Copies name, initial voltage, vectors and (cloned) events; caches and listeners start empty.
  Pattern(const Pattern& other);
  // Takes name, initial voltage, vectors and (cloned) events of the other pattern, drops every
  // compiled form, keeps its own listeners and tells them of the change.
  Pattern& operator=(const Pattern& other);
  virtual ~Pattern();

  std::string getName() const { return name; }
  int32_t getInitialVoltage() const { return initialVoltage; }
  // End time of the last vector; 0 without vectors.
  int64_t getLength() const { return vectors.empty() ? 0 : vectors.back().getTime(); }

  int getVectorSize() const { return static_cast<int>(vectors.size()); }
  // VectorNotFoundException "Internal error occurs." outside 0 .. size - 1.
  const Vector& getVector(int index) const;
  int getEventSize() const { return static_cast<int>(events.size() - removedEvents); }
  // The pattern keeps ownership. EventNotFoundException "Internal error occurs." outside the list.
  Event* getEvent(int index) const;

  // Where a time falls: index -1 (atVector and onVector false) without vectors or outside
  // 0 .. length; else index of the vector whose end time equals the time (atVector true) or of
  // the first vector ending after it (atVector false), onVector true. A bisection.
  void findVectorIndex(int64_t time, int& index, bool& atVector, bool& onVector) const;

  // Number of force points (vectors + 1); the first beside the time readers, the second beside
  // the value readers.
  int getForceTimeSize() const { return getVectorSize() + 1; }
  int getForceValueSize() const { return getVectorSize() + 1; }
  // Force point time in seconds / voltage in volts. IllegalParameterException for "index"
  // outside 0 .. vector count.
  double getForceTime(int index) const;
  double getForceValue(int index) const;
  // Fill times / values with the force points offset, offset + 1, ... Refuses an offset outside
  // 0 .. vector count ("offset"), then *size below 1 ("*size" for times, "size" for values);
  // lowers *size to what is left from the offset, and writes exactly *size entries.
  void getForceTimes(int offset, int* size, double* times) const;
  void getForceValues(int offset, int* size, double* values) const;

  // The voltage at a time in volts, interpolated linearly and rounded half away from zero to
  // whole µV. IllegalParameterException for "time" (in seconds) outside 0 .. length.
  double getInterpolatedForceValue(int64_t time) const;

  // Returns when the event lies wholly inside the pattern; else GeneralException
  // "Event \"<e>\" cannot be set outside the pattern \"<p>\". <reason>".
  void checkEvent(const Event& event) const;

  // Appends a vector ending at length + deltaTime. deltaTime must be at least 1 (the interface
  // gives at least 10 ns). IllegalParameterException for "deltaTime" when the end would pass
  // the int64 range of ns.
  void addVector(int64_t deltaTime, int32_t voltage);
  // Sets the waveform's voltage at an absolute time: time 0 sets the initial voltage, an end
  // time that vector's voltage, a time inside a vector splits it, a time past the end appends.
  // A negative time changes nothing.
  void setVector(int64_t time, int32_t voltage);
  // Places the event and takes ownership of it. Stored events of the same kind that overlap it
  // are deleted, one line each written to messages (with a header once two or more lines come
  // from one call). An event that starts before 0 or has a negative duration is deleted
  // without a message.
  void setEvent(std::unique_ptr<Event> event, StringStream* messages);

  // Registers a listener once; listeners are never removed.
  void addListener(IPatternModifiedListener* listener);
  void notifyListeners(int argument);
  // The compiled form for the compiler (the pattern keeps owning it), rebuilt after a change by
  // the first compiler that asks. GeneralException "Internal error occurs." when there is none
  // or it was built by a compiler of another kind (another getTypeId); the compiler's own
  // errors pass through, and the next request tries again.
  CompiledPattern* getCompiledPattern(IPatternCompiler* compiler);

  // The measurement-event table: the pattern's measurement events that lie wholly inside it,
  // in start-time order, with their values counted. Every reader but isMeasureEventTableValid
  // rebuilds it first when a change made it stale.
  bool isMeasureEventTableValid() const { return measureEventTableValid; }
  // GeneralException when the values of all events together exceed the int range.
  void compileMeasureEvents();
  int getMeasureTimeSize();
  int getMeasureEventSize();
  // The row that holds value valueIndex; GeneralException "Internal error occurs." outside
  // 0 .. getMeasureTimeSize() - 1.
  const MeasureEventRecord& findMeasureEventRecord(int valueIndex);
  // Time of a value in seconds; GeneralException "Internal error occurs." outside the values.
  double getMeasureTime(int valueIndex);
  // Fills times (seconds) with the values offset, offset + 1, ..., each plus shift (the start
  // of a loop on a channel, in seconds). Refuses an offset outside 0 .. count - 1 ("offset"),
  // then *size below 1 ("size"); lowers *size to what is left.
  void getMeasureTimes(int offset, int* size, double* times, double shift = 0.0);
  // Row `index`: GeneralException "Internal error occurs." outside the table.
  void getMeasureEvent(int index, std::string& eventName, int& occurrence, int& firstValueIndex,
                       int& valueCount, double& time, int& measurementPoints,
                       double& measurementInterval, double& averagingTime, int& rawData);
  // The eventIndex of the row holding the value; GeneralException outside the values.
  int getMeasureEventIndexOfValue(int valueIndex);
  // Row of the occurrence-th event of that name; EventNotFoundException "Event not found.".
  int getMeasureEventIndex(const std::string& eventName, int occurrence);

 private:
  friend class PatternChangeGuard;

  void refreshMeasureEventTable() {
    if (!measureEventTableValid) compileMeasureEvents();
  }
  template <class Point>
  void fillForcePoints(int offset, int* size, const char* sizeName, double* out, Point point) const;
  void cloneEventsOf(const Pattern& other);
  void storeEvent(std::unique_ptr<Event> event);
  // Closes the places that removed events left in the list.
  void compactEvents() const;

  // A place in the event list. An overwritten event leaves its place empty until the list is
  // compacted, so that removing it does not move every event after it.
  struct EventSlot {
    // Rises along the list (the order in which the events were set), so that a bisection
    // finds an event's place however many places were closed since.
    uint64_t serial;
    std::unique_ptr<Event> event;
  };
  // An event of the per-kind index, ordered by start and then end time.
  struct TimedEvent {
    int64_t start;
    int64_t end;
    uint64_t serial;
    bool operator<(const TimedEvent& other) const {
      return start != other.start ? start < other.start : end < other.end;
    }
  };

  std::string name;
  int32_t initialVoltage;
  std::vector<Vector> vectors;
  // In the order in which the events were set. Empty places are closed when an event is read
  // by its position, and once they are as many as the events, which keeps an overwrite
  // amortised logarithmic.
  mutable std::vector<EventSlot> events;
  mutable std::size_t removedEvents = 0;
  uint64_t nextSerial = 0;
  // The same events by kind, in time order. Events of one kind never overlap once placed, so
  // in this order their ends rise with their starts, and the events a new one overlaps are
  // the run just before the first event that starts at or after the new one's end.
  std::map<const EventType*, std::multiset<TimedEvent>> eventsByKind;
  // The compiled form and the key of the compiler that built it. The library has one kind of
  // compiler, whose channels all share the form; so the cache holds one form, and compiledValid
  // says whether it matches the pattern. A compiler of another kind is refused while the form
  // is current and replaces it once a change made it stale.
  struct CompiledForm {
    const void* key = nullptr;
    std::unique_ptr<CompiledPattern> form;
  };
  CompiledForm compiledForm;
  std::vector<IPatternModifiedListener*> listeners;
  bool compiledValid = false;
  std::vector<MeasureEventRecord> measureEventTable;
  bool measureEventTableValid = false;
  int32_t measureValueCount = 0;
  std::map<std::string, std::vector<int>> measureEventRowsByName;
};

// Scope object of every change of a pattern: when it ends, normally or by an exception, it
// marks the compiled forms and the measurement-event table stale and tells the listeners.
class PatternChangeGuard {
 public:
  explicit PatternChangeGuard(Pattern* pattern) : pattern(pattern) {}
  PatternChangeGuard(const PatternChangeGuard&) = delete;
  PatternChangeGuard& operator=(const PatternChangeGuard&) = delete;
  ~PatternChangeGuard() {
    pattern->compiledValid = false;
    pattern->measureEventTableValid = false;
    pattern->notifyListeners(0);
  }

 private:
  Pattern* pattern;
};

}  // namespace tavro
