/* Public interface of the Exif attribute-generator plug-in.
 *
 * A host loads the library, fills a PIState for one JPEG file and calls acGetAC. A non-null
 * result is read through the accessors and handed back to acReleaseAC exactly once. Texts are
 * zero-terminated code page 932 (Shift_JIS) byte strings owned by the record or by the library.
 * Beyond what the interface asks of a host, this plug-in takes acReleaseAC(NULL) as doing nothing,
 * as free(NULL) does, so that a host may release whatever acGetAC returned. */
#ifndef EXIFAC_H
#define EXIFAC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#define EXIFAC_CALL __stdcall
#else
#define EXIFAC_CALL
#endif

#if defined(EXIFAC_BUILDING) && !defined(_WIN32)
#define EXIFAC_EXPORT __attribute__((visibility("default")))
#else
#define EXIFAC_EXPORT
#endif

/* Bits of PIState.flags that the plug-in tests. */
#define PI_FLAG_PATH 1u /* path is filled in */
#define PI_FLAG_SIZE 2u /* size is filled in */

/* The host's request for one file. On 32-bit targets the offsets are 0, 4, 8, 12 and 44. */
typedef struct PIState {
  uint32_t flags;
  const char* path;           /* zero-terminated, system code page; read only when data is null */
  uint32_t size;              /* the file's length in bytes */
  unsigned char hostData[32]; /* the host's own; never read by the plug-in */
  const void* data;           /* the file's bytes in memory, or null to open path */
} PIState;

/* The result record; its layout is the plug-in's own. */
typedef struct AC AC;

EXIFAC_EXPORT AC* EXIFAC_CALL acGetAC(const PIState* state, void* reserved);
EXIFAC_EXPORT const char* EXIFAC_CALL acGetAttName(const AC* ac, uint32_t index);
EXIFAC_EXPORT uint32_t EXIFAC_CALL acGetAttNum(const AC* ac);
EXIFAC_EXPORT const char* EXIFAC_CALL acGetCatPath(const AC* ac, uint32_t index);
EXIFAC_EXPORT const char* EXIFAC_CALL acGetComment(const AC* ac);
EXIFAC_EXPORT uint32_t EXIFAC_CALL acGetRequireOfPIState(void);
EXIFAC_EXPORT const char* EXIFAC_CALL acGetSummary(void);
EXIFAC_EXPORT const char* EXIFAC_CALL acGetVersion(void);
EXIFAC_EXPORT void EXIFAC_CALL acReleaseAC(AC* ac);

/* Pointer types for hosts that look the entry points up by name at run time. */
typedef AC*(EXIFAC_CALL* acGetAC_fn)(const PIState*, void*);
typedef const char*(EXIFAC_CALL* acGetAttName_fn)(const AC*, uint32_t);
typedef uint32_t(EXIFAC_CALL* acGetAttNum_fn)(const AC*);
typedef const char*(EXIFAC_CALL* acGetCatPath_fn)(const AC*, uint32_t);
typedef const char*(EXIFAC_CALL* acGetComment_fn)(const AC*);
typedef uint32_t(EXIFAC_CALL* acGetRequireOfPIState_fn)(void);
typedef const char*(EXIFAC_CALL* acGetSummary_fn)(void);
typedef const char*(EXIFAC_CALL* acGetVersion_fn)(void);
typedef void(EXIFAC_CALL* acReleaseAC_fn)(AC*);

#ifdef __cplusplus
}
#endif

#endif /* EXIFAC_H */
