// Real numbers on the wire: the DC voltage and the delays go out, and the measured DC value and
// the delays come back, as the C locale writes them, whatever LC_NUMERIC the calling program set.
// The simulated VISA formats and reads "%lg" by the caller's locale, as a vendor VISA does, so
// only numbers that the library writes and reads itself pass unchanged under a comma locale.

#include <limits>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "support/comma_locale.h"
#include "support/pointer_text.h"

namespace session_test {
namespace {

using Lines = std::vector<std::string>;

class RealNumbersTest : public SessionTest {
 protected:
  void exchangeRealNumbers() {
    ASSERT_EQ(openSession(), 0);
    // Channel 201 reads its delays back from these when it is created.
    ASSERT_EQ(tavsim_setChannelSetting(201, TAVSIM_SETTING_FORCE_DELAY, -3.125e-8), 0);
    ASSERT_EQ(tavsim_setChannelSetting(201, TAVSIM_SETTING_MEASURE_DELAY, 4.375e-8), 0);
    double seconds = 0.0;
    EXPECT_EQ(TAVRO_getForceDelay(201, &seconds), 0);
    EXPECT_EQ(seconds, -3.125e-8);
    EXPECT_EQ(TAVRO_getMeasureDelay(201, &seconds), 0);
    EXPECT_EQ(seconds, 4.375e-8);
    int mode = 0;
    ASSERT_EQ(TAVRO_getOperationMode(101, &mode), 0);
    ASSERT_EQ(TAVRO_setOperationMode(102, TAVRO_OPERATION_MODE_DC), 0);

    QueueWatch watch;
    tavsim_clearTrace();
    EXPECT_EQ(TAVRO_dcforceVoltage(102, 0.123456789), 0);
    EXPECT_EQ(TAVRO_setForceDelay(101, 1.25e-9), 0);
    EXPECT_EQ(TAVRO_setMeasureDelay(101, -5e-8), 0);
    double volts = 0.0;
    EXPECT_EQ(TAVRO_dcmeasureValue(102, &volts), 0);
    // "%lg" in the C locale: six significant digits, a two-digit exponent.
    EXPECT_EQ(sentCommands(trace()),
              (Lines{"QJDV 102,0.123457\n", "QJUPD 102\n", "QJWT 101,0,1.25e-09\n",
                     "QJWT 101,1,-5e-08\n", "QJUPD 102\n", "QJMS? 102,1,1\n"}));
    // The mainframe took each number whole, and its reply "0.123457" was read whole.
    double value = 0.0;
    ASSERT_EQ(tavsim_getChannelSetting(101, TAVSIM_SETTING_FORCE_DELAY, &value), 0);
    EXPECT_EQ(value, 1.25e-9);
    ASSERT_EQ(tavsim_getChannelSetting(101, TAVSIM_SETTING_MEASURE_DELAY, &value), 0);
    EXPECT_EQ(value, -5e-8);
    EXPECT_EQ(volts, 0.123457);
    EXPECT_EQ(watch.newErrors(), "");
    EXPECT_EQ(closeSession(), 0);
  }
};

TEST_F(RealNumbersTest, GoOnTheWireAsTheCLocaleWritesThem) { exchangeRealNumbers(); }

TEST_F(RealNumbersTest, GoOnTheWireTheSameUnderACommaLocale) {
  CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << comma.describe();
  exchangeRealNumbers();
}

// A measured DC value comes back as "%lg" reads it in the C locale, or the call fails with -5 and
// shows the reply; never another number with success.
TEST_F(RealNumbersTest, AReplyIsReadWholeOrRefused) {
  ASSERT_EQ(openSession(), 0);
  ASSERT_EQ(TAVRO_setOperationMode(102, TAVRO_OPERATION_MODE_DC), 0);
  const std::string cutAt1023 = "1." + std::string(1021, '0');
  const double kPreset = -std::numeric_limits<double>::max();  // the output of a failed call
  const struct {
    std::string reply;
    int code;
    double volts;
    std::string message;
  } cases[] = {
      {"0x10\n", 0, 16.0, ""},
      {"-0x1.8p-1\n", 0, -0.75, ""},
      {"2.5e-3 " + std::string(2000, ' ') + "\n", 0, 2.5e-3, ""},
      {"1." + std::string(1100, '0') + "e5\n", TAVRO_ERROR_IO, kPreset,
       "The reply \"" + cutAt1023 + "\" holds no real number within its first 1023 characters."},
      {"volts\n", TAVRO_ERROR_IO, kPreset, "The reply \"volts\" holds no real number."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply.substr(0, 20));
    ASSERT_EQ(tavsim_replaceReply("QJMS?", c.reply.c_str(), 1), 0);
    double volts = -9.0;
    QueueWatch watch;
    EXPECT_EQ(TAVRO_dcmeasureValue(102, &volts), c.code);
    EXPECT_EQ(volts, c.volts);
    EXPECT_EQ(watch.newErrors(),
              c.code == 0
                  ? ""
                  : errorEntry(c.code, "TAVRO_dcmeasureValue(102, " + pointerText(&volts) + ");",
                               c.message));
  }
  EXPECT_EQ(closeSession(), 0);
}

}  // namespace
}  // namespace session_test
