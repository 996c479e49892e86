// The formatted-I/O engine behind viVPrintf and viVScanf: VISA's format directives as far as
// the mainframe understands them (tavsim_visa.h lists them).
#ifndef TAVSIM_FORMATTED_IO_H
#define TAVSIM_FORMATTED_IO_H

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/visa_types.h"

namespace tavsim {

// Appends `format` with its arguments to *out. Returns VI_SUCCESS, or VI_ERROR_NSUP_FMT for a
// directive other than "%d", "%s", "%lg" and "%%" (*out is then unspecified). "%lg" writes, and
// scanText's "%lg" reads, the decimal point of the C runtime's LC_NUMERIC locale, as a vendor
// VISA's C runtime does.
ViStatus formatText(const char* format, va_list* arguments, std::string* out);

// Scans `reply` from *position by `format`, storing through the argument pointers, and moves
// *position past what was consumed, also when scanning failed part way. Returns VI_SUCCESS,
// VI_ERROR_IO when the reply does not match, VI_ERROR_NSUP_FMT for "%T", a width on "%t" and
// any '#' width, or VI_ERROR_INV_FMT for a directive it does not know, a malformed width or a
// scanset without its ']'.
ViStatus scanText(const char* format, va_list* arguments, std::string_view reply, size_t* position);

}  // namespace tavsim

#endif  // TAVSIM_FORMATTED_IO_H
