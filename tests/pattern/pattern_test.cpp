// The pattern: vectors and force points, setVector, interpolation, event placement,
// checkEvent, change notification, the compiled-form cache, copy and assignment.
#include "pattern/pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/string_stream.h"
#include "pattern/event.h"
#include "support/message_of.h"

namespace tavro {
namespace {

struct Corner {
  int64_t deltaTime;
  int32_t voltage;
  int64_t time;
};

void expectVectors(const Pattern& pattern, const std::vector<Corner>& expected) {
  ASSERT_EQ(pattern.getVectorSize(), static_cast<int>(expected.size()));
  for (int i = 0; i < pattern.getVectorSize(); ++i) {
    EXPECT_EQ(pattern.getVector(i).getDeltaTime(), expected[i].deltaTime) << "vector " << i;
    EXPECT_EQ(pattern.getVector(i).getVoltage(), expected[i].voltage) << "vector " << i;
    EXPECT_EQ(pattern.getVector(i).getTime(), expected[i].time) << "vector " << i;
  }
}

// (0 V; 10 ns to 1 V, 20 ns to 2 V): ends at 10 and 30 ns.
Pattern twoVectors() {
  Pattern pattern("p", 0);
  pattern.addVector(10, 1000000);
  pattern.addVector(20, 2000000);
  return pattern;
}

class CountingListener : public IPatternModifiedListener {
 public:
  void patternModified(std::intptr_t argument) override {
    ++calls;
    lastArgument = argument;
  }
  int calls = 0;
  std::intptr_t lastArgument = -1;
};

TEST(PatternTest, VectorsForcePointsAndLength) {
  Pattern pattern = twoVectors();
  expectVectors(pattern, {{10, 1000000, 10}, {20, 2000000, 30}});
  EXPECT_EQ(pattern.getLength(), 30);
  EXPECT_EQ(pattern.getForceTimeSize(), 3);
  EXPECT_EQ(pattern.getForceValueSize(), 3);
  EXPECT_DOUBLE_EQ(pattern.getForceTime(0), 0.0);
  EXPECT_DOUBLE_EQ(pattern.getForceTime(2), 30e-9);
  EXPECT_DOUBLE_EQ(pattern.getForceValue(1), 1.0);
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { pattern.getForceValue(3); }),
            "index = 3 is invalid. The value must be 0 <= index <= 2.");
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { pattern.getForceTime(-1); }),
            "index = -1 is invalid. The value must be 0 <= index <= 2.");
  EXPECT_EQ(messageOf<VectorNotFoundException>([&] { pattern.getVector(2); }),
            "Internal error occurs.");
  EXPECT_EQ(messageOf<EventNotFoundException>([&] { pattern.getEvent(0); }),
            "Internal error occurs.");

  Pattern empty("e", -5);
  EXPECT_EQ(empty.getLength(), 0);
  EXPECT_EQ(empty.getForceTimeSize(), 1);
  EXPECT_DOUBLE_EQ(empty.getForceValue(0), -5e-6);
}

TEST(PatternTest, ForcePointArrays) {
  Pattern pattern = twoVectors();
  pattern.addVector(10, 3000000);
  double times[10];
  double values[10];
  int size = 10;
  pattern.getForceTimes(2, &size, times);
  EXPECT_EQ(size, 2);
  EXPECT_DOUBLE_EQ(times[0], 30e-9);
  EXPECT_DOUBLE_EQ(times[1], 40e-9);
  size = 2;
  pattern.getForceValues(0, &size, values);
  EXPECT_EQ(size, 2);
  EXPECT_DOUBLE_EQ(values[0], 0.0);
  EXPECT_DOUBLE_EQ(values[1], 1.0);
  // A capacity that would pass the int range when added to the offset.
  size = std::numeric_limits<int>::max();
  pattern.getForceValues(3, &size, values);
  EXPECT_EQ(size, 1);
  EXPECT_DOUBLE_EQ(values[0], 3.0);

  EXPECT_EQ(messageOf<IllegalParameterException>([&] { pattern.getForceTimes(4, &size, times); }),
            "offset = 4 is invalid. The value must be 0 <= offset <= 3.");
  size = 0;
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { pattern.getForceTimes(0, &size, times); }),
            "*size = 0 must be greater than or equal to 1.");
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { pattern.getForceValues(0, &size, values); }),
            "size = 0 must be greater than or equal to 1.");
}

TEST(PatternTest, FindVectorIndex) {
  Pattern pattern = twoVectors();
  pattern.addVector(10, 0);  // ends at 10, 30, 40
  struct Case {
    int64_t time;
    int index;
    bool atVector;
    bool onVector;
  } cases[] = {
      {-1, -1, false, false}, {0, 0, false, true},  {5, 0, false, true},
      {10, 0, true, true},    {11, 1, false, true}, {30, 1, true, true},
      {35, 2, false, true},   {40, 2, true, true},  {41, -1, false, false},
  };
  for (const Case& c : cases) {
    int index;
    bool atVector;
    bool onVector;
    pattern.findVectorIndex(c.time, index, atVector, onVector);
    EXPECT_EQ(index, c.index) << c.time;
    EXPECT_EQ(atVector, c.atVector) << c.time;
    EXPECT_EQ(onVector, c.onVector) << c.time;
  }
  Pattern empty("e", 0);
  int index;
  bool atVector;
  bool onVector;
  empty.findVectorIndex(0, index, atVector, onVector);
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(onVector);
}

TEST(PatternTest, SetVector) {
  Pattern split = twoVectors();
  split.setVector(20, 5000000);
  expectVectors(split, {{10, 1000000, 10}, {10, 5000000, 20}, {10, 2000000, 30}});

  Pattern onEnd = twoVectors();
  onEnd.setVector(10, -1000000);
  expectVectors(onEnd, {{10, -1000000, 10}, {20, 2000000, 30}});

  Pattern appended = twoVectors();
  appended.setVector(50, 7);
  expectVectors(appended, {{10, 1000000, 10}, {20, 2000000, 30}, {20, 7, 50}});

  Pattern initial = twoVectors();
  initial.setVector(0, 42);
  EXPECT_EQ(initial.getInitialVoltage(), 42);
  expectVectors(initial, {{10, 1000000, 10}, {20, 2000000, 30}});

  Pattern empty("e", 0);
  empty.setVector(40, 3);
  expectVectors(empty, {{40, 3, 40}});

  CountingListener listener;
  Pattern negative = twoVectors();
  negative.addListener(&listener);
  negative.setVector(-10, 9);
  expectVectors(negative, {{10, 1000000, 10}, {20, 2000000, 30}});
  EXPECT_EQ(listener.calls, 1);
}

TEST(PatternTest, AddVectorRefusesAnEndPastTheInt64Range) {
  Pattern pattern("p", 0);
  pattern.addVector(std::numeric_limits<int64_t>::max() - 5, 1);
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { pattern.addVector(10, 2); }),
            "deltaTime = 0.0000000100 is invalid. The value must be 0.0000000100 <= deltaTime "
            "<= 0.0000000050.");
  EXPECT_EQ(pattern.getVectorSize(), 1);
}

TEST(PatternTest, Interpolation) {
  Pattern pattern = twoVectors();
  EXPECT_DOUBLE_EQ(pattern.getInterpolatedForceValue(5), 0.5);
  EXPECT_DOUBLE_EQ(pattern.getInterpolatedForceValue(0), 0.0);
  EXPECT_DOUBLE_EQ(pattern.getInterpolatedForceValue(10), 1.0);
  EXPECT_DOUBLE_EQ(pattern.getInterpolatedForceValue(20), 1.5);
  EXPECT_DOUBLE_EQ(pattern.getInterpolatedForceValue(30), 2.0);

  // Half a microvolt rounds away from zero on both sides.
  Pattern up("u", 0);
  up.addVector(10, 1);
  EXPECT_DOUBLE_EQ(up.getInterpolatedForceValue(5), 1e-6);
  Pattern down("d", 0);
  down.addVector(10, -1);
  EXPECT_DOUBLE_EQ(down.getInterpolatedForceValue(5), -1e-6);

  Pattern empty("e", 2500000);
  EXPECT_DOUBLE_EQ(empty.getInterpolatedForceValue(0), 2.5);
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { empty.getInterpolatedForceValue(1); }),
            "time = 0.0000000010 is invalid. The value must be 0.0000000000 <= time <= "
            "0.0000000000.");

  Pattern long1000("l", 0);
  long1000.addVector(1000, 0);
  EXPECT_EQ(messageOf<IllegalParameterException>([&] { long1000.getInterpolatedForceValue(2000); }),
            "time = 0.0000020000 is invalid. The value must be 0.0000000000 <= time <= "
            "0.0000010000.");
}

TEST(PatternTest, EventsOfOneKindOverwriteOverlappingOnes) {
  Pattern pattern("p", 0);
  StringStream messages;
  pattern.setEvent(std::make_unique<MeasurementEvent>("a", 0, 1, 10, 100, 0), &messages);
  pattern.setEvent(std::make_unique<MeasurementEvent>("b", 100, 1, 10, 100, 0), &messages);
  EXPECT_EQ(messages.str(), "") << "[0, 100) and [100, 200) only touch";
  EXPECT_EQ(pattern.getEventSize(), 2);

  pattern.setEvent(std::make_unique<TriggerOutEvent>("t1", 50, 10), &messages);
  pattern.setEvent(std::make_unique<TriggerOutEvent>("zero", 50, 0), &messages);
  EXPECT_EQ(messages.str(), "") << "a zero-length event at 50 does not overlap one starting at 50";
  pattern.setEvent(std::make_unique<TriggerOutEvent>("t2", 40, 20), &messages);
  EXPECT_EQ(messages.str(),
            "The following messages were generated:\n"
            "An event \"t1\" (time = 0.0000000500, duration = 0.0000000100) is overwritten by "
            "the event \"t2\" (time = 0.0000000400, duration = 0.0000000200).\n"
            "An event \"zero\" (time = 0.0000000500, duration = 0.0000000000) is overwritten by "
            "the event \"t2\" (time = 0.0000000400, duration = 0.0000000200).\n");
  // Events of other kinds are kept however they overlap; the survivors keep their order.
  ASSERT_EQ(pattern.getEventSize(), 3);
  EXPECT_EQ(pattern.getEvent(0)->getName(), "a");
  EXPECT_EQ(pattern.getEvent(1)->getName(), "b");
  EXPECT_EQ(pattern.getEvent(2)->getName(), "t2");

  StringStream one;
  pattern.setEvent(std::make_unique<RangeEvent>("r1", 0, 1), &one);
  pattern.setEvent(std::make_unique<RangeEvent>("r2", 5, 2), &one);
  EXPECT_EQ(one.str(),
            "An event \"r1\" (time = 0.0000000000, duration = 0.0000000100) is overwritten by the "
            "event \"r2\" (time = 0.0000000050, duration = 0.0000000100).\n");
}

TEST(PatternTest, TheHeaderGoesOnceInFrontOfEverythingTheStreamHolds) {
  Pattern pattern("p", 0);
  StringStream messages;
  messages << "earlier\n";
  for (int i = 0; i < 3; ++i) {
    pattern.setEvent(std::make_unique<TriggerOutEvent>("t", i * 10, 10), &messages);
  }
  pattern.setEvent(std::make_unique<TriggerOutEvent>("all", 0, 30), &messages);
  const std::string text = messages.str();
  EXPECT_EQ(text.rfind("The following messages were generated:\nearlier\nAn event \"t\"", 0), 0u)
      << text;
  EXPECT_EQ(text.find("The following", 1), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
  EXPECT_EQ(pattern.getEventSize(), 1);
}

// Random placements of the three kinds, checked call by call against the rule walked out in
// full over the list: which events stay, in which order, and the messages. The times crowd a
// short stretch, so that most calls overwrite something, zero-length events meet others at
// their ends, and copies and assignments rebuild what the pattern keeps for its search. A second
// pattern takes the same calls but is read only now and then, so that the places of removed
// events pile up between reads, and copies and the measurement table meet them.
TEST(PatternTest, OverwritingAgreesWithAWalkOverTheWholeList) {
  struct Placed {
    int kind;
    std::string name;
    int64_t time;
    int64_t duration;
  };
  std::mt19937 random(20240611);
  auto draw = [&random](int64_t low, int64_t high) {
    return std::uniform_int_distribution<int64_t>(low, high)(random);
  };
  auto make = [](const Placed& e) -> std::unique_ptr<Event> {
    if (e.kind == 0) return std::make_unique<TriggerOutEvent>(e.name, e.time, e.duration);
    if (e.kind == 1) return std::make_unique<RangeEvent>(e.name, e.time, 1);
    // One point lasts its averaging time, or 10 ns without one.
    return std::make_unique<MeasurementEvent>(e.name, e.time, 1, 10,
                                              e.duration == 10 ? 0 : e.duration, 0);
  };
  auto seconds = [](int64_t ns) {
    StringStream text;
    text << static_cast<double>(ns) / 1e9;
    return text.take();
  };
  Pattern pattern("p", 0);
  Pattern seldomRead("q", 0);
  seldomRead.addVector(500, 0);
  std::vector<Placed> expected;
  for (int call = 0; call < 3000; ++call) {
    Placed e{static_cast<int>(draw(0, 2)), "e" + std::to_string(call), draw(-2, 400), 0};
    e.duration = e.kind == 1 ? 10 : draw(e.kind == 0 ? 0 : 1, 3) * 10;
    std::string wanted = "before\n";
    if (e.time >= 0) {
      std::vector<Placed> kept;
      int conflicts = 0;
      for (const Placed& x : expected) {
        if (x.kind == e.kind && x.time < e.time + e.duration && x.time + x.duration > e.time) {
          wanted += "An event \"" + x.name + "\" (time = " + seconds(x.time) +
                    ", duration = " + seconds(x.duration) + ") is overwritten by the event \"" +
                    e.name + "\" (time = " + seconds(e.time) +
                    ", duration = " + seconds(e.duration) + ").\n";
          if (++conflicts == 2) wanted = "The following messages were generated:\n" + wanted;
        } else {
          kept.push_back(x);
        }
      }
      kept.push_back(e);
      expected = kept;
    }
    StringStream messages;
    messages << "before\n";
    pattern.setEvent(make(e), &messages);
    ASSERT_EQ(messages.str(), wanted) << "call " << call;
    ASSERT_EQ(pattern.getEventSize(), static_cast<int>(expected.size())) << "call " << call;
    for (int i = 0; i < pattern.getEventSize(); ++i) {
      ASSERT_EQ(pattern.getEvent(i)->getName(), expected[i].name) << "call " << call;
    }
    if (call % 500 == 250) {
      Pattern copy(pattern);
      pattern = copy;
    }

    StringStream seldomMessages;
    seldomMessages << "before\n";
    seldomRead.setEvent(make(e), &seldomMessages);
    ASSERT_EQ(seldomMessages.str(), wanted) << "call " << call;
    ASSERT_EQ(seldomRead.getEventSize(), static_cast<int>(expected.size())) << "call " << call;
    if (call % 97 == 0) {
      // The measurement table counts the measurement events that stay, one per start time.
      std::set<int64_t> starts;
      for (const Placed& x : expected) {
        if (x.kind == 2 && x.time + x.duration <= 500) starts.insert(x.time);
      }
      ASSERT_EQ(seldomRead.getMeasureEventSize(), static_cast<int>(starts.size()))
          << "call " << call;
    }
    if (call % 389 == 0) {
      Pattern copy(seldomRead);
      ASSERT_EQ(copy.getEventSize(), static_cast<int>(expected.size())) << "call " << call;
      for (int i = 0; i < copy.getEventSize(); ++i) {
        ASSERT_EQ(copy.getEvent(i)->getName(), expected[i].name) << "call " << call;
      }
    }
    if (call % 211 == 0) {
      for (int i = 0; i < seldomRead.getEventSize(); ++i) {
        ASSERT_EQ(seldomRead.getEvent(i)->getName(), expected[i].name) << "call " << call;
      }
    }
  }
}

TEST(PatternTest, RefusedEventsAreDroppedSilentlyButStillCountAsAChange) {
  Pattern pattern("p", 0);
  CountingListener listener;
  pattern.addListener(&listener);
  pattern.setEvent(std::make_unique<MeasurementEvent>("m", 0, 1, 10, 0, 0), nullptr);
  StringStream messages;
  pattern.setEvent(std::make_unique<MeasurementEvent>("negative", 0, 0, 1000, 0, 0), &messages);
  pattern.setEvent(std::make_unique<TriggerOutEvent>("early", -10, 10), &messages);
  EXPECT_EQ(messages.str(), "");
  ASSERT_EQ(pattern.getEventSize(), 1);
  EXPECT_EQ(pattern.getEvent(0)->getName(), "m");
  EXPECT_EQ(listener.calls, 3);
  EXPECT_EQ(listener.lastArgument, 0);
}

TEST(PatternTest, CheckEvent) {
  Pattern pattern("p", 0);
  pattern.addVector(100, 0);
  const std::string prefix = "Event \"e\" cannot be set outside the pattern \"p\". ";
  struct Case {
    int64_t time;
    int64_t duration;
    std::string reason;  // empty: accepted
  } cases[] = {
      {-10, 10, "time = -0.0000000100 is less than 0."},
      {0, -10, "duration = -0.0000000100 is less than 0."},
      {110, 10, "time = 0.0000001100 is greater than the pattern length = 0.0000001000."},
      {50, 60,
       "time = 0.0000000500, duration = 0.0000000600. time + duration = 0.0000001100 is greater "
       "than the pattern length = 0.0000001000."},
      {100, 0, "When time is not equal to 0, duration must be greater than 0."},
      {0, 0, ""},
      {90, 10, ""},
  };
  for (const Case& c : cases) {
    TriggerOutEvent event("e", c.time, c.duration);
    std::string message = messageOf<GeneralException>([&] { pattern.checkEvent(event); });
    EXPECT_EQ(message, c.reason.empty() ? "(nothing thrown)" : prefix + c.reason) << c.time;
  }
  Pattern empty("p", 0);
  EXPECT_NO_THROW(empty.checkEvent(TriggerOutEvent("e", 0, 0)));
  // An event far too long for any pattern is refused, not wrapped around.
  EXPECT_THROW(pattern.checkEvent(TriggerOutEvent("e", 50, std::numeric_limits<int64_t>::max())),
               GeneralException);
}

TEST(PatternTest, EveryChangeTellsEachListenerOnce) {
  Pattern pattern("p", 0);
  CountingListener first;
  CountingListener second;
  pattern.addListener(&first);
  pattern.addListener(&second);
  pattern.addListener(&first);
  pattern.addVector(10, 1);
  pattern.setVector(5, 2);
  pattern.setEvent(std::make_unique<RangeEvent>("r", 0, 1), nullptr);
  EXPECT_EQ(first.calls, 3);
  EXPECT_EQ(second.calls, 3);

  // A change that fails still tells them.
  pattern.addVector(std::numeric_limits<int64_t>::max() - 100, 0);
  EXPECT_THROW(pattern.addVector(100, 0), IllegalParameterException);
  EXPECT_EQ(first.calls, 5);
}

// A compiler of the test's own: counts its compilations, can be told to fail.
class TestCompiler : public IPatternCompiler {
 public:
  struct Compiled : CompiledPattern {
    Compiled(int* alive, int length) : alive(alive), length(length) { ++*alive; }
    ~Compiled() override { --*alive; }
    int* alive;
    int length;
  };
  explicit TestCompiler(const void* key) : key(key) {}
  CompiledPattern* compilePattern(const Pattern& pattern) override {
    ++compilations;
    if (fail) throw GeneralException("cannot compile");
    if (produceNothing) return nullptr;
    return new Compiled(&alive, static_cast<int>(pattern.getLength()));
  }
  void validate() override {}
  const void* getTypeId() override { return key; }

  const void* key;
  int compilations = 0;
  int alive = 0;
  bool fail = false;
  bool produceNothing = false;
};

TEST(PatternTest, CompiledFormsAreBuiltOncePerChangeAndShared) {
  static const char keyA = 0;
  static const char keyB = 0;
  TestCompiler a(&keyA);
  TestCompiler alsoA(&keyA);
  {
    Pattern pattern("p", 0);
    pattern.addVector(10, 1);
    auto* first = static_cast<TestCompiler::Compiled*>(pattern.getCompiledPattern(&a));
    EXPECT_EQ(first->length, 10);
    EXPECT_EQ(pattern.getCompiledPattern(&alsoA), first) << "one form per key";
    EXPECT_EQ(a.compilations + alsoA.compilations, 1);

    pattern.addVector(10, 2);
    auto* second = static_cast<TestCompiler::Compiled*>(pattern.getCompiledPattern(&a));
    EXPECT_EQ(second->length, 20);
    EXPECT_EQ(a.compilations, 2);
    EXPECT_EQ(a.alive, 1) << "the stale form was deleted";

    // The flag covers the whole cache: a second key after a rebuild finds no entry.
    TestCompiler b(&keyB);
    EXPECT_EQ(messageOf<GeneralException>([&] { pattern.getCompiledPattern(&b); }),
              "Internal error occurs.");

    // A failing compiler leaves the cache stale, so the next request tries again.
    pattern.setVector(0, 5);
    a.fail = true;
    EXPECT_EQ(messageOf<GeneralException>([&] { pattern.getCompiledPattern(&a); }),
              "cannot compile");
    EXPECT_EQ(a.alive, 0);
    a.fail = false;
    EXPECT_NE(pattern.getCompiledPattern(&a), nullptr);
    EXPECT_EQ(a.alive, 1);

    pattern.setVector(0, 6);
    a.produceNothing = true;
    EXPECT_THROW(pattern.getCompiledPattern(&a), GeneralException);
  }
  EXPECT_EQ(a.alive, 0);
}

TEST(PatternTest, AFormOfAnotherKindIsNeverServedStale) {
  static const char keyA = 0;
  static const char keyB = 0;
  TestCompiler a(&keyA);
  TestCompiler b(&keyB);
  Pattern pattern("p", 0);
  pattern.addVector(10, 1);
  pattern.getCompiledPattern(&a);
  pattern.addVector(10, 2);
  // After the change the first compiler to ask builds the one form; the other kind's stale
  // form is gone, not handed out as current.
  auto* built = static_cast<TestCompiler::Compiled*>(pattern.getCompiledPattern(&b));
  EXPECT_EQ(built->length, 20);
  EXPECT_EQ(a.alive + b.alive, 1);
  EXPECT_EQ(messageOf<GeneralException>([&] { pattern.getCompiledPattern(&a); }),
            "Internal error occurs.");
}

TEST(PatternTest, CopyTakesTheWaveformAndEventsButNoCachesOrListeners) {
  static const char key = 0;
  TestCompiler compiler(&key);
  CountingListener listener;
  Pattern source = twoVectors();
  source.setEvent(std::make_unique<TriggerOutEvent>("t", 0, 10), nullptr);
  source.addListener(&listener);
  source.getCompiledPattern(&compiler);
  source.getMeasureTimeSize();

  Pattern copy(source);
  EXPECT_EQ(copy.getName(), "p");
  expectVectors(copy, {{10, 1000000, 10}, {20, 2000000, 30}});
  ASSERT_EQ(copy.getEventSize(), 1);
  EXPECT_NE(copy.getEvent(0), source.getEvent(0));
  EXPECT_FALSE(copy.isMeasureEventTableValid());
  copy.addVector(10, 0);
  EXPECT_EQ(listener.calls, 0);
  EXPECT_EQ(compiler.alive, 1);
}

TEST(PatternTest, AssignmentKeepsTheListenersAndTellsThem) {
  static const char key = 0;
  TestCompiler compiler(&key);
  CountingListener listener;
  Pattern target("target", 7);
  target.addVector(500, 1);
  target.setEvent(std::make_unique<RangeEvent>("old", 0, 1), nullptr);
  target.addListener(&listener);
  target.getCompiledPattern(&compiler);
  target.getMeasureTimeSize();
  listener.calls = 0;

  Pattern source = twoVectors();
  source.setEvent(std::make_unique<TriggerOutEvent>("new", 0, 10), nullptr);
  target = source;
  EXPECT_EQ(target.getName(), "p");
  EXPECT_EQ(target.getInitialVoltage(), 0);
  expectVectors(target, {{10, 1000000, 10}, {20, 2000000, 30}});
  ASSERT_EQ(target.getEventSize(), 1);
  EXPECT_EQ(target.getEvent(0)->getName(), "new");
  EXPECT_EQ(compiler.alive, 0);
  EXPECT_FALSE(target.isMeasureEventTableValid());
  EXPECT_EQ(listener.calls, 1);
  target.addVector(10, 0);
  EXPECT_EQ(listener.calls, 2);
}

}  // namespace
}  // namespace tavro
