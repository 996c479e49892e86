// The list variants of addSequences and getMeasureEvents. TAVRO_addSequences2 and
// TAVRO_getMeasureEvents2 take the name lists as OLE Automation SAFEARRAYs of BSTR;
// Vk_addsequences and Vk_getmeevts take blocks of fixed-width records (a 16-bit length, then a
// text field of nameLength bytes) by the address of the first record's text. Each builds the
// array of text pointers that the operation takes, calls the operation's implementation
// function, brings the returned names back into the caller's lists, frees what it built and
// returns the operation's result.
//
// The measure-event query copies names without a bound, so it never writes into the caller's
// memory directly: every name buffer it is given has room for the longest pattern or event
// name in the engine, and the names are cut to the caller's record fields on the way back.

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "api/channel_query_operations.h"
#include "api/frame.h"
#include "api/sequence_operations.h"
#include "core/argument_checks.h"
#include "tavro.h"
#include "tavro_oleaut.h"

using namespace tavro;

namespace {

// The most units a narrow text is made from, and the most a returned name is widened to.
constexpr size_t kMaxUnits = 32767;

struct FreeText {
  void operator()(OLECHAR* text) const { SysFreeString(text); }
};
// A BSTR the variant owns: an element copy fetched from the caller's array.
using OwnedText = std::unique_ptr<OLECHAR, FreeText>;

// The array of text pointers that an operation takes, with the buffers made for it.
class TextPointers {
 public:
  explicit TextPointers(int count) : pointers(count > 0 ? static_cast<size_t>(count) : 0) {}

  // The array as the operation takes it; null when it is empty.
  char** data() { return pointers.empty() ? nullptr : pointers.data(); }
  const char* operator[](size_t i) const { return pointers[i]; }
  void point(size_t i, char* text) { pointers[i] = text; }
  // Puts a new zero-filled buffer of `bytes` bytes at position i.
  char* make(size_t i, size_t bytes) {
    owned.push_back(std::make_unique<char[]>(bytes));
    return pointers[i] = owned.back().get();
  }
  void clear() {
    pointers.clear();
    owned.clear();
  }

 private:
  std::vector<char*> pointers;
  std::vector<std::unique_ptr<char[]>> owned;
};

uint16_t lowByte(OLECHAR unit) { return static_cast<uint16_t>(unit) & 0xFF; }

// Puts the narrow text of a BSTR at position i: the low byte of each unit up to the first unit
// whose low byte is zero, the text's end or 32767 units, in a buffer that holds `room`
// characters more if the text is shorter, and the zero byte.
void narrowInto(TextPointers& texts, size_t i, BSTR text, size_t room) {
  const size_t units = std::min<size_t>(SysStringLen(text), kMaxUnits);
  size_t length = 0;
  while (length < units && lowByte(text[length]) != 0) ++length;
  char* buffer = texts.make(i, std::max(length, room) + 1);
  for (size_t k = 0; k < length; ++k) buffer[k] = static_cast<char>(lowByte(text[k]));
}

// A new BSTR of a narrow text, at most 32767 units. Each byte becomes the unit of the same
// value, so that the bytes 0x80 to 0xFF come back as the Latin-1 characters they were made from.
BSTR widen(const char* text) {
  size_t length = 0;
  while (length < kMaxUnits && text[length] != '\0') ++length;
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (!result) throw std::bad_alloc();
  for (size_t k = 0; k < length; ++k) {
    result[k] = static_cast<OLECHAR>(static_cast<unsigned char>(text[k]));
  }
  return result;
}

std::string hresultText(HRESULT result) {
  char text[24];
  std::snprintf(text, sizeof text, "HRESULT 0x%08" PRIX32, static_cast<uint32_t>(result));
  return text;
}

// A caller's SAFEARRAY of BSTR, checked to hold the elements 0 .. count - 1 and locked while the
// object lives. Refusals are GeneralExceptions that name the array.
class LockedNames {
 public:
  LockedNames(const char* handleName, SAFEARRAY** handle, int count);
  ~LockedNames() { SafeArrayUnlock(array); }
  LockedNames(const LockedNames&) = delete;
  LockedNames& operator=(const LockedNames&) = delete;

  // Fetches a copy of element i, puts its narrow text at position i of texts (with room for
  // `room` characters) and hands the copy over.
  OwnedText narrowInto(TextPointers& texts, int i, size_t room) const;
  // Replaces elements 0 .. count - 1 by new BSTRs of texts 0 .. count - 1 and frees the elements
  // they replace. The data access it opens is given back before it returns.
  void replace(const TextPointers& texts, int count);

 private:
  [[noreturn]] void refuse(const std::string& what) const {
    throw GeneralException(name + " " + what + ".");
  }

  std::string name;
  SAFEARRAY* array;
};

LockedNames::LockedNames(const char* handleName, SAFEARRAY** handle, int count)
    : name(std::string("*") + handleName) {
  checkPointer(handleName, static_cast<const void*>(handle));
  array = *handle;
  checkPointer(name.c_str(), static_cast<const void*>(array));
  if (array->cDims != 1 || (array->fFeatures & FADF_BSTR) == 0 ||
      array->cbElements != sizeof(BSTR)) {
    refuse("is not a one-dimensional SAFEARRAY of BSTR");
  }
  const SAFEARRAYBOUND bound = array->rgsabound[0];
  if (bound.lLbound > 0 || static_cast<int64_t>(bound.lLbound) + bound.cElements < count) {
    StringStream text;
    text << "holds " << bound.cElements << " elements from index " << bound.lLbound
         << " on; the indices 0 to " << count - 1 << " are needed";
    refuse(text.take());
  }
  const HRESULT locked = SafeArrayLock(array);
  if (FAILED(locked)) refuse("cannot be locked (" + hresultText(locked) + ")");
}

OwnedText LockedNames::narrowInto(TextPointers& texts, int i, size_t room) const {
  LONG index = i;
  BSTR copy = nullptr;
  const HRESULT fetched = SafeArrayGetElement(array, &index, &copy);
  if (FAILED(fetched)) {
    refuse("element " + std::to_string(i) + " cannot be read (" + hresultText(fetched) + ")");
  }
  OwnedText owned(copy);
  ::narrowInto(texts, static_cast<size_t>(i), copy, room);
  return owned;
}

void LockedNames::replace(const TextPointers& texts, int count) {
  if (count <= 0) return;
  void* data = nullptr;
  const HRESULT accessed = SafeArrayAccessData(array, &data);
  if (FAILED(accessed)) refuse("cannot be accessed (" + hresultText(accessed) + ")");
  struct Unaccess {
    SAFEARRAY* array;
    ~Unaccess() { SafeArrayUnaccessData(array); }
  } access{array};
  BSTR* elements = static_cast<BSTR*>(data);
  const int64_t lower = array->rgsabound[0].lLbound;
  for (int i = 0; i < count; ++i) {
    BSTR replacement = widen(texts[static_cast<size_t>(i)]);
    BSTR& element = elements[i - lower];
    SysFreeString(element);
    element = replacement;
  }
}

// Runs a SAFEARRAY variant: body(call) converts, calls the operation and returns its result,
// which comes back unchanged. A refusal or failure of the variant's own steps is recorded under
// the call text and returned, as for any operation; nothing escapes.
template <class Body>
int runListVariant(const char* functionName, Body&& body) {
  int result = 0;
  const int own = runOperation(functionName, [&](CallText& call) { result = body(call); });
  return own != 0 ? own : result;
}

// The text of record i in a block whose first text lies at `first`; null without a block.
char* recordText(char* first, int i, int nameLength) {
  if (!first) return nullptr;
  return first + static_cast<std::ptrdiff_t>(i) * (static_cast<std::ptrdiff_t>(nameLength) + 2);
}

// A text field must hold at least the zero byte: refused under the call text that
// setArguments(call) writes; 0 when nameLength will do.
template <class SetArguments>
int checkNameLength(const char* functionName, int nameLength, SetArguments setArguments) {
  return runOperation(functionName, [&](CallText& call) {
    setArguments(call);
    checkPositive("nameLength", nameLength);
  });
}

// One name list of Vk_getmeevts: a slot per record for the name the operation returns, with room
// for the longest name in the engine, from which the names go into the caller's records cut to
// their fields. Slots start without a zero byte, so the ones the operation wrote hold one.
class RecordNames {
 public:
  RecordNames(char* first, int count, int nameLength, size_t longest)
      : first(first), count(count), nameLength(nameLength), slot(longest + 1), pointers(count) {
    // Without a block every pointer stays null, and the operation refuses the first one.
    if (!first || count <= 0) return;
    slots.assign(static_cast<size_t>(count) * slot, kUnwritten);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) pointers.point(i, &slots[i * slot]);
  }

  char** data() { return pointers.data(); }

  // Copies every name the operation wrote into its record, cut to nameLength - 1 characters and
  // zero-ended, and writes the stored length before the first `returned` of them.
  void copyOut(int returned) const {
    if (slots.empty()) return;
    for (int i = 0; i < count; ++i) {
      const char* name = &slots[static_cast<size_t>(i) * slot];
      const void* end = std::memchr(name, '\0', slot);
      if (!end) continue;
      const size_t length = std::min(static_cast<size_t>(static_cast<const char*>(end) - name),
                                     static_cast<size_t>(nameLength) - 1);
      char* text = recordText(first, i, nameLength);
      std::memcpy(text, name, length);
      text[length] = '\0';
      if (i < returned) {
        const uint16_t field = static_cast<uint16_t>(length);
        std::memcpy(text - sizeof field, &field, sizeof field);
      }
    }
  }

 private:
  static constexpr char kUnwritten = '\x01';

  char* first;
  int count;
  int nameLength;
  size_t slot;
  std::vector<char> slots;
  TextPointers pointers;
};

}  // namespace

extern "C" TAVRO_API int TAVRO_addSequences2(int channelId, SAFEARRAY** patternNames,
                                             const double* loopCounts, int size) {
  // Recorded under the ordinary operation's name.
  static constexpr const char* kName = "TAVRO_addSequences";
  return runListVariant(kName, [&](CallText& call) {
    setAddSequencesArguments(call, channelId, patternNames, loopCounts, size);
    // Without a count nothing is read, and the operation refuses the count.
    TextPointers texts(size);
    if (size > 0) {
      LockedNames names("patternNames", patternNames, size);
      // Each fetched copy is released as soon as its narrow text is made.
      for (int i = 0; i < size; ++i) names.narrowInto(texts, i, 0);
    }
    return TAVRO_addSequencesImpl(kName, channelId, texts.data(), loopCounts, size);
  });
}

extern "C" TAVRO_API int TAVRO_getMeasureEvents2(int channelId, int offset, int* size,
                                                 SAFEARRAY** patternNames, SAFEARRAY** eventNames,
                                                 int* cycles, double* loops, int* counts,
                                                 int* offsets, int* sizes) {
  static constexpr const char* kName = "TAVRO_getMeasureEvents2";
  return runListVariant(kName, [&](CallText& call) {
    setMeasureEventsArguments(call, channelId, offset, size, patternNames, eventNames, cycles,
                              loops, counts, offsets, sizes);
    // Without a count (or a size pointer) nothing is read or written back, and the operation
    // refuses it.
    const int count = size && *size > 0 ? *size : 0;
    std::vector<OwnedText> copies;  // released last, after both arrays are unlocked
    TextPointers patternTexts(count);
    TextPointers eventTexts(count);
    std::optional<LockedNames> patternArray;
    std::optional<LockedNames> eventArray;
    if (count > 0) {
      // Each text is also the room for the name returned at its position.
      const size_t room = getEngine().getLongestName();
      patternArray.emplace("patternNames", patternNames, count);
      for (int i = 0; i < count; ++i) {
        copies.push_back(patternArray->narrowInto(patternTexts, i, room));
      }
      eventArray.emplace("eventNames", eventNames, count);
      for (int i = 0; i < count; ++i) {
        copies.push_back(eventArray->narrowInto(eventTexts, i, room));
      }
    }
    const int result =
        TAVRO_getMeasureEventsImpl(kName, channelId, offset, size, patternTexts.data(),
                                   eventTexts.data(), cycles, loops, counts, offsets, sizes);
    if (count > 0) {
      // *size as the operation left it: the number returned, the caller's count when it failed
      // before its preset, and -2147483648 when it failed after it.
      const int returned = std::min(*size, count);
      patternArray->replace(patternTexts, returned);
      patternTexts.clear();
      patternArray.reset();
      eventArray->replace(eventTexts, returned);
      eventTexts.clear();
      eventArray.reset();
    }
    return result;
  });
}

// The record variants run their own steps under a catch-all: a failure there (an array that
// cannot be allocated) returns -8 without an error entry; so does a negative count, for which no
// pointer array can be made.

extern "C" TAVRO_API int Vk_addsequences(int channelId, char* patternNames,
                                         const double* loopCounts, int size, int nameLength) {
  static constexpr const char* kName = "Vk_addsequences";
  if (size < 0) return -8;
  try {
    if (size > 0) {
      const int refused = checkNameLength(kName, nameLength, [&](CallText& call) {
        setAddSequencesArguments(call, channelId, patternNames, loopCounts, size);
      });
      if (refused != 0) return refused;
    }
    // The texts are used where they lie; the length fields are not read. A text is read up to
    // its zero byte within its field; one that fills the field without a zero byte ends there.
    TextPointers texts(size);
    for (int i = 0; i < size; ++i) {
      char* text = recordText(patternNames, i, nameLength);
      if (text && !std::memchr(text, '\0', static_cast<size_t>(nameLength))) {
        std::memcpy(texts.make(i, static_cast<size_t>(nameLength) + 1), text,
                    static_cast<size_t>(nameLength));
      } else {
        texts.point(i, text);
      }
    }
    return TAVRO_addSequencesImpl(kName, channelId, texts.data(), loopCounts, size);
  } catch (...) {
    return -8;
  }
}

extern "C" TAVRO_API int Vk_getmeevts(int channelId, int offset, int* size, char* patternNames,
                                      char* eventNames, int* cycles, double* loops, int* counts,
                                      int* offsets, int* sizes, int nameLength) {
  static constexpr const char* kName = "Vk_getmeevts";
  // Without a size pointer nothing is built, and the operation refuses it.
  const int count = size ? *size : 0;
  if (count < 0) return -8;
  try {
    size_t longest = 0;
    if (count > 0) {
      const int refused = checkNameLength(kName, nameLength, [&](CallText& call) {
        setMeasureEventsArguments(call, channelId, offset, size, patternNames, eventNames, cycles,
                                  loops, counts, offsets, sizes);
      });
      if (refused != 0) return refused;
      longest = getEngine().getLongestName();
    }
    RecordNames patterns(patternNames, count, nameLength, longest);
    RecordNames events(eventNames, count, nameLength, longest);
    const int result =
        TAVRO_getMeasureEventsImpl(kName, channelId, offset, size, patterns.data(), events.data(),
                                   cycles, loops, counts, offsets, sizes);
    // *size as the operation left it; after a failure past its size check -2147483648, so that
    // no length is written (the names it wrote before the failure are stored all the same).
    const int returned = count > 0 ? std::min(*size, count) : 0;
    patterns.copyOut(returned);
    events.copyOut(returned);
    return result;
  } catch (...) {
    return -8;
  }
}
