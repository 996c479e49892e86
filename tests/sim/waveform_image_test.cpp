// The waveform image after "QJLV": decoded into the channel's program, and refused with an
// announced error, the channel keeping the image it had, when it leaves the layout or breaks a
// limit of the module.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "sim_fixture.h"

namespace tavsim_test {
namespace {

using tavsim::ImageError;
using tavsim::ImageSegment;
using tavsim::WaveformProgram;

std::string bytes(std::initializer_list<int> values) {
  std::string text;
  for (int value : values) text.push_back(static_cast<char>(value));
  return text;
}
std::string zeros(size_t count) { return std::string(count, '\0'); }

// One sequence (pattern 0, 3 loops) of one pattern: from 0 V to 1 V in 1000 ns, no events.
const std::string kExample =
    bytes({0x01, 0x01, 0x00, 0x00}) + zeros(16) + bytes({0x00, 0x00, 0x00, 0x01}) + zeros(16) +
    bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}) + bytes({0x00, 0x00, 0x00, 0x01}) +
    zeros(16) + bytes({0x00, 0x01}) + bytes({0x00, 0x00, 0x00, 0x00}) +
    bytes({0x00, 0x0F, 0x42, 0x40}) + bytes({0x00, 0x00, 0x00, 0x00, 0x03, 0xE8}) + bytes({0x00}) +
    bytes({0x00}) + bytes({0x00, 0x00, 0x00, 0x00}) + bytes({0x00, 0x00, 0x00, 0x00});

// The decoded program, or a failure naming the error.
WaveformProgram decode(const std::string& image) {
  auto decoded = tavsim::decodeWaveformImage(image);
  if (const ImageError* error = std::get_if<ImageError>(&decoded)) {
    ADD_FAILURE() << error->text;
    return {};
  }
  return std::get<WaveformProgram>(decoded);
}

class WaveformImageTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    loadImage(101, kExample);
    ASSERT_EQ(download(101), kExample);
  }
};

TEST_F(WaveformImageTest, ExampleImageIsDecodedIntoItsProgramAndKept) {
  ASSERT_EQ(kExample.size(), 94u);
  ASSERT_EQ(encodeImage(exampleProgram()), kExample);
  EXPECT_EQ(statusByte(), 0x10);
  EXPECT_EQ(tavsim_errorCount(), 0);

  WaveformProgram program = decode(kExample);
  ASSERT_EQ(program.sequences.size(), 1u);
  EXPECT_EQ(program.sequences[0].pattern, 0);
  EXPECT_EQ(program.sequences[0].loops, 3u);
  ASSERT_EQ(program.patterns.size(), 1u);
  EXPECT_FALSE(program.patterns[0].triggerAtStart);
  EXPECT_EQ(program.patterns[0].initialMicrovolts, 0);
  ASSERT_EQ(program.patterns[0].segments.size(), 1u);
  const ImageSegment& segment = program.patterns[0].segments[0];
  EXPECT_EQ(segment.endMicrovolts, 1000000);
  EXPECT_EQ(segment.durationNs, 1000u);
  EXPECT_EQ(segment.rangeIndex, 0);
  EXPECT_EQ(segment.flags, 0);
  EXPECT_EQ(segment.averagingCount, 0u);
  EXPECT_EQ(segment.intervalNs, 0u);
}

TEST_F(WaveformImageTest, SignedVoltagesWideLoopCountsAndTheStartTriggerAreDecoded) {
  std::string image = kExample;
  image.replace(42, 6, bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));  // 2^40 loops
  image[68] = '\x80';                                                 // trigger at start
  image.replace(70, 4, bytes({0xFF, 0xF0, 0xBD, 0xC0}));              // -1 V initial
  image.replace(74, 4, bytes({0xFF, 0x67, 0x69, 0x80}));              // -10 V at the end
  WaveformProgram program = decode(image);
  ASSERT_EQ(program.patterns.size(), 1u);
  EXPECT_EQ(program.sequences[0].loops, uint64_t(1) << 40);
  EXPECT_TRUE(program.patterns[0].triggerAtStart);
  EXPECT_EQ(program.patterns[0].segments.size(), 1u);
  EXPECT_EQ(program.patterns[0].initialMicrovolts, -1000000);
  EXPECT_EQ(program.patterns[0].segments[0].endMicrovolts, -10000000);
}

TEST_F(WaveformImageTest, ImagesAtTheLimitsAreAcceptedAndDecodedFieldForField) {
  using Edit = void (*)(WaveformProgram&);
  const Edit edits[] = {
      [](WaveformProgram& p) { p.sequences[0].loops = uint64_t(1) << 40; },
      [](WaveformProgram& p) {
        p.sequences.assign(512, {0, 1});
      },
      [](WaveformProgram& p) {
        p.patterns[0].initialMicrovolts = -10000000;
        p.patterns[0].segments = {{10000000, 10, 0, 0, 0, 0},
                                  {-10000000, ((uint64_t(1) << 40) - 1) * 10, 0, 0, 0, 0}};
      },
      // A measurement event over two segments: the averaging time at the interval, then at its
      // maximum within the widest interval.
      [](WaveformProgram& p) {
        p.patterns[0].segments = {
            {0, 100, 0, tavsim::kMeasureFirst, 2, 10},
            {0, 100, 0, tavsim::kMeasureLater | tavsim::kAveragedOnly, 4194304, 1342177280}};
      },
      [](WaveformProgram& p) {
        p.patterns[0].triggerAtStart = true;
        p.patterns[0].segments = {{5, 10, 5, tavsim::kTriggerOut, 0, 0}};
      },
      // A pattern without segments, used and unused.
      [](WaveformProgram& p) {
        p.patterns.push_back({false, 250000, {}});
        p.patterns.push_back({true, -3, {}});
        p.sequences.push_back({1, 7});
      },
      // 2048 segments counting one more per pattern.
      [](WaveformProgram& p) {
        p.patterns[0].segments.assign(2046, p.patterns[0].segments[0]);
        p.patterns.push_back({false, 0, {}});
      },
  };
  for (size_t i = 0; i < std::size(edits); ++i) {
    WaveformProgram program = exampleProgram();
    edits[i](program);
    const std::string image = encodeImage(program);
    loadImage(102, image);
    EXPECT_EQ(drainErrors(), std::vector<std::string>{}) << "edit " << i;
    EXPECT_EQ(download(102), image) << "edit " << i;
    // Encoding what was decoded gives the same bytes: every field came out where it belongs.
    EXPECT_EQ(encodeImage(decode(image)), image) << "edit " << i;
  }
}

TEST_F(WaveformImageTest, MalformedImagesAreRefusedAndTheChannelKeepsItsImage) {
  struct Case {
    void (*program)(WaveformProgram&);  // edits the example's program, or nullptr
    void (*image)(std::string&);        // then edits its bytes, or nullptr
    int32_t code;
    const char* text;
  };
  const Case cases[] = {
      // Not the layout.
      {nullptr, [](std::string& b) { b.pop_back(); }, -300,
       "byte count 93 ends inside pattern 0 segment 0"},
      {nullptr, [](std::string& b) { b.push_back('\0'); }, -300,
       "byte count 95 exceeds the image size 94"},
      {nullptr, [](std::string& b) { b.resize(30); }, -300, "byte count 30 ends inside the header"},
      {nullptr, [](std::string& b) { b.resize(60); }, -300,
       "byte count 60 ends inside the pattern table header"},
      {nullptr, [](std::string& b) { b[0] = '\0'; }, -300, "byte 0 is 0x00, not 0x01"},
      {nullptr, [](std::string& b) { b[1] = '\x02'; }, -300, "byte 1 is 0x02, not 0x01"},
      {nullptr, [](std::string& b) { b[3] = '\x01'; }, -300, "byte 3 is 0x01, not 0x00"},
      {nullptr, [](std::string& b) { b[4] = '\x01'; }, -300, "byte 4 is 0x01, not 0x00"},
      {nullptr, [](std::string& b) { b[20] = '\x01'; }, -300, "byte 20 is 0x01, not 0x00"},
      {nullptr, [](std::string& b) { b[39] = '\xFF'; }, -300, "byte 39 is 0xFF, not 0x00"},
      {nullptr, [](std::string& b) { b[48] = '\x01'; }, -300, "byte 48 is 0x01, not 0x00"},
      {nullptr, [](std::string& b) { b[67] = '\x10'; }, -300, "byte 67 is 0x10, not 0x00"},
      {[](WaveformProgram& p) { p.sequences[0].pattern = 1; }, nullptr, -300,
       "sequence 0 names pattern 1 of 1"},
      {[](WaveformProgram& p) { p.patterns[0].segments[0].flags = 0x08; }, nullptr, -300,
       "pattern 0 segment 0: flags 0x08 (0x78 must be clear)"},
      {[](WaveformProgram& p) { p.patterns[0].segments[0].flags = 0xC0; }, nullptr, -300,
       "pattern 0 segment 0: flags 0xC0 (0x78 must be clear)"},
      // Beyond a limit of the module.
      {[](WaveformProgram& p) { p.sequences.clear(); }, nullptr, -222,
       "0 sequences (allowed: 1 to 512)"},
      {[](WaveformProgram& p) {
         p.sequences.assign(513, {0, 1});
       },
       nullptr, -222, "513 sequences (allowed: 1 to 512)"},
      {[](WaveformProgram& p) { p.sequences[0].loops = 0; }, nullptr, -222,
       "sequence 0: loop count 0 (allowed: 1 to 1099511627776)"},
      {[](WaveformProgram& p) { p.sequences[0].loops = (uint64_t(1) << 40) + 1; }, nullptr, -222,
       "sequence 0: loop count 1099511627777 (allowed: 1 to 1099511627776)"},
      {[](WaveformProgram& p) { p.patterns[0].segments.assign(2048, p.patterns[0].segments[0]); },
       nullptr, -222, "2049 segments counting one more per pattern (allowed: 1 to 2048)"},
      {[](WaveformProgram& p) { p.patterns[0].segments[0].durationNs = 9; }, nullptr, -222,
       "pattern 0 segment 0: duration 9 ns (allowed: 10 to 10995116277750 ns)"},
      {[](WaveformProgram& p) { p.patterns[0].segments[0].durationNs = 10995116277751; }, nullptr,
       -222, "pattern 0 segment 0: duration 10995116277751 ns (allowed: 10 to 10995116277750 ns)"},
      {[](WaveformProgram& p) { p.patterns[0].segments[0].endMicrovolts = 11000000; }, nullptr,
       -222, "pattern 0 segment 0: end voltage 11000000 uV (allowed: -10 V to 10 V)"},
      {[](WaveformProgram& p) { p.patterns[0].initialMicrovolts = -10000001; }, nullptr, -222,
       "pattern 0: initial voltage -10000001 uV (allowed: -10 V to 10 V)"},
      {[](WaveformProgram& p) { p.patterns[0].segments[0] = {0, 100, 0, 0x01, 1, 0}; }, nullptr,
       -222, "pattern 0 segment 0: measurement interval 0 ns (allowed: 10 to 1342177280 ns)"},
      {[](WaveformProgram& p) { p.patterns[0].segments[0] = {0, 100, 0, 0x02, 1, 1342177281}; },
       nullptr, -222,
       "pattern 0 segment 0: measurement interval 1342177281 ns (allowed: 10 to 1342177280 ns)"},
      {[](WaveformProgram& p) {
         p.patterns[0].segments[0] = {0, 100, 0, 0x01, 4194305, 1342177280};
       },
       nullptr, -222,
       "pattern 0 segment 0: averaging time 20971525 ns (allowed: up to 20971520 ns and up to the "
       "interval)"},
      {[](WaveformProgram& p) { p.patterns[0].segments[0] = {0, 100, 0, 0x05, 3, 10}; }, nullptr,
       -222,
       "pattern 0 segment 0: averaging time 15 ns (allowed: up to 20971520 ns and up to the "
       "interval)"},
      // Where the first violation lies.
      {[](WaveformProgram& p) {
         p.patterns[0].segments.push_back({0, 9, 0, 0, 0, 0});
       },
       nullptr, -222, "pattern 0 segment 1: duration 9 ns (allowed: 10 to 10995116277750 ns)"},
      {[](WaveformProgram& p) {
         p.patterns.push_back({false, 10000001, {}});
       },
       nullptr, -222, "pattern 1: initial voltage 10000001 uV (allowed: -10 V to 10 V)"},
  };
  for (const Case& c : cases) {
    WaveformProgram program = exampleProgram();
    if (c.program) c.program(program);
    std::string image = encodeImage(program);
    if (c.image) c.image(image);
    loadImage(101, image);
    EXPECT_EQ(statusByte(), 0x30) << c.text;
    std::string line = "QJLV 101," + std::to_string(image.size());
    std::string kind = c.code == -300 ? "Device-specific error" : "Data out of range";
    EXPECT_EQ(drainErrors(),
              std::vector<std::string>{std::to_string(c.code) + ",\"" + kind +
                                       "; waveform image: " + c.text + "; " + line + "\"\n"});
    EXPECT_EQ(download(101), kExample) << c.text;
  }
}

}  // namespace
}  // namespace tavsim_test
