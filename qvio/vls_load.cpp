// Reading native layered files: identify, the full load and the preview.
//
// Every directory is read with its own sample layout, so 8-bit, 16-bit and
// float bases and layers of any mix load. A directory that cannot be used
// is skipped, so a partly damaged file loads as far as it can be read, and
// is called damaged.
#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Vls/lib/convert/depth.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"
#include "qvio/tifftags.h"
#include "qvio/vls_format.h"
#include "qvio/vls_record.h"
#include "qvio/vls_tiff.h"

namespace qvio::vls {
namespace {

constexpr ULONG kMaxDirectories = 4096;

bool PeekIsTiff(const QVIO_Header *h) {
  if (!h->peek || h->file_size < 8) return false;
  const UBYTE *p = h->peek;
  return (p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) || (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42);
}

// An open native file: closed when it goes.
struct NativeFile {
  TIFF *tif = nullptr;
  int errors = 0;
  explicit NativeFile(const QVIO_Header *h) {
    if (h->file_name) tif = OpenTiffCounted(h->file_name, "rm", &errors);
  }
  ~NativeFile() { CloseTiffWithTags(tif); }
  NativeFile(const NativeFile &) = delete;
  NativeFile &operator=(const NativeFile &) = delete;

  // The current directory's record, or false when it has none.
  bool Record(const UBYTE **data, uint32_t *length) const {
    void *bytes = nullptr;
    uint32_t count = 0;
    if (!TIFFGetField(tif, QVIO_TIFFTAG_LAYERRECORD, &count, &bytes) || !bytes) return false;
    *data = static_cast<const UBYTE *>(bytes);
    *length = count;
    return true;
  }
  // The current directory's parsed record.
  bool Parse(QVIOLayerDescriptor *descriptor, ParsedRecord *parsed) const {
    const UBYTE *data;
    uint32_t length;
    return Record(&data, &length) && ParseLayerRecord(data, length, descriptor, parsed);
  }
};

// The buffer type and depth of a directory: colour or single, 8-bit or float.
ULONG TypeFor(const DirectoryInfo &info, const QVIO_Header *h, ULONG *depth) {
  const ULONG rgb = h->pref_rgb_type ? h->pref_rgb_type : QVIO_BUF_RGB8PLANAR;
  if (!info.IsFloat() || !h->pref_float_type) {
    if (info.IsColour() || info.IsFloat()) {
      *depth = 24;
      return info.IsColour() ? rgb : QVIO_BUF_GREY8;
    }
    *depth = 8;
    return QVIO_BUF_GREY8;
  }
  *depth = info.IsColour() ? 96 : 32;
  return info.IsColour() ? h->pref_float_type : QVIO_BUF_FLOAT;
}

// The base image is always colour: a grey base fills all three planes.
ULONG BaseTypeFor(const DirectoryInfo &info, const QVIO_Header *h, ULONG *depth) {
  const bool useFloat = info.IsFloat() && h->pref_float_type;
  *depth = useFloat ? 96 : 24;
  if (useFloat) return h->pref_float_type;
  return h->pref_rgb_type ? h->pref_rgb_type : QVIO_BUF_RGB8PLANAR;
}

ReadLimits LimitsFor(QVIO_Header *h, bool colour) {
  ReadLimits l;
  l.colour16 = colour ? qvio::Table16(h) : nullptr;
  l.to8_exponent = 1.0f / 2.2f;
  l.rows_per_step = h->rows_per_step ? h->rows_per_step : 32;
  return l;
}

ULONG ReadBase(NativeFile &file, QVIO_Header *h) {
  const DirectoryInfo info = InfoOf(file.tif);
  if (!SamplesReadDirectly(info)) return info.bits == 8 ? ReadAsRGBA(file.tif, h->buffer) : QVIO_BADDATA;
  ReadLimits limits = LimitsFor(h, true);
  limits.progress = h->progress;
  const ReadResult r = ReadDirectory(file.tif, info, BufferPlanes(h->buffer), limits);
  if (r == ReadResult::Cancelled) return QVIO_CANCELLED;
  return r == ReadResult::Ok ? QVIO_OK : QVIO_DAMAGED;
}

// The layers as they come: every layer directory adds to the base buffer or
// to the layer before it.
struct LayerWalk {
  QVIO_Header *h;
  QVIO_ImageBuffer *base;
  QVIO_ImageBuffer *current = nullptr;      // the layer buffer made last
  QVIO_ImageBuffer *image_layer = nullptr;  // the image layer made last

  void Read(TIFF *tif, const DirectoryInfo &info, QVIO_ImageBuffer *target, ULONG maxRows) {
    ReadLimits limits = LimitsFor(h, target->type != QVIO_BUF_FLOAT && target->type != QVIO_BUF_GREY8);
    limits.max_rows = maxRows;
    ReadDirectory(tif, info, BufferPlanes(target), limits);
  }

  void TakeSettings(QVIO_ImageBuffer *layer, const QVIOLayerDescriptor &descriptor, const ParsedRecord &parsed) {
    layer->descriptor = descriptor;
    if (!parsed.mode_text.empty()) layer->descriptor.words[QVIO_LD_ModeObject] = CreateModeObject(parsed.mode_text);
  }

  void Directory(TIFF *tif, const QVIOLayerDescriptor &descriptor, const ParsedRecord &parsed) {
    const DirectoryInfo info = InfoOf(tif);
    if (!info.Readable()) return;
    ULONG depth = 0;
    const ULONG type = TypeFor(info, h, &depth);
    switch (parsed.kind) {
      case kKindPaintLayer:
      case kKindNestedPaint: {
        QVIO_ImageBuffer *parent = parsed.kind == kKindPaintLayer ? base : image_layer;
        if (!parent) return;
        QVIO_ImageBuffer *layer = QVIO_AddLayer(parent, info.width, info.height, depth, type, 1, 0);
        if (!layer) return;
        TakeSettings(layer, descriptor, parsed);
        // Coverage beyond the base image's rows is never shown.
        Read(tif, info, layer, base->height);
        current = layer;
        if (parsed.kind == kKindPaintLayer) image_layer = nullptr;
        return;
      }
      case kKindImageLayer: {
        ULONG colourDepth = 0;
        DirectoryInfo colour = info;
        colour.samples = 3;
        const ULONG colourType = TypeFor(colour, h, &colourDepth);
        QVIO_ImageBuffer *layer = QVIO_AddLayer(base, info.width, info.height, colourDepth, colourType, 2, 0);
        if (!layer) return;
        TakeSettings(layer, descriptor, parsed);
        Read(tif, info, layer, layer->height);
        current = image_layer = layer;
        return;
      }
      case kKindMask:
        if (image_layer && image_layer->mask) Read(tif, info, image_layer->mask, image_layer->mask->height);
        return;
      case kKindAlpha:
      case kKindSecondary: {
        if (!current) return;
        DirectoryInfo colour = info;
        colour.samples = 3;
        ULONG colourDepth = 0;
        const ULONG colourType = TypeFor(colour, h, &colourDepth);
        QVIO_ImageBuffer *image = qvio::NewBuffer(info.width, info.height, colourDepth, 0, colourType);
        if (!image) return;
        Read(tif, info, image, image->height);
        QVIO_ImageBuffer *&slot = parsed.kind == kKindAlpha ? current->attached : current->attached2;
        QVIO_FreeBuffer(slot);
        slot = image;
        return;
      }
      default: return;  // a second base, the preview, kinds this reader does not know
    }
  }
};

// Opens the file and checks that its first directory is native.
ULONG OpenNative(NativeFile &file, ULONG failure) {
  if (!file.tif) return failure;
  const UBYTE *data;
  uint32_t length;
  return file.Record(&data, &length) ? QVIO_OK : QVIO_UNKNOWNFORMAT;
}

// Moves to the preview directory; false when the file has none.
bool FindPreview(NativeFile &file) {
  for (ULONG n = 0; n < kMaxDirectories && TIFFReadDirectory(file.tif); ++n) {
    QVIOLayerDescriptor descriptor;
    ParsedRecord parsed;
    if (file.Parse(&descriptor, &parsed) && parsed.kind == kKindPreview) return true;
  }
  return false;
}

}  // namespace

ULONG Identify(QVIO_Header *h) {
  if (!h || !PeekIsTiff(h)) return QVIO_UNKNOWNFORMAT;
  NativeFile file(h);
  const ULONG rc = OpenNative(file, QVIO_UNKNOWNFORMAT);
  if (rc != QVIO_OK) return rc;
  const DirectoryInfo info = InfoOf(file.tif);
  if (info.width == 0 || info.height == 0 || (!SamplesReadDirectly(info) && info.bits != 8)) return QVIO_BADDATA;
  h->buffer->width = info.width;
  h->buffer->height = info.height;
  h->buffer->type = BaseTypeFor(info, h, &h->buffer->depth);
  return QVIO_OK;
}

ULONG Load(QVIO_Header *h) {
  if (!h || !h->buffer) return QVIO_BADDATA;
  NativeFile file(h);
  ULONG rc = OpenNative(file, QVIO_CANTOPEN);
  if (rc != QVIO_OK) return rc;
  rc = ReadBase(file, h);
  if (rc != QVIO_OK && rc != QVIO_DAMAGED) return rc;
  LayerWalk walk{h, h->buffer};
  // Every directory the program writes carries its record; one whose record
  // is gone or cut (libtiff only warns of a tag it could not read) held a
  // layer or a layer's image that is now left out.
  bool recordLost = false;
  for (ULONG n = 0; n < kMaxDirectories && TIFFReadDirectory(file.tif); ++n) {
    QVIOLayerDescriptor descriptor;
    ParsedRecord parsed;
    if (!file.Parse(&descriptor, &parsed)) {
      recordLost = true;
      continue;
    }
    if (parsed.kind < kKindPaintLayer || parsed.kind > kKindSecondary) continue;
    walk.Directory(file.tif, descriptor, parsed);
    if (!Qv__PollProgress(h->progress, h->buffer->height, h->buffer->height)) return QVIO_CANCELLED;
  }
  // libtiff reported what it could not read (a file cut short, a damaged
  // strip), or a directory lost its record: the parts read stay, and the
  // file is called damaged.
  if (rc == QVIO_OK && (file.errors > 0 || recordLost)) rc = QVIO_DAMAGED;
  return rc;
}

ULONG IdentifyPreview(QVIO_Header *h) {
  if (!h || !PeekIsTiff(h)) return QVIO_UNKNOWNFORMAT;
  NativeFile file(h);
  if (OpenNative(file, QVIO_UNKNOWNFORMAT) != QVIO_OK || !FindPreview(file)) return QVIO_UNKNOWNFORMAT;
  const DirectoryInfo info = InfoOf(file.tif);
  if (!info.Readable()) return QVIO_UNKNOWNFORMAT;
  h->buffer->width = info.width;
  h->buffer->height = info.height;
  h->buffer->type = BaseTypeFor(info, h, &h->buffer->depth);
  return QVIO_OK;
}

ULONG LoadPreview(QVIO_Header *h) {
  if (!h || !h->buffer || !PeekIsTiff(h)) return QVIO_UNKNOWNFORMAT;
  NativeFile file(h);
  if (OpenNative(file, QVIO_UNKNOWNFORMAT) != QVIO_OK || !FindPreview(file)) return QVIO_UNKNOWNFORMAT;
  ReadDirectory(file.tif, InfoOf(file.tif), BufferPlanes(h->buffer), LimitsFor(h, true));
  return QVIO_OK;
}

}  // namespace qvio::vls
