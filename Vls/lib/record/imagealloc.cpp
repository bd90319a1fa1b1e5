// Sizing a record and giving it pixel planes (Qv_AllocImage), pointing its
// scratch lines, freeing everything it owns (Qv_DeallocImage), and the
// placement helpers of a record.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imageids.h"
#include "Vls/lib/record/imageinternal.h"

using namespace qv_image;

namespace qv_image {

// Reads the plane slots into a set with fixed places: 0 red, 1 green, 2 blue, 3 the single plane.
// The record's depth picks the float or the byte slots, so depth has to be right before the call.
// The set holds plain copies of the pointers, and slots the depth doesn't use come along as they
// are.
Planes DataPlanes(const Qv_Image *im) {
  Planes p;
  if (IsFloatDepth(im->depth)) {
    p.ch[0] = im->fdata_r, p.ch[1] = im->fdata_g, p.ch[2] = im->fdata_b, p.ch[3] = im->fdata_single;
  } else {
    p.ch[0] = im->data_r, p.ch[1] = im->data_g, p.ch[2] = im->data_b, p.ch[3] = im->data_single;
  }
  return p;
}

// Same places and same choice by depth as DataPlanes, for the undo slots.
Planes UndoPlanes(const Qv_Image *im) {
  Planes p;
  if (IsFloatDepth(im->depth)) {
    p.ch[0] = im->fundo_r, p.ch[1] = im->fundo_g, p.ch[2] = im->fundo_b, p.ch[3] = im->fundo_single;
  } else {
    p.ch[0] = im->undo_r, p.ch[1] = im->undo_g, p.ch[2] = im->undo_b, p.ch[3] = im->undo_single;
  }
  return p;
}

// Stores all four places of the set, so a colour set with an empty place 3 also clears the single
// slot. The slots of the other element type are left alone, and whatever the overwritten slots
// held is not freed here.
void SetDataPlanes(Qv_Image *im, const Planes &p) {
  if (IsFloatDepth(im->depth)) {
    im->fdata_r = static_cast<float **>(p.ch[0]);
    im->fdata_g = static_cast<float **>(p.ch[1]);
    im->fdata_b = static_cast<float **>(p.ch[2]);
    im->fdata_single = static_cast<float **>(p.ch[3]);
  } else {
    im->data_r = static_cast<UBYTE **>(p.ch[0]);
    im->data_g = static_cast<UBYTE **>(p.ch[1]);
    im->data_b = static_cast<UBYTE **>(p.ch[2]);
    im->data_single = static_cast<UBYTE **>(p.ch[3]);
  }
}

void SetUndoPlanes(Qv_Image *im, const Planes &p) {
  if (IsFloatDepth(im->depth)) {
    im->fundo_r = static_cast<float **>(p.ch[0]);
    im->fundo_g = static_cast<float **>(p.ch[1]);
    im->fundo_b = static_cast<float **>(p.ch[2]);
    im->fundo_single = static_cast<float **>(p.ch[3]);
  } else {
    im->undo_r = static_cast<UBYTE **>(p.ch[0]);
    im->undo_g = static_cast<UBYTE **>(p.ch[1]);
    im->undo_b = static_cast<UBYTE **>(p.ch[2]);
    im->undo_single = static_cast<UBYTE **>(p.ch[3]);
  }
}

// Clears only the set passed in. A record the set was read from keeps its old pointers until
// SetDataPlanes or SetUndoPlanes overwrites them.
void FreePlanes(Planes &p) {
  for (APTR &plane : p.ch) {
    Qv_FreeImageData(plane);
    plane = nullptr;
  }
}

// Allocates image data planes with their spare scratch rows; *out is written only when the whole
// set succeeded. Colour: for height 100 red gets 104 rows, green and blue 102 each, matching the
// rows InitTempLines hands out. Otherwise single_rows is the exact row count of the one plane, and
// 0 means height + 4.
bool AllocData(ULONG width, ULONG height, ULONG depth, ULONG single_rows, Planes *out) {
  Planes p;
  const ULONG cd = ChannelDepth(depth);
  if (IsColourDepth(depth)) {
    p.ch[0] = Qv_AllocImageData(width, height + 4, cd);
    p.ch[1] = Qv_AllocImageData(width, height + 2, cd);
    p.ch[2] = Qv_AllocImageData(width, height + 2, cd);
    if (!p.ch[0] || !p.ch[1] || !p.ch[2]) {
      // Some of the three may have been made; the set is freed as a whole, empty places included,
      // so a partial failure leaks nothing.
      FreePlanes(p);
      return false;
    }
  } else {
    p.ch[3] = Qv_AllocImageData(width, single_rows ? single_rows : height + 4, cd);
    if (!p.ch[3]) return false;
  }
  *out = p;
  return true;
}

// Undo planes carry no scratch lines, so colour planes get exactly height rows and single_rows is
// ignored for them. For a single plane the caller gives the full row count. As in AllocData, *out
// stays untouched on failure.
bool AllocUndo(ULONG width, ULONG height, ULONG depth, ULONG single_rows, Planes *out) {
  Planes p;
  const ULONG cd = ChannelDepth(depth);
  if (IsColourDepth(depth)) {
    for (int c = 0; c < 3; ++c) p.ch[c] = Qv_AllocImageData(width, height, cd);
    if (!p.ch[0] || !p.ch[1] || !p.ch[2]) {
      FreePlanes(p);
      return false;
    }
  } else {
    p.ch[3] = Qv_AllocImageData(width, single_rows, cd);
    if (!p.ch[3]) return false;
  }
  *out = p;
  return true;
}

// Points the scratch lines at rows h and beyond, so h must be the image height the planes were
// allocated for. With h = 100 in colour, red rows 100 to 103 serve as lines a, b, c and d, while
// green and blue give only rows 100 and 101. A single plane gives lines a and d from rows 100 and
// 101. When a needed plane is missing, nothing changes and the pointers keep their former values.
void InitTempLines(Qv_Image *im, ULONG h) {
  switch (im->depth) {
    case 24:
      if (!im->data_r || !im->data_g || !im->data_b) return;
      im->line_a_r = im->data_r[h];
      im->line_a_g = im->data_g[h];
      im->line_a_b = im->data_b[h];
      im->line_b_r = im->data_r[h + 1];
      im->line_b_g = im->data_g[h + 1];
      im->line_b_b = im->data_b[h + 1];
      im->line_c = im->data_r[h + 2];
      im->line_d = im->data_r[h + 3];
      break;
    case 8:
      if (!im->data_single) return;
      im->line_a_single = im->data_single[h];
      im->line_d = im->data_single[h + 1];
      break;
    case 96:
      if (!im->fdata_r || !im->fdata_g || !im->fdata_b) return;
      im->fline_a_r = im->fdata_r[h];
      im->fline_a_g = im->fdata_g[h];
      im->fline_a_b = im->fdata_b[h];
      im->fline_b_r = im->fdata_r[h + 1];
      im->fline_b_g = im->fdata_g[h + 1];
      im->fline_b_b = im->fdata_b[h + 1];
      im->fline_c = im->fdata_r[h + 2];
      im->fline_d = im->fdata_r[h + 3];
      break;
    case 32:
      if (!im->fdata_single) return;
      im->fline_a_single = im->fdata_single[h];
      im->fline_d = im->fdata_single[h + 1];
      break;
    default:
      break;
  }
}

// On failure neither output is written, so a caller that cleared its pointers beforehand is left
// with none.
bool AllocSpans(ULONG width, ULONG height, LONG **first, LONG **last) {
  // One spare entry beyond the last row, as the compositors may look one
  // row ahead.
  const size_t bytes = (size_t(height) + 4) * sizeof(LONG);
  auto *f = static_cast<LONG *>(std::malloc(bytes));
  auto *l = static_cast<LONG *>(std::malloc(bytes));
  if (!f || !l) {
    std::free(f);
    std::free(l);
    return false;
  }
  // The spare entries past the last row are filled too, so a look beyond the image reads set
  // values and not raw heap memory.
  for (ULONG y = 0; y < height + 4; ++y) {
    f[y] = LONG(width) - 1;
    l[y] = 0;
  }
  *first = f;
  *last = l;
  return true;
}

UBYTE *AllocRgbLine(ULONG width) {
  // The width is widened to size_t before the multiplication, so that on a 64-bit build a large
  // width can't wrap the byte count. Width 100 gives 316 zeroed bytes.
  return static_cast<UBYTE *>(std::calloc(1, size_t(width) * 3 + 16));
}

}  // namespace qv_image

void Qv__InitImageTempLines(Qv_Image *image) {
  if (image) InitTempLines(image, image->height);
}

void Qv_DeallocUndoData(Qv_Image *image) {
  if (!image) return;
  // Both element types are freed whatever the depth says, so this also works when the depth has
  // changed since the planes were made.
  void *planes[8] = {image->undo_r,  image->undo_g,  image->undo_b,  image->undo_single,
                     image->fundo_r, image->fundo_g, image->fundo_b, image->fundo_single};
  for (void *p : planes) Qv_FreeImageData(p);
  image->undo_r = image->undo_g = image->undo_b = image->undo_single = nullptr;
  image->fundo_r = image->fundo_g = image->fundo_b = image->fundo_single = nullptr;
}

namespace {

// Like Qv_DeallocUndoData it goes by the slots and not by the depth, and it clears them so that a
// second call finds nothing to free.
void FreeDataPlanesAll(Qv_Image *image) {
  void *planes[8] = {image->data_r,  image->data_g,  image->data_b,  image->data_single,
                     image->fdata_r, image->fdata_g, image->fdata_b, image->fdata_single};
  for (void *p : planes) Qv_FreeImageData(p);
  image->data_r = image->data_g = image->data_b = image->data_single = nullptr;
  image->fdata_r = image->fdata_g = image->fdata_b = image->fdata_single = nullptr;
}

void FreeSpans(Qv_Image *image) {
  std::free(image->span_first);
  std::free(image->span_last);
  image->span_first = image->span_last = nullptr;
}

// A mode object leaves its parent group and goes.
void DisposeModeObject(ULONG mode) {
  if (!mode) return;
  if (ULONG parent = Qv_GetParentObject(mode)) Qv_DoMethod(parent, Qv_Remove, mode);
  Qv_DisposeObject(mode);
}

}  // namespace

BOOL Qv_ShareImageDataPlanes(Qv_Image *to, Qv_Image *from) {
  if (!to || !from || to == from || to->width != from->width || to->height != from->height ||
      to->depth != from->depth)
    return FALSE;
  UBYTE ***bytes_to[4] = {&to->data_r, &to->data_g, &to->data_b, &to->data_single};
  UBYTE **const bytes_from[4] = {from->data_r, from->data_g, from->data_b, from->data_single};
  float ***floats_to[4] = {&to->fdata_r, &to->fdata_g, &to->fdata_b, &to->fdata_single};
  float **const floats_from[4] = {from->fdata_r, from->fdata_g, from->fdata_b, from->fdata_single};
  for (int i = 0; i < 4; ++i) {
    // The old hold is dropped before the new one is taken. If both records already share this
    // plane, the hold of `from` keeps it alive in between.
    Qv_FreeImageData(*bytes_to[i]);
    *bytes_to[i] = static_cast<UBYTE **>(Qv_ShareImageData(bytes_from[i]));
    Qv_FreeImageData(*floats_to[i]);
    *floats_to[i] = static_cast<float **>(Qv_ShareImageData(floats_from[i]));
  }
  // The scratch lines lie in the spare rows of the planes now held.
  Qv__InitImageTempLines(to);
  return TRUE;
}

void Qv_DeallocImage(Qv_Image *image) {
  if (!image) return;
  Qv_ImageBaseData *base = Qv_ImageBase;
  // ListLock is released again before any layer is disposed, in keeping with the rule that no
  // image lock is awaited while it is held.
  if (base) {
    ObtainSemaphore(&base->ListLock);
    if (base->ActiveImage == image) base->ActiveImage = nullptr;
    ReleaseSemaphore(&base->ListLock);
  }
  // The notifications sit on the other images' objects, so they have to be removed there or they
  // would outlive this record's interest in them. The handles are zeroed below, so a repeated call
  // doesn't remove them twice.
  if (image->alpha_image && image->alpha_notify) {
    Qv_RemoveNotify(Qv_GetImageHandle(image->alpha_image), image->alpha_notify);
  }
  if (image->secondary_image && image->secondary_notify) {
    Qv_RemoveNotify(Qv_GetImageHandle(image->secondary_image), image->secondary_notify);
  }
  image->alpha_notify = image->secondary_notify = 0;

  // Layers, bottom first, then the inner layer and the selection: each is
  // unlinked before it goes so that nothing walks a freed node.
  while (Qv_Image *layer = first_layer(image)) {
    // The loop asks for the first layer anew each round, since the one just handled is gone and
    // its node can't be followed.
    Remove(&layer->node);
    Qv_DisposeImageObject(layer);
  }
  if (Qv_Image *inner = image->inner_layer) {
    image->inner_layer = nullptr;
    Qv_DisposeImageObject(inner);
  }
  if (Qv_Image *selection = image->selection) {
    image->selection = nullptr;
    Qv_DisposeImageObject(selection);
  }
  // Both pointers could name layers disposed above.
  image->current_layer = image->paint_layer = nullptr;

  // The slots are emptied before the objects go, so code that runs during the disposal doesn't
  // find a dying mode in the record.
  const ULONG pending = image->pending_mode, mode = image->mode;
  image->pending_mode = image->mode = 0;
  DisposeModeObject(pending);
  DisposeModeObject(mode);

  FreeDataPlanesAll(image);
  Qv_DeallocUndoData(image);
  std::free(image->rgb_line);
  image->rgb_line = nullptr;
  FreeSpans(image);
  std::free(image->tone_buffer);
  image->tone_buffer = nullptr;
  if (image->iptc) {
    if (auto freeIPTC = Qv_GetImageHooks().FreeIPTC) freeIPTC(image->iptc);
    else std::free(image->iptc);  // no I/O library started: a plain heap block
    image->iptc = nullptr;
  }
  std::free(image->texture_name);
  image->texture_name = nullptr;
  std::free(image->depth_lut);
  std::free(image->depth_lut2);
  image->depth_lut = image->depth_lut2 = nullptr;
  Qv_FreeImageData(image->outline);
  image->outline = nullptr;

  // The scratch lines pointed into the planes freed above, and rgb_line has been cleared with its
  // own block.
  image->line_a_r = image->line_a_g = image->line_a_b = image->line_a_single = nullptr;
  image->line_b_r = image->line_b_g = image->line_b_b = image->line_c = image->line_d = nullptr;
  image->fline_a_r = image->fline_a_g = image->fline_a_b = image->fline_a_single = nullptr;
  image->fline_b_r = image->fline_b_g = image->fline_b_b = image->fline_c = image->fline_d = nullptr;
  // Forgets QvImageFlag_NoUndo as well, so a later Qv_AllocImageA on this record is not taken for
  // one that only adds undo planes. Width, height and depth keep their values.
  image->flags = 0;
}

namespace {

// Gives a new top-level image the global paint media and its thread.
bool PrepareTopLevel(Qv_Image *image) {
  // A port means the thread already runs, so sizing an image again starts no second one and leaves
  // its media alone.
  if (image->port) return true;
  if (Qv_ImageBaseData *base = Qv_ImageBase) {
    if (const ULONG medium = Qv_GetGlobalMedia(base)) Qv_DoImageMethod(image, Qv_SetImageMedia, medium);
    Qv_CopyDefaultMediaName(base, image->media_name, sizeof(image->media_name));
  }
  return Qv__StartImageThread(image) != FALSE;
}

}  // namespace

Qv_Image *Qv_AllocImageA(Qv_Image *image, ULONG width, ULONG height, ULONG depth, ULONG flags,
                         const struct TagItem *) {
  if (!image) return nullptr;
  // Must be worked out from the record's old flags, which the end of this function overwrites. In
  // this case the record already holds pixels that a failure has to leave in place.
  const bool only_undo = (flags & QvImageFlag_OwnData) && (image->flags & QvImageFlag_NoUndo);
  // Sizes are checked before anything is stored or allocated.
  if (IsPlaneDepth(depth) && !Qv_CheckImageSize(width, height, depth)) return nullptr;

  // Stored ahead of the allocations because the plane helpers and the scratch lines choose their
  // slots by image->depth.
  image->width = width;
  image->height = height;
  image->depth = depth;
  if (image->dpi == 0.0f) image->dpi = 72.0f;

  Planes made_undo;
  // Adding undo planes to a record undoes only that step on failure: made_undo is empty if their
  // allocation failed, and holds them if a later step did. Otherwise the whole record is emptied,
  // layers included.
  auto fail = [&]() -> Qv_Image * {
    if (only_undo) {
      FreePlanes(made_undo);
      SetUndoPlanes(image, Planes{});
      return nullptr;
    }
    Qv_DeallocImage(image);
    return nullptr;
  };

  // Layers get spans in every case. A top-level image that asks for them takes this branch too,
  // and so gets neither the global media nor a thread here.
  if (image->kind != QvImageKind_Image || (flags & QvImageFlag_Spans)) {
    // A failure here is not reported: the record works without spans.
    FreeSpans(image);
    AllocSpans(width, height, &image->span_first, &image->span_last);
  } else if (!PrepareTopLevel(image)) {
    return fail();
  }

  // Any other depth gets no planes, yet the call still succeeds with the size stored.
  if (IsPlaneDepth(depth)) {
    if (!(flags & QvImageFlag_OwnData)) {
      Planes old = DataPlanes(image);
      FreePlanes(old);
      Planes data;
      if (!AllocData(width, height, depth, 0, &data)) return fail();
      SetDataPlanes(image, data);
    }
    const bool colour = IsColourDepth(depth);
    // In colour, images and image layers get undo planes and paint layers don't; with a single
    // plane only kind 0 does.
    const bool wants_undo =
        !(flags & QvImageFlag_NoUndo) &&
        (colour ? image->kind != QvImageKind_PaintLayer : image->kind == QvImageKind_Image);
    if (wants_undo) {
      Planes old = UndoPlanes(image);
      FreePlanes(old);
      // The height + 1 applies to a single plane only; colour undo planes ignore it.
      if (!AllocUndo(width, height, depth, height + 1, &made_undo)) return fail();
      SetUndoPlanes(image, made_undo);
    }
    if (colour) {
      std::free(image->rgb_line);
      image->rgb_line = AllocRgbLine(width);
      if (!image->rgb_line) return fail();
    }
  }

  // Does nothing while the data planes are missing. A caller that supplies its own planes after
  // this call needs Qv__InitImageTempLines again once they are stored.
  Qv__InitImageTempLines(image);
  // An overall opacity set before the call survives, except that 0 counts as unset and becomes
  // opaque. The other slots are reset each time.
  if (image->opacity[QvOpacity_Overall] == 0) image->opacity[QvOpacity_Overall] = 256;
  for (ULONG i = 1; i < QvOpacity_Count; ++i) image->opacity[i] = 256;
  image->vignette_size = 30;
  image->vignette_softness = 50;
  // Replaces the old flags and doesn't merge them, so QvImageFlag_NoUndo lasts only if it is
  // passed again.
  image->flags = flags | QvImageFlag_Allocated;
  return image;
}

void Qv_ResetImagePos(const Qv_Image *image, Qv_ImagePos *pos) {
  if (!image || !pos) return;
  const LONG w = LONG(image->width), h = LONG(image->height);
  pos->width = pos->image_width = w;
  pos->height = pos->image_height = h;
  // Box edges are inclusive: a 640 x 480 image gives 0, 0, 639, 479.
  pos->bbox[0] = 0, pos->bbox[1] = 0, pos->bbox[2] = w - 1, pos->bbox[3] = h - 1;
  // Pairs of x and y in the order top left, top right, bottom left, bottom right, as
  // Qv_MoveImagePos passes them on.
  const LONG corners[8] = {0, 0, w - 1, 0, 0, h - 1, w - 1, h - 1};
  std::memcpy(pos->corners, corners, sizeof(corners));
  // The corners form an upright rectangle again, so the placement is no longer projective.
  pos->flags &= ~QV_IMAGEPOS_PROJECTIVE;
}

void Qv_MoveImagePos(const Qv_Image *image, Qv_ImagePos *pos, LONG x, LONG y) {
  if (!image || !pos) return;
  // The step is taken from the old offset, so pos->x and pos->y may be stored only afterwards.
  // Moving from x 10 to 25 gives dx 15, and a box from 10 to 109 becomes 25 to 124.
  const LONG dx = x - pos->x, dy = y - pos->y;
  pos->bbox[0] += dx, pos->bbox[2] += dx;
  pos->bbox[1] += dy, pos->bbox[3] += dy;
  for (int i = 0; i < 8; i += 2) {
    pos->corners[i] += dx;
    pos->corners[i + 1] += dy;
  }
  pos->x = x;
  pos->y = y;
  const LONG *c = pos->corners;
  // Built from the image's own size and the shifted corners, so a scaled or distorted placement
  // keeps its shape.
  Qv_InitMatrixTransformSize(LONG(image->width), LONG(image->height), c[0], c[1], c[2], c[3], c[4],
                             c[5], c[6], c[7], pos->matrix, pos->inverse);
}
