// The nine exports. Everything behind acGetAC is the request's; the accessors read one field.
#include <cstddef>

#include "exifac.h"
#include "plugin/version.h"
#include "record/ac_record.h"
#include "request/build_ac.h"

// The host's record layout on 32-bit targets, where pointers are four bytes wide.
static_assert(sizeof(void*) != 4 || offsetof(PIState, path) == 4, "PIState.path at 4");
static_assert(sizeof(void*) != 4 || offsetof(PIState, size) == 8, "PIState.size at 8");
static_assert(sizeof(void*) != 4 || offsetof(PIState, hostData) == 12, "PIState host data at 12");
static_assert(sizeof(void*) != 4 || offsetof(PIState, data) == 44, "PIState.data at 44");

namespace {
constexpr std::uint32_t kRequiredFlags = 35;
constexpr char kSummary[] =
    "EXIF\x82\xa9\x82\xe7\x91\xae\x90\xab\x82\xc6\x83\x52\x83\x81"
    "\x83\x93\x83\x67\x82\xf0\x90\xb6\x90\xac\x82\xb7\x82\xe9\x81\x42";
}  // namespace

extern "C" {

AC* EXIFAC_CALL acGetAC(const PIState* state, void*) {
  return exifac::buildAC(state);
}

const char* EXIFAC_CALL acGetAttName(const AC* ac, std::uint32_t index) {
  return ac->atts[index].name;
}

std::uint32_t EXIFAC_CALL acGetAttNum(const AC* ac) {
  return ac->attNum;
}

const char* EXIFAC_CALL acGetCatPath(const AC* ac, std::uint32_t index) {
  return ac->atts[index].catPath;
}

const char* EXIFAC_CALL acGetComment(const AC* ac) {
  return ac->comment;
}

std::uint32_t EXIFAC_CALL acGetRequireOfPIState(void) {
  return kRequiredFlags;
}

const char* EXIFAC_CALL acGetSummary(void) {
  return kSummary;
}

const char* EXIFAC_CALL acGetVersion(void) {
  return exifac::kVersion;
}

// Null is handed back harmlessly, as free(NULL) is: a host may release whatever acGetAC returned.
void EXIFAC_CALL acReleaseAC(AC* ac) {
  if (ac != nullptr) exifac::acFree(ac);
}

}  // extern "C"
