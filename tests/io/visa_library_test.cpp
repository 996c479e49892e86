#include "platform/visa_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "api/session_operations.h"
#include "engine/orlem.h"

namespace tavro {
namespace {

// putenv keeps the text it is given, so each setting lives as long as the program.
void setVisaLibrary(const std::string& value) {
  static std::string settings[4];
  static int next = 0;
  std::string& setting = settings[next++ % 4];
  setting = "TAVRO_VISA_LIBRARY=" + value;
  putenv(setting.data());
}

TEST(VisaLibraryTest, LibraryThatCannotBeLoadedIsNamedAndTriedAgainLater) {
  const char* given = std::getenv("TAVRO_VISA_LIBRARY");
  std::string simulator = given ? given : "";

  setVisaLibrary("no-such-visa-library");
  std::string failure;
  EXPECT_EQ(platform::loadVisaLibrary(failure), nullptr);
  EXPECT_EQ(failure.rfind("No VISA library can be loaded; tried "
                          "TAVRO_VISA_LIBRARY=no-such-visa-library (",
                          0),
            0u)
      << failure;

  // The session open reports the same text as an IOException.
  std::string before;
  getEngine().getErrorSummary(before);
  EXPECT_EQ(TAVRO_openSessionImpl("TAVRO_openSession", "GPIB0::17::INSTR"), -5);
  std::string after;
  getEngine().getErrorSummary(after);
  EXPECT_EQ(after.substr(before.size())
                .rfind("-5: Error in TAVRO_openSession(\"GPIB0::17::"
                       "INSTR\");\n\tNo VISA library can be loaded; "
                       "tried TAVRO_VISA_LIBRARY=no-such-visa-library (",
                       0),
            0u);

  if (simulator.empty()) GTEST_SKIP() << "TAVRO_VISA_LIBRARY names no VISA library to load";
  setVisaLibrary(simulator);
  const platform::VisaFunctions* functions = platform::loadVisaLibrary(failure);
  ASSERT_NE(functions, nullptr) << failure;
  EXPECT_NE(functions->viReadSTB, nullptr);
  // Loaded once, kept: a later change of the variable does not matter any more.
  setVisaLibrary("no-such-visa-library");
  EXPECT_EQ(platform::loadVisaLibrary(failure), functions);
  setVisaLibrary(simulator);
}

}  // namespace
}  // namespace tavro
