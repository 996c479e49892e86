#include "core/exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace tavro {
namespace {

TEST(ExceptionTest, ComposedMessages) {
  struct Case {
    Exception* error;
    const char* message;
  };
  std::unique_ptr<Exception> errors[] = {
      std::make_unique<IllegalParameterException>("mode", 7, 2000, 2003),
      std::make_unique<IllegalParameterException>("*size", 0, 0, false),
      std::make_unique<IllegalParameterException>("timeout", 0.5, 1.0, true),
      std::make_unique<IllegalParameterException>("loop", int64_t{-3}, int64_t{0}, true),
      std::make_unique<IllegalParameterException>("t", 4e-9, 1e-8, 9223372036.854776),
      std::make_unique<IOException>("viOpen", -1073807343),
      std::make_unique<UnknownException>(),
  };
  const char* expected[] = {
      "mode = 7 is invalid. The value must be 2000 <= mode <= 2003.",
      "*size = 0 must be greater than 0.",
      "timeout = 0.5000000000 must be greater than or equal to 1.0000000000.",
      "loop = -3 must be greater than or equal to 0.",
      "t = 0.0000000040 is invalid. The value must be 0.0000000100 <= t <= 9223372036.8547763824.",
      "viOpen returned -1073807343.",
      "Unknown Error",
  };
  for (std::size_t i = 0; i < std::size(errors); ++i) {
    EXPECT_EQ(errors[i]->getMessage(), expected[i]) << i;
  }
}

TEST(ExceptionTest, TimeoutMessage) {
  IOException error(100.0, 0, 16, "GPIB0::17::INSTR");
  EXPECT_EQ(error.getMessage(),
            "Timeout occurs.\n"
            "The expected bit of status byte was 16 but the status byte was 0 after waiting "
            "100.0000000000 s.\n"
            "Potential causes of timeout are;\n"
            "1. A command which takes more than 100.0000000000 s had been invoked. In this case, "
            "enough timeout value to wait the command invocation needs to be set through "
            "TAVRO_setTimeout.\n"
            "2. The instrument at GPIB0::17::INSTR is not a proper one.\n"
            "...");
  EXPECT_EQ(error.getCode(), -5);
}

TEST(ExceptionTest, CodesPerClass) {
  std::unique_ptr<Exception> errors[] = {
      std::make_unique<IllegalParameterException>("x", 0, 0, false),
      std::make_unique<IllegalStringException>(""),
      std::make_unique<IllegalContextException>(""),
      std::make_unique<IOException>(""),
      std::make_unique<CommandException>(""),
      std::make_unique<GeneralException>(""),
      std::make_unique<ChannelAlreadyExistsException>(""),
      std::make_unique<SequenceNotFoundException>(""),
      std::make_unique<VectorNotFoundException>(""),
      std::make_unique<NoInterfaceException>(""),
      std::make_unique<UnknownException>(),
      std::make_unique<ChannelNotFoundException>(""),
      std::make_unique<PatternNotFoundException>(""),
      std::make_unique<EventNotFoundException>(""),
      std::make_unique<PatternAlreadyExistsException>(""),
      std::make_unique<DataNotReadyException>(""),
      std::make_unique<DataOutOfDateException>(""),
  };
  const int codes[] = {-1, -2, -3, -5, -6, -7, -7, -7, -7, -7, -8, -9, -10, -11, -12, -14, -15};
  for (std::size_t i = 0; i < std::size(errors); ++i) EXPECT_EQ(errors[i]->getCode(), codes[i]) << i;

  // The five classes with code -7 stay distinct: a handler for one does not take the others.
  try {
    throw VectorNotFoundException("v");
  } catch (const GeneralException&) {
    FAIL() << "VectorNotFoundException caught as GeneralException";
  } catch (const Exception& error) {
    EXPECT_EQ(error.getMessage(), "v");
  }
}

}  // namespace
}  // namespace tavro
