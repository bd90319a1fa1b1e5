// CanonQVIO (class id 7602, superclass RootQVIO): camera raw files (".crw",
// the TIFF-based ".cr2", ".nef", ".arw" and ".dng", and ".tif" files that
// are raw files), developed by LibRaw into a float RGB buffer. Identify
// needs both the name rule and LibRaw opening the file, so a plain TIFF
// stays with the TIFF class (which gives way to this one for a file that
// holds a colour filter array or a DNG version). The preview is the
// file's embedded JPEG thumbnail. With QVIO_LOAD_LINEAR the development
// keeps values proportional to the light, and the rows are stored as they
// are (no 16-bit gamma of the library's).
//
// The library's entry, Qv_InitExternalClass, registers this class and
// CanonCaptureQVIO when the plug-in is loaded.
#include <cstring>
#include <string>
#include <vector>

#include "Qv/main.h"
#include "canon/classes.h"
#include "canon/rawfile.h"
#include "qvio/RootQVIO.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"

namespace {

// The format classes' small class ids are shared; classes are found by name.
constexpr ULONG kCanonClassID = 7602;
constexpr ULONG kCanonFlags = QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE | QVIO_FLAG_PREVIEW;

struct CanonObject {
  Qv_Object header;
};

ULONG MakeCanonSuper(struct TagItem *) { return qvio::MakeFormatSuper(QVIO_CAPS_LOADONLY, kCanonFlags, "Canon"); }

ULONG Identify(QVIO_Header *header) {
  if (!header || !header->buffer || !canon::HasRawName(header->file_name)) return QVIO_UNKNOWNFORMAT;
  canon::RawSize size;
  if (!canon::ReadRawSize(header->file_name, &size)) return QVIO_UNKNOWNFORMAT;
  QVIO_ImageBuffer *b = header->buffer;
  b->width = size.width;
  b->height = size.height;
  b->depth = 96;
  b->type = QVIO_BUF_RGBFLOAT;
  return QVIO_OK;
}

ULONG IdentifyPreview(QVIO_Header *header) {
  if (header && canon::HasRawName(header->file_name) && QVIO_MakeTempFile(header, "jpg")) {
    if (canon::WriteRawThumbnail(header->file_name, header->temp_file)) return QVIO_RELOADTEMP;
    std::remove(header->temp_file);
    header->temp_file[0] = 0;
  }
  return Identify(header);
}

// Linear rows go in as floats of their own (value / 65535); developed rows
// through the library's 16-bit table.
ULONG Load(Qv_Object *obj, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header ? header->buffer : nullptr;
  if (!b || b->type != QVIO_BUF_RGBFLOAT || !b->fred || !canon::HasRawName(header->file_name))
    return QVIO_UNKNOWNFORMAT;
  const bool linear = (ULONG(Qv_DoMethod(obj->SuperHandle, Qv_GetQVIOLoadFlags)) & QVIO_LOAD_LINEAR) != 0;
  std::vector<float> floats(linear ? size_t(b->width) * 3 : 0);
  bool stored = true;
  const auto row = [&](uint32_t y, const uint16_t *rgb) {
    if (!linear) {
      stored = stored && QVIO_SetBufferData(b, 0, LONG(y), LONG(b->width), 1, b->width * 6, QVIO_PIX_RGB48, rgb);
      return;
    }
    for (size_t i = 0; i < floats.size(); ++i) floats[i] = float(rgb[i] / 65535.0);
    stored = stored && QVIO_SetBufferData(b, 0, LONG(y), LONG(b->width), 1, b->width * 12, QVIO_PIX_RGBFLOAT,
                                          floats.data());
  };
  bool cancelled = false;
  const auto progress = [&](uint32_t done, uint32_t total) {
    cancelled = !qvio::StepProgress(header, done, total);
    return !cancelled;
  };
  const bool developed =
      canon::DevelopRaw(header->file_name, linear, canon::RawSize{b->width, b->height}, row, progress);
  if (cancelled) return QVIO_CANCELLED;
  return developed && stored ? QVIO_OK : QVIO_UNKNOWNFORMAT;
}

IPTR DoCanonMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *header = args ? Qv_WordToPtr<QVIO_Header>(args[0]) : nullptr;
  switch (id) {
    case Qv_QVIOIdentify: return Identify(header);
    case Qv_QVIOIdentifyPreview: return IdentifyPreview(header);
    case Qv_QVIOLoad: return Load(obj, header);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kCanonInfo{.Name = "CanonQVIO",
                                   .Super = "RootQVIO",
                                   .ClassID = kCanonClassID,
                                   .InstanceSize = sizeof(CanonObject),
                                   .Do = DoCanonMethod,
                                   .MakeSuper = MakeCanonSuper};

}  // namespace

extern "C" {
// The class-library entry the object system calls when it loads the plug-in
// (of the type Qv_InitExternalClassFunc, Qv/main.h).
__attribute__((visibility("default"))) ULONG Qv_InitExternalClass(Qv_GlobalData *globalData);
__attribute__((visibility("default"))) ULONG Qv_InitExternalClass(Qv_GlobalData *globalData) {
  if (!globalData || !Qv_FindClassFromName("RootQVIO")) return 0;
  if (!qv::ClassOf<kCanonInfo>::Init(globalData)) return 0;
  canon::RegisterCaptureClass(globalData);
  return 1;
}
}
