/* Proves that tavro.h and tavro_oleaut.h are C headers, and that a C program can call the
 * library and the OLE Automation functions of its list variants. Built once for each of C89,
 * C99 and C11, with header_order_test.c, which includes the two headers the other way round. */
#include "tavro.h"
#include "tavro_oleaut.h"

#include <stdio.h>

long countNames(SAFEARRAY* names);

int main(void) {
  int level = 0;
  int rc = TAVRO_getWarningLevel(&level);
  if (rc != TAVRO_OK || level != TAVRO_WARNING_LEVEL_2) {
    fprintf(stderr, "TAVRO_getWarningLevel gave %d and %d\n", rc, level);
    return 1;
  }
  if (Vk_setwarlevel(999) != TAVRO_ERROR_ILLEGAL_PARAMETER) {
    fprintf(stderr, "Vk_setwarlevel accepted 999\n");
    return 1;
  }
  {
    const OLECHAR units[] = {'a', 'b', 'c', 0};
    BSTR text = SysAllocString(units);
    SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 1);
    LONG index = 0;
    if (SysStringLen(text) != 3 || !names || FAILED(SafeArrayPutElement(names, &index, text))) {
      fprintf(stderr, "could not build a SAFEARRAY of BSTR\n");
      return 1;
    }
    if (countNames(names) != 1) {
      fprintf(stderr, "the array built here has %ld elements there\n", countNames(names));
      return 1;
    }
    SysFreeString(text);
    SafeArrayDestroy(names);
  }
  return 0;
}
