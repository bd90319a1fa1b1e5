// Entry points of the compositing pipeline that pick the compositor by
// depth and take the image lock: Qv_ProcessImage and its whole-image and
// layer forms, the thumbnail preview and the whole-image mode.
#include "Vls/lib/compose/compose.h"

#include <algorithm>

#include "Qv/Root.h"
#include "Qv/main.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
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
  const char *text = base->LocaleStrings[QV_TEXT_APPLYING_MODE];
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

// A render on the image's own thread gives way to the calls queued behind
// it (a newer preview makes this one moot). Run on any other thread it is
// the caller's result - a committed effect - and is never cut short.
bool NewerWorkWaits(Qv_Image *image) {
  const MsgPort *port = image->port;
  return port && port->mp_SigTask == FindTask(nullptr) && Qv_CheckImageMsgPort(image);
}

}  // namespace

void Qv_ProcessImageWithMode(Qv_Image *image, ULONG mode) {
  if (!image || !mode || NewerWorkWaits(image)) return;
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
  for (LONG y = 0; y < height; y += b) {
    if (NewerWorkWaits(image)) break;
    Qv_ModeBandMsg msg{};
    msg.band = &band;
    msg.below = &below;
    FillBand(image, band, msg, y, std::min(y + b - 1, height - 1));
    if (held) {
      msg.pass = &pass;
      pass.func(pass.part, &msg);
    }
    else
      Qv_DoMethodA(mode, Qv_ProcessModeBand, Qv_ModeBandWords(&msg));
    Qv_DoNotify(handle, Qv_ProgressUpdate, y, height, 0);
  }
  Qv_EndModePass(&pass);
  if (held) Qv_UnlockObjectInstance(held);
  Qv_CleanupImageLock(&below);
  Qv_CleanupImageLock(&band);

  Qv_DoNotify(handle, Qv_ProgressEnd, text);
  ReleaseSemaphore(&image->processing);
}
