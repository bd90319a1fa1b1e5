// The camera plug-in: the format classes CanonQVIO (camera raw files) and
// CanonCaptureQVIO (tethered bracketed capture), found by the I/O library's
// plug-in scan as CanonQVIO.so and entered through Qv_InitExternalClass.
//
// The vendor's camera interface is not available on this platform, so both
// classes register and keep the contract of a format class but recognise
// nothing: identify answers QVIO_UNKNOWNFORMAT and the load driver moves on
// to the next class (the plug-in stands last in the list).
#include "Qv/main.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"

namespace {

// Both classes carry the format classes' small class id 7602 (such ids are
// shared; the classes are found by name).
constexpr ULONG kCanonClassID = 7602;

struct CanonObject {
  Qv_Object header;
};

constexpr ULONG kCanonFlags = QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE | QVIO_FLAG_PREVIEW;

ULONG MakeCanonSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADONLY, kCanonFlags, "Canon");
}
ULONG MakeCaptureSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAP_LOAD | QVIO_CAP_SOURCE, kCanonFlags, "CanonCapture");
}

IPTR DoCanonMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_QVIOIdentify:
    case Qv_QVIOIdentifyPreview: return QVIO_UNKNOWNFORMAT;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kCanonInfo{.Name = "CanonQVIO",
                                   .Super = "RootQVIO",
                                   .ClassID = kCanonClassID,
                                   .InstanceSize = sizeof(CanonObject),
                                   .Do = DoCanonMethod,
                                   .MakeSuper = MakeCanonSuper};
constexpr qv::ClassInfo kCaptureInfo{.Name = "CanonCaptureQVIO",
                                     .Super = "RootQVIO",
                                     .ClassID = kCanonClassID,
                                     .InstanceSize = sizeof(CanonObject),
                                     .Do = DoCanonMethod,
                                     .MakeSuper = MakeCaptureSuper};

}  // namespace

extern "C" {
// The class-library entry the object system calls when it loads the plug-in
// (of the type Qv_InitExternalClassFunc, Qv/main.h).
__attribute__((visibility("default"))) ULONG Qv_InitExternalClass(Qv_GlobalData *globalData);
__attribute__((visibility("default"))) ULONG Qv_InitExternalClass(Qv_GlobalData *globalData) {
  if (!globalData || !Qv_FindClassFromName("RootQVIO")) return 0;
  return qv::ClassOf<kCanonInfo>::Init(globalData) && qv::ClassOf<kCaptureInfo>::Init(globalData);
}
}
