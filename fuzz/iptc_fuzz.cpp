// Fuzz target: the IPTC readers, Qv_ExtractIPTCInfo over raw datasets and
// Qv_ExtractIPTCFromResources over an image-resource block, and the writer
// over what was read.
#include <cstdint>
#include <cstdlib>

#include "Qv/DynamicMemory.h"
#include "qvio/iptc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 256 * 1024) return 0;
  IPTCInfo raw{}, resources{};
  Qv_ExtractIPTCInfo(&raw, data, ULONG(size));
  Qv_ExtractIPTCFromResources(&resources, data, ULONG(size));
  Qv_DynamicMemory *block = Qv_InitDynamicMemory(QvDYNMEM_BigEndian);
  if (!block) std::abort();
  Qv_DynamicWriteIPTCInfo(block, &raw);
  IPTCInfo back{};
  if (block->length && !Qv_ExtractIPTCFromResources(&back, block->data, ULONG(block->length))) std::abort();
  Qv_CleanupDynamicMemory(block);
  return 0;
}
