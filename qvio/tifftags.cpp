// The TIFF tag extension (qvio/tifftags.h).
#include "qvio/tifftags.h"

#include <mutex>

namespace {

char kRecordName[] = "Vellichrome";
char kSingleLongName[] = "MySingleLongTag";
char kAsciiName[] = "MyAsciiTag";
char kShutterName[] = "EXIF_ShutterSpeedValue";

// Custom fields: libtiff keeps their values itself, per directory.
// TIFF_VARIABLE2 counts the layer record in 32 bits; on disk the count is
// the directory entry's own 32-bit word either way.
TIFFFieldInfo gFields[] = {
    {QVIO_TIFFTAG_LAYERRECORD, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1, kRecordName},
    {QVIO_TIFFTAG_SINGLELONG, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, kSingleLongName},
    {QVIO_TIFFTAG_ASCII, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kAsciiName},
    {QVIO_TIFFTAG_SHUTTERSPEED, 1, 1, TIFF_SRATIONAL, FIELD_CUSTOM, 1, 0, kShutterName},
};

TIFFExtendProc gPreviousExtender = nullptr;

constexpr tmsize_t kMaxSingleAlloc = tmsize_t(256) << 20;

// Handled here: libtiff then calls no process-wide handler.
int CountError(TIFF *, void *user, const char *, const char *, va_list) {
  ++*static_cast<int *>(user);
  return 1;
}
int DropWarning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

// Called by libtiff for every TIFF it opens and every directory it starts.
void TagExtender(TIFF *tif) {
  TIFFMergeFieldInfo(tif, gFields, sizeof gFields / sizeof gFields[0]);
  if (gPreviousExtender) gPreviousExtender(tif);
}

}  // namespace

extern "C" {

void InitTiffTagExtension() {
  static std::once_flag once;
  std::call_once(once, [] { gPreviousExtender = TIFFSetTagExtender(TagExtender); });
}

TIFF *OpenTiffWithTags(const char *fileName, const char *mode) {
  if (!fileName || !mode) return nullptr;
  InitTiffTagExtension();
  return TIFFOpen(fileName, mode);
}

TIFF *OpenTiffCounted(const char *fileName, const char *mode, int *errors) {
  if (!fileName || !mode || !errors) return nullptr;
  InitTiffTagExtension();
  TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(options, CountError, errors);
  TIFFOpenOptionsSetWarningHandlerExtR(options, DropWarning, nullptr);
  TIFF *tif = TIFFOpenExt(fileName, mode, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

void CloseTiffWithTags(TIFF *tif) {
  if (tif) TIFFClose(tif);
}

}  // extern "C"
