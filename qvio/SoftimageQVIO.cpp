// SoftimageQVIO (record id 7004, superclass RootQVIO): stands for Softimage
// pictures, "pic", in the loaders' list; it reads and writes
// nothing yet. Capabilities 5 (it is no saver); class flags 1.
//
// | id   | name             | answer                                              |
// |------|------------------|-----------------------------------------------------|
// | 7051 | Qv_QVIOIdentify  | 8: it claims no file, so the walk goes on           |
// | 7061 | Qv_QVIOLoad      | 7 (no loader)                                       |
// | 7071 | Qv_QVIOSave      | 12 (no saver)                                       |
#include "qvio/classes.h"
#include "qvio/classutil.h"

namespace {

constexpr ULONG kSoftimageClassID = 7004;

IPTR DoSoftimage(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_QVIOIdentify: return QVIO_UNKNOWNFORMAT;
    case Qv_QVIOLoad: return QVIO_NOLOADER;
    case Qv_QVIOSave: return QVIO_NOSAVER;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatSuper(QVIO_CAPS_LOADONLY, QVIO_FLAG_FILEFORMAT, "pic"); }

constexpr qv::ClassInfo kSoftimageInfo{.Name = "SoftimageQVIO",
                                       .Super = "RootQVIO",
                                       .ClassID = kSoftimageClassID,
                                       .InstanceSize = sizeof(Qv_Object),
                                       .Do = DoSoftimage,
                                       .MakeSuper = MakeSuper};
using SoftimageClass = qv::ClassOf<kSoftimageInfo>;

}  // namespace

ULONG Qv_InitSoftimageQVIOClass(Qv_GlobalData *gd) { return SoftimageClass::Init(gd); }
void Qv_CleanupSoftimageQVIOClass() { SoftimageClass::Cleanup(); }
