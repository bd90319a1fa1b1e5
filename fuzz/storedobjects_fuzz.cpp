// Fuzz target: stored-object text read with the program's real classes
// (the `storedtext` target has stand-ins): preferences, media presets and
// the media list, the panel layout, the new-image presets, the tips. Each
// input is read as its file is; everything it made is disposed.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Qv/StoredText.h"
#include "fuzz_app.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzapp::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 256 * 1024) return 0;
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  const Qv_StoredTextResult result = Qv_CreateObjectsFromStringResult(text.data());
  if (result.Error != Qv_StoredTextOK && !result.Unowned.empty()) std::abort();
  for (ULONG made : result.Unowned) Qv_DisposeObject(made);
  return 0;
}
