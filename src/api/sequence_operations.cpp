#include "api/sequence_operations.h"

#include <string>

#include "api/frame.h"
#include "core/argument_checks.h"

using namespace tavro;

int TAVRO_addSequenceImpl(const char* functionName, int channelId, const char* patternName,
                          double loopCount) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("patternName", patternName);
    call.setArguments([channelId, patternName, loopCount](StringStream& text) {
      text << "(" << channelId << ", \"" << patternName << "\", " << loopCount << ");";
    });
    ORLEM& engine = getEngine();
    TAVROChannel& channel = engine.getChannel(channelId);
    Pattern& pattern = engine.getPattern(patternName);
    int64_t loops = roundToInt64(call, "loopCount", loopCount, 1);
    channel.addSequence(pattern, loops);
  });
}

void setAddSequencesArguments(CallText& call, int channelId, const void* patternNames,
                              const double* loopCounts, int size) {
  call.setArguments([channelId, patternNames, loopCounts, size](StringStream& text) {
    text << "(" << channelId << ", \"" << Pointer(patternNames) << "\", " << Pointer(loopCounts)
         << ", " << size << ");";
  });
}

int TAVRO_addSequencesImpl(const char* functionName, int channelId, const char* const* patternNames,
                           const double* loopCounts, int size) {
  return runOperation(functionName, [&](CallText& call) {
    setAddSequencesArguments(call, channelId, patternNames, loopCounts, size);
    ORLEM& engine = getEngine();
    TAVROChannel& channel = engine.getChannel(channelId);
    checkPositive("size", size);
    checkPointer("patternNames", patternNames);
    checkPointer("loopCounts", loopCounts);
    for (int i = 0; i < size; ++i) {
      const std::string index = "[" + std::to_string(i) + "]";
      // A null name is refused as a text argument, before it would be read.
      checkPointer(("patternNames" + index).c_str(), patternNames[i]);
      Pattern& pattern = engine.getPattern(patternNames[i]);
      int64_t loops = roundToInt64(call, ("loopCounts" + index).c_str(), loopCounts[i], 1);
      channel.addSequence(pattern, loops);
    }
  });
}
