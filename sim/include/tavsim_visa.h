/* The eleven VISA functions of the simulated mainframe, for programs that link the simulator
 * directly (its own tests). The TAVRO library never includes this: it loads the functions by
 * name at run time.
 *
 * They behave as VISA defines them, within what the mainframe understands:
 * - viVPrintf formats "%d" (int), "%s" (a zero-terminated text) and "%lg" (double) with C's
 *   semantics, "%%" gives '%', and every other character is sent as it is; any other directive
 *   fails with VI_ERROR_NSUP_FMT and sends nothing. Each line feed ends one command line.
 * - viVScanf reads the pending reply by these directives, and by no others:
 *   - "%d" (int*) and "%lg" (double*), which skip leading white space;
 *   - real numbers ("%lg" in both directions) take the decimal point of the C runtime's
 *     LC_NUMERIC locale, as a vendor VISA formatting through its C runtime does ("0,5" under a
 *     German locale, where "0.5" reads as 0); digits and exponent stay those of the C locale;
 *   - "%t" (char*), which takes the rest of the reply, line end included, and consumes it;
 *   - "%<N>[<set>]" and "%[<set>]" (char*), which take the characters of the set, at most N of
 *     them, and store them with a terminating zero; "^" first makes the set every character but
 *     those listed, and a "]" right after "[" or "[^" is a member (there are no ranges). A field
 *     that takes no character does not match, except at the reply's end, where the read ends
 *     and stores nothing;
 *   - "*" after '%' skips a field of any of these without storing it ("%*t" drops the rest of
 *     the reply).
 *   White space in the format skips white space in the reply; "%%" and any other character
 *   must match. A width on "%t", any '#' width and "%T" fail with VI_ERROR_NSUP_FMT (a width on
 *   "%t" is not documented by every VISA library); a width on "%d" or "%lg", a zero width, a
 *   scanset without its "]" and any other directive fail with VI_ERROR_INV_FMT. A reply that
 *   does not match fails with VI_ERROR_IO; no pending reply fails with VI_ERROR_TMO at once
 *   (the I/O timeout stands for the instrument never answering). What a format leaves unread,
 *   also after a failure, stays for the next viVScanf or viRead, until the next command line
 *   arrives, which drops every unread reply.
 * - viRead takes raw bytes of the pending reply: VI_SUCCESS when it reached the reply's end,
 *   VI_SUCCESS_MAX_CNT when count bytes were read before it; VI_ERROR_TMO when none is pending.
 * - viWrite sends raw bytes: binary data announced by "QJLV" first, command text otherwise.
 * - viLock supports VI_EXCLUSIVE_LOCK only (VI_ERROR_INV_LOCK_TYPE otherwise), nested with a
 *   depth (VI_SUCCESS_NESTED_EXCLUSIVE); a lock held elsewhere fails at once with VI_ERROR_TMO.
 *   viUnlock returns VI_SUCCESS_NESTED_EXCLUSIVE while a nested lock remains and
 *   VI_ERROR_SESN_NLOCKED without a lock. I/O on a session while another holds the lock fails
 *   with VI_ERROR_RSRC_LOCKED.
 * - viSetAttribute knows VI_ATTR_TMO_VALUE only (VI_ERROR_NSUP_ATTR otherwise).
 * - viClose of a resource manager closes its instrument sessions too; viClose(VI_NULL)
 *   returns VI_WARN_NULL_OBJECT; an unknown session VI_ERROR_INV_OBJECT.
 * - viReadSTB never blocks. */
#ifndef TAVSIM_VISA_H
#define TAVSIM_VISA_H

#include "tavsim_visa_types.h"
#include "tavsim.h"

#ifdef __cplusplus
extern "C" {
#endif

TAVSIM_API ViStatus viOpenDefaultRM(ViPSession resourceManager);
TAVSIM_API ViStatus viOpen(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode,
                           ViUInt32 openTimeout, ViPSession session);
TAVSIM_API ViStatus viClose(ViObject object);
TAVSIM_API ViStatus viSetAttribute(ViObject object, ViAttr attribute, ViAttrState value);
TAVSIM_API ViStatus viLock(ViSession session, ViAccessMode lockType, ViUInt32 timeout,
                           ViConstKeyId requestedKey, ViKeyId accessKey);
TAVSIM_API ViStatus viUnlock(ViSession session);
TAVSIM_API ViStatus viVPrintf(ViSession session, ViConstString format, ViVAList arguments);
TAVSIM_API ViStatus viVScanf(ViSession session, ViConstString format, ViVAList arguments);
TAVSIM_API ViStatus viWrite(ViSession session, ViConstBuf buffer, ViUInt32 count,
                            ViPUInt32 written);
TAVSIM_API ViStatus viRead(ViSession session, ViPBuf buffer, ViUInt32 count, ViPUInt32 received);
TAVSIM_API ViStatus viReadSTB(ViSession session, ViPUInt16 statusByte);

#ifdef __cplusplus
}
#endif

#endif /* TAVSIM_VISA_H */
