#include <gtest/gtest.h>

#include <new>
#include <string>

#include "api/frame.h"

namespace tavro {
namespace {

std::string lastErrors(std::size_t from) {
  std::string all;
  getEngine().getErrorSummary(all);
  return all.substr(from);
}

std::size_t errorsSoFar() {
  std::string all;
  getEngine().getErrorSummary(all);
  return all.size();
}

TEST(CallFrameTest, FailuresBecomeCodesWithTheCallTextSoFar) {
  std::size_t start = errorsSoFar();
  EXPECT_EQ(runOperation("F", [](CallText&) { throw std::bad_alloc(); }), -8);
  EXPECT_EQ(runOperation("G", [](CallText& call) {
              call.setNoArguments();
              throw PatternNotFoundException("gone");
            }),
            -10);
  int value = 7;
  EXPECT_EQ(runOperation("H", [&](CallText& call) {
              call.setArguments([given = value](StringStream& t) { t << "(" << given << ");"; });
              value = 9;  // the call text keeps what the caller passed
              throw GeneralException("late");
            }),
            -7);
  EXPECT_EQ(runOperation("I", [](CallText&) {}), 0);
  EXPECT_EQ(lastErrors(start),
            "-8: Error in F\n\tUnknown Error\n"
            "-10: Error in G();\n\tgone\n"
            "-7: Error in H(7);\n\tlate\n");
}

TEST(CallFrameTest, PresetsAndPointerRefusals) {
  char buffer[2] = "x";
  int number = 5;
  double real = 1.0;
  presetOutput("b", buffer);
  presetOutput("n", &number);
  presetOutput("r", &real);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(number, -2147483647 - 1);
  EXPECT_EQ(real, -1.7976931348623157e308);
  try {
    presetOutput("out", static_cast<int*>(nullptr));
    FAIL();
  } catch (const GeneralException& error) {
    EXPECT_EQ(error.getMessage(), "out = 0000000000000000 is an illegal pointer.");
  }
  EXPECT_THROW(checkPointer("s", static_cast<const char*>(nullptr)), IllegalStringException);
  EXPECT_THROW(checkPointer("b", static_cast<char*>(nullptr)), IllegalStringException);
  EXPECT_THROW(checkPointer("d", static_cast<const double*>(nullptr)), GeneralException);
  EXPECT_THROW(checkPointer("a", static_cast<const char* const*>(nullptr)), GeneralException);
}

}  // namespace
}  // namespace tavro
