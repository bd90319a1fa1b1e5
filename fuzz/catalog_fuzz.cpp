// Fuzz target: the language catalog reader (Qv__OpenCatalog).
//
// The reader opens a file, so each input is written to one file in a
// private temporary folder, named "fuzz.etf" (the seeds carry that base
// name in their header), and opened by its absolute path. An opened
// catalog has every text and block read, then is closed; a refused one must
// leave no catalog open.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Qv/Catalog.h"

namespace {

std::string gPath;

void RemoveFolder() {
  if (gPath.empty()) return;
  std::remove(gPath.c_str());
  rmdir(gPath.substr(0, gPath.rfind('/')).c_str());
}

bool WriteInput(const uint8_t *data, size_t size) {
  std::FILE *file = std::fopen(gPath.c_str(), "wb");
  if (!file) return false;
  bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

void ReadEverything() {
  ULONG count = 0;
  const char *const *strings = Qv_GetCatalogStrings(&count);
  if ((strings == nullptr) != (count == 0)) std::abort();
  size_t total = 0;
  for (ULONG i = 0; i < count; ++i) {
    total += std::strlen(strings[i]);
    if (Qv_GetCatalogString(i, nullptr) != strings[i]) std::abort();
  }
  if (Qv_GetCatalogString(count, nullptr) != nullptr) std::abort();  // past the table
  for (ULONG n = 0;; ++n) {
    ULONG length = 0;
    const UBYTE *block = Qv__GetCatalogBlock(n, &length);
    if (!block) break;
    for (ULONG i = 0; i < length; ++i) total += block[i];
    ULONG again = 0;
    if (Qv__GetCatalogBlock(n, &again) == nullptr || again != length) std::abort();  // from the cache
  }
  (void)total;
}

// A memory-backed folder when there is one: writing and opening a file per
// input on a disk is some forty times slower.
std::string MakeFolder() {
  const char *tmp = std::getenv("TMPDIR");
  for (std::string base : {std::string("/dev/shm"), std::string(tmp && tmp[0] == '/' ? tmp : "/tmp")}) {
    std::string folder = base + "/vc-catalog-fuzz-XXXXXX";
    if (access(base.c_str(), W_OK) == 0 && mkdtemp(folder.data())) return folder;
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  std::string folder = MakeFolder();
  gPath = folder + "/fuzz.etf";
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1024 * 1024) return 0;
  if (!WriteInput(data, size)) std::abort();
  if (Qv__OpenCatalog(gPath.c_str(), nullptr)) {
    if (!Qv_IsCatalogOpen()) std::abort();
    ReadEverything();
    Qv__CloseCatalog();
  }
  if (Qv_IsCatalogOpen()) std::abort();
  return 0;
}
