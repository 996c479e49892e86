// The list variants of addSequences and getMeasureEvents through the exported interface: name
// lists as SAFEARRAYs of BSTR (built with the platform's own OLE Automation functions: natively
// our stand-in, under Wine Wine's oleaut32) and as blocks of fixed-width records. A channel's
// measurement events need no session, so most tests lay sequences onto a channel without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "support/ole_text.h"
#include "support/pointer_text.h"
#include "support/queue_watch.h"
#include "tavro.h"
#include "tavro_oleaut.h"

namespace {

constexpr int kChannel = 101;

// A pattern of 1 µs with one measurement event of two points at its start.
void makePattern(const std::string& name, const char* event) {
  ASSERT_EQ(TAVRO_createPattern(name.c_str(), 0.0), 0);
  ASSERT_EQ(TAVRO_addVector(name.c_str(), 1e-6, 0.0), 0);
  ASSERT_EQ(TAVRO_setMeasureEvent(name.c_str(), event, 0.0, 2, 1e-7, 0.0, TAVRO_RAW_DATA_DISABLED),
            0);
}

// The channel's measurement events as "pattern/event/cycle/loop", read with the plain query.
std::vector<std::string> measureEvents(int channel) {
  int total = 0;
  if (TAVRO_getMeasureEventSize(channel, &total) != 0 || total <= 0) return {};
  const size_t n = static_cast<size_t>(total);
  std::vector<std::vector<char>> buffers(2 * n, std::vector<char>(40000));
  std::vector<char*> patterns;
  std::vector<char*> events;
  for (size_t i = 0; i < n; ++i) {
    patterns.push_back(buffers[i].data());
    events.push_back(buffers[n + i].data());
  }
  std::vector<int> cycles(n), counts(n), offsets(n), sizes(n);
  std::vector<double> loops(n);
  int size = total;
  if (TAVRO_getMeasureEvents(channel, 0, &size, patterns.data(), events.data(), cycles.data(),
                             loops.data(), counts.data(), offsets.data(), sizes.data()) != 0) {
    return {"failed"};
  }
  std::vector<std::string> list;
  for (size_t i = 0; i < n; ++i) {
    list.push_back(std::string(patterns[i]) + "/" + events[i] + "/" + std::to_string(cycles[i]) +
                   "/" + std::to_string(static_cast<int>(loops[i])));
  }
  return list;
}

// A one-dimensional SAFEARRAY of BSTR made as a Visual Basic or LabVIEW caller makes one:
// SafeArrayCreate with one bound, each text made with SysAllocString and stored with
// SafeArrayPutElement (which keeps a copy). The destructor expects the array to be free again:
// neither locked nor accessed.
class NameArray {
 public:
  explicit NameArray(const std::vector<std::string>& names, LONG lowerBound = 0)
      : lowerBound(lowerBound) {
    SAFEARRAYBOUND bound = {static_cast<ULONG>(names.size()), lowerBound};
    array = SafeArrayCreate(VT_BSTR, 1, &bound);
    for (size_t i = 0; i < names.size(); ++i) {
      std::vector<OLECHAR> units;
      for (unsigned char c : names[i]) units.push_back(static_cast<OLECHAR>(c));
      units.push_back(0);
      put(static_cast<LONG>(i), SysAllocString(units.data()));
    }
  }
  ~NameArray() { EXPECT_EQ(SafeArrayDestroy(array), S_OK); }
  NameArray(const NameArray&) = delete;
  NameArray& operator=(const NameArray&) = delete;

  SAFEARRAY** handle() { return &array; }
  ULONG locks() const { return array->cLocks; }

  // Stores a text at position i (index lowerBound + i) and frees the caller's copy.
  void put(LONG i, BSTR text) {
    LONG index = lowerBound + i;
    EXPECT_EQ(SafeArrayPutElement(array, &index, text), S_OK);
    SysFreeString(text);
  }
  std::u32string units(LONG i) const {
    LONG index = lowerBound + i;
    BSTR copy = nullptr;
    EXPECT_EQ(SafeArrayGetElement(array, &index, &copy), S_OK);
    std::u32string result = unitsOf(copy);
    SysFreeString(copy);
    return result;
  }
  std::string operator[](LONG i) const {
    std::string bytes;
    for (char32_t unit : units(i)) bytes.push_back(static_cast<char>(unit));
    return bytes;
  }
  // Every element's text.
  std::vector<std::string> texts() const {
    std::vector<std::string> all;
    for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) all.push_back((*this)[i]);
    return all;
  }

 private:
  LONG lowerBound;
  SAFEARRAY* array;
};

// A block of fixed-width records as the Vk_ variants take it: each a 16-bit length, then a text
// field of nameLength bytes. Allocated to its exact size, so that the sanitizer build sees any
// access outside it. Unused bytes hold 0xAA.
class RecordBlock {
 public:
  RecordBlock(int count, int nameLength)
      : nameLength(nameLength), bytes(static_cast<size_t>(count) * (nameLength + 2), '\xAA') {}

  // The address the variants take: the first record's text.
  char* first() { return bytes.data() + 2; }
  char* text(int i) { return first() + i * (nameLength + 2); }
  uint16_t length(int i) {
    uint16_t value;
    std::memcpy(&value, text(i) - 2, sizeof value);
    return value;
  }
  // A text with its zero byte (none when it fills the field) and a length field.
  void set(int i, const std::string& name, uint16_t lengthField) {
    std::memcpy(text(i) - 2, &lengthField, sizeof lengthField);
    std::memcpy(text(i), name.c_str(), std::min(name.size() + 1, static_cast<size_t>(nameLength)));
  }
  const std::vector<char>& all() const { return bytes; }

 private:
  int nameLength;
  std::vector<char> bytes;
};

class ListVariantsTest : public ::testing::Test {
 protected:
  ListVariantsTest() {
    TAVRO_clear();
    makePattern("pulse", "A");
    makePattern("ramp", "B");
    watch = QueueWatch();
  }
  void TearDown() override { TAVRO_clear(); }

  // pulse once, ramp twice, pulse once: the events pulse/A/0/0, ramp/B/0/0, ramp/B/0/1,
  // pulse/A/1/0.
  void addFourEvents() {
    const char* names[] = {"pulse", "ramp", "pulse"};
    const double loops[] = {1.0, 2.0, 1.0};
    ASSERT_EQ(TAVRO_addSequences(kChannel, names, loops, 3), 0);
  }

  // TAVRO_getMeasureEvents2 of *size events from offset into the two lists.
  int measureEvents2(int offset, int* size, NameArray& patternNames, NameArray& eventNames) {
    return TAVRO_getMeasureEvents2(kChannel, offset, size, patternNames.handle(),
                                   eventNames.handle(), cycles, loops, counts, offsets, sizes);
  }

  QueueWatch watch;
  // Outputs of the measure-event queries, for up to eight events.
  int cycles[8] = {};
  double loops[8] = {};
  int counts[8] = {};
  int offsets[8] = {};
  int sizes[8] = {};
};

const std::vector<std::string> kFourEvents = {"pulse/A/0/0", "ramp/B/0/0", "ramp/B/0/1",
                                              "pulse/A/1/0"};

TEST_F(ListVariantsTest, AddSequences2TakesAListBuiltLikeAVisualBasicCaller) {
  NameArray names({"pulse", "ramp", "pulse"});
  const double loopCounts[] = {1.0, 2.0, 1.0};
  ASSERT_EQ(TAVRO_addSequences2(kChannel, names.handle(), loopCounts, 3), 0);
  EXPECT_EQ(measureEvents(kChannel), kFourEvents);
  EXPECT_EQ(names.locks(), 0u);
  EXPECT_EQ(names[1], "ramp");
  EXPECT_EQ(watch.newErrors(), "");
}

TEST_F(ListVariantsTest, AddSequences2RecordsUnderTheOrdinaryNameAndKeepsEarlierElements) {
  NameArray names({"pulse", "nothing", "ramp"});
  const double loopCounts[] = {1.0, 1.0, 1.0};
  EXPECT_EQ(TAVRO_addSequences2(kChannel, names.handle(), loopCounts, 3),
            TAVRO_ERROR_PATTERN_NOT_FOUND);
  const std::string errors = watch.newErrors();
  EXPECT_EQ(errors.rfind("-10: Error in TAVRO_addSequences(101, \"", 0), 0u) << errors;
  EXPECT_NE(errors.find(", " + pointerText(loopCounts) +
                        ", 3);\n\tPattern \"nothing\" is not "
                        "found.\n"),
            std::string::npos)
      << errors;
  EXPECT_EQ(measureEvents(kChannel), std::vector<std::string>{"pulse/A/0/0"});
  EXPECT_EQ(names.locks(), 0u);
}

TEST_F(ListVariantsTest, SafeArrayListsThatCannotBeReadAreRefusedBeforeTheOperation) {
  NameArray shortList({"pulse", "ramp"});
  NameArray fromOne({"pulse", "ramp", "pulse"}, 1);
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 3);
  SAFEARRAY* none = nullptr;
  const double loopCounts[] = {1.0, 1.0, 1.0};
  struct Case {
    SAFEARRAY** handle;
    std::string message;
  } cases[] = {
      {nullptr, "patternNames = " + kNull + " is an illegal pointer."},
      {&none, "*patternNames = " + kNull + " is an illegal pointer."},
      {&numbers, "*patternNames is not a one-dimensional SAFEARRAY of BSTR."},
      {shortList.handle(),
       "*patternNames holds 2 elements from index 0 on; the indices 0 to 2 are needed."},
      {fromOne.handle(),
       "*patternNames holds 3 elements from index 1 on; the indices 0 to 2 are needed."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TAVRO_addSequences2(kChannel, c.handle, loopCounts, 3), TAVRO_ERROR_GENERAL);
    EXPECT_EQ(watch.newErrors(),
              session_test::errorEntry(-7,
                                       "TAVRO_addSequences(101, \"" + pointerText(c.handle) +
                                           "\", " + pointerText(loopCounts) + ", 3);",
                                       c.message));
  }
  EXPECT_EQ(measureEvents(kChannel), std::vector<std::string>{});
  EXPECT_EQ(shortList.locks(), 0u);
  EXPECT_EQ(SafeArrayDestroy(numbers), S_OK);

  // An array that cannot take one more lock.
  NameArray locked({"pulse", "ramp", "pulse"});
  while (SafeArrayLock(*locked.handle()) == S_OK) {
  }
  EXPECT_EQ(TAVRO_addSequences2(kChannel, locked.handle(), loopCounts, 3), TAVRO_ERROR_GENERAL);
  EXPECT_NE(watch.newErrors().find("\n\t*patternNames cannot be locked (HRESULT 0x8000FFFF).\n"),
            std::string::npos);
  while (locked.locks() > 0) SafeArrayUnlock(*locked.handle());

  // The pattern-name list is read and locked first; the refused event-name list leaves it free.
  addFourEvents();
  NameArray patternNames({"", ""});
  int size = 2;
  EXPECT_EQ(TAVRO_getMeasureEvents2(kChannel, 0, &size, patternNames.handle(), &none, cycles, loops,
                                    counts, offsets, sizes),
            TAVRO_ERROR_GENERAL);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(patternNames.locks(), 0u);
  const std::string errors = watch.newErrors();
  EXPECT_EQ(errors.rfind("-7: Error in TAVRO_getMeasureEvents2(101, 0, " + pointerText(&size), 0),
            0u)
      << errors;
  EXPECT_NE(errors.find("\n\t*eventNames = " + kNull + " is an illegal pointer.\n"),
            std::string::npos)
      << errors;
}

TEST_F(ListVariantsTest, NarrowTextsEndAtAUnitWithAZeroLowByteOrAfter32767Units) {
  const std::string longName(32767, 'q');
  makePattern(longName, "L");
  NameArray names({"", "", ""});
  names.put(0, makeUnits({'r', 'a', 'm', 'p', 0x0100, 'x'}));
  names.put(1, makeText(std::string(40000, 'q')));
  names.put(2, makeUnits({'p', 'u', 'l', 's', 'e', 0, 'y'}));
  const double loopCounts[] = {1.0, 1.0, 1.0};
  ASSERT_EQ(TAVRO_addSequences2(kChannel, names.handle(), loopCounts, 3), 0);
  EXPECT_EQ(measureEvents(kChannel),
            (std::vector<std::string>{"ramp/B/0/0", longName + "/L/0/0", "pulse/A/0/0"}));
}

TEST_F(ListVariantsTest, CharactersOutsideAsciiComeBackAsTheyWent) {
  makePattern("caf\xE9", "\xE9v");
  NameArray names({"caf\xE9"});
  const double loopCount = 1.0;
  ASSERT_EQ(TAVRO_addSequences2(kChannel, names.handle(), &loopCount, 1), 0);
  NameArray patternNames({""});
  NameArray eventNames({""});
  int size = 1;
  ASSERT_EQ(measureEvents2(0, &size, patternNames, eventNames), 0);
  EXPECT_EQ(patternNames.units(0), U"caf\u00E9");
  EXPECT_EQ(eventNames.units(0), U"\u00E9v");
}

TEST_F(ListVariantsTest, GetMeasureEvents2ReplacesTheElementsOfTheReturnedEvents) {
  addFourEvents();
  // Elements shorter than the names to come (empty here) still get them whole.
  NameArray patternNames({"", "x", "", "spare", "spare"});
  NameArray eventNames({"", "", "", "spare", "spare"});
  int size = 3;
  ASSERT_EQ(measureEvents2(1, &size, patternNames, eventNames), 0);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(patternNames.texts(),
            (std::vector<std::string>{"ramp", "ramp", "pulse", "spare", "spare"}));
  EXPECT_EQ(eventNames.texts(), (std::vector<std::string>{"B", "B", "A", "spare", "spare"}));
  EXPECT_EQ(cycles[2], 1);
  EXPECT_EQ(loops[1], 1.0);
  EXPECT_EQ(patternNames.locks(), 0u);
  EXPECT_EQ(eventNames.locks(), 0u);

  // Asked for more than there are: the positions past the returned count keep their texts.
  size = 5;
  ASSERT_EQ(measureEvents2(0, &size, patternNames, eventNames), 0);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(patternNames.texts(),
            (std::vector<std::string>{"pulse", "ramp", "ramp", "pulse", "spare"}));
  EXPECT_EQ(watch.newErrors(), "");
}

TEST_F(ListVariantsTest, VkAddsequencesReadsEachTextWithinItsRecord) {
  // Length fields are not read; a text that fills its field without a zero byte ends there,
  // also in the last record of the block.
  RecordBlock block(3, 5);
  block.set(0, "pulse", 0xFFFF);
  block.set(1, "ramp", 0);
  block.set(2, "pulse", 1);
  const double loopCounts[] = {1.0, 2.0, 1.0};
  ASSERT_EQ(Vk_addsequences(kChannel, block.first(), loopCounts, 3, 5), 0);
  EXPECT_EQ(measureEvents(kChannel), kFourEvents);
  EXPECT_EQ(block.length(0), 0xFFFF);
  EXPECT_EQ(watch.newErrors(), "");
}

TEST_F(ListVariantsTest, VkAddsequencesCounts) {
  RecordBlock block(1, 8);
  block.set(0, "pulse", 5);
  const double loopCount = 1.0;
  EXPECT_EQ(Vk_addsequences(kChannel, block.first(), &loopCount, 0, 8),
            TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(watch.newErrors(),
            session_test::errorEntry(
                -1, "Vk_addsequences(101, \"" + kNull + "\", " + pointerText(&loopCount) + ", 0);",
                "size = 0 must be greater than 0."));
  // No pointer array can be made for a negative count: -8, and no error entry.
  EXPECT_EQ(Vk_addsequences(kChannel, block.first(), &loopCount, -1, 8), TAVRO_ERROR_UNKNOWN);
  EXPECT_EQ(watch.newErrors(), "");
  // A text field must hold at least the zero byte.
  EXPECT_EQ(Vk_addsequences(kChannel, block.first(), &loopCount, 1, 0),
            TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_EQ(watch.newErrors(),
            session_test::errorEntry(-1,
                                     "Vk_addsequences(101, \"" + pointerText(block.first()) +
                                         "\", " + pointerText(&loopCount) + ", 1);",
                                     "nameLength = 0 must be greater than 0."));
  EXPECT_EQ(Vk_addsequences(kChannel, nullptr, &loopCount, 1, 8), TAVRO_ERROR_ILLEGAL_STRING);
  EXPECT_NE(watch.newErrors().find("\n\tpatternNames[0] = " + kNull + " is an illegal pointer.\n"),
            std::string::npos);
  EXPECT_EQ(measureEvents(kChannel), std::vector<std::string>{});
}

TEST_F(ListVariantsTest, VkGetmeevtsFillsRecordsAndTheirLengthsAndNothingBeyond) {
  addFourEvents();
  RecordBlock patternNames(5, 30);
  RecordBlock eventNames(5, 30);
  const std::vector<char> before = patternNames.all();
  int size = 3;
  ASSERT_EQ(Vk_getmeevts(kChannel, 1, &size, patternNames.first(), eventNames.first(), cycles,
                         loops, counts, offsets, sizes, 30),
            0);
  EXPECT_EQ(size, 3);
  // Texts 32 bytes apart; length fields at -2, 30 and 62 from the passed address.
  EXPECT_STREQ(patternNames.first(), "ramp");
  EXPECT_STREQ(patternNames.first() + 32, "ramp");
  EXPECT_STREQ(patternNames.first() + 64, "pulse");
  EXPECT_STREQ(eventNames.text(2), "A");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(eventNames.length(i), 1) << i;
  EXPECT_EQ(patternNames.length(0), 4);
  EXPECT_EQ(patternNames.length(2), 5);
  // Past the zero byte of each text, and in the records beyond the third, nothing changed.
  const std::vector<char>& after = patternNames.all();
  EXPECT_TRUE(std::equal(after.begin() + 2 + 5, after.begin() + 32, before.begin() + 2 + 5));
  EXPECT_TRUE(std::equal(after.begin() + 3 * 32, after.end(), before.begin() + 3 * 32));
}

TEST_F(ListVariantsTest, VkGetmeevtsCutsANameLongerThanItsField) {
  addFourEvents();
  RecordBlock patternNames(2, 4);
  RecordBlock eventNames(2, 4);
  int size = 2;
  ASSERT_EQ(Vk_getmeevts(kChannel, 0, &size, patternNames.first(), eventNames.first(), cycles,
                         loops, counts, offsets, sizes, 4),
            0);
  EXPECT_STREQ(patternNames.text(0), "pul");
  EXPECT_EQ(patternNames.length(0), 3);
  EXPECT_STREQ(patternNames.text(1), "ram");
  EXPECT_EQ(patternNames.length(1), 3);
  EXPECT_STREQ(eventNames.text(1), "B");
}

TEST_F(ListVariantsTest, AFailureAfterTheSizeCheckLeavesTheListsAsTheyWere) {
  addFourEvents();
  // Asking past the end warns at level 2; raised as an error, it fails the call after the names
  // were written into the buffers and leaves *size at its preset.
  ASSERT_EQ(TAVRO_treatWarningsAsErrors(TAVRO_WARNING_LEVEL_2), 0);
  NameArray patternNames({"a", "b", "c", "d", "e"});
  NameArray eventNames({"a", "b", "c", "d", "e"});
  int size = 5;
  EXPECT_EQ(measureEvents2(0, &size, patternNames, eventNames), TAVRO_ERROR_GENERAL);
  EXPECT_EQ(size, INT_MIN);
  EXPECT_EQ(patternNames.texts(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(eventNames.texts(), patternNames.texts());
  EXPECT_EQ(patternNames.locks(), 0u);

  // The record form keeps its length fields; the names written before the failure stand.
  RecordBlock patternRecords(5, 8);
  RecordBlock eventRecords(5, 8);
  size = 5;
  EXPECT_EQ(Vk_getmeevts(kChannel, 0, &size, patternRecords.first(), eventRecords.first(), cycles,
                         loops, counts, offsets, sizes, 8),
            TAVRO_ERROR_GENERAL);
  EXPECT_EQ(size, INT_MIN);
  EXPECT_STREQ(patternRecords.text(3), "pulse");
  EXPECT_EQ(patternRecords.length(3), 0xAAAA);
  EXPECT_EQ(patternRecords.text(4)[0], '\xAA');
}

TEST_F(ListVariantsTest, CountsAndSizePointersAreTheOperationsToRefuse) {
  addFourEvents();
  NameArray patternNames({"a"});
  NameArray eventNames({"a"});
  RecordBlock records(1, 8);
  int size = 0;
  EXPECT_EQ(TAVRO_getMeasureEvents2(kChannel, 0, &size, nullptr, nullptr, cycles, loops, counts,
                                    offsets, sizes),
            TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_NE(watch.newErrors().find("\n\t*size = 0 must be greater than 0.\n"), std::string::npos);
  EXPECT_EQ(Vk_getmeevts(kChannel, 0, &size, records.first(), records.first(), cycles, loops,
                         counts, offsets, sizes, 8),
            TAVRO_ERROR_ILLEGAL_PARAMETER);
  EXPECT_NE(watch.newErrors().find("\n\t*size = 0 must be greater than 0.\n"), std::string::npos);
  EXPECT_EQ(TAVRO_getMeasureEvents2(kChannel, 0, nullptr, patternNames.handle(),
                                    eventNames.handle(), cycles, loops, counts, offsets, sizes),
            TAVRO_ERROR_GENERAL);
  EXPECT_NE(watch.newErrors().find("\n\tsize = " + kNull + " is an illegal pointer.\n"),
            std::string::npos);
  EXPECT_EQ(Vk_getmeevts(kChannel, 0, nullptr, records.first(), records.first(), cycles, loops,
                         counts, offsets, sizes, 8),
            TAVRO_ERROR_GENERAL);
  EXPECT_NE(watch.newErrors().find("\n\tsize = " + kNull + " is an illegal pointer.\n"),
            std::string::npos);
  // A negative count sizes no pointer array: -8 without an error entry.
  size = -1;
  EXPECT_EQ(Vk_getmeevts(kChannel, 0, &size, records.first(), records.first(), cycles, loops,
                         counts, offsets, sizes, 8),
            TAVRO_ERROR_UNKNOWN);
  EXPECT_EQ(watch.newErrors(), "");
  EXPECT_EQ(patternNames[0], "a");
}

// An unknown channel fails before the operation presets *size: the SAFEARRAY lists get their
// own texts back, and the record blocks are not written at all.
class ListVariantsSessionTest : public session_test::SessionTest {};

TEST_F(ListVariantsSessionTest, AnUnknownChannelLeavesTheListsWithTheirTexts) {
  ASSERT_EQ(openSession(), 0);
  NameArray patternNames({"pulse   ", "b"});
  NameArray eventNames({"A", "b"});
  int cycles[2], counts[2], offsets[2], sizes[2];
  double loops[2];
  int size = 2;
  EXPECT_EQ(TAVRO_getMeasureEvents2(999, 0, &size, patternNames.handle(), eventNames.handle(),
                                    cycles, loops, counts, offsets, sizes),
            TAVRO_ERROR_CHANNEL_NOT_FOUND);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(patternNames[0], "pulse   ");
  EXPECT_EQ(eventNames[1], "b");
  EXPECT_EQ(patternNames.locks(), 0u);

  RecordBlock records(2, 8);
  const std::vector<char> before = records.all();
  EXPECT_EQ(Vk_getmeevts(999, 0, &size, records.first(), records.first(), cycles, loops, counts,
                         offsets, sizes, 8),
            TAVRO_ERROR_CHANNEL_NOT_FOUND);
  EXPECT_EQ(records.all(), before);
}

}  // namespace
