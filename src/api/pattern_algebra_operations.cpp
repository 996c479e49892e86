#include "api/pattern_algebra_operations.h"

#include <initializer_list>

#include "api/frame.h"
#include "pattern/pattern_algebra.h"

using namespace tavro;

namespace {

// Builds the result with a fresh message stream, stores it, and then reports what the build
// collected.
template <class Build>
void buildReportingMessages(const CallText& call, std::initializer_list<Pattern*> sources,
                            Build build) {
  StringStream messages;
  getEngine().storePattern(build(&messages), sources);
  if (!messages.str().empty()) warnMessages(call, messages.str());
}

// The frame shared by the two operations on one source and two doubles.
template <class Algebra>
int runOneSourceOperation(const char* functionName, const char* patternName, const char* pattern1,
                          double first, double second, Algebra algebra) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    checkPointer("pattern1", pattern1);
    call.setArguments([patternName, pattern1, first, second](StringStream& text) {
      text << "(\"" << patternName << "\", \"" << pattern1 << "\", " << first << ", " << second
           << ");";
    });
    Pattern& source = getEngine().getPattern(pattern1);
    buildReportingMessages(call, {&source}, [&](StringStream* messages) {
      return algebra(patternName, source, first, second, messages);
    });
  });
}

}  // namespace

int TAVRO_createMergedPatternImpl(const char* functionName, const char* patternName,
                                  const char* pattern1, const char* pattern2, int axis) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    checkPointer("pattern1", pattern1);
    checkPointer("pattern2", pattern2);
    call.setArguments([patternName, pattern1, pattern2, axis](StringStream& text) {
      text << "(\"" << patternName << "\", \"" << pattern1 << "\", \"" << pattern2 << "\", " << axis
           << ");";
    });
    ORLEM& engine = getEngine();
    Pattern& p1 = engine.getPattern(pattern1);
    Pattern& p2 = engine.getPattern(pattern2);
    buildReportingMessages(call, {&p1, &p2}, [&](StringStream* messages) {
      return createMergedPattern(patternName, p1, p2, axis, messages);
    });
  });
}

int TAVRO_createMultipliedPatternImpl(const char* functionName, const char* patternName,
                                      const char* pattern1, double timeFactor,
                                      double voltageFactor) {
  return runOneSourceOperation(functionName, patternName, pattern1, timeFactor, voltageFactor,
                               createMultipliedPattern);
}

int TAVRO_createOffsetPatternImpl(const char* functionName, const char* patternName,
                                  const char* pattern1, double timeOffset, double voltageOffset) {
  return runOneSourceOperation(functionName, patternName, pattern1, timeOffset, voltageOffset,
                               createOffsetPattern);
}
