// TIFFQVIO: plain TIFF files through libtiff (qvio/TIFFQVIO.h).
#include "qvio/TIFFQVIO.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/RootQVIO.h"
#include "qvio/classes.h"
#include "qvio/formatsupport.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"
#include "qvio/tifftags.h"
#include "qvio/vls_tiff.h"

namespace {

using qvio::vls::DirectoryInfo;

struct TIFFObject {
  Qv_Object header;
  ULONG compression, channel_depth, predictor;  // this object's save settings
  ULONG pages;                                  // the panel's page group, or 0
  ULONG depth_popup;                            // the channel-depth pop-up, or 0
};

std::atomic<ULONG> gCompression{QVIO_TIFF_COMPRESS_NONE}, gJPEGQuality{75}, gPredictor{0};

constexpr ULONG kFloatLevel = 32;  // the program works in floats from this level on
enum : ULONG { kDepth8 = 0, kDepth16 = 1, kDepthFloat = 2 };
enum : ULONG { kPageQuality = 0, kPagePredictor = 1, kPageEmpty = 2 };

TIFFObject *Self(Qv_Object *obj) { return reinterpret_cast<TIFFObject *>(obj); }

uint16_t CompressionOf(ULONG index) {
  switch (index) {
    case QVIO_TIFF_COMPRESS_JPEG: return COMPRESSION_JPEG;
    case QVIO_TIFF_COMPRESS_PACKBITS: return COMPRESSION_PACKBITS;
    case QVIO_TIFF_COMPRESS_DEFLATE: return COMPRESSION_DEFLATE;  // 32946, as the native format writes it
    default: return COMPRESSION_NONE;
  }
}

ULONG PageOf(ULONG index) {
  switch (index) {
    case QVIO_TIFF_COMPRESS_JPEG: return kPageQuality;
    case QVIO_TIFF_COMPRESS_DEFLATE: return kPagePredictor;
    default: return kPageEmpty;
  }
}

bool PeekIsTiff(const QVIO_Header *h) {
  if (!h->peek || h->file_size < 8) return false;
  const UBYTE *p = h->peek;
  return (p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) || (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42);
}

// An open TIFF of one operation, closed when it goes.
struct OpenTIFF {
  TIFF *tif = nullptr;
  int errors = 0;
  OpenTIFF(const char *name, const char *mode) {
    if (name) tif = OpenTiffCounted(name, mode, &errors);
  }
  ~OpenTIFF() { CloseTiffWithTags(tif); }
  OpenTIFF(const OpenTIFF &) = delete;
  OpenTIFF &operator=(const OpenTIFF &) = delete;
};

bool MadeByCanon(TIFF *tif) {
  const char *make = nullptr;
  return TIFFGetField(tif, TIFFTAG_MAKE, &make) && make && std::strcmp(make, "Canon") == 0;
}

// A camera raw file: a DNG, or a colour filter array in the first
// directory or one of its sub-directories (where NEF and ARW keep the
// sensor's data behind a preview). The raw loader develops it; read here
// it would be a grey mosaic.
bool HoldsCameraRaw(TIFF *tif) {
  // The DNG version is one of the directory's custom tags: looked for in
  // their list, not read.
  for (int i = 0, n = TIFFGetTagListCount(tif); i < n; ++i)
    if (TIFFGetTagListEntry(tif, i) == TIFFTAG_DNGVERSION) return true;
  uint16_t photometric = 0;
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_CFA) return true;
  uint16_t count = 0;
  uint64_t *offsets = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets) || !offsets) return false;
  const std::vector<uint64_t> subDirectories(offsets, offsets + count);
  bool cfa = false;
  for (uint64_t at : subDirectories) {
    if (!TIFFSetSubDirectory(tif, at)) continue;
    cfa = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_CFA;
    if (cfa) break;
  }
  TIFFSetDirectory(tif, 0);
  return cfa;
}

// LogL and LogLuv data arrive as floats once the codec is told so.
bool IsLogData(const DirectoryInfo &info) {
  return info.photometric == PHOTOMETRIC_LOGL || info.photometric == PHOTOMETRIC_LOGLUV;
}

DirectoryInfo ReadableInfo(TIFF *tif) {
  DirectoryInfo info = qvio::vls::InfoOf(tif);
  if (IsLogData(info)) {
    TIFFSetField(tif, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    info.bits = 32;
    info.sample_format = SAMPLEFORMAT_IEEEFP;
    info.samples = info.photometric == PHOTOMETRIC_LOGL ? 1 : 3;
    info.planar = PLANARCONFIG_CONTIG;
  }
  return info;
}

// Deep samples of a colour space other than grey or RGB (a 16-bit CMYK
// file) come through libtiff's RGBA reader, which gives 8 bits.
bool WantsFloat(const QVIO_Header *h, const DirectoryInfo &info) {
  const ULONG level = Qv_ImageBase ? Qv_ImageBase->FloatLevel : kFloatLevel;
  const bool deep = IsLogData(info) || (info.bits > 8 && qvio::vls::SamplesReadDirectly(info));
  return deep && level >= kFloatLevel && h->pref_float_type;
}

// Samples of a kind neither read as they are nor by libtiff's RGBA reader
// (integers of 1, 2, 4, 8 or 16 bits): complex numbers, integers of 64
// bits, floats of 24, 12-bit integers in tiles. A directory that is merely
// incomplete is not meant.
bool UnreadSamples(const DirectoryInfo &info) {
  const bool integer = info.sample_format == SAMPLEFORMAT_UINT || info.sample_format == SAMPLEFORMAT_INT ||
                       info.sample_format == SAMPLEFORMAT_VOID;
  const bool rgbaReaderTakes = integer && (info.bits == 1 || info.bits == 2 || info.bits == 4 || info.bits == 8 ||
                                           info.bits == 16);
  const bool whole = info.width > 0 && info.height > 0 && info.samples > 0 && info.samples <= 16;
  return whole && !info.Readable() && !rgbaReaderTakes;
}

ULONG Identify(QVIO_Header *h) {
  if (!h || !h->buffer || !PeekIsTiff(h)) return QVIO_UNKNOWNFORMAT;
  OpenTIFF file(h->file_name, "rm");
  // A TIFF whose first directory cannot be read (a file cut short, a
  // damaged header) is damaged, not of a format unknown.
  if (!file.tif) return QVIO_BADDATA;
  // BitsPerSample may be left out: one bit a sample (a bilevel picture).
  uint32_t width = 0, height = 0;
  if (!TIFFGetField(file.tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(file.tif, TIFFTAG_IMAGELENGTH, &height))
    return QVIO_UNKNOWNFORMAT;
  if (MadeByCanon(file.tif) || HoldsCameraRaw(file.tif)) return QVIO_UNKNOWNFORMAT;
  if (UnreadSamples(ReadableInfo(file.tif))) return QVIO_UNSUPPORTED;
  const DirectoryInfo info = qvio::vls::InfoOf(file.tif);
  QVIO_ImageBuffer *b = h->buffer;
  b->width = width;
  b->height = height;
  const bool useFloat = WantsFloat(h, info);
  b->depth = useFloat ? 96 : 24;
  b->type = useFloat ? h->pref_float_type : qvio::PreferredRGB(h);
  return QVIO_OK;
}

ULONG Load(QVIO_Header *h) {
  if (!h || !h->buffer) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = h->buffer;
  OpenTIFF file(h->file_name, "rm");
  if (!file.tif) return QVIO_CANTOPEN;
  const DirectoryInfo info = ReadableInfo(file.tif);
  if (info.width != b->width || info.height != b->height) return QVIO_BADDATA;
  const bool floatBuffer = b->type == QVIO_BUF_RGBFLOAT || b->type == QVIO_BUF_FLOAT;
  // Layouts other than plain grey and RGB go through libtiff's RGBA reader;
  // the rest is read sample by sample.
  if (!qvio::vls::SamplesReadDirectly(info)) return floatBuffer ? QVIO_BADDATA : qvio::vls::ReadAsRGBA(file.tif, b);
  qvio::vls::ReadLimits limits;
  limits.colour16 = qvio::Table16(h);
  limits.to8_exponent = 1.0f / 2.2f;
  limits.progress = h->progress;
  limits.rows_per_step = h->rows_per_step ? h->rows_per_step : 32;
  const qvio::vls::ReadResult r = qvio::vls::ReadDirectory(file.tif, info, qvio::vls::BufferPlanes(b), limits);
  if (r == qvio::vls::ReadResult::Cancelled) return QVIO_CANCELLED;
  return r == qvio::vls::ReadResult::Ok ? QVIO_OK : QVIO_BADDATA;
}

struct SampleChoice {
  uint16_t bits, sample_format;
  ULONG pixel_format;
};

SampleChoice ChoiceOf(ULONG channelDepth) {
  switch (channelDepth) {
    case kDepth16: return {16, SAMPLEFORMAT_UINT, QVIO_PIX_RGB48};
    case kDepthFloat: return {32, SAMPLEFORMAT_IEEEFP, QVIO_PIX_RGBFLOAT};
    default: return {8, SAMPLEFORMAT_UINT, QVIO_PIX_RGB24};
  }
}

constexpr uint64_t kStripBytes = 1 << 20;

// Rows of a strip: about a megabyte, and no more than the rows between two
// progress steps, so that a save can be followed and cancelled.
uint32_t StripRows(const QVIO_ImageBuffer *b, const SampleChoice &c, ULONG stepRows) {
  const uint64_t line = uint64_t(b->width) * c.bits * 3 / 8;
  const uint64_t most = std::min<uint64_t>(b->height, stepRows ? stepRows : b->height);
  return uint32_t(std::clamp<uint64_t>(kStripBytes / std::max<uint64_t>(line, 1), 1, std::max<uint64_t>(most, 1)));
}

bool SetSaveTags(TIFF *tif, const QVIO_ImageBuffer *b, const SampleChoice &c, const TIFFObject *self,
                 ULONG stepRows) {
  const uint16_t compression = CompressionOf(self->compression);
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(b->width)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(b->height)) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT)) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3)) &&
            TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, c.sample_format) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG)) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB)) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  if (ok && compression == COMPRESSION_JPEG)
    ok = TIFFSetField(tif, TIFFTAG_JPEGQUALITY, int(gJPEGQuality.load())) &&
         TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  // Deflate with the horizontal predictor: differences of integer
  // samples, the floating-point predictor for floats.
  if (ok && compression == COMPRESSION_DEFLATE && self->predictor)
    ok = TIFFSetField(tif, TIFFTAG_PREDICTOR,
                      uint16_t(c.bits == 32 ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL));
  // Strips of about a megabyte (libtiff rounds the rows for JPEG's blocks):
  // few enough that the per-strip work is lost in the pixels, small enough
  // to stay in the cache between filling and writing.
  return ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, StripRows(b, c, stepRows)));
}

// The rows strip by strip: each strip's pixels fetched from the planes in
// one call and handed to libtiff whole.
ULONG WriteStrips(TIFF *tif, QVIO_Header *h, const SampleChoice &c, ULONG lineBytes) {
  QVIO_ImageBuffer *b = h->buffer;
  uint32_t rowsPerStrip = 0;
  if (!TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip) || rowsPerStrip == 0) return QVIO_BADDATA;
  rowsPerStrip = std::min<uint32_t>(rowsPerStrip, b->height);
  std::vector<UBYTE> strip;
  try {
    strip.resize(size_t(lineBytes) * rowsPerStrip + 16);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  qvio::RowProgress progress{h, b->height};
  for (ULONG y = 0, index = 0; y < b->height; y += rowsPerStrip, ++index) {
    const ULONG rows = std::min<ULONG>(rowsPerStrip, b->height - y);
    if (!QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), LONG(rows), lineBytes, c.pixel_format, strip.data()) ||
        TIFFWriteEncodedStrip(tif, index, strip.data(), tmsize_t(lineBytes) * rows) < 0)
      return QVIO_WRITEERROR;
    if (!progress.Step(rows)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Save(QVIO_Header *h, const TIFFObject *self) {
  if (!h || !h->buffer || !h->file_name) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = h->buffer;
  const SampleChoice c = ChoiceOf(self->channel_depth);
  // Refused before the file is touched: what the buffer cannot deliver, and
  // JPEG of more than 8 bits a sample.
  const ULONG lineBytes = ULONG(size_t(b->width) * c.bits * 3 / 8);
  UBYTE probe[12];
  if (b->width == 0 || b->height == 0 || !QVIO_GetBufferData(b, 0, 0, 1, 1, sizeof probe, c.pixel_format, probe))
    return QVIO_BADDATA;
  if (c.bits != 8 && b->type != QVIO_BUF_RGBFLOAT) return QVIO_BADDATA;
  if (c.bits != 8 && self->compression == QVIO_TIFF_COMPRESS_JPEG) return QVIO_BADDATA;
  qvio::ReplacementFile out(h->file_name);
  if (!out.Stream()) return QVIO_CANTOPEN;
  ULONG rc = QVIO_OK;
  {
    OpenTIFF file(out.Name(), "wm");
    if (!file.tif) return QVIO_CANTOPEN;
    if (!SetSaveTags(file.tif, b, c, self, h->rows_per_step)) rc = QVIO_BADDATA;
    rc = rc == QVIO_OK ? WriteStrips(file.tif, h, c, lineBytes) : rc;
    if (rc == QVIO_OK && !TIFFWriteDirectory(file.tif)) rc = QVIO_WRITEERROR;
    if (rc == QVIO_OK && file.errors) rc = QVIO_WRITEERROR;
  }
  if (!out.Commit(rc == QVIO_OK) && rc == QVIO_OK) rc = QVIO_WRITEERROR;
  return rc;
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE, "tif");
}

// The object's save settings start as the class-wide ones.
bool SetupTIFF(Qv_Object *obj, struct TagItem *) {
  TIFFObject *self = Self(obj);
  self->compression = gCompression.load();
  self->predictor = gPredictor.load();
  self->channel_depth = kDepth8;
  return true;
}

// The save-options panel (channel depth, compression, and the page of the
// chosen compression's own setting), made when first asked for
// (qvio/RootQVIO.h).
IPTR MakeOptions(Qv_Object *obj) {
  TIFFObject *self = Self(obj);
  ULONG depth = 0, compression = 0, pages = 0, quality = 0, predictor = 0;
  const ULONG panel = Qv_CreateObjects(
      0, Qv_TokenVGroup, Qv_TokenLabel, "Channel Depth", Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle, &depth,
      Qv_TokenLabel, Qv_GetCatalogString(kText8Bit), Qv_TokenLabel, "16 Bit", Qv_TokenLabel,
      "32 Bit Float", Qv_TokenEnd, Qv_TokenLabel, Qv_GetCatalogString(kTextCompression),
      Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle, &compression, Qv_TokenLabel, "None", Qv_TokenLabel, "JPEG",
      Qv_TokenLabel, "Packbits RLE", Qv_TokenLabel, "Deflate", Qv_TokenEnd, Qv_TokenChild, "Group",
      Qv_SetGroupType, Qv_GroupStacked, Qv_TokenStoreHandle, &pages, Qv_TokenHGroup, Qv_TokenLabel,
      Qv_GetCatalogString(kTextQuality), Qv_TokenChild, "CompactSlider", Qv_TokenStoreHandle, &quality,
      Qv_TokenEnd, Qv_TokenEnd, Qv_TokenHGroup, Qv_TokenLabel, "Predictor", Qv_TokenChild, "PopUpList",
      Qv_TokenStoreHandle, &predictor, Qv_TokenLabel, "None", Qv_TokenLabel, "Horizontal", Qv_TokenEnd, Qv_TokenEnd,
      Qv_TokenVGroup, Qv_TokenEnd, Qv_TokenEnd, Qv_TokenEnd);
  self->pages = pages;
  self->depth_popup = depth;
  if (pages) Qv_DoMethod(pages, Qv_SetActivePage, PageOf(self->compression));
  qvio::SetupPopUp(depth, self->channel_depth, obj->Handle, Qv_SetTIFFQVIOChannelDepth);
  qvio::SetupPopUp(compression, self->compression, obj->Handle, Qv_SetQVIOFlags);
  qvio::SetupPopUp(predictor, self->predictor, obj->Handle, Qv_SetTIFFQVIOPredictor);
  qvio::SetupSlider(quality, 0, 100, LONG(gJPEGQuality.load()), "%ld", obj->Handle, Qv_SetTIFFQVIOJPEGQuality);
  if (panel) Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOSaveOptions, panel);
  return 0;
}

IPTR DoTIFFMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  TIFFObject *self = Self(obj);
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_SetQVIOFlags: {  // the compression, from the save panel
      const ULONG index = ULONG(args[0]) <= QVIO_TIFF_COMPRESS_DEFLATE ? ULONG(args[0]) : QVIO_TIFF_COMPRESS_NONE;
      qvio::StoreSetting(self->compression, gCompression, index);
      if (self->pages) Qv_DoMethod(self->pages, Qv_SetActivePage, PageOf(index));
      return index;
    }
    case Qv_GetTIFFQVIOCompression: return self->compression;
    case Qv_SetTIFFQVIOChannelDepth: return self->channel_depth = ULONG(args[0]) <= kDepthFloat ? ULONG(args[0]) : kDepth8;
    case Qv_GetTIFFQVIOChannelDepth: return self->channel_depth;
    case Qv_GetQVIOKeepsFloat: return self->channel_depth == kDepthFloat ? 1 : 0;
    case Qv_SetTIFFQVIOJPEGQuality: {
      const ULONG q = std::min<ULONG>(ULONG(args[0]), 100);
      gJPEGQuality.store(q);
      return q;
    }
    case Qv_GetTIFFQVIOJPEGQuality: return gJPEGQuality.load();
    case Qv_SetTIFFQVIOPredictor: return qvio::StoreSetting(self->predictor, gPredictor, ULONG(args[0]) ? 1 : 0);
    case Qv_GetTIFFQVIOPredictor: return self->predictor;
    case Qv_SetQVIOBuffer: {
      const auto *buffer = Qv_WordToPtr<QVIO_ImageBuffer>(args[0]);
      const ULONG choice = buffer && buffer->depth >= 32 ? kDepthFloat : kDepth8;
      if (self->depth_popup) Qv_DoMethod(self->depth_popup, Qv_SetActivePage, choice);
      self->channel_depth = choice;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    }
    case Qv_QVIOMakeOptions: return MakeOptions(obj);
    case Qv_QVIOIdentify: return Identify(header);
    case Qv_QVIOLoad: return Load(header);
    case Qv_QVIOSave: return Save(header, self);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kTIFFInfo{.Name = "TIFFQVIO",
                                  .Super = "RootQVIO",
                                  .ClassID = Qv_TIFFQVIOClassID,
                                  .InstanceSize = sizeof(TIFFObject),
                                  .Do = DoTIFFMethod,
                                  .Setup = SetupTIFF,
                                  .MakeSuper = MakeSuper};
using TIFFClass = qv::ClassOf<kTIFFInfo>;

}  // namespace

ULONG Qv_InitTIFFQVIOClass(Qv_GlobalData *gd) { return TIFFClass::Init(gd); }
void Qv_CleanupTIFFQVIOClass() { TIFFClass::Cleanup(); }
