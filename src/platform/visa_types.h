/* The VISA types, constants and function signatures that TAVRO uses, declared with the values
 * of the VISA standard (VPP-4.3). The library reaches VISA only through function pointers of
 * the types below, loaded by name at run time; the simulated mainframe implements the same
 * eleven functions. This header includes nothing platform specific and compiles as C and C++.
 *
 * Only x86-64 is targeted: there the VISA calling convention is the platform's ordinary one,
 * so no calling-convention macro is needed. */
#ifndef TAVRO_PLATFORM_VISA_TYPES_H
#define TAVRO_PLATFORM_VISA_TYPES_H

#include <stdarg.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t ViStatus; /* negative: error; 0: success; positive: success with a remark */
typedef int32_t ViInt32;
typedef uint32_t ViUInt32;
typedef int16_t ViInt16;
typedef uint16_t ViUInt16;
typedef uint8_t ViByte;
typedef char ViChar;
typedef ViUInt16 ViBoolean;

typedef ViUInt32* ViPUInt32;
typedef ViUInt16* ViPUInt16;

typedef ViUInt32 ViObject;
typedef ViObject ViSession;
typedef ViSession* ViPSession;

typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef ViString ViKeyId;           /* receives an access key (shared locks only) */
typedef ViConstString ViConstKeyId; /* a requested access key (shared locks only) */

typedef ViByte* ViBuf;
typedef ViByte* ViPBuf;
typedef const ViByte* ViConstBuf;

typedef ViUInt32 ViAttr;
typedef uintptr_t ViAttrState; /* pointer-sized: 64 bits on 64-bit platforms */
typedef ViUInt32 ViAccessMode;
typedef va_list ViVAList;

#define VI_NULL 0
#define VI_TRUE 1
#define VI_FALSE 0

/* Access and lock modes. */
#define VI_NO_LOCK 0
#define VI_EXCLUSIVE_LOCK 1
#define VI_SHARED_LOCK 2
#define VI_LOAD_CONFIG 4

/* Timeouts in milliseconds. */
#define VI_TMO_IMMEDIATE 0u
#define VI_TMO_INFINITE 0xFFFFFFFFu

/* Attributes. */
#define VI_ATTR_TMO_VALUE ((ViAttr)0x3FFF001Au)

/* Completion codes. */
#define VI_SUCCESS ((ViStatus)0)
#define VI_SUCCESS_TERM_CHAR ((ViStatus)0x3FFF0005)
#define VI_SUCCESS_MAX_CNT ((ViStatus)0x3FFF0006)
#define VI_SUCCESS_NESTED_SHARED ((ViStatus)0x3FFF0099)
#define VI_SUCCESS_NESTED_EXCLUSIVE ((ViStatus)0x3FFF009A)
#define VI_WARN_NULL_OBJECT ((ViStatus)0x3FFF0082)

/* Error codes: the standard writes them as unsigned hexadecimal numbers; as ViStatus they are
 * negative (0xBFFF0011 is -1073807343). */
#define TAVRO_VI_ERROR(hex) ((ViStatus)(-0x100000000ll + (hex)))
#define VI_ERROR_SYSTEM_ERROR TAVRO_VI_ERROR(0xBFFF0000)
#define VI_ERROR_INV_OBJECT TAVRO_VI_ERROR(0xBFFF000E)
#define VI_ERROR_INV_SESSION VI_ERROR_INV_OBJECT
#define VI_ERROR_RSRC_LOCKED TAVRO_VI_ERROR(0xBFFF000F)
#define VI_ERROR_RSRC_NFOUND TAVRO_VI_ERROR(0xBFFF0011)
#define VI_ERROR_INV_RSRC_NAME TAVRO_VI_ERROR(0xBFFF0012)
#define VI_ERROR_INV_ACC_MODE TAVRO_VI_ERROR(0xBFFF0013)
#define VI_ERROR_TMO TAVRO_VI_ERROR(0xBFFF0015)
#define VI_ERROR_CLOSING_FAILED TAVRO_VI_ERROR(0xBFFF0016)
#define VI_ERROR_NSUP_ATTR TAVRO_VI_ERROR(0xBFFF001D)
#define VI_ERROR_NSUP_ATTR_STATE TAVRO_VI_ERROR(0xBFFF001E)
#define VI_ERROR_INV_LOCK_TYPE TAVRO_VI_ERROR(0xBFFF0020)
#define VI_ERROR_ALLOC TAVRO_VI_ERROR(0xBFFF003C)
#define VI_ERROR_IO TAVRO_VI_ERROR(0xBFFF003E)
#define VI_ERROR_INV_FMT TAVRO_VI_ERROR(0xBFFF003F)
#define VI_ERROR_NSUP_FMT TAVRO_VI_ERROR(0xBFFF0041)
#define VI_ERROR_NSUP_OPER TAVRO_VI_ERROR(0xBFFF0067)
#define VI_ERROR_USER_BUF TAVRO_VI_ERROR(0xBFFF0071)
#define VI_ERROR_INV_PARAMETER TAVRO_VI_ERROR(0xBFFF0078)
#define VI_ERROR_SESN_NLOCKED TAVRO_VI_ERROR(0xBFFF009C)
#define VI_ERROR_LIBRARY_NFOUND TAVRO_VI_ERROR(0xBFFF009E)
#define VI_ERROR_CONN_LOST TAVRO_VI_ERROR(0xBFFF00A6)

/* The eleven VISA functions TAVRO calls, as pointer types for the table that is loaded by
 * symbol name ("viOpenDefaultRM", ...). */
typedef ViStatus (*ViOpenDefaultRMFn)(ViPSession resourceManager);
typedef ViStatus (*ViOpenFn)(ViSession resourceManager, ViConstRsrc name, ViAccessMode mode,
                             ViUInt32 openTimeout, ViPSession session);
typedef ViStatus (*ViCloseFn)(ViObject object);
typedef ViStatus (*ViSetAttributeFn)(ViObject object, ViAttr attribute, ViAttrState value);
typedef ViStatus (*ViLockFn)(ViSession session, ViAccessMode lockType, ViUInt32 timeout,
                             ViConstKeyId requestedKey, ViKeyId accessKey);
typedef ViStatus (*ViUnlockFn)(ViSession session);
typedef ViStatus (*ViVPrintfFn)(ViSession session, ViConstString format, ViVAList arguments);
typedef ViStatus (*ViVScanfFn)(ViSession session, ViConstString format, ViVAList arguments);
typedef ViStatus (*ViWriteFn)(ViSession session, ViConstBuf buffer, ViUInt32 count,
                              ViPUInt32 written);
typedef ViStatus (*ViReadFn)(ViSession session, ViPBuf buffer, ViUInt32 count, ViPUInt32 received);
typedef ViStatus (*ViReadSTBFn)(ViSession session, ViPUInt16 statusByte);

#ifdef __cplusplus
}
#endif

#endif /* TAVRO_PLATFORM_VISA_TYPES_H */
