#include "api/file_operations.h"

#include <string>

#include "api/frame.h"
#include "api/pattern_operations.h"
#include "api/sequence_operations.h"
#include "channel/channel_image.h"
#include "file/waveform_file.h"
#include "platform/regular_file.h"

using namespace tavro;

namespace {

void setFileNameArgument(CallText& call, const char* fileName) {
  call.setArguments([fileName](StringStream& text) { text << "(\"" << fileName << "\");"; });
}

std::FILE* openForWriting(const std::string& name) { return std::fopen(name.c_str(), "w"); }

// Opening truncates the file, so a setup that would not read back is refused first and a file
// of that name keeps what it held.
std::FILE* openSetupForWriting(const std::string& name) {
  refuseUnreadableSetup(getEngine());
  return openForWriting(name);
}

// The frame of the text-file operations: the pointer test, the call text with the name as
// given, the file of the checked name opened by open(name), and work(file) on it.
template <class Work>
int runTextFileOperation(const char* functionName, const char* fileName,
                         std::FILE* (*open)(const std::string&), Work work) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("fileName", fileName);
    setFileNameArgument(call, fileName);
    std::string name = fileName;
    checkFileName(name);
    FileHolder file(open(name), name);
    if (!file.get()) throw GeneralException("The file \"" + name + "\" cannot be opened.");
    work(file);
  });
}

}  // namespace

const SetupOperations tavro::kSetupBuildingOperations{
    TAVRO_clearImpl,           TAVRO_createPatternImpl, TAVRO_setVectorImpl,
    TAVRO_setMeasureEventImpl, TAVRO_setRangeEventImpl, TAVRO_setTriggerOutEventImpl,
    TAVRO_addSequenceImpl};

void tavro::checkFileName(std::string& name) {
  if (name.empty()) throw IllegalStringException("A file name must be specified.");
  const char last = name.back();
  if (last == '\\' || last == '/' || last == ':') {
    throw GeneralException("The file name = \"" + name + "\" is invalid.");
  }
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".csv") != 0) name += ".csv";
}

int TAVRO_exportAsciiImpl(const char* functionName, const char* fileName) {
  return runTextFileOperation(functionName, fileName, openSetupForWriting, [](FileHolder& file) {
    exportAscii(file, getEngine());
    file.close();
  });
}

int TAVRO_importAsciiImpl(const char* functionName, const char* fileName) {
  return runTextFileOperation(
      functionName, fileName, platform::openRegularFileForReading,
      [](FileHolder& file) { importAscii(file, kSetupBuildingOperations); });
}

int TAVRO_exportAscii2Impl(const char* functionName, const char* fileName) {
  return runTextFileOperation(functionName, fileName, openForWriting, [](FileHolder& file) {
    exportAscii2(file, getEngine());
    file.close();
  });
}

int TAVRO_exportBinaryImpl(const char* functionName, const char* fileName) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("fileName", fileName);
    setFileNameArgument(call, fileName);
    ORLEM& engine = getEngine();
    for (int i = 0; i < engine.getChannelCount(); ++i) {
      TAVROChannel& channel = engine.getChannelAt(i);
      const std::string name = std::string(fileName) + "_" + std::to_string(channel.getId());
      // The messages name the file as the caller gave it, without the channel id.
      FileHolder file(std::fopen(name.c_str(), "wb+"), fileName);
      if (!file.get()) {
        throw GeneralException("The file \"" + std::string(fileName) + "\" cannot be opened.");
      }
      BinaryBuffer image;
      buildChannelImage(image, channel);
      file.write(image.getData(), static_cast<std::size_t>(image.getSize()));
      file.close();
    }
  });
}
