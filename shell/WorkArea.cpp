// The work area: any size from one pixel up to the largest box, so that it
// takes what the toolbar leaves free without making the toolbar taller.
#include "shell/WorkArea.h"

#include "Qv/DrawInfo.h"
#include "Qv/main.h"

namespace {

constexpr LONG kMinWidth = 1, kMinHeight = 1;
constexpr LONG kMaxSize = 0x7FFF;

struct WorkArea {
  Qv_Object header;
  ULONG shown;   // drawn once; only the window's thread draws
};

Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

IPTR WorkArea_AskSize(ULONG handle) {
  Qv_ObjectBox *box = BoxOf(handle);
  if (!box) return 0;
  box->Width = box->MinWidth = kMinWidth;
  box->Height = box->MinHeight = kMinHeight;
  box->MaxWidth = box->MaxHeight = kMaxSize;
  return 0;
}

IPTR WorkArea_Draw(WorkArea *self) {
  const ULONG handle = self->header.Handle;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  Qv_EraseObjectBackground(handle, di);
  Qv_UnlockDrawInfo(handle);
  if (!self->shown) {
    self->shown = 1;
    Qv_DoNotify(handle, Qv_WorkAreaShown, 1);
  }
  return 0;
}

IPTR Qv_DoWorkAreaClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    case Qv_AskObjectSize: return WorkArea_AskSize(obj->Handle);
    case Qv_DrawObject: return WorkArea_Draw(reinterpret_cast<WorkArea *>(obj));
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kWorkAreaInfo{.Name = Qv_WorkAreaClassName,
                                      .Super = "Root",
                                      .ClassID = Qv_WorkAreaClassID,
                                      .InstanceSize = sizeof(WorkArea),
                                      .Do = Qv_DoWorkAreaClassMethod};
using WorkAreaClass = qv::ClassOf<kWorkAreaInfo>;

}  // namespace

ULONG Qv_InitWorkAreaClass() { return WorkAreaClass::Init(); }

void Qv_CleanupWorkAreaClass() { WorkAreaClass::Cleanup(); }
