// Fuzz target: the native layered format's reader (VellichromeQVIO's
// identify, load and preview) and its layer-record parser.
//
// Each input is a whole file, written to a memory-backed folder and read
// through the class as the load driver would, with a registered mode class
// that has a stored setting so that mode texts are built as objects. The
// raw bytes are also parsed as one layer record.
#include <cstdlib>
#include <cstring>

#include "Qv/main.h"
#include "fuzz_file.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"
#include "qvio/vls_record.h"

namespace {

// A mode class for the mode texts of fuzzed files: one stored number.
#define FUZZ_MODE_METHODS(M, A)                                                    \
  A(kSetFuzzLevel, 0x7FE0000A, Qv_MethodSetter, kGetFuzzLevel, Qv_FormatLong, QV_ANY) \
  A(kGetFuzzLevel, 0x7FE00014, Qv_MethodStoredGetter, kSetFuzzLevel, Qv_FormatLong, QV_ANY)
QV_DECLARE_METHODS(FUZZ_MODE_METHODS);
QV_METHOD_TABLE(kFuzzModeMethods, 0x7FE00000, FUZZ_MODE_METHODS);

struct FuzzModeObject {
  Qv_Object header;
  LONG level;
};

IPTR DoFuzzMode(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<FuzzModeObject *>(obj);
  switch (id) {
    case kSetFuzzLevel: return qv::Attributes<kFuzzModeMethods>::Set<kSetFuzzLevel>(obj, self->level, args[0]);
    case kGetFuzzLevel: return qv::ToWord(self->level);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kFuzzModeInfo{.Name = "FuzzMode",
                                      .Super = "Root",
                                      .ClassID = 0x7FE00000,
                                      .InstanceSize = sizeof(FuzzModeObject),
                                      .Do = DoFuzzMode,
                                      .Methods = kFuzzModeMethods};
using FuzzModeClass = qv::ClassOf<kFuzzModeInfo>;

// Reads the file through the class as the load driver does.
void ReadThroughClass(ULONG object, const uint8_t *data, size_t size, bool preview) {
  QVIO_ImageBuffer *buffer = static_cast<QVIO_ImageBuffer *>(std::calloc(1, sizeof(QVIO_ImageBuffer)));
  auto *header = static_cast<QVIO_Header *>(std::calloc(1, sizeof(QVIO_Header)));
  UBYTE peek[512] = {};
  std::memcpy(peek, data, size < sizeof peek ? size : sizeof peek);
  NewList(&buffer->layers);
  buffer->header = header;
  header->buffer = buffer;
  header->peek = peek;
  header->peek_length = sizeof peek;
  header->file_size = ULONG(size);
  header->file_name = fuzzfile::Path().data();
  header->pref_rgb_type = QVIO_BUF_RGB8PLANAR;
  header->pref_grey_type = QVIO_BUF_GREY8;
  header->pref_clut_type = QVIO_BUF_RGB8PLANAR;
  header->pref_float_type = QVIO_BUF_RGBFLOAT;
  header->rows_per_step = 32;
  const ULONG identify = preview ? Qv_QVIOIdentifyPreview : Qv_QVIOIdentify;
  const ULONG load = preview ? Qv_QVIOLoadPreview : Qv_QVIOLoad;
  if (Qv_DoMethod(object, identify, header) == QVIO_OK && QVIO_AllocBufferMem(buffer))
    Qv_DoMethod(object, load, header);
  header->peek = nullptr;
  header->file_name = nullptr;
  QVIO_FreeBuffer(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfile::Prepare("native", "fuzz.vls");
  Qv_GlobalData *gd = Qv_Init();
  QVIO_InitLibraryClasses(gd);
  FuzzModeClass::Init(gd);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1024 * 1024) return 0;
  QVIOLayerDescriptor descriptor;
  qvio::vls::ParsedRecord parsed;
  qvio::vls::ParseLayerRecord(data, size, &descriptor, &parsed);
  if (!fuzzfile::Write(data, size)) std::abort();
  const ULONG object = Qv_CreateObject("VellichromeQVIO");
  if (!object) std::abort();
  ReadThroughClass(object, data, size, false);
  ReadThroughClass(object, data, size, true);
  Qv_DisposeObject(object);
  return 0;
}
