// The file operations through the exported functions: the setup text file exported and
// imported again, the expanded waveform export, the names of the text files, and the binary
// export with one file of the channel's waveform image per channel object. Each test writes
// into a folder of its own.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "session_fixture.h"
#include "support/pointer_text.h"
#include "support/text_files.h"

namespace session_test {
namespace {

// Bytes written as hexadecimal pairs separated by blanks.
std::string hexBytes(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3) {
    bytes.push_back(static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

const std::string kZeros = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

// One sequence of "p" (initial 0 V, one vector of 1000 ns to 1 V) with loop count 3.
const std::string kImageOfP =
    hexBytes("01 01 00 00" + kZeros + " 00 00 00 01" + kZeros +
             " 00 00 00 00 00 00 00 03"  // pattern 0, 3 loops
             " 00 00 00 01" +
             kZeros +
             " 00 01 00 00 00 00"                                            // 1 segment, from 0 V
             " 00 0F 42 40 00 00 00 00 03 E8 00 00 00 00 00 00 00 00 00 00"  // to 1 V in 1000 ns
    );

// Two sequences: "q" (initial -1 V, one vector of 2000 ns to 0.5 V) twice, then "p" 2^40 times.
const std::string kImageOfQAndP =
    hexBytes("01 01 00 00" + kZeros + " 00 00 00 02" + kZeros +
             " 00 00 00 00 00 00 00 02"  // pattern 0, 2 loops
             " 00 01 01 00 00 00 00 00"  // pattern 1, 2^40 loops
             " 00 00 00 02" +
             kZeros +
             " 00 01 FF F0 BD C0"
             " 00 07 A1 20 00 00 00 00 07 D0 00 00 00 00 00 00 00 00 00 00"
             " 00 01 00 00 00 00"
             " 00 0F 42 40 00 00 00 00 03 E8 00 00 00 00 00 00 00 00 00 00");

class BinaryExportTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
    ASSERT_EQ(TAVRO_addVector("p", 1e-6, 1.0), 0);
    ASSERT_EQ(TAVRO_createPattern("q", -1.0), 0);
    ASSERT_EQ(TAVRO_addVector("q", 2e-6, 0.5), 0);
  }

  // Opens a session and puts the channels in the FastIV mode, so that they take part in a run.
  void fastIv(std::vector<int> channels) {
    ASSERT_EQ(openSession(), 0);
    for (int channel : channels) {
      ASSERT_EQ(TAVRO_setOperationMode(channel, TAVRO_OPERATION_MODE_FASTIV), 0);
    }
  }

  TemporaryFolder folder;
};

TEST_F(BinaryExportTest, WritesEachChannelsImageIntoAFileOfItsOwn) {
  fastIv({102, 101});
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  ASSERT_EQ(TAVRO_addSequence(102, "q", 2.0), 0);
  ASSERT_EQ(TAVRO_addSequence(102, "p", 1099511627776.0), 0);
  // An older, longer file of the name is replaced, not overwritten in part.
  if (std::FILE* old = std::fopen(folder.file("img_101").c_str(), "wb")) {
    std::fputs(std::string(200, 'x').c_str(), old);
    std::fclose(old);
  }
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportBinary(folder.file("img").c_str()), 0);
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"img_101", "img_102"}));
  EXPECT_EQ(folder.read("img_101"), kImageOfP);
  EXPECT_EQ(folder.read("img_101").size(), 94u);
  EXPECT_EQ(folder.read("img_102"), kImageOfQAndP);

  EXPECT_EQ(Vk_exportbinary(folder.file("short").c_str()), 0);
  EXPECT_EQ(folder.read("short_101"), kImageOfP);
  EXPECT_EQ(folder.read("short_102"), kImageOfQAndP);
  EXPECT_EQ(watch.newErrors(), "");
  EXPECT_EQ(watch.newWarnings(), "");
}

TEST_F(BinaryExportTest, WithoutChannelObjectsNothingIsWritten) {
  EXPECT_EQ(TAVRO_exportBinary(folder.file("img").c_str()), 0);
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  // Clearing deletes the channel objects.
  ASSERT_EQ(TAVRO_clear(), 0);
  EXPECT_EQ(TAVRO_exportBinary(folder.file("img").c_str()), 0);
  EXPECT_EQ(folder.fileNames(), std::vector<std::string>{});
}

TEST_F(BinaryExportTest, EmptyNameWritesFilesNamedAfterTheIdAlone) {
  // Without a session the channels are not active, and one sequence each makes them valid.
  ASSERT_EQ(TAVRO_addSequence(102, "p", 3.0), 0);
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  {
    CurrentFolder inside(folder.path());
    EXPECT_EQ(TAVRO_exportBinary(""), 0);
  }
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"_101", "_102"}));
  EXPECT_EQ(folder.read("_101"), kImageOfP);
  EXPECT_EQ(folder.read("_102"), kImageOfP);
}

TEST_F(BinaryExportTest, FileThatCannotBeOpenedIsNamedWithoutTheChannelId) {
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  const std::string name = (folder.path() / "missing" / "img").string();
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportBinary(name.c_str()), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(watch.newErrors(), errorEntry(-7, "TAVRO_exportBinary(\"" + name + "\");",
                                          "The file \"" + name + "\" cannot be opened."));
  EXPECT_EQ(folder.fileNames(), std::vector<std::string>{});
}

TEST_F(BinaryExportTest, ChannelThatFailsItsChecksLeavesAnEmptyFileAndEndsTheExport) {
  fastIv({101, 102, 201});
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  ASSERT_EQ(TAVRO_addSequence(201, "p", 3.0), 0);
  const std::string name = folder.file("img");
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportBinary(name.c_str()), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-7, "TAVRO_exportBinary(\"" + name + "\");",
                       "Channel 102: The number of sequences = 0 is invalid. The value must be 1 "
                       "<= the number of sequences <= 512."));
  EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"img_101", "img_102"}));
  EXPECT_EQ(folder.read("img_101"), kImageOfP);
  EXPECT_EQ(folder.read("img_102"), "");
}

TEST_F(BinaryExportTest, NullFileNameIsRefusedUnderTheBareFunctionName) {
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3.0), 0);
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportBinary(nullptr), TAVRO_ERROR_ILLEGAL_STRING);
  EXPECT_EQ(Vk_exportbinary(nullptr), TAVRO_ERROR_ILLEGAL_STRING);
  const std::string message = "fileName = " + kNull + " is an illegal pointer.";
  EXPECT_EQ(watch.newErrors(), errorEntry(-2, "TAVRO_exportBinary", message) +
                                   errorEntry(-2, "Vk_exportbinary", message));
}

// ---- the text files --------------------------------------------------------------------------

// The three text-file operations under both names.
struct TextOperation {
  const char* name;
  const char* shortName;
  int (*longForm)(const char*);
  int (*shortForm)(const char*);
};
const TextOperation kTextOperations[] = {
    {"TAVRO_exportAscii", "Vk_exportascii", TAVRO_exportAscii, Vk_exportascii},
    {"TAVRO_importAscii", "Vk_importascii", TAVRO_importAscii, Vk_importascii},
    {"TAVRO_exportAscii2", "Vk_exportascii2", TAVRO_exportAscii2, Vk_exportascii2},
};

class TextFileTest : public SessionTest {
 protected:
  // A setup of two patterns with negative voltages, every kind of event, values that round at
  // their last decimal, and two channels.
  void buildSetup() {
    ASSERT_EQ(TAVRO_createPattern("wave", -1.5), 0);
    const double deltaTimes[] = {1e-8, 2.5e-7, 1e-6, 4e-8};
    const double voltages[] = {0.000001, -2.123456, 9.999999, -0.000001};
    ASSERT_EQ(TAVRO_addVectors("wave", deltaTimes, voltages, 4), 0);
    ASSERT_EQ(TAVRO_setMeasureEvent("wave", "m", 1e-8, 3, 1e-7, 5e-8, 12001), 0);
    ASSERT_EQ(TAVRO_setMeasureEvent("wave", "single", 9e-7, 1, 1e-8, 0.0, 12000), 0);
    ASSERT_EQ(TAVRO_setRangeEvent("wave", "r", 3e-8, 6005), 0);
    ASSERT_EQ(TAVRO_setTriggerOutEvent("wave", "t", 0.0, 0.0), 0);
    ASSERT_EQ(TAVRO_setTriggerOutEvent("wave", "t2", 5e-7, 3.3e-7), 0);
    ASSERT_EQ(TAVRO_createPattern("flat", 0.25), 0);
    ASSERT_EQ(TAVRO_addVector("flat", 1e-3, 0.25), 0);
    ASSERT_EQ(TAVRO_addSequence(201, "flat", 1099511627776.0), 0);
    ASSERT_EQ(TAVRO_addSequence(101, "wave", 3.0), 0);
    ASSERT_EQ(TAVRO_addSequence(101, "flat", 1.0), 0);
    ASSERT_EQ(TAVRO_addSequence(101, "wave", 2.0), 0);
  }

  // A file's text with the platform's text-mode line ends turned back into "\n".
  std::string text(const std::string& name) const { return fromTextMode(folder.read(name)); }

  void writeBytes(const std::string& name, const std::string& bytes) const {
    std::FILE* file = std::fopen(folder.file(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }

  TemporaryFolder folder;
};

TEST_F(TextFileTest, ASetupExportedAndImportedExportsTheSameBytesAgain) {
  buildSetup();
  QueueWatch watch;
  ASSERT_EQ(TAVRO_exportAscii(folder.file("setup").c_str()), 0);
  const std::string exported = text("setup.csv");
  EXPECT_EQ(exported.rfind("#Pattern,#Event,#Name,#Time,#Voltage\n,,flat,0.000000000,0.250000\n"
                           ",,,0.001000000,0.250000\n",
                           0),
            0u)
      << exported;
  EXPECT_NE(exported.find("#Channel,#Id,#Pattern,#Loop\n,101,wave,3\n,,flat,1\n,,wave,2\n"
                          "#Channel,#Id,#Pattern,#Loop\n,201,flat,1099511627776\n"),
            std::string::npos)
      << exported;

  ASSERT_EQ(TAVRO_clear(), 0);
  ASSERT_EQ(TAVRO_importAscii(folder.file("setup").c_str()), 0);
  ASSERT_EQ(Vk_exportascii(folder.file("again.csv").c_str()), 0);
  EXPECT_EQ(folder.read("again.csv"), folder.read("setup.csv"));
  EXPECT_EQ(watch.newErrors(), "");
  EXPECT_EQ(watch.newWarnings(), "");

  // The import replaced the setup rather than adding to it.
  ASSERT_EQ(Vk_importascii(folder.file("setup.csv").c_str()), 0);
  ASSERT_EQ(TAVRO_exportAscii(folder.file("third").c_str()), 0);
  EXPECT_EQ(folder.read("third.csv"), folder.read("setup.csv"));
}

TEST_F(TextFileTest, FilesWithWindowsOrPosixLineEndsImportAlike) {
  buildSetup();
  ASSERT_EQ(TAVRO_exportAscii(folder.file("setup").c_str()), 0);
  const std::string lines = text("setup.csv");
  std::string crlf;
  for (char c : lines) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  writeBytes("lf.csv", lines);
  writeBytes("crlf.csv", crlf);
  for (const char* name : {"lf.csv", "crlf.csv"}) {
    ASSERT_EQ(TAVRO_clear(), 0);
    EXPECT_EQ(TAVRO_importAscii(folder.file(name).c_str()), 0) << name;
    ASSERT_EQ(TAVRO_exportAscii(folder.file("back").c_str()), 0);
    EXPECT_EQ(text("back.csv"), lines) << name;
  }
}

TEST_F(TextFileTest, RefusedRowsAreRecordedUnderTheirOperationAndTheImportGoesOn) {
  writeBytes("rows.csv",
             "#Pattern,#Event,#Name,#Time,#Voltage\n"
             ",,p,0.000000000,0.000000\n"
             ",,,0.000000010,1.500000\n"
             ",,,0.000000020,1.000000\n"
             "#Pattern,#Event,#Name,#Time,#Voltage\n"
             ",,p,0.000000000,0.000000\n"
             "#Channel,#Id,#Pattern,#Loop\n"
             ",101,missing,1\n"
             ",,p,2\n");
  ASSERT_EQ(TAVRO_setWarningLevel(TAVRO_WARNING_LEVEL_3), 0);
  EXPECT_EQ(TAVRO_importAscii(folder.file("rows").c_str()), 0);
  EXPECT_EQ(errorSummary(),
            errorEntry(-12, "(\"p\", 0.0000000000);", "Pattern \"p\" already exists.") +
                errorEntry(-10, "(101, \"missing\", 1.0000000000);",
                           "Pattern \"missing\" is not found."));
  // The import's clear reset the warning level.
  int level = 0;
  ASSERT_EQ(TAVRO_getWarningLevel(&level), 0);
  EXPECT_EQ(level, TAVRO_WARNING_LEVEL_2);
  ASSERT_EQ(TAVRO_exportAscii(folder.file("back").c_str()), 0);
  EXPECT_EQ(text("back.csv"),
            "#Pattern,#Event,#Name,#Time,#Voltage\n"
            ",,p,0.000000000,0.000000\n"
            ",,,0.000000010,1.500000\n"
            ",,,0.000000020,1.000000\n"
            "#Channel,#Id,#Pattern,#Loop\n"
            ",101,p,2\n");
}

TEST_F(TextFileTest, AStructuralErrorLeavesAnEmptyEngineAndOneError) {
  buildSetup();
  writeBytes("bad.csv",
             "#Pattern,#Event,#Name,#Time,#Voltage\n"
             ",,p,0.000000000,0.000000\n"
             "#Pattern,#Event,#Name,#Time,#Voltage\n"
             ",,q,0.000000010,0.000000\n");
  const std::string name = folder.file("bad");
  EXPECT_EQ(TAVRO_importAscii(name.c_str()), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(errorSummary(),
            errorEntry(-7, "TAVRO_importAscii(\"" + name + "\");", "Internal error occurs."));
  ASSERT_EQ(TAVRO_exportAscii(folder.file("empty").c_str()), 0);
  EXPECT_EQ(folder.read("empty.csv"), "");
}

TEST_F(TextFileTest, TextFileNamesEndInCsv) {
  const struct {
    const char* given;
    const char* written;
  } cases[] = {
      {"setup", "setup.csv"}, {"setup.csv", "setup.csv"}, {"setup.CSV", "setup.CSV.csv"},
      {"csv", "csv.csv"},     {".csv", ".csv"},
  };
  for (const auto& c : cases) {
    TemporaryFolder inside;
    {
      CurrentFolder current(inside.path());
      EXPECT_EQ(TAVRO_exportAscii(c.given), 0) << c.given;
      EXPECT_EQ(TAVRO_exportAscii2(c.given), 0) << c.given;
      EXPECT_EQ(TAVRO_importAscii(c.given), 0) << c.given;
    }
    EXPECT_EQ(inside.fileNames(), std::vector<std::string>{c.written}) << c.given;
  }
}

TEST_F(TextFileTest, RefusedNamesAndFilesThatCannotBeOpened) {
  ASSERT_EQ(TAVRO_createPattern("kept", 0.0), 0);
  const std::string missing = (folder.path() / "none" / "setup").string();
  // A folder is no file to read or write (POSIX would open it for reading).
  ASSERT_TRUE(std::filesystem::create_directory(folder.path() / "dir.csv"));
  const struct {
    std::string given;
    int code;
    std::string message;
  } cases[] = {
      {"", -2, "A file name must be specified."},
      {"data/", -7, "The file name = \"data/\" is invalid."},
      {"C:", -7, "The file name = \"C:\" is invalid."},
      {"dir\\", -7, "The file name = \"dir\\\" is invalid."},
      {missing, -7, "The file \"" + missing + ".csv\" cannot be opened."},
      {folder.file("dir"), -7, "The file \"" + folder.file("dir.csv") + "\" cannot be opened."},
  };
  for (const TextOperation& operation : kTextOperations) {
    for (const auto& c : cases) {
      QueueWatch watch;
      EXPECT_EQ(operation.longForm(c.given.c_str()), c.code) << operation.name << c.given;
      EXPECT_EQ(
          watch.newErrors(),
          errorEntry(c.code, std::string(operation.name) + "(\"" + c.given + "\");", c.message));
    }
  }
  // A file that cannot be opened stops the import before it clears anything.
  ASSERT_EQ(TAVRO_exportAscii(folder.file("after").c_str()), 0);
  EXPECT_EQ(text("after.csv"),
            "#Pattern,#Event,#Name,#Time,#Voltage\n,,kept,0.000000000,0.000000\n");
}

// Only a regular file is imported: a device or a link to one cannot be opened, and the setup
// stays.
class RegularFileTest : public TextFileTest {
 protected:
  void SetUp() override {
    TextFileTest::SetUp();
    ASSERT_EQ(TAVRO_createPattern("kept", 0.0), 0);
  }

  void expectRefused(const std::string& name, const std::string& checked) {
    QueueWatch watch;
    EXPECT_EQ(TAVRO_importAscii(name.c_str()), TAVRO_ERROR_GENERAL) << name;
    EXPECT_EQ(watch.newErrors(), errorEntry(-7, "TAVRO_importAscii(\"" + name + "\");",
                                            "The file \"" + checked + "\" cannot be opened."));
    ASSERT_EQ(TAVRO_exportAscii(folder.file("after").c_str()), 0);
    EXPECT_EQ(text("after.csv"),
              "#Pattern,#Event,#Name,#Time,#Voltage\n,,kept,0.000000000,0.000000\n");
  }
};

// NUL is the null device on Windows, also with an extension; elsewhere it is a missing file.
TEST_F(RegularFileTest, ADeviceNameIsNotImported) {
  CurrentFolder inside(folder.path());
  expectRefused("NUL", "NUL.csv");
}

TEST_F(RegularFileTest, ALinkToADeviceIsNotImported) {
  std::error_code error;
  std::filesystem::create_symlink("/dev/null", folder.path() / "null.csv", error);
  if (error) GTEST_SKIP() << "no link to /dev/null here: " << error.message();
  expectRefused(folder.file("null"), folder.file("null.csv"));
}

// A file that takes no byte, a link to /dev/full, fails each export: the setup file and the
// binary image when the close meets the failure, the expanded waveform (over 64 KiB) at a
// write in the middle. Without such links (Windows) the writers' own tests cover it.
TEST_F(TextFileTest, ExportsThatCannotBeWrittenAreReported) {
  std::error_code error;
  for (const char* name : {"full.csv", "img_101"}) {
    if (!error) std::filesystem::create_symlink("/dev/full", folder.path() / name, error);
  }
  if (error || !std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no link to /dev/full here: " << error.message();
  }
  ASSERT_EQ(TAVRO_createPattern("p", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("p", 1e-6, 1.0), 0);
  ASSERT_EQ(TAVRO_addSequence(101, "p", 3000.0), 0);
  const std::string full = folder.file("full");
  const std::string img = folder.file("img");
  const struct {
    const char* operation;
    int (*run)(const char*);
    std::string given;
    std::string named;
  } cases[] = {
      {"TAVRO_exportAscii", TAVRO_exportAscii, full, full + ".csv"},
      {"TAVRO_exportAscii2", TAVRO_exportAscii2, full, full + ".csv"},
      {"TAVRO_exportBinary", TAVRO_exportBinary, img, img},
  };
  for (const auto& c : cases) {
    QueueWatch watch;
    EXPECT_EQ(c.run(c.given.c_str()), TAVRO_ERROR_GENERAL) << c.operation;
    EXPECT_EQ(watch.newErrors(), errorEntry(-7, std::string(c.operation) + "(\"" + c.given + "\");",
                                            "The file \"" + c.named + "\" cannot be written."));
  }
}

// A setup whose names would not come back as written is refused before the file is opened, so
// a file of that name keeps what it held; names that fit exactly are written and read back.
TEST_F(TextFileTest, TheSetupFileHoldsOnlyNamesThatReadBack) {
  ASSERT_EQ(TAVRO_createPattern("keep", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("keep", 1e-6, 1.0), 0);
  const std::string name = folder.file("names");
  ASSERT_EQ(TAVRO_exportAscii(name.c_str()), 0);
  const std::string before = folder.read("names.csv");
  ASSERT_NE(before, "");
  ASSERT_EQ(TAVRO_createPattern("a,b", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("a,b", 1e-6, 1.0), 0);
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportAscii(name.c_str()), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-7, "TAVRO_exportAscii(\"" + name + "\");",
                       "Pattern \"a,b\" cannot be written: its name contains \",\"."));
  EXPECT_EQ(folder.read("names.csv"), before);

  // Rows of 126 characters: ",,<103 characters>,0.000000000,0.000000" and the trigger-out
  // event's ",,<87 characters>,0.000000000,,,,0.000000,,0.000000010".
  ASSERT_EQ(TAVRO_clear(), 0);
  const std::string pattern(103, 'p');
  ASSERT_EQ(TAVRO_createPattern(pattern.c_str(), 0.0), 0);
  ASSERT_EQ(TAVRO_addVector(pattern.c_str(), 1e-6, 1.0), 0);
  ASSERT_EQ(TAVRO_setTriggerOutEvent(pattern.c_str(), std::string(87, 't').c_str(), 0.0, 1e-8), 0);
  ASSERT_EQ(TAVRO_addSequence(101, pattern.c_str(), 2.0), 0);
  ASSERT_EQ(TAVRO_exportAscii(name.c_str()), 0);
  ASSERT_EQ(TAVRO_importAscii(name.c_str()), 0);
  ASSERT_EQ(TAVRO_exportAscii(folder.file("again").c_str()), 0);
  EXPECT_EQ(folder.read("again.csv"), folder.read("names.csv"));
  EXPECT_NE(folder.read("again.csv").find(pattern), std::string::npos);
  EXPECT_EQ(watch.newErrors(), "");
}

// The export meets the failures in the file's own order: channel 101, which cannot be
// downloaded, ends it after the patterns' blocks, before channel 2147483647's row of 127
// characters would be refused.
TEST_F(TextFileTest, AChannelThatCannotBeDownloadedEndsTheExportBeforeALaterRow) {
  const std::string pattern(101, 'p');
  ASSERT_EQ(TAVRO_createPattern(pattern.c_str(), 0.0), 0);
  ASSERT_EQ(TAVRO_addVector(pattern.c_str(), 1e-8, 1.0), 0);
  ASSERT_EQ(TAVRO_createPattern("high", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("high", 1e-8, 11.0), 0);
  ASSERT_EQ(TAVRO_addSequence(101, "high", 1.0), 0);
  ASSERT_EQ(TAVRO_addSequence(2147483647, pattern.c_str(), 1099511627776.0), 0);
  const std::string name = folder.file("order");
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportAscii(name.c_str()), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(watch.newErrors(),
            errorEntry(-7, "TAVRO_exportAscii(\"" + name + "\");",
                       "Vector on pattern \"high\". voltage = 11.0000000000 is invalid. The "
                       "value must be -10.0000000000 <= voltage < = 10.0000000000."));
  EXPECT_EQ(text("order.csv"),
            "#Pattern,#Event,#Name,#Time,#Voltage\n,,high,0.000000000,0.000000\n"
            ",,,0.000000010,11.000000\n"
            "#Pattern,#Event,#Name,#Time,#Voltage\n,," +
                pattern + ",0.000000000,0.000000\n,,,0.000000010,1.000000\n");
}

TEST_F(TextFileTest, NullFileNameIsRefusedUnderTheBareFunctionName) {
  const std::string message = "fileName = " + kNull + " is an illegal pointer.";
  for (const TextOperation& operation : kTextOperations) {
    QueueWatch watch;
    EXPECT_EQ(operation.longForm(nullptr), TAVRO_ERROR_ILLEGAL_STRING);
    EXPECT_EQ(operation.shortForm(nullptr), TAVRO_ERROR_ILLEGAL_STRING);
    EXPECT_EQ(watch.newErrors(), errorEntry(-2, operation.name, message) +
                                     errorEntry(-2, operation.shortName, message));
  }
}

TEST_F(TextFileTest, TheExpandedWaveformUnrollsEveryChannel) {
  ASSERT_EQ(TAVRO_createPattern("P", 0.0), 0);
  ASSERT_EQ(TAVRO_addVector("P", 1e-7, 1.0), 0);
  ASSERT_EQ(TAVRO_addSequence(101, "P", 2.0), 0);
  EXPECT_EQ(TAVRO_exportAscii2(folder.file("wave").c_str()), 0);
  const std::string expected =
      "#Channel,,,,,#Time,#Voltage\n101\n#Sequence,#Loop,#Loops,#Pattern\n"
      "0,0,2,P,,0.000000000,0.000000\n,,,,,0.000000100,1.000000\n"
      ",1,2,P,,0.000000100,0.000000\n,,,,,0.000000200,1.000000\n";
  EXPECT_EQ(text("wave.csv"), expected);
  EXPECT_EQ(Vk_exportascii2(folder.file("short.csv").c_str()), 0);
  EXPECT_EQ(text("short.csv"), expected);

  // A channel that fails its checks ends the export after the blocks before it.
  ASSERT_EQ(TAVRO_addSequence(102, "P", 0.0), TAVRO_ERROR_ILLEGAL_PARAMETER);
  QueueWatch watch;
  EXPECT_EQ(TAVRO_exportAscii2(folder.file("failed").c_str()), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(text("failed.csv"), expected);
  EXPECT_NE(watch.newErrors().find("Channel 102: The number of total vectors"), std::string::npos);
}

}  // namespace
}  // namespace session_test
