#include "api/file_operations.h"

#include <string>

#include "api/frame.h"
#include "channel/channel_image.h"

using namespace tavro;

int TAVRO_exportBinaryImpl(const char* functionName, const char* fileName) {
  return runOperation(functionName, [&](CallText& call) {
    checkPointer("fileName", fileName);
    call.setArguments([fileName](StringStream& text) { text << "(\"" << fileName << "\");"; });
    ORLEM& engine = getEngine();
    for (int i = 0; i < engine.getChannelCount(); ++i) {
      TAVROChannel& channel = engine.getChannelAt(i);
      const std::string name = std::string(fileName) + "_" + std::to_string(channel.getId());
      FileHolder file(std::fopen(name.c_str(), "wb+"));
      if (!file.get()) {
        throw GeneralException("The file \"" + std::string(fileName) + "\" cannot be opened.");
      }
      BinaryBuffer image;
      buildChannelImage(image, channel);
      std::fwrite(image.getData(), 1, static_cast<std::size_t>(image.getSize()), file.get());
    }
  });
}
