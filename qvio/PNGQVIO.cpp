// PNGQVIO: PNG files through libpng (qvio/PNGQVIO.h).
#include "qvio/PNGQVIO.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main.h"
#include "qvio/RootQVIO.h"
#include "qvio/classes.h"
#include "qvio/formatsupport.h"
#include "qvio/png_codec.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"

namespace {

// Reads and writes PNG files for the class system, working row by row through qvio::png.
// DoPNGMethod is the entry: Identify checks the peeked signature and puts size, depth and type
// into the header's buffer, Load opens the file again and decodes into that buffer, and Save
// encodes the buffer into a replacement file. Load relies on the width and height Identify stored.
// Save settings exist twice, in each object and in class-wide atomics that new objects copy.
struct PNGObject {
  Qv_Object header;
  ULONG level, interlaced, alpha;  // this object's save settings
};

// Each value is atomic on its own; the three together are not read or written as one consistent
// set.
std::atomic<ULONG> gLevel{6}, gInterlaced{0}, gAlpha{0};

// Bounds both the slider in MakeOptions and the clamp in DoPNGMethod, so the panel and direct
// calls agree.
constexpr ULONG kMaxLevel = 9;
constexpr UBYTE kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The cast holds because the Qv_Object header is the first member of PNGObject.
PNGObject *Self(Qv_Object *obj) { return reinterpret_cast<PNGObject *>(obj); }

// An open file and a libpng reader over it, released together.
struct OpenPNG {
  FILE *file = nullptr;
  qvio::png::Reader *reader = nullptr;
  qvio::png::Header head;
  // Failure is not reported here: a null name or failed open leaves the pointers null, and Start
  // turns that into a code.
  explicit OpenPNG(const char *name) {
    file = name ? std::fopen(name, "rb") : nullptr;
    reader = file ? qvio::png::NewReader(file) : nullptr;
  }
  ~OpenPNG() {
    // The reader goes first because it was made over the file that is closed next.
    qvio::png::FreeReader(reader);
    if (file) std::fclose(file);
  }
  // A copy would free the reader and close the file a second time.
  OpenPNG(const OpenPNG &) = delete;
  OpenPNG &operator=(const OpenPNG &) = delete;
  // QVIO_OK with the header read, or the failure's code.
  ULONG Start() {
    // The file is tested first, since a missing file also leaves the reader null and would
    // otherwise be reported as a lack of memory.
    if (!file) return QVIO_CANTOPEN;
    if (!reader) return QVIO_NOMEMORY;
    // Past the signature: a header that cannot be read is damage.
    if (!qvio::png::ReadHeader(reader, &head)) return QVIO_BADDATA;
    return QVIO_OK;
  }
};

bool PeekIsPNG(const QVIO_Header *h) {
  // The size test comes before the comparison, so a file of 7 bytes is refused without looking at
  // eight.
  return h->peek && h->file_size >= sizeof kSignature && std::memcmp(h->peek, kSignature, sizeof kSignature) == 0;
}

// The signature is checked before the file is opened, so other formats cost no open. The buffer's
// fields are written only once the header has been read; a failure leaves them as they were.
ULONG Identify(QVIO_Header *h) {
  if (!h || !h->buffer || !PeekIsPNG(h)) return QVIO_UNKNOWNFORMAT;
  OpenPNG png(h->file_name);
  const ULONG rc = png.Start();
  if (rc != QVIO_OK) return rc;
  // Bit 4 is set in 4 (100) and 6 (110) but clear in 0, 2 and 3; has_trns adds files with
  // transparency but no alpha channel.
  const bool alpha = png.head.has_trns || (png.head.colour_type & 4);  // colour types 4 and 6 carry alpha
  h->buffer->width = png.head.width;
  h->buffer->height = png.head.height;
  h->buffer->depth = alpha ? 32 : 24;
  h->buffer->type = qvio::PreferredRGB(h);
  return QVIO_OK;
}

ULONG Load(QVIO_Header *h) {
  if (!h || !h->buffer) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = h->buffer;
  OpenPNG png(h->file_name);
  const ULONG rc = png.Start();
  if (rc != QVIO_OK) return rc;
  // The file must still be the one identify measured.
  if (png.head.width != b->width || png.head.height != b->height) return QVIO_BADDATA;
  int passes = 1, channels = 3;
  size_t rowBytes = 0;
  if (!qvio::png::SetRGBTransforms(png.reader, &passes, &channels, &rowBytes)) return QVIO_BADDATA;
  // The buffer calls below use width * channels bytes of row, so a shorter row would be overrun:
  // 100 pixels of 4 channels need at least 400.
  if ((channels != 3 && channels != 4) || rowBytes < size_t(b->width) * channels) return QVIO_BADDATA;
  std::vector<UBYTE> row(rowBytes);
  // Four channels are passed on as RGBX, so the fourth byte takes up room but is not treated as
  // alpha.
  const ULONG format = channels == 4 ? QVIO_PIX_RGBX32 : QVIO_PIX_RGB24;
  const ULONG stride = b->width * ULONG(channels);
  // Steps count rows over all passes: 600 rows in 7 passes make 4200.
  qvio::RowProgress progress{h, b->height * ULONG(passes)};
  for (int pass = 0; pass < passes; ++pass) {
    for (ULONG y = 0; y < b->height; ++y) {
      // A cancel or a bad row returns with the earlier rows already in the buffer; the OpenPNG
      // destructor closes the file.
      if (!progress.Step()) return QVIO_CANCELLED;
      // Later passes fill in the pixels between those already read.
      if (passes > 1) QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), 1, stride, format, row.data());
      if (!qvio::png::ReadRow(png.reader, row.data())) return QVIO_BADDATA;
      QVIO_SetBufferData(b, 0, LONG(y), LONG(b->width), 1, stride, format, row.data());
    }
  }
  qvio::png::ReadEnd(png.reader);  // a damaged trailer loses nothing already read
  return QVIO_OK;
}

ULONG Save(QVIO_Header *h, const PNGObject *self) {
  if (!h || !h->buffer || !h->file_name) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = h->buffer;
  const ULONG probe = self->alpha ? QVIO_PIX_RGBA32 : QVIO_PIX_RGB24;
  UBYTE pixel[4];
  // Reading one pixel shows that the buffer can deliver the chosen format before any output is
  // started. The size tests come first because an empty image has no pixel at 0, 0.
  if (b->width == 0 || b->height == 0 || !QVIO_GetBufferData(b, 0, 0, 1, 1, 4, probe, pixel)) return QVIO_BADDATA;
  qvio::ReplacementFile out(h->file_name);
  if (!out.Stream()) return QVIO_CANTOPEN;
  qvio::png::Writer *writer = qvio::png::NewWriter(out.Stream());
  if (!writer) return QVIO_BADDATA;
  qvio::png::WriteSettings settings;
  settings.width = b->width;
  settings.height = b->height;
  settings.alpha = self->alpha != 0;
  settings.interlaced = self->interlaced != 0;
  settings.level = int(self->level);
  int passes = 1;
  // From here on failures are kept in rc instead of returned, so the writer is always freed and
  // Commit always learns the outcome.
  ULONG rc = qvio::png::WriteHeader(writer, settings, &passes) ? QVIO_OK : QVIO_BADDATA;
  // Sized for four bytes a pixel in either format; without alpha, 100 pixels use 300 of the 400.
  std::vector<UBYTE> row(size_t(b->width) * 4);
  const ULONG stride = b->width * (settings.alpha ? 4 : 3);
  qvio::RowProgress progress{h, b->height * ULONG(passes)};
  for (int pass = 0; rc == QVIO_OK && pass < passes; ++pass) {
    for (ULONG y = 0; rc == QVIO_OK && y < b->height; ++y) {
      if (!progress.Step()) rc = QVIO_CANCELLED;
      else if (!QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), 1, stride, probe, row.data()) ||
               !qvio::png::WriteRow(writer, row.data()))
        rc = QVIO_WRITEERROR;
    }
  }
  if (rc == QVIO_OK && !qvio::png::WriteEnd(writer)) rc = QVIO_WRITEERROR;
  // The writer uses out's stream, so it is released before the file is committed.
  qvio::png::FreeWriter(writer);
  // Commit is told whether to keep the result. Its own failure counts only if nothing failed
  // earlier, so a cancel stays QVIO_CANCELLED.
  if (!out.Commit(rc == QVIO_OK) && rc == QVIO_OK) rc = QVIO_WRITEERROR;
  return rc;
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE, "png");
}

// The object's save settings start as the class-wide ones.
bool SetupPNG(Qv_Object *obj, struct TagItem *) {
  PNGObject *self = Self(obj);
  self->level = gLevel.load();
  self->interlaced = gInterlaced.load();
  self->alpha = gAlpha.load();
  return true;
}

// The save-options panel (compression slider, interlacing and alpha), made
// when first asked for (qvio/RootQVIO.h).
IPTR MakeOptions(Qv_Object *obj) {
  PNGObject *self = Self(obj);
  ULONG slider = 0, interlaced = 0, alpha = 0;
  // The list is nested: a Qv_TokenEnd closes the innermost open child or group, so the last two
  // close the alpha box and the outer column.
  const ULONG panel = Qv_CreateObjects(
      0, Qv_TokenVGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextCompression), Qv_TokenHGroup,
      Qv_TokenLabel, Qv_GetCatalogString(kTextLow), Qv_SpaceHGap, 3, Qv_TokenChild, "Slider",
      Qv_TokenStoreHandle, &slider, Qv_TokenEnd, Qv_SpaceHGap, 3, Qv_TokenLabel,
      Qv_GetCatalogString(kTextHigh), Qv_TokenEnd, Qv_SpaceVGap, 2, Qv_TokenChild, "CheckBox",
      Qv_SetLabel, Qv_GetCatalogString(kTextProgressiveInterlaced), Qv_TokenStoreHandle, &interlaced,
      Qv_TokenEnd, Qv_SpaceVGap, 2, Qv_TokenChild, "CheckBox", Qv_SetLabel, "Use Alpha Channel as Transparency",
      Qv_TokenStoreHandle, &alpha, Qv_TokenEnd, Qv_TokenEnd);
  // The controls get this object's handle and a set method, so a change by the user comes back
  // through DoPNGMethod.
  qvio::SetupSlider(slider, 0, kMaxLevel, LONG(self->level), " %ld ", obj->Handle, Qv_SetPNGQVIOCompression);
  qvio::SetupCheckBox(interlaced, self->interlaced, obj->Handle, Qv_SetPNGQVIOInterlaced);
  qvio::SetupCheckBox(alpha, self->alpha, obj->Handle, Qv_SetPNGQVIOAlpha);
  if (panel) Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOSaveOptions, panel);
  return 0;
}

IPTR DoPNGMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  PNGObject *self = Self(obj);
  // Only identify, load and save use this pointer; for the setters the same word is a number. The
  // word is read for every id, so args must hold at least one.
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_SetPNGQVIOCompression: {
      const ULONG level = ULONG(args[0]);
      // The value is unsigned by now, so -1 ends at 9 just as 12 does.
      return qvio::StoreSetting(self->level, gLevel, level > kMaxLevel ? kMaxLevel : level);
    }
    case Qv_GetPNGQVIOCompression: return self->level;
    case Qv_SetPNGQVIOInterlaced: return qvio::StoreSetting(self->interlaced, gInterlaced, ULONG(args[0]) ? 1 : 0);
    case Qv_GetPNGQVIOInterlaced: return self->interlaced;
    case Qv_SetPNGQVIOAlpha: return qvio::StoreSetting(self->alpha, gAlpha, ULONG(args[0]) ? 1 : 0);
    case Qv_GetPNGQVIOAlpha: return self->alpha;
    case Qv_QVIOMakeOptions: return MakeOptions(obj);
    case Qv_QVIOIdentify: return Identify(header);
    case Qv_QVIOLoad: return Load(header);
    case Qv_QVIOSave: return Save(header, self);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kPNGInfo{.Name = "PNGQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = Qv_PNGQVIOClassID,
                                 .InstanceSize = sizeof(PNGObject),
                                 .Do = DoPNGMethod,
                                 .Setup = SetupPNG,
                                 .MakeSuper = MakeSuper};
using PNGClass = qv::ClassOf<kPNGInfo>;

}  // namespace

ULONG Qv_InitPNGQVIOClass(Qv_GlobalData *gd) { return PNGClass::Init(gd); }
void Qv_CleanupPNGQVIOClass() { PNGClass::Cleanup(); }
