// Entry points of the compositing pipeline that pick the compositor by
// depth and take the image lock: Qv_ProcessImage and its whole-image and
// layer forms, the thumbnail preview and the whole-image mode.
#include "Vls/lib/compose/compose.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Qv/CatalogTexts.h"
#include "Qv/Root.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/imageplanes.h"
#include "Vls/lib/record/imageplanestyped.h"
#include "Vls/lib/record/pixellock.h"
#include "Vls/lib/compose/modeband.h"
#include "host/exec/ports.h"
#include "host/exec/tasks.h"

namespace {

// Runs the compositor of the image's depth into its image data planes.
void CompositeIntoData(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, ULONG preview_rows) {
  if (image->depth == 24)
    Qv_ProcessImageBelowLayer(image, x1, y1, x2, y2, image->data_r, image->data_g, image->data_b,
                              image->data_single, nullptr, preview_rows);
  else if (image->depth == 96)
    Qv_ProcessImageBelowLayer32f(image, x1, y1, x2, y2, image->fdata_r, image->fdata_g,
                                 image->fdata_b, image->fdata_single, nullptr, preview_rows);
}

}  // namespace

void Qv_ProcessImage(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!image || !Qv_LockImageA(image, QvImageLock_SharedInner, nullptr)) return;
  CompositeIntoData(image, x1, y1, x2, y2, 0);
  Qv_UnlockImageA(image, QvImageLock_SharedInner, nullptr);
}

void Qv_FullProcessImage(Qv_Image *image) {
  if (!image) return;
  Qv_ProcessImage(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1);
}

void Qv_ProcessLayer(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (!layer || !layer->owner) return;
  Qv_Image *owner = layer->owner;
  const LONG maxx = std::max(LONG(owner->width) - 1, LONG(0));
  const LONG maxy = std::max(LONG(owner->height) - 1, LONG(0));
  const LONG dx = layer->pos.x, dy = layer->pos.y;
  // Moved in 64 bits: a far-off layer offset must not wrap into the image.
  auto clampx = [&](LONG v) { return LONG(std::clamp<int64_t>(int64_t(v) + dx, 0, maxx)); };
  auto clampy = [&](LONG v) { return LONG(std::clamp<int64_t>(int64_t(v) + dy, 0, maxy)); };
  Qv_ProcessImage(owner, clampx(x1), clampy(y1), clampx(x2), clampy(y2));
}

void Qv_FullProcessLayer(Qv_Image *layer) {
  if (!layer) return;
  Qv_ProcessLayer(layer, 0, 0, LONG(layer->width) - 1, LONG(layer->height) - 1);
  layer->needs_fixing = 0;
}

// ---- thumbnail preview --------------------------------------------------------

namespace {

// Whether the preview panel is in an open window: its Root part has a
// drawing context.
bool PanelCanDraw(ULONG panel) {
  if (!panel) return false;
  Qv_Object *root = Qv_LockObjectInstance(Qv_GetRootPart(panel));
  if (!root) return false;
  const bool can = root->DrawInfo != nullptr;
  Qv_UnlockObjectInstance(root);
  return can;
}

}  // namespace

void Qv_ProcessImageForPreview(Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!image || !base || !PanelCanDraw(base->PreviewPanel)) return;
  ULONG n = base->ThumbHeight;
  if (image->width > image->height && image->width > 0) {
    const ULONG r = ULONG(uint64_t(image->height) * base->ThumbWidth / image->width);
    const ULONG m = std::min(r, base->ThumbHeight);
    n = m <= 1 ? 1 : m;
  }
  if (n == 0) n = 1;
  const ULONG saved = image->preview_rows;
  image->preview_rows = ULONG(-1);
  if (Qv_LockImageA(image, QvImageLock_SharedInner, nullptr)) {
    CompositeIntoData(image, 0, 0, LONG(image->width) - 1, LONG(n) - 1, n);
    Qv_UnlockImageA(image, QvImageLock_SharedInner, nullptr);
  }
  image->preview_rows = saved;
  IPTR none[2] = {0, 0};
  Qv_DoMethodA(base->PreviewPanel, Qv_DrawObject, none);
}

// ---- a mode over the whole image ------------------------------------------------

namespace {

const char *ApplyingModeText(const Qv_ImageBaseData *base) {
  if (!base || !base->LocaleStrings) return "";
  const char *text = base->LocaleStrings[kTextApplyingMode.entry];
  return text ? text : "";
}

// Points the band lock's inputs at the undo rows and the outputs at the
// image data rows from row y, in the words of the image's depth.
void FillBand(Qv_Image *image, Qv_ImageLock &band, Qv_ModeBandMsg &msg, LONG y, LONG y2) {
  band.x1 = 0;
  band.x2 = LONG(image->width) - 1;
  band.y1 = y;
  band.y2 = y2;
  if (image->depth == 96 || image->depth == 32) {
    band.frows_r = image->fundo_r;
    band.frows_g = image->fundo_g;
    band.frows_b = image->fundo_b;
    band.frows_single = image->fundo_single;
    msg.fout_r = image->fdata_r ? image->fdata_r + y : nullptr;
    msg.fout_g = image->fdata_g ? image->fdata_g + y : nullptr;
    msg.fout_b = image->fdata_b ? image->fdata_b + y : nullptr;
    msg.fout_single = image->fdata_single ? image->fdata_single + y : nullptr;
  } else {
    band.rows_r = image->undo_r;
    band.rows_g = image->undo_g;
    band.rows_b = image->undo_b;
    band.rows_single = image->undo_single;
    msg.out_r = image->data_r ? image->data_r + y : nullptr;
    msg.out_g = image->data_g ? image->data_g + y : nullptr;
    msg.out_b = image->data_b ? image->data_b + y : nullptr;
    msg.out_single = image->data_single ? image->data_single + y : nullptr;
  }
}

// The image data rows of the record's depth as untyped row arrays: red,
// green, blue, single.
void DataRows(const Qv_Image *image, void *const *out[4]) {
  if (image->depth == 96 || image->depth == 32) {
    out[0] = reinterpret_cast<void *const *>(image->fdata_r), out[1] = reinterpret_cast<void *const *>(image->fdata_g);
    out[2] = reinterpret_cast<void *const *>(image->fdata_b);
    out[3] = reinterpret_cast<void *const *>(image->fdata_single);
  } else {
    out[0] = reinterpret_cast<void *const *>(image->data_r), out[1] = reinterpret_cast<void *const *>(image->data_g);
    out[2] = reinterpret_cast<void *const *>(image->data_b);
    out[3] = reinterpret_cast<void *const *>(image->data_single);
  }
}

// A whole-image mode writes each band into rows of its own, which are then
// copied into the image data under the pixel lock: a view reading the
// image meanwhile waits for that copy, never for the mode. The rows start
// as the image's, so what a mode leaves unwritten stays as it was. Without
// the memory for them the mode writes the image data under the lock.
class BandOutput {
 public:
  BandOutput(const Qv_Image *image, LONG rows)
      : float_(image->depth == 96 || image->depth == 32), bytes_(size_t(image->width) * (float_ ? 4 : 1)) {
    void *const *data[4];
    DataRows(image, data);
    for (int c = 0; c < 4; ++c) {
      if (!data[c]) continue;
      rows_[c] = Qv_AllocImageData(image->width, ULONG(rows), float_ ? 32 : 8);
      if (!rows_[c]) complete_ = false;
    }
  }
  ~BandOutput() {
    for (APTR p : rows_) Qv_FreeImageData(p);
  }
  BandOutput(const BandOutput &) = delete;
  BandOutput &operator=(const BandOutput &) = delete;

  // Rows y ... y + count - 1 of the image copied in, and the message's
  // outputs pointed at them; false where the mode writes the image itself.
  bool Begin(const Qv_Image *image, Qv_ModeBandMsg &msg, LONG y, LONG count) {
    if (!complete_) return false;
    void *const *data[4];
    DataRows(image, data);
    for (int c = 0; c < 4; ++c)
      for (LONG j = 0; rows_[c] && j < count; ++j) std::memcpy(Row(c, j), data[c][y + j], bytes_);
    if (float_) {
      msg.fout_r = Rows<float>(0), msg.fout_g = Rows<float>(1), msg.fout_b = Rows<float>(2);
      msg.fout_single = Rows<float>(3);
    } else {
      msg.out_r = Rows<UBYTE>(0), msg.out_g = Rows<UBYTE>(1), msg.out_b = Rows<UBYTE>(2);
      msg.out_single = Rows<UBYTE>(3);
    }
    return true;
  }
  // The band's rows into the image data.
  void Commit(Qv_Image *image, LONG y, LONG count) {
    void *const *data[4];
    DataRows(image, data);
    const Qv_PixelHold writing(image, Qv_PixelAccess::Write);
    for (int c = 0; c < 4; ++c)
      for (LONG j = 0; rows_[c] && j < count; ++j) std::memcpy(data[c][y + j], Row(c, j), bytes_);
  }

 private:
  template <class T>
  T **Rows(int c) const {
    return static_cast<T **>(rows_[c]);
  }
  void *Row(int c, LONG j) const { return static_cast<void **>(rows_[c])[j]; }

  bool float_;
  size_t bytes_;
  bool complete_ = true;
  APTR rows_[4] = {};
};

// A render on the image's own thread gives way to the calls queued behind
// it (a newer preview makes this one moot). Run on any other thread it is
// the caller's result - a committed effect - and is never cut short.
bool NewerWorkWaits(Qv_Image *image) {
  const MsgPort *port = image->port;
  return port && port->mp_SigTask == FindTask(nullptr) && Qv_CheckImageMsgPort(image);
}

}  // namespace

bool Qv_ProcessImageWithMode(Qv_Image *image, ULONG mode) {
  if (!image || !mode || NewerWorkWaits(image)) return false;
  IPTR bind[2] = {IPTR(image->current_layer), 0};
  Qv_DoMethodA(mode, Qv_SetModeImage, bind);
  ObtainSemaphore(&image->processing);

  const ULONG handle = Qv_GetImageHandle(image);
  const char *text = ApplyingModeText(image->base ? image->base : Qv_ImageBase);
  Qv_DoNotify(handle, Qv_ProgressStart, text);

  // The mode's band function for the pass, when it has one: it reads its
  // wider rows from the undo planes too, so the band and what lies around
  // it show the same picture.
  Qv_ModePass pass{};
  pass.image = image, pass.layer = image->current_layer, pass.frame = image->frame;
  pass.x2 = LONG(image->width) - 1, pass.y2 = LONG(image->height) - 1;
  pass.whole_image = 1;
  IPTR words[2] = {reinterpret_cast<IPTR>(&pass), 0};
  Qv_Object *held = nullptr;
  if (Qv_DoMethodA(mode, Qv_GetModeBandCall, words) && pass.func && pass.part)
    held = Qv_LockObjectInstance(mode);

  Qv_ImageLock band{}, below{};
  band.image = below.image = image;
  band.layer = below.layer = image->current_layer;
  band.frame = below.frame = image->frame;
  const LONG height = LONG(image->height);
  const LONG b = height / 10 <= 10 ? 10 : height / 10;
  BandOutput output(image, b);
  bool whole = true;
  for (LONG y = 0; y < height; y += b) {
    if (NewerWorkWaits(image)) {
      whole = false;
      break;
    }
    Qv_ModeBandMsg msg{};
    msg.band = &band;
    msg.below = &below;
    const LONG y2 = std::min(y + b - 1, height - 1);
    FillBand(image, band, msg, y, y2);
    const bool own_rows = output.Begin(image, msg, y, y2 - y + 1);
    {
      const Qv_PixelHold writing(own_rows ? nullptr : image, Qv_PixelAccess::Write);
      if (held) {
        msg.pass = &pass;
        pass.func(pass.part, &msg);
      } else {
        Qv_DoMethodA(mode, Qv_ProcessModeBand, Qv_ModeBandWords(&msg));
      }
    }
    if (own_rows) output.Commit(image, y, y2 - y + 1);
    Qv_DoNotify(handle, Qv_ProgressUpdate, y, height, 0);
  }
  Qv_EndModePass(&pass);
  if (held) Qv_UnlockObjectInstance(held);
  Qv_CleanupImageLock(&below);
  Qv_CleanupImageLock(&band);

  Qv_DoNotify(handle, Qv_ProgressEnd, text);
  ReleaseSemaphore(&image->processing);
  return whole;
}

// ---- layers over a mode's result ------------------------------------------------

namespace {

template <class T>
void LayersOverData(Qv_Image *image) {
  const Qv_PlaneSet<T> committed = Qv_UndoPlanes<T>(*image);
  const Qv_PlaneSet<T> data = Qv_DataPlanes<T>(*image);
  if (!committed.Colour() || !data.Colour()) return;
  const ULONG width = image->width, height = image->height;
  T **out[3] = {};
  for (T **&plane : out) plane = static_cast<T **>(Qv_AllocImageData(width, height, sizeof(T) == 1 ? 8 : 32));
  if (out[0] && out[1] && out[2]) {
    // The data stand in for the committed pixels while the layers go over
    // them into rows of their own.
    Qv_SetUndoPlanes<T>(*image, Qv_PlaneSet<T>{data.r, data.g, data.b, committed.single});
    if constexpr (std::is_same_v<T, UBYTE>)
      Qv_ProcessImageBelowLayer(image, 0, 0, LONG(width) - 1, LONG(height) - 1, out[0], out[1], out[2], nullptr,
                                nullptr, 0);
    else
      Qv_ProcessImageBelowLayer32f(image, 0, 0, LONG(width) - 1, LONG(height) - 1, out[0], out[1], out[2],
                                   nullptr, nullptr, 0);
    Qv_SetUndoPlanes<T>(*image, committed);
    const Qv_PixelHold writing(image, Qv_PixelAccess::Write);
    T **const rows[3] = {data.r, data.g, data.b};
    for (int c = 0; c < 3; ++c)
      for (ULONG y = 0; y < height; ++y) std::memcpy(rows[c][y], out[c][y], size_t(width) * sizeof(T));
  }
  for (T **plane : out) Qv_FreeImageData(plane);
}

}  // namespace

void Qv_ProcessLayersOverData(Qv_Image *image) {
  if (!image || !first_layer(image) || !Qv_LockImageA(image, QvImageLock_Exclusive, nullptr)) return;
  if (image->depth == 24) LayersOverData<UBYTE>(image);
  else if (image->depth == 96) LayersOverData<float>(image);
  Qv_UnlockImageA(image, QvImageLock_Exclusive, nullptr);
}
