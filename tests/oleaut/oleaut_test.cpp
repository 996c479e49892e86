// The OLE Automation functions that the list variants and their callers use. Natively these are
// our stand-in (libtavrooleaut); the Windows build runs the same tests against the system's
// oleaut32 (under Wine, Wine's own), which keeps the stand-in true to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "support/ole_text.h"
#include "tavro_oleaut.h"

namespace {

uint32_t lengthPrefix(BSTR text) {
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const char*>(text) - sizeof bytes, sizeof bytes);
  return bytes;
}

TEST(OleTextTest, KeepsItsByteLengthBeforeTheFirstUnitAndEndsWithAZeroUnit) {
  const std::vector<OLECHAR> units = {'a', 0, 'b'};
  BSTR text = makeUnits(units);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 3u);
  EXPECT_EQ(lengthPrefix(text), 6u);
  EXPECT_EQ(unitsOf(text), std::u32string(U"a\0b", 3));
  EXPECT_EQ(text[3], 0);

  // SysAllocString ends at the first zero unit; the made text has its own memory.
  BSTR whole = SysAllocString(text);
  EXPECT_NE(whole, text);
  EXPECT_EQ(SysStringLen(whole), 1u);
  SysFreeString(whole);
  SysFreeString(text);

  BSTR blank = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringLen(blank), 4u);
  EXPECT_EQ(blank[4], 0);
  SysFreeString(blank);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(OleArrayTest, BstrElementsAreCopiedInAndOut) {
  SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 3);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->cDims, 1);
  EXPECT_NE(names->fFeatures & FADF_BSTR, 0);
  EXPECT_EQ(names->cbElements, sizeof(BSTR));
  EXPECT_EQ(names->cLocks, 0u);
  LONG lower = -1;
  LONG upper = -1;
  EXPECT_EQ(SafeArrayGetLBound(names, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(names, 1, &upper), S_OK);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(upper, 2);

  LONG index = 1;
  BSTR mine = makeText("pulse");
  ASSERT_EQ(SafeArrayPutElement(names, &index, mine), S_OK);
  BSTR stored = static_cast<BSTR*>(names->pvData)[1];
  EXPECT_NE(stored, mine);
  EXPECT_EQ(textOf(stored), "pulse");
  SysFreeString(mine);

  BSTR fetched = nullptr;
  ASSERT_EQ(SafeArrayGetElement(names, &index, &fetched), S_OK);
  EXPECT_NE(fetched, stored);
  EXPECT_EQ(textOf(fetched), "pulse");
  SysFreeString(fetched);

  // Putting again frees the element it replaces (the sanitizer build would see a leak).
  BSTR other = makeText("ramp");
  ASSERT_EQ(SafeArrayPutElement(names, &index, other), S_OK);
  SysFreeString(other);

  // An element never put is a null BSTR.
  index = 0;
  fetched = makeText("stale");
  BSTR stale = fetched;
  ASSERT_EQ(SafeArrayGetElement(names, &index, &fetched), S_OK);
  EXPECT_EQ(fetched, nullptr);
  SysFreeString(stale);

  BSTR spare = makeText("spare");
  for (LONG outside : {-1, 3}) {
    EXPECT_EQ(SafeArrayGetElement(names, &outside, &fetched), DISP_E_BADINDEX) << outside;
    EXPECT_EQ(SafeArrayPutElement(names, &outside, spare), DISP_E_BADINDEX) << outside;
  }
  SysFreeString(spare);
  EXPECT_EQ(SafeArrayDestroy(names), S_OK);
}

TEST(OleArrayTest, LocksNestAndKeepTheArrayFromBeingDestroyed) {
  SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 1);
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(SafeArrayLock(names), S_OK);
  void* data = nullptr;
  EXPECT_EQ(SafeArrayAccessData(names, &data), S_OK);
  EXPECT_EQ(data, names->pvData);
  EXPECT_EQ(names->cLocks, 2u);
  EXPECT_EQ(SafeArrayDestroy(names), DISP_E_ARRAYISLOCKED);

  EXPECT_EQ(SafeArrayUnaccessData(names), S_OK);
  EXPECT_EQ(SafeArrayUnlock(names), S_OK);
  EXPECT_EQ(names->cLocks, 0u);
  EXPECT_EQ(SafeArrayUnlock(names), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
  EXPECT_EQ(SafeArrayUnlock(nullptr), E_INVALIDARG);

  // At most 65535 locks.
  for (int i = 0; i < 65535; ++i) ASSERT_EQ(SafeArrayLock(names), S_OK) << i;
  EXPECT_EQ(SafeArrayLock(names), E_UNEXPECTED);
  EXPECT_EQ(names->cLocks, 65535u);
  while (names->cLocks > 0) ASSERT_EQ(SafeArrayUnlock(names), S_OK);
  EXPECT_EQ(SafeArrayDestroy(names), S_OK);
}

TEST(OleArrayTest, PlainValuesAndBoundsOtherThanZero) {
  SAFEARRAYBOUND bound = {2, 1};  // indices 1 and 2
  SAFEARRAY* values = SafeArrayCreate(VT_I4, 1, &bound);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->fFeatures & FADF_BSTR, 0);
  EXPECT_EQ(values->cbElements, 4u);

  LONG index = 2;
  int32_t value = 7;
  ASSERT_EQ(SafeArrayPutElement(values, &index, &value), S_OK);
  int32_t read = 0;
  ASSERT_EQ(SafeArrayGetElement(values, &index, &read), S_OK);
  EXPECT_EQ(read, 7);
  index = 0;
  EXPECT_EQ(SafeArrayGetElement(values, &index, &read), DISP_E_BADINDEX);

  LONG limit = 0;
  EXPECT_EQ(SafeArrayGetUBound(values, 1, &limit), S_OK);
  EXPECT_EQ(limit, 2);
  EXPECT_EQ(SafeArrayGetLBound(values, 2, &limit), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetLBound(nullptr, 1, &limit), E_INVALIDARG);
  EXPECT_EQ(SafeArrayDestroy(values), S_OK);

  SAFEARRAY* empty = SafeArrayCreateVector(VT_BSTR, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SafeArrayGetUBound(empty, 1, &limit), S_OK);
  EXPECT_EQ(limit, -1);
  EXPECT_EQ(SafeArrayDestroy(empty), S_OK);
}

}  // namespace
