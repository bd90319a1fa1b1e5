// CanonCaptureQVIO (class id 7602, superclass RootQVIO): tethered bracketed
// capture, a source class. No camera interface is present yet: identify
// answers QVIO_UNKNOWNFORMAT, so the load driver moves on.
#include "Qv/main.h"
#include "canon/classes.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kCaptureClassID = 7602;
constexpr ULONG kCaptureFlags = QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE | QVIO_FLAG_PREVIEW;

struct CaptureObject {
  Qv_Object header;
};

ULONG MakeCaptureSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAP_LOAD | QVIO_CAP_SOURCE, kCaptureFlags, "CanonCapture");
}

IPTR DoCaptureMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_QVIOIdentify:
    case Qv_QVIOIdentifyPreview: return QVIO_UNKNOWNFORMAT;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kCaptureInfo{.Name = "CanonCaptureQVIO",
                                     .Super = "RootQVIO",
                                     .ClassID = kCaptureClassID,
                                     .InstanceSize = sizeof(CaptureObject),
                                     .Do = DoCaptureMethod,
                                     .MakeSuper = MakeCaptureSuper};

}  // namespace

ULONG canon::RegisterCaptureClass(Qv_GlobalData *gd) { return qv::ClassOf<kCaptureInfo>::Init(gd); }
