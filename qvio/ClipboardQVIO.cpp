// ClipboardQVIO: images between the desktop's clipboard and buffers. A
// paste takes the clipboard's PNG, or else its bitmap (a BMP file or a
// bare device-independent bitmap, read by its own header through
// qvio/dib.h); a copy offers the image both as PNG and as a BMP file.
// The clipboard keeps its content after a paste, for other programs.
// Under X11 this is the CLIPBOARD selection; headless, a clipboard inside
// the process (Qv/Clipboard.h). No file, no progress, no options.
#include <cstdlib>
#include <string>

#include "Qv/Clipboard.h"
#include "Qv/main.h"
#include "qvio/classutil.h"
#include "qvio/clipboard_png.h"
#include "qvio/classes.h"
#include "qvio/dib.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kClipboardClassID = 7701;
const char *const kTypes[] = {"image/png", "image/bmp"};
enum : ULONG { kPNG = 0, kBMP = 1 };

struct ClipboardObject {
  Qv_Object header;
  std::string *data;  // what identify took from the clipboard
  ULONG form;         // kPNG or kBMP
  ULONG pixelStart;   // of a bitmap
  qvio::dib::Info info;
};

ClipboardObject *Self(Qv_Object *obj) { return reinterpret_cast<ClipboardObject *>(obj); }

ULONG Le32(const std::string &s, size_t at) {
  const auto *p = reinterpret_cast<const UBYTE *>(s.data()) + at;
  return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24;
}

// A BMP file or a bare bitmap: where its info header and its pixels start.
ULONG IdentifyBitmap(ClipboardObject *self, QVIO_Header *header) {
  const std::string &d = *self->data;
  const bool file = d.size() >= qvio::dib::kFileHeaderBytes && d[0] == 'B' && d[1] == 'M';
  const size_t start = file ? qvio::dib::kFileHeaderBytes : 0;
  const ULONG rc = qvio::dib::ParseInfo(reinterpret_cast<const UBYTE *>(d.data()) + start, d.size() - start,
                                        &self->info);
  if (rc != QVIO_OK) return rc == QVIO_UNKNOWNFORMAT ? QVIO_UNKNOWNFORMAT : QVIO_BADDATA;
  const uint64_t tableEnd = start + uint64_t(self->info.tableBytes);
  const uint64_t stored = file ? Le32(d, 10) : 0;
  const uint64_t pixels = stored >= tableEnd ? stored : tableEnd;
  if (pixels >= d.size() || !qvio::dib::FitsData(self->info, d.size() - pixels)) return QVIO_BADDATA;
  self->pixelStart = ULONG(pixels);
  qvio::dib::Describe(self->info, header);
  return QVIO_OK;
}

void Forget(ClipboardObject *self) {
  delete self->data;
  self->data = nullptr;
}

ULONG Identify(ClipboardObject *self, QVIO_Header *header) {
  Forget(self);
  size_t size = 0;
  ULONG which = 0;
  void *block = Qv_GetClipboardData(kTypes, 2, &size, &which);
  if (!block) return QVIO_UNKNOWNFORMAT;
  try {
    self->data = new std::string(static_cast<const char *>(block), size);
  } catch (...) {
    std::free(block);
    return QVIO_NOMEMORY;
  }
  std::free(block);
  self->form = which;
  if (which == kBMP) return IdentifyBitmap(self, header);
  ULONG width = 0, height = 0;
  if (!qvio::clippng::ReadSize(*self->data, &width, &height)) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = header->buffer;
  b->width = width;
  b->height = height;
  b->depth = 24;
  b->type = header->pref_rgb_type;
  return QVIO_OK;
}

ULONG Load(ClipboardObject *self, QVIO_Header *header) {
  if (!self->data) return QVIO_BADDATA;
  if (self->form == kPNG) return qvio::clippng::Decode(*self->data, header);
  const auto *bytes = reinterpret_cast<const UBYTE *>(self->data->data());
  qvio::ByteReader in(bytes + self->pixelStart, self->data->size() - self->pixelStart);
  return qvio::dib::LoadPixels(self->info, in, header);
}

ULONG Save(ClipboardObject *, QVIO_Header *header) {
  if (!header->buffer) return QVIO_BADDATA;
  std::string png, bmp;
  ULONG rc = qvio::clippng::Encode(header, &png);
  if (rc != QVIO_OK) return rc;
  try {
    rc = qvio::dib::WriteBmp(header, [&bmp](const void *data, size_t n) {
      bmp.append(static_cast<const char *>(data), n);
      return true;
    });
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  if (rc != QVIO_OK) return rc;
  const void *data[2] = {png.data(), bmp.data()};
  const size_t sizes[2] = {png.size(), bmp.size()};
  return Qv_SetClipboardData(kTypes, data, sizes, 2) ? QVIO_OK : QVIO_WRITEERROR;
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAP_CLIPBOARD, QVIO_FLAG_OWNFILE | QVIO_FLAG_NOPROGRESS, nullptr);
}

void ReleaseClipboard(Qv_Object *obj) { Forget(Self(obj)); }

constexpr qv::ClassInfo kClipboardInfo{.Name = "ClipboardQVIO",
                                       .Super = "RootQVIO",
                                       .ClassID = kClipboardClassID,
                                       .InstanceSize = sizeof(ClipboardObject),
                                       .Do = qvio::DispatchFormat<ClipboardObject, Identify, Load, Save>,
                                       .Release = ReleaseClipboard,
                                       .MakeSuper = MakeSuper};
using ClipboardClass = qv::ClassOf<kClipboardInfo>;

}  // namespace

ULONG Qv_InitClipboardQVIOClass(Qv_GlobalData *gd) { return ClipboardClass::Init(gd); }
void Qv_CleanupClipboardQVIOClass() { ClipboardClass::Cleanup(); }
