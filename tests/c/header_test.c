/* Proves that tavro.h is a C header, and that a C program can call the library. */
#include "tavro.h"

#include <stdio.h>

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
  return 0;
}
