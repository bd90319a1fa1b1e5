// The stand-in Paint mode of the tests (standin_mode.h).
#include "tests/support/standin_mode.h"

#include <atomic>

#include "Qv/main.h"
#include "Vls/lib/record/image.h"

namespace standin {
namespace {

// The header stays first: DoPaintMode casts the Qv_Object it is given to this struct. The band
// count is atomic because bands may run on several threads while no hook is set.
struct PaintModeObject {
  Qv_Object header;
  BandHook hook;
  void *user;
  std::atomic<ULONG> bands;
  Qv_Image *bound;
  LONG strength;
};

// Rows count from the top of the band, so out[0] is row y1 of the image. A null plane is skipped.
template <class T>
void FillRows(T **out, LONG rows, LONG count, T value) {
  if (!out) return;
  for (LONG k = 0; k < rows; ++k)
    for (LONG i = 0; i < count; ++i) out[k][i] = value;
}

IPTR ProcessBand(PaintModeObject *self, Qv_ModeBandMsg *msg) {
  // Counting and the hook come before the checks, so a band that ends in 0 is counted and seen by
  // the hook too.
  ++self->bands;
  if (self->hook) self->hook(self->user, msg);
  const Qv_ImageLock *band = msg->band;
  if (!band || !band->image || !band->layer) return 0;
  const Qv_Image *layer = band->layer;
  // Both edges belong to the band: y1 = 10 and y2 = 13 give 4 rows.
  const LONG rows = band->y2 - band->y1 + 1, count = band->x2 - band->x1 + 1;
  // Depth is bits per pixel over three channels: 24 fills the byte planes, 96 the float planes.
  // Other depths return 0 with nothing written.
  switch (band->image->depth) {
    case 24:
      FillRows(msg->out_r, rows, count, layer->colour[0]);
      FillRows(msg->out_g, rows, count, layer->colour[1]);
      FillRows(msg->out_b, rows, count, layer->colour[2]);
      return 1;
    case 96:
      FillRows(msg->fout_r, rows, count, layer->fcolour[0]);
      FillRows(msg->fout_g, rows, count, layer->fcolour[1]);
      FillRows(msg->fout_b, rows, count, layer->fcolour[2]);
      return 1;
    default:
      return 0;
  }
}

IPTR DoPaintMode(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<PaintModeObject *>(object);
  switch (id) {
    case Qv_ProcessModeBand:
      return ProcessBand(self, Qv_ModeBandFromWords(args));
    case Qv_SetModeImage:
      // Only the pointer is kept, for kGetBoundImage to hand back; this object never frees the
      // image.
      self->bound = reinterpret_cast<Qv_Image *>(args[0]);
      return 0;
    case kSetBandHook:
      self->hook = reinterpret_cast<BandHook>(args[0]);
      self->user = reinterpret_cast<void *>(args[1]);
      return 0;
    case kGetBandCount:
      return self->bands.load();
    case Qv_GetModeFlags:
      // Bands of one composite may run on several threads, unless a test's
      // hook looks at them.
      return self->hook ? IPTR(0) : IPTR(QvModeFlag_Parallel);
    case kGetBoundImage:
      return reinterpret_cast<IPTR>(self->bound);
    case kSetStrength:
      qv::Attributes<kPaintModeMethods>::Set<kSetStrength>(object, self->strength, args[0]);
      return 1;
    case kGetStrength:
      return qv::ToWord(self->strength);
    default:
      // Ids not handled above go to the superclass, so the object still answers what Root does.
      return Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kPaintModeInfo{.Name = "StandinPaintMode",
                                       .Super = "Root",
                                       .ClassID = kPaintModeClassID,
                                       .InstanceSize = sizeof(PaintModeObject),
                                       .Do = DoPaintMode,
                                       .Methods = kPaintModeMethods};
using PaintModeClass = qv::ClassOf<kPaintModeInfo>;

}  // namespace

ULONG RegisterPaintMode() { return PaintModeClass::Init(); }

void UnregisterPaintMode() { PaintModeClass::Cleanup(); }

ULONG NewPaintMode(BandHook hook, void *user) {
  const ULONG handle = Qv_CreateObject("StandinPaintMode");
  if (handle && hook) {
    // The order matches what kSetBandHook reads: args[0] is the hook, args[1] its user pointer.
    IPTR words[2] = {reinterpret_cast<IPTR>(hook), reinterpret_cast<IPTR>(user)};
    Qv_DoMethodA(handle, kSetBandHook, words);
  }
  return handle;
}

}  // namespace standin
