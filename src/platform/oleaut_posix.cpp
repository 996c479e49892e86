// libtavrooleaut: the OLE Automation functions of tavro_oleaut.h for systems without
// oleaut32, so that the list variants and their callers can build BSTR texts and
// one-dimensional SAFEARRAYs. Calls come from one thread at a time, as for the library.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "tavro_oleaut.h"

namespace {

// A BSTR lives in one block: the text's byte length (4 bytes), its units, a zero unit.
constexpr size_t kPrefix = sizeof(uint32_t);
constexpr ULONG kMaxLocks = 65535;

void* blockOf(BSTR text) { return reinterpret_cast<char*>(text) - kPrefix; }

// Bytes per element of a supported type, 0 for any other.
ULONG elementSize(VARTYPE vt) {
  switch (vt) {
    case VT_UI1:
      return 1;
    case VT_I2:
      return 2;
    case VT_I4:
    case VT_R4:
      return 4;
    case VT_R8:
      return 8;
    case VT_BSTR:
      return sizeof(BSTR);
    default:
      return 0;
  }
}

bool holdsTexts(const SAFEARRAY* psa) { return (psa->fFeatures & FADF_BSTR) != 0; }

// The element of a one-dimensional index, or nullptr outside the bounds.
char* elementAt(SAFEARRAY* psa, const LONG* rgIndices) {
  const SAFEARRAYBOUND& bound = psa->rgsabound[0];
  const int64_t position = static_cast<int64_t>(rgIndices[0]) - bound.lLbound;
  if (position < 0 || position >= static_cast<int64_t>(bound.cElements)) return nullptr;
  return static_cast<char*>(psa->pvData) + position * psa->cbElements;
}

// A new BSTR with the units of another; a null text stays null. `ok` tells whether memory was
// found.
BSTR copyText(BSTR text, bool& ok) {
  BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
  ok = copy || !text;
  return copy;
}

}  // namespace

extern "C" {

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // The byte length must fit its 32-bit prefix.
  if (length > (std::numeric_limits<uint32_t>::max() - sizeof(OLECHAR)) / sizeof(OLECHAR)) {
    return nullptr;
  }
  const uint32_t bytes = static_cast<uint32_t>(length * sizeof(OLECHAR));
  char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  std::memcpy(block, &bytes, kPrefix);
  BSTR result = reinterpret_cast<BSTR>(block + kPrefix);
  if (text) {
    std::memcpy(result, text, bytes);
  } else {
    std::memset(result, 0, bytes);
  }
  result[length] = 0;
  return result;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  UINT length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (text) std::free(blockOf(text));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, blockOf(text), kPrefix);
  return bytes / sizeof(OLECHAR);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
  const ULONG size = elementSize(vt);
  // The upper bound (lLbound - 1 for an empty array) must be a LONG as well.
  const int64_t upper = static_cast<int64_t>(lLbound) + cElements - 1;
  if (size == 0 || upper > std::numeric_limits<LONG>::max() ||
      upper < std::numeric_limits<LONG>::min()) {
    return nullptr;
  }
  auto* psa = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
  if (!psa) return nullptr;
  if (cElements > 0) {
    psa->pvData = std::calloc(cElements, size);
    if (!psa->pvData) {
      std::free(psa);
      return nullptr;
    }
  }
  psa->cDims = 1;
  psa->fFeatures = vt == VT_BSTR ? FADF_BSTR : 0;
  psa->cbElements = size;
  psa->rgsabound[0].cElements = cElements;
  psa->rgsabound[0].lLbound = lLbound;
  return psa;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
  if (cDims != 1 || !rgsabound) return nullptr;
  return SafeArrayCreateVector(vt, rgsabound[0].lLbound, rgsabound[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  if (holdsTexts(psa)) {
    BSTR* texts = static_cast<BSTR*>(psa->pvData);
    for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i) SysFreeString(texts[i]);
  }
  std::free(psa->pvData);
  std::free(psa);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks >= kMaxLocks) return E_UNEXPECTED;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
  if (!psa || !ppvData) return E_INVALIDARG;
  const HRESULT locked = SafeArrayLock(psa);
  if (FAILED(locked)) return locked;
  *ppvData = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || !pv) return E_INVALIDARG;
  const char* element = elementAt(psa, rgIndices);
  if (!element) return DISP_E_BADINDEX;
  if (!holdsTexts(psa)) {
    std::memcpy(pv, element, psa->cbElements);
    return S_OK;
  }
  BSTR text;
  std::memcpy(&text, element, sizeof text);
  bool ok;
  BSTR copy = copyText(text, ok);
  if (!ok) return E_OUTOFMEMORY;
  std::memcpy(pv, &copy, sizeof copy);
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv) {
  if (!psa || !rgIndices || (!pv && !holdsTexts(psa))) return E_INVALIDARG;
  char* element = elementAt(psa, rgIndices);
  if (!element) return DISP_E_BADINDEX;
  if (!holdsTexts(psa)) {
    std::memcpy(element, pv, psa->cbElements);
    return S_OK;
  }
  bool ok;
  BSTR copy = copyText(static_cast<BSTR>(pv), ok);
  if (!ok) return E_OUTOFMEMORY;
  BSTR previous;
  std::memcpy(&previous, element, sizeof previous);
  SysFreeString(previous);
  std::memcpy(element, &copy, sizeof copy);
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
  if (!psa || !plLbound) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  *plLbound = psa->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
  if (!psa || !plUbound) return E_INVALIDARG;
  if (nDim != 1) return DISP_E_BADINDEX;
  // Creation made sure that it is a LONG.
  *plUbound = static_cast<LONG>(static_cast<int64_t>(psa->rgsabound[0].lLbound) +
                                psa->rgsabound[0].cElements - 1);
  return S_OK;
}

}  // extern "C"
