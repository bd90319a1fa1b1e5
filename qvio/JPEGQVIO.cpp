// JPEGQVIO: JPEG files through libjpeg (qvio/JPEGQVIO.h).
#include "qvio/JPEGQVIO.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/DynamicMemory.h"
#include "Qv/NumericEdit.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/RootQVIO.h"
#include "qvio/classes.h"
#include "qvio/formatsupport.h"
#include "qvio/iptc.h"
#include "qvio/jpeg_codec.h"
#include "qvio/jpegbands.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

struct JPEGObject {
  Qv_Object header;
  ULONG quality, progressive;  // this object's save settings
};

std::atomic<ULONG> gQuality{90}, gProgressive{1};

constexpr ULONG kMinQuality = 1, kMaxQuality = 100;
constexpr ULONG kBandRows = 8;            // rows encoded per call
constexpr int kApp13 = 0xED;
constexpr ULONG kMaxMarkerData = 65533;  // a marker's length word counts itself

JPEGObject *Self(Qv_Object *obj) { return reinterpret_cast<JPEGObject *>(obj); }

bool IsMarkerAfterSOI(UBYTE m) { return m >= 0xC0 && m <= 0xFE && !(m >= 0xD0 && m <= 0xD9); }

// SOI, then any marker that may follow it (fill bytes allowed between).
bool PeekIsJPEG(const QVIO_Header *h) {
  if (!h->peek || h->file_size < 4) return false;
  const ULONG limit = std::min<ULONG>(h->peek_length ? h->peek_length : 512, h->file_size);
  const UBYTE *p = h->peek;
  if (p[0] != 0xFF || p[1] != 0xD8 || p[2] != 0xFF) return false;
  ULONG at = 3;
  while (at < limit && p[at] == 0xFF) ++at;
  return at < limit && IsMarkerAfterSOI(p[at]);
}

bool PeekHasExif(const QVIO_Header *h) {
  return h->peek && h->file_size >= 4 && h->peek[0] == 0xFF && h->peek[1] == 0xD8 && h->peek[2] == 0xFF &&
         h->peek[3] == 0xE1;
}

// 100, 200, 400 or 800 from the quality word: the decoder's denominator x 100.
unsigned DenominatorOf(ULONG qualityWord) {
  const ULONG d = qualityWord / 100;
  return d >= 8 ? 8 : d >= 4 ? 4 : d >= 2 ? 2 : 1;
}

ULONG QualityWord(Qv_Object *obj) { return ULONG(Qv_DoMethod(obj->SuperHandle, Qv_GetQVIOQuality)); }

// A header the library refused as a kind of JPEG it does not decode (not
// as damaged): the words that say which are noted for the message.
bool NoteUnreadKind(qvio::jpeg::Decoder *decoder) {
  int precision = 0;
  switch (qvio::jpeg::UnreadKindOf(decoder, &precision)) {
    case qvio::jpeg::UnreadKind::Lossless: qvio::NoteUnreadKind(qvio::CatalogText(kTextUnreadLosslessJPEG)); break;
    case qvio::jpeg::UnreadKind::Hierarchical:
      qvio::NoteUnreadKind(qvio::CatalogText(kTextUnreadHierarchicalJPEG));
      break;
    case qvio::jpeg::UnreadKind::Precision: {
      char words[512];
      std::snprintf(words, sizeof words, qvio::CatalogText(kTextUnreadJPEGPrecision).c_str(), long(precision));
      qvio::NoteUnreadKind(words);
      break;
    }
    case qvio::jpeg::UnreadKind::None: return false;
  }
  return true;
}

// An open file and a decoder over it, and the markers it read.
struct OpenJPEG : qvio::jpeg::FileDecoder {
  qvio::jpeg::HeaderInfo head;
  using FileDecoder::FileDecoder;
  ULONG Start(bool keepApp13, ULONG failure) {
    if (!file) return QVIO_CANTOPEN;
    if (!decoder) return QVIO_NOMEMORY;
    if (qvio::jpeg::ReadHeader(decoder, keepApp13, &head)) return QVIO_OK;
    return NoteUnreadKind(decoder) ? QVIO_UNSUPPORTED : failure;
  }
};

// The picture's channels: 1 (grey) or 3 (RGB, also from CMYK or YCCK
// data, which the decoder makes RGB); 0 for any other layout.
ULONG PictureChannels(const qvio::jpeg::HeaderInfo &head) {
  if (head.components == 1 || head.components == 3) return ULONG(head.components);
  return head.cmyk && head.components == 4 ? 3 : 0;
}

// Size, depth and type of the picture at a denominator.
ULONG Describe(qvio::jpeg::Decoder *decoder, const qvio::jpeg::HeaderInfo &head, unsigned denominator,
               QVIO_Header *h) {
  const ULONG channels = PictureChannels(head);
  if (channels == 0) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = h->buffer;
  if (!qvio::jpeg::OutputSize(decoder, denominator, &b->width, &b->height)) return QVIO_BADDATA;
  b->depth = 8 * channels;
  b->type = channels == 1 ? qvio::PreferredGrey(h) : qvio::PreferredRGB(h);
  return QVIO_OK;
}

ULONG Identify(Qv_Object *obj, QVIO_Header *h) {
  if (!h || !h->buffer || !PeekIsJPEG(h)) return QVIO_UNKNOWNFORMAT;
  OpenJPEG jpeg(h->file_name);
  // The file begins as a JPEG: markers that cannot be read make it damaged.
  const ULONG rc = jpeg.Start(false, QVIO_BADDATA);
  if (rc != QVIO_OK) return rc;
  return Describe(jpeg.decoder, jpeg.head, DenominatorOf(QualityWord(obj)), h);
}

// Decodes every row of a started decoder into the buffer, in one pass.
ULONG ReadPixels(qvio::jpeg::Decoder *decoder, int components, QVIO_Header *h) {
  QVIO_ImageBuffer *b = h->buffer;
  qvio::jpeg::RowTarget target(b, components);
  qvio::RowProgress progress{h, b->height};
  ULONG y = 0;
  while (y < b->height) {
    const ULONG count = std::min(qvio::jpeg::RowTarget::kRows, b->height - y);
    UBYTE **rows = target.Rows(y, count);
    if (!rows) return QVIO_NOMEMORY;
    const LONG n = qvio::jpeg::ReadRows(decoder, rows, count);
    if (n <= 0) return y > 0 ? QVIO_DAMAGED : QVIO_BADDATA;  // the rows read so far are kept
    target.Store(y, ULONG(n));
    y += ULONG(n);
    if (!progress.Step(ULONG(n))) return QVIO_CANCELLED;
    if (qvio::jpeg::DataExhausted(decoder)) return QVIO_DAMAGED;  // a file cut short: the rest stays blank
  }
  return qvio::jpeg::Damaged(decoder) ? QVIO_DAMAGED : QVIO_OK;
}

void TakeCaption(qvio::jpeg::Decoder *decoder, QVIO_Header *h) {
  ULONG length = 0;
  const UBYTE *data = qvio::jpeg::FirstApp13(decoder, &length);
  if (!data) return;
  IPTCInfo *info = QVIO_AllocIPTC();
  if (!info) return;
  if (Qv_ExtractIPTCFromResources(info, data, length) && !h->iptc) {
    h->iptc = info;
    return;
  }
  QVIO_FreeIPTC(info);
}

ULONG Load(Qv_Object *obj, QVIO_Header *h) {
  if (!h || !h->buffer) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = h->buffer;
  OpenJPEG jpeg(h->file_name);
  ULONG rc = jpeg.Start(true, QVIO_BADDATA);
  if (rc != QVIO_OK) return rc;
  if (PictureChannels(jpeg.head) == 0) return QVIO_UNKNOWNFORMAT;
  int components = 0;
  if (!qvio::jpeg::StartAtSize(jpeg.decoder, DenominatorOf(QualityWord(obj)), b->width, b->height, &components))
    return QVIO_BADDATA;
  TakeCaption(jpeg.decoder, h);
  // A large picture decodes in bands on every processor; the one pass
  // takes the rest, and any file whose data the bands found damaged.
  switch (qvio::jpeg::DecodeInBands(jpeg.decoder, components, h)) {
    case qvio::jpeg::BandsResult::Whole: return QVIO_OK;
    case qvio::jpeg::BandsResult::Cancelled: return QVIO_CANCELLED;
    case qvio::jpeg::BandsResult::Unused: break;
  }
  rc = ReadPixels(jpeg.decoder, components, h);
  if (rc == QVIO_OK) {
    // The end of the data may still hold a corrupt stretch.
    qvio::jpeg::Finish(jpeg.decoder);
    if (qvio::jpeg::Damaged(jpeg.decoder)) rc = QVIO_DAMAGED;
  }
  return rc;
}

// The Exif thumbnail, decoded into the buffer; false when there is none.
bool DecodeExifThumbnail(QVIO_Header *h) {
  ExifData *exif = exif_data_new_from_file(h->file_name);
  if (!exif) return false;
  bool decoded = false;
  if (exif->data && exif->size > 4) {
    qvio::jpeg::Decoder *decoder = qvio::jpeg::NewMemoryDecoder(exif->data, exif->size);
    qvio::jpeg::HeaderInfo head;
    int components = 0;
    if (decoder && qvio::jpeg::ReadHeader(decoder, false, &head) && Describe(decoder, head, 1, h) == QVIO_OK &&
        QVIO_AllocBufferMem(h->buffer)) {
      // The planes go again when the thumbnail does not decode, also when
      // its data fails before the first row.
      decoded = qvio::jpeg::Start(decoder, 1, &components) && ReadPixels(decoder, components, h) == QVIO_OK;
      if (!decoded) QVIO_FreeBufferMem(h->buffer);
    }
    qvio::jpeg::FreeDecoder(decoder);
  }
  exif_data_unref(exif);
  return decoded;
}

// The preview: the camera's thumbnail, or a decode reduced so that it is
// not much wider than the file requester's thumbnails.
ULONG IdentifyPreview(Qv_Object *obj, QVIO_Header *h) {
  if (!h || !h->buffer || !PeekIsJPEG(h)) return QVIO_UNKNOWNFORMAT;
  if (PeekHasExif(h) && DecodeExifThumbnail(h)) {
    h->buffer->preview_decoded = 1;
    return QVIO_OK;
  }
  OpenJPEG jpeg(h->file_name);
  const ULONG rc = jpeg.Start(false, QVIO_BADDATA);
  if (rc != QVIO_OK) return rc;
  const ULONG t = Qv_ImageBase && Qv_ImageBase->FileThumbWidth ? Qv_ImageBase->FileThumbWidth : 160;
  const ULONG w = jpeg.head.width;
  ULONG scale = QualityWord(obj);
  if (w > 8 * t) scale = 800;
  else if (w > 4 * t) scale = 400;
  else if (w > 2 * t) scale = 200;
  Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOQuality, scale);
  return Describe(jpeg.decoder, jpeg.head, DenominatorOf(scale), h);
}

// The caption as an APP13 marker; true when there was nothing to write.
bool WriteCaption(qvio::jpeg::Encoder *encoder, const IPTCInfo *info) {
  if (!info) return true;
  Qv_DynamicMemory *block = Qv_InitDynamicMemory(QvDYNMEM_BigEndian);
  if (!block) return false;
  bool ok = true;
  if (Qv_DynamicWriteIPTCInfo(block, info) && block->length <= kMaxMarkerData)
    ok = qvio::jpeg::WriteMarker(encoder, kApp13, block->data, ULONG(block->length));
  Qv_CleanupDynamicMemory(block);
  return ok;
}

ULONG WriteRows(qvio::jpeg::Encoder *encoder, QVIO_Header *h) {
  QVIO_ImageBuffer *b = h->buffer;
  const ULONG rowBytes = b->width * 3;
  std::vector<UBYTE> band(size_t(rowBytes) * kBandRows);
  UBYTE *rows[kBandRows];
  for (ULONG i = 0; i < kBandRows; ++i) rows[i] = band.data() + size_t(rowBytes) * i;
  qvio::RowProgress progress{h, b->height};
  for (ULONG y = 0; y < b->height;) {
    const ULONG n = std::min(kBandRows, b->height - y);
    if (!QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), LONG(n), rowBytes, QVIO_PIX_RGB24, band.data()) ||
        !qvio::jpeg::WriteRows(encoder, rows, n))
      return QVIO_WRITEERROR;
    y += n;
    if (!progress.Step(n)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Save(const JPEGObject *self, QVIO_Header *h) {
  if (!h || !h->buffer || !h->file_name) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = h->buffer;
  UBYTE probe[3];
  if (b->width == 0 || b->height == 0 || !QVIO_GetBufferData(b, 0, 0, 1, 1, 3, QVIO_PIX_RGB24, probe))
    return QVIO_BADDATA;
  qvio::ReplacementFile out(h->file_name);
  if (!out.Stream()) return QVIO_CANTOPEN;
  qvio::jpeg::Encoder *encoder = qvio::jpeg::NewEncoder(out.Stream());
  if (!encoder) return QVIO_NOMEMORY;
  ULONG rc = qvio::jpeg::StartEncoder(encoder, b->width, b->height, int(self->quality), self->progressive != 0)
                 ? QVIO_OK
                 : QVIO_BADDATA;
  if (rc == QVIO_OK && !WriteCaption(encoder, h->iptc)) rc = QVIO_WRITEERROR;
  if (rc == QVIO_OK) rc = WriteRows(encoder, h);
  if (rc == QVIO_OK && !qvio::jpeg::FinishEncoder(encoder)) rc = QVIO_WRITEERROR;
  qvio::jpeg::FreeEncoder(encoder);
  if (!out.Commit(rc == QVIO_OK) && rc == QVIO_OK) rc = QVIO_WRITEERROR;
  return rc;
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE | QVIO_FLAG_PREVIEW, "jpg");
}

// The object's save settings start as the class-wide ones.
bool SetupJPEG(Qv_Object *obj, struct TagItem *) {
  JPEGObject *self = Self(obj);
  self->quality = gQuality.load();
  self->progressive = gProgressive.load();
  return true;
}

// The save-options panel (the quality as a field that takes typing and as
// a slider, kept in step as the user types, and the progressive check
// box), made when first asked for (qvio/RootQVIO.h).
IPTR MakeOptions(Qv_Object *obj) {
  JPEGObject *self = Self(obj);
  ULONG field = 0, slider = 0, progressive = 0;
  const ULONG panel = Qv_CreateObjects(
      0, Qv_TokenVGroup, Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextQuality), Qv_SpaceHGap,
      3, Qv_TokenChild, "NumericEdit", Qv_TokenStoreHandle, &field, Qv_TokenEnd, Qv_TokenEnd, Qv_TokenHGroup,
      Qv_TokenLabel, Qv_GetCatalogString(kTextLow), Qv_SpaceHGap, 3, Qv_TokenChild, "Slider",
      Qv_TokenStoreHandle, &slider, Qv_TokenEnd, Qv_SpaceHGap, 3, Qv_TokenLabel,
      Qv_GetCatalogString(kTextHigh), Qv_TokenEnd, Qv_TokenChild, "CheckBox", Qv_SetLabel,
      Qv_GetCatalogString(kTextProgressiveInterlaced), Qv_TokenStoreHandle, &progressive, Qv_TokenEnd,
      Qv_TokenEnd);
  qvio::SetupSlider(field, kMinQuality, kMaxQuality, LONG(self->quality), "%ld", obj->Handle, Qv_SetJPEGQVIOQuality);
  qvio::SetupSlider(slider, kMinQuality, kMaxQuality, LONG(self->quality), "%ld%%", obj->Handle,
                    Qv_SetJPEGQVIOQuality);
  // Each follows the other, the slider the typing too; an unchanged value
  // tells nothing, so the two settle after one round.
  Qv_DoMethod(field, Qv_SetNumericFollowTyping, 1);
  if (field && slider) {
    Qv_AddNotify(field, Qv_SetSliderValue, Qv_EveryValue, slider, 2, Qv_SetSliderValue, Qv_TriggerValue);
    Qv_AddNotify(slider, Qv_SetSliderValue, Qv_EveryValue, field, 2, Qv_SetSliderValue, Qv_TriggerValue);
  }
  qvio::SetupCheckBox(progressive, self->progressive, obj->Handle, Qv_SetJPEGQVIOProgressive);
  if (panel) Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOSaveOptions, panel);
  return 0;
}

IPTR DoJPEGMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  JPEGObject *self = Self(obj);
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_SetJPEGQVIOQuality:
      return qvio::StoreSetting(self->quality, gQuality, std::clamp<ULONG>(ULONG(args[0]), kMinQuality, kMaxQuality));
    case Qv_GetJPEGQVIOQuality: return self->quality;
    case Qv_SetJPEGQVIOProgressive: return qvio::StoreSetting(self->progressive, gProgressive, ULONG(args[0]) ? 1 : 0);
    case Qv_GetJPEGQVIOProgressive: return self->progressive;
    case Qv_QVIOMakeOptions: return MakeOptions(obj);
    case Qv_QVIOIdentify: return Identify(obj, header);
    case Qv_QVIOIdentifyPreview: return IdentifyPreview(obj, header);
    case Qv_QVIOLoad: return Load(obj, header);
    case Qv_QVIOSave: return Save(self, header);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kJPEGInfo{.Name = "JPEGQVIO",
                                  .Super = "RootQVIO",
                                  .ClassID = Qv_JPEGQVIOClassID,
                                  .InstanceSize = sizeof(JPEGObject),
                                  .Do = DoJPEGMethod,
                                  .Setup = SetupJPEG,
                                  .MakeSuper = MakeSuper};
using JPEGClass = qv::ClassOf<kJPEGInfo>;

}  // namespace

ULONG Qv_InitJPEGQVIOClass(Qv_GlobalData *gd) { return JPEGClass::Init(gd); }
void Qv_CleanupJPEGQVIOClass() { JPEGClass::Cleanup(); }
