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
#include "format_read.h"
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
  formatfuzz::ReadThrough(object, data, size);
  formatfuzz::ReadThrough(object, data, size, Qv_QVIOIdentifyPreview, Qv_QVIOLoadPreview);
  Qv_DisposeObject(object);
  return 0;
}
