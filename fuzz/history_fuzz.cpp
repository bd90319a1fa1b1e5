// Fuzz target: history files through Qv_LoadImageActions, with the
// program's real action and mode classes, on a real picture: an accepted
// history replaces the picture's and is performed on it, oldest first.
#include <cstdint>
#include <cstdlib>

#include "Vls/lib/record/imagehistory.h"
#include "fuzz_app.h"
#include "fuzz_file.h"

namespace {
Qv_Image *gPicture = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfile::Prepare("history", "fuzz.history");
  fuzzapp::Start();
  gPicture = fuzzapp::NewPicture(24, 16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 256 * 1024) return 0;
  if (!fuzzfile::Write(data, size)) std::abort();
  Qv_LoadImageActions(gPicture, fuzzfile::Path().c_str());
  return 0;
}
