/* tavro_oleaut.h: the OLE Automation texts and arrays that the list variants of tavro.h take
 * (TAVRO_addSequences2, TAVRO_getMeasureEvents2): BSTR texts of 16-bit units and
 * one-dimensional SAFEARRAYs of BSTR.
 *
 * On Windows this is the system's own <oleauto.h>; link oleaut32.
 *
 * Elsewhere the library comes with a small library of the same C functions, libtavrooleaut
 * (link -ltavrooleaut; libtavro links it too, so that the arrays a caller builds and the texts
 * the library puts into them share one allocator). It holds the subset below, with the
 * behaviour that OLE Automation documents for it:
 *  - A BSTR points at its first 16-bit unit; the four bytes before it hold the text's length in
 *    bytes, and a zero unit follows the text. A null BSTR is an empty text. Free every BSTR
 *    you own with SysFreeString.
 *  - Arrays are one-dimensional, of VT_BSTR or of the plain values VT_UI1, VT_I2, VT_I4, VT_R4
 *    and VT_R8. SafeArrayGetElement hands out a copy (a new BSTR for a BSTR array) that the
 *    caller frees; SafeArrayPutElement stores a copy and frees the element it replaces;
 *    SafeArrayDestroy frees the BSTRs the array holds.
 *  - Locks nest (up to 65535); SafeArrayAccessData locks too. A locked array is not destroyed.
 *  - Results: S_OK; E_INVALIDARG for a null array or argument; DISP_E_BADINDEX for an index or
 *    dimension outside the array; DISP_E_ARRAYISLOCKED from SafeArrayDestroy on a locked array;
 *    E_UNEXPECTED for a lock beyond the limit or an unlock of an array that is not locked;
 *    E_OUTOFMEMORY when a copy cannot be made. The creating and allocating functions return
 *    NULL when they fail (an unsupported type, more than one dimension, no memory).
 */
#ifndef TAVRO_OLEAUT_H_
#define TAVRO_OLEAUT_H_

#if defined(_WIN32)

/* <windows.h> first: <oleauto.h> takes its types from it. */
/* clang-format off */
#include <windows.h>
#include <oleauto.h>
/* clang-format on */

#else

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TAVRO_OLEAUT_API __attribute__((visibility("default")))

typedef int32_t HRESULT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned short USHORT;
typedef unsigned int UINT;
typedef unsigned short VARTYPE;
typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;

#define S_OK ((HRESULT)0)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define DISP_E_BADINDEX ((HRESULT)0x8002000B)
#define DISP_E_ARRAYISLOCKED ((HRESULT)0x8002000D)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

enum VARENUM { VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_BSTR = 8, VT_UI1 = 17 };

/* fFeatures: the elements are BSTRs. */
#define FADF_BSTR 0x0100

typedef struct tagSAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
} SAFEARRAYBOUND;

struct tagSAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};
/* tavro.h declares the same name when it comes first; C before C11 allows one typedef. */
#ifndef TAVRO_SAFEARRAY_DECLARED
#define TAVRO_SAFEARRAY_DECLARED
typedef struct tagSAFEARRAY SAFEARRAY;
#endif

/* Texts. SysAllocStringLen copies length units (NULL text: zero units) and adds the zero. */
TAVRO_OLEAUT_API BSTR SysAllocString(const OLECHAR* text);
TAVRO_OLEAUT_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
TAVRO_OLEAUT_API void SysFreeString(BSTR text);
TAVRO_OLEAUT_API UINT SysStringLen(BSTR text);

/* Arrays. SafeArrayCreate takes one dimension only (cDims 1); every element starts as zero or
 * a null BSTR. The indices and the dimension number (1) are as OLE Automation counts them. */
TAVRO_OLEAUT_API SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound);
TAVRO_OLEAUT_API SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
TAVRO_OLEAUT_API HRESULT SafeArrayDestroy(SAFEARRAY* psa);
TAVRO_OLEAUT_API HRESULT SafeArrayLock(SAFEARRAY* psa);
TAVRO_OLEAUT_API HRESULT SafeArrayUnlock(SAFEARRAY* psa);
TAVRO_OLEAUT_API HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData);
TAVRO_OLEAUT_API HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
/* pv receives the element (for a BSTR array: a new BSTR, or NULL for a null element). */
TAVRO_OLEAUT_API HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
/* pv points at the value; for a BSTR array it is the BSTR itself. */
TAVRO_OLEAUT_API HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* pv);
TAVRO_OLEAUT_API HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound);
TAVRO_OLEAUT_API HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* _WIN32 */

#endif /* TAVRO_OLEAUT_H_ */
