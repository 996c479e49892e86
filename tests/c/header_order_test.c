/* The two headers in the other order, tavro_oleaut.h first: between them they declare SAFEARRAY
 * once, whichever comes first, under every C standard of the header test. */
#include "tavro.h"
#include "tavro_oleaut.h"

long countNames(SAFEARRAY* names);

/* The number of elements of a one-dimensional array, or -1. */
long countNames(SAFEARRAY* names) {
  /* The list variant takes the array type of tavro_oleaut.h. */
  int (*addSequences2)(int, SAFEARRAY**, const double*, int) = TAVRO_addSequences2;
  LONG upper = -1;
  if (!addSequences2 || FAILED(SafeArrayGetUBound(names, 1, &upper))) return -1;
  return (long)upper + 1;
}
