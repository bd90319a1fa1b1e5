// The layers as a barrier step left them (keptlayers.h).
#include "Vls/Actions/keptlayers.h"

#include <utility>
#include <vector>

#include "Vls/Actions/actionparts.h"
#include "Vls/lib/compose/blit.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"

// Each copy goes with the replayed record's handle, not its address: a
// record made later at a freed record's address has a handle of its own.
struct Qv_KeptLayers {
  std::vector<std::pair<ULONG, Qv_Image *>> copies;  // record's handle, its copy (owned)
};

namespace {

// A paint layer whose rows are all marked empty needs no copy: a replay
// clears it anyway.
bool HoldsPixels(const Qv_Image *record) {
  if (record->kind != QvImageKind_PaintLayer || !record->span_first || !record->span_last) return true;
  for (ULONG y = 0; y < record->height; ++y)
    if (record->span_first[y] <= record->span_last[y]) return true;
  return false;
}

}  // namespace

Qv_KeptLayers *Qv__KeepLayers(Qv_Image *image) {
  if (!image || !first_layer(image)) return nullptr;
  auto *kept = new Qv_KeptLayers;
  for (Qv_Image *layer = first_layer(image); layer; layer = next_layer(layer)) {
    Qv_Image *record = Qv_ReplayedRecordOf(layer);
    if (!record || record->width == 0 || record->height == 0 || !HoldsPixels(record)) continue;
    Qv_Image *copy = Qv__CopyImage(record, QvCopy_Quick | QvCopy_NoLayers);
    if (!copy) {
      Qv__FreeKeptLayers(kept);
      return nullptr;
    }
    kept->copies.emplace_back(Qv_GetImageHandle(record), copy);
  }
  return kept;
}

bool Qv__RestoreKeptLayer(const Qv_KeptLayers *kept, Qv_Image *record) {
  if (!kept || !record) return false;
  const ULONG handle = Qv_GetImageHandle(record);
  for (const auto &[original, copy] : kept->copies) {
    if (original != handle) continue;
    if (copy->width != record->width || copy->height != record->height || copy->depth != record->depth) return false;
    const LONG x2 = LONG(record->width) - 1, y2 = LONG(record->height) - 1;
    Qv_BlitImageToImage(record, 0, 0, copy, 0, 0, x2 + 1, y2 + 1, 255, 0);
    // A record with committed pixels of its own (an image layer) keeps
    // them in its undo planes too, as a fill leaves them.
    if (record->kind != QvImageKind_PaintLayer) Qv_CopyImageToUndoData(record, 0, 0, x2, y2, 0, 0);
    Qv__SetLayerSpans(record, true);
    Qv_ModifiedImageData(record, 0, 0, x2, y2);
    return true;
  }
  return false;
}

uint64_t Qv__KeptLayersBytes(const Qv_KeptLayers *kept) {
  uint64_t bytes = 0;
  if (kept)
    for (const auto &entry : kept->copies) {
      const Qv_Image *copy = entry.second;
      bytes += uint64_t(copy->width) * copy->height * copy->depth / 8;
    }
  return bytes;
}

void Qv__FreeKeptLayers(Qv_KeptLayers *kept) {
  if (!kept) return;
  for (const auto &entry : kept->copies) Qv_DisposeImageObject(entry.second);
  delete kept;
}
