// Writing native layered files: the base image, the preview, then every
// layer with its mask, nested paint layer, alpha and secondary images, each
// a directory with its layer record.
//
// Order of an image layer's directories: the layer (kind 3), its own alpha
// (6) and secondary (7) images, its mask (4), then its nested paint layer
// (5) with that layer's alpha and secondary images. A reader attaches every
// alpha or secondary directory to the layer directory before it, so this
// order gives each its own layer.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Qv/StoredText.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/qvio.h"
#include "qvio/tifftags.h"
#include "qvio/vls_format.h"
#include "qvio/vls_record.h"
#include "qvio/vls_tiff.h"

namespace qvio::vls {
namespace {

constexpr ULONG kDefaultThumbWidth = 64, kDefaultThumbHeight = 48;

// A thumbnail's three 8-bit planes.
struct Thumbnail {
  ULONG width = 0, height = 0;
  std::vector<UBYTE> planes[3];
  PlaneSet Planes() {
    PlaneSet p;
    p.width = width, p.height = height, p.channels = 3, p.stride = width;
    for (int c = 0; c < 3; ++c) p.row0[c] = planes[c].data();
    return p;
  }
};

template <class T>
UBYTE ToByte(double mean, float exponent) {
  if constexpr (std::is_same_v<T, float>) {
    if (!(mean > 0)) return 0;
    const double v = std::pow(mean, double(exponent)) * 255.0 + 0.5;
    return v >= 255.0 ? 255 : UBYTE(v);
  } else {
    return UBYTE(mean + 0.5);
  }
}

// Each thumbnail pixel is the mean of the source pixels it covers.
template <class T>
void Shrink(const PlaneSet &from, Thumbnail &to, float exponent) {
  for (ULONG c = 0; c < 3; ++c) {
    const ULONG source = from.channels == 3 ? c : 0;
    for (ULONG ty = 0; ty < to.height; ++ty) {
      const ULONG y0 = ULONG(uint64_t(ty) * from.height / to.height);
      const ULONG y1 = std::max<ULONG>(y0 + 1, ULONG(uint64_t(ty + 1) * from.height / to.height));
      for (ULONG tx = 0; tx < to.width; ++tx) {
        const ULONG x0 = ULONG(uint64_t(tx) * from.width / to.width);
        const ULONG x1 = std::max<ULONG>(x0 + 1, ULONG(uint64_t(tx + 1) * from.width / to.width));
        double sum = 0;
        for (ULONG y = y0; y < y1; ++y) {
          const T *row = static_cast<const T *>(from.Row(source, y));
          for (ULONG x = x0; x < x1; ++x) sum += row[x];
        }
        to.planes[c][size_t(ty) * to.width + tx] = ToByte<T>(sum / (double(y1 - y0) * (x1 - x0)), exponent);
      }
    }
  }
}

Thumbnail MakeThumbnail(const PlaneSet &composite, float exponent) {
  Thumbnail t;
  const ULONG thumbW = Qv_ImageBase && Qv_ImageBase->ThumbWidth ? Qv_ImageBase->ThumbWidth : kDefaultThumbWidth;
  const ULONG thumbH = Qv_ImageBase && Qv_ImageBase->ThumbHeight ? Qv_ImageBase->ThumbHeight : kDefaultThumbHeight;
  PreviewSize(composite.width, composite.height, thumbW, thumbH, &t.width, &t.height);
  for (auto &plane : t.planes) plane.assign(size_t(t.width) * t.height, 0);
  if (composite.channels == 0) return t;
  if (composite.is_float) Shrink<float>(composite, t, exponent);
  else Shrink<UBYTE>(composite, t, exponent);
  return t;
}

// The directories of one save.
struct Writer {
  TIFF *tif;
  uint16_t compression;
  Qv_ProgressDisplay *progress;
  bool ok = true;
  bool cancelled = false;
  ULONG written = 0, expected = 1;

  void Directory(const PlaneSet &planes, const std::vector<UBYTE> &record) {
    if (!ok || cancelled) return;
    ok = WriteDirectory(tif, planes, record, compression);
    ++written;
    if (!Qv__PollProgress(progress, written, std::max(expected, written))) cancelled = true;
  }

  // A layer directory with the full record, the mode's text included when
  // the mode can be stored.
  void Layer(const Qv_Image *layer, ULONG kind, ULONG index, bool basePlanes) {
    LayerSettings settings = SettingsOf(layer);
    if (layer->mode) {
      ULONG size = 0;
      if (STRPTR text = Qv_StoreObjectToBuffer(layer->mode, &size, 0)) {
        settings.mode_text = text;
        Qv_FreeStoredObjectBuffer(text);
      }
    }
    Directory(ImagePlanes(layer, basePlanes), FullRecord(kind, index, settings));
  }

  void Attachments(const Qv_Image *layer, ULONG index) {
    if (layer->alpha_image) Directory(ImagePlanes(layer->alpha_image, false), ShortRecord(kKindAlpha, index));
    if (layer->secondary_image) Directory(ImagePlanes(layer->secondary_image, false), ShortRecord(kKindSecondary, index));
  }

  void Image(const Qv_Image *image) {
    for (const Qv_Image *l = first_layer(image); l; l = next_layer(l)) ++expected;
    Directory(ImagePlanes(image, true), ShortRecord(kKindBase, 0));
    Thumbnail thumb = MakeThumbnail(ImagePlanes(image, false), image->inv_gamma > 0 ? image->inv_gamma : 1.0f / 2.2f);
    Directory(thumb.Planes(), ShortRecord(kKindPreview, 0));
    ULONG index = 0;
    for (const Qv_Image *layer = first_layer(image); layer; layer = next_layer(layer), ++index) {
      if (layer->kind == QvImageKind_ImageLayer) {
        Layer(layer, kKindImageLayer, index, true);
        Attachments(layer, index);
        if (layer->inner_layer) Layer(layer->inner_layer, kKindMask, index, false);
        for (const Qv_Image *nested = first_layer(layer); nested; nested = next_layer(nested)) {
          Layer(nested, kKindNestedPaint, index, false);
          Attachments(nested, index);
        }
      } else {
        Layer(layer, kKindPaintLayer, index, false);
        Attachments(layer, index);
      }
    }
  }

  // A buffer without an image record: the base and its preview.
  void Flat(const QVIO_ImageBuffer *buffer) {
    const PlaneSet planes = BufferPlanes(buffer);
    Directory(planes, ShortRecord(kKindBase, 0));
    Thumbnail thumb = MakeThumbnail(planes, 1.0f / 2.2f);
    Directory(thumb.Planes(), ShortRecord(kKindPreview, 0));
  }
};

}  // namespace

void PreviewSize(ULONG width, ULONG height, ULONG thumbW, ULONG thumbH, ULONG *outW, ULONG *outH) {
  // The first side is at least 1 before the second is worked out from it,
  // so a long thin image keeps its long side.
  const uint64_t w0 = std::max<ULONG>(width, 1), h0 = std::max<ULONG>(height, 1);
  uint64_t w, h;
  if (w0 <= h0) {
    w = std::max<uint64_t>(1, std::min<uint64_t>(w0 * thumbH / h0, thumbW));
    h = std::min<uint64_t>(h0 * w / w0, thumbH);
  } else {
    h = std::max<uint64_t>(1, std::min<uint64_t>(h0 * thumbW / w0, thumbH));
    w = std::min<uint64_t>(w0 * h / h0, thumbW);
  }
  *outW = w < 2 ? 1 : ULONG(w);
  *outH = h < 2 ? 1 : ULONG(h);
}

ULONG Save(QVIO_Header *h, ULONG compressionIndex) {
  if (!h || !h->buffer || !h->file_name) return QVIO_BADDATA;
  Qv_Image *image = h->buffer->source_image;
  if (!image && BufferPlanes(h->buffer).channels == 0) return QVIO_BADDATA;
  char replacement[4096];
  if (!QVIO_MakeReplacementName(h->file_name, replacement, sizeof replacement)) return QVIO_CANTOPEN;
  int errors = 0;
  TIFF *tif = OpenTiffCounted(replacement, "wm", &errors);
  if (!tif) {
    QVIO_CommitReplacement(replacement, nullptr, 0);
    return QVIO_CANTOPEN;
  }
  Writer writer{tif, CompressionOfIndex(compressionIndex), h->progress};
  ULONG rc = QVIO_OK;
  try {
    if (image && Qv_LockImage(image, QvImageLock_Shared)) {
      writer.Image(image);
      Qv_UnlockImage(image, QvImageLock_Shared);
    } else if (image) {
      rc = QVIO_BADDATA;  // the image is going away
    } else {
      writer.Flat(h->buffer);
    }
  } catch (const std::bad_alloc &) {
    rc = QVIO_NOMEMORY;
  }
  CloseTiffWithTags(tif);
  if (rc == QVIO_OK && writer.cancelled) rc = QVIO_CANCELLED;
  if (rc == QVIO_OK && (!writer.ok || errors)) rc = QVIO_WRITEERROR;
  if (!QVIO_CommitReplacement(replacement, h->file_name, rc == QVIO_OK) && rc == QVIO_OK) rc = QVIO_WRITEERROR;
  return rc;
}

}  // namespace qvio::vls
