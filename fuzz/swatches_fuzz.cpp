// Fuzz target: swatch files, Qv__LoadSwatchFile (Vls/PlugIns/ColourSwatches.h).
//
// Each input is a whole file read into the palette's slots. A loaded
// palette is written out again and must read back as the same bits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Vls/PlugIns/ColourSwatches.h"
#include "fuzz_file.h"

namespace {
constexpr ULONG kSlots = 258;  // the palette's slots
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfile::Prepare("swatches", "fuzz.rgb32f");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1024 * 1024) return 0;
  if (!fuzzfile::Write(data, size)) std::abort();
  std::vector<float> red(kSlots, -1.0f), green(kSlots, -1.0f), blue(kSlots, -1.0f);
  const Qv_SwatchFileStatus status =
      Qv__LoadSwatchFile(fuzzfile::Path().c_str(), kSlots, red.data(), green.data(), blue.data());
  if (status > Qv_SwatchFileShort) std::abort();
  if (status != Qv_SwatchFileLoaded) return 0;
  const std::string again = fuzzfile::Path() + ".again";
  if (!Qv__SaveSwatchFile(again.c_str(), kSlots, red.data(), green.data(), blue.data())) std::abort();
  std::vector<float> red2(kSlots), green2(kSlots), blue2(kSlots);
  if (Qv__LoadSwatchFile(again.c_str(), kSlots, red2.data(), green2.data(), blue2.data()) != Qv_SwatchFileLoaded)
    std::abort();
  std::remove(again.c_str());
  if (std::memcmp(red.data(), red2.data(), kSlots * sizeof(float)) != 0 ||
      std::memcmp(green.data(), green2.data(), kSlots * sizeof(float)) != 0 ||
      std::memcmp(blue.data(), blue2.data(), kSlots * sizeof(float)) != 0)
    std::abort();
  return 0;
}
