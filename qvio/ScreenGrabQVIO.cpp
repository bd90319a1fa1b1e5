// ScreenGrabQVIO: a source without a file that reads the screen - the
// whole desktop, the active window with its frame, or the active window's
// client area - after a delay chosen in its load-options panel (which the
// load driver shows before it identifies). Under X11 it reads the root
// window (the window manager's _NET_ACTIVE_WINDOW and _NET_FRAME_EXTENTS
// name the window and its frame); headless, the frame buffers. Saving
// answers QVIO_NOSAVER. The area and delay chosen last hold for the rest of
// the run.
#include <algorithm>
#include <atomic>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/NumericEdit.h"
#include "Qv/main.h"
#include "host/exec/tasks.h"
#include "platform/backend.h"
#include "qvio/classes.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kScreenGrabClassID = 7010;
constexpr ULONG kMostDelay = 30;    // seconds
constexpr ULONG kTicksASecond = 50;

std::atomic<ULONG> gClassArea{0};   // 0 desktop, 1 window with frame, 2 client area
std::atomic<ULONG> gClassDelay{2};  // seconds

struct ScreenGrabObject {
  Qv_Object header;
  ULONG areaChoice, delayField;  // the panel's controls
  ULONG area;
  qv::platform::GrabbedImage *image;  // read by identify for the load
};

ScreenGrabObject *Self(Qv_Object *obj) { return reinterpret_cast<ScreenGrabObject *>(obj); }

void Forget(ScreenGrabObject *self) {
  delete self->image;
  self->image = nullptr;
}

ULONG Identify(ScreenGrabObject *self, QVIO_Header *header) {
  if (self->areaChoice) gClassArea.store(std::min<ULONG>(2, ULONG(Qv_DoMethod(self->areaChoice, Qv_GetMutualExcludeActive))));
  if (self->delayField) gClassDelay.store(std::min<ULONG>(kMostDelay, ULONG(Qv_DoMethod(self->delayField, Qv_GetNumericValue))));
  self->area = gClassArea.load();
  if (const ULONG delay = gClassDelay.load()) Delay(delay * kTicksASecond);
  qv::platform::Backend *backend = qv::platform::Current();
  if (!backend) return QVIO_UNKNOWNFORMAT;
  static const qv::platform::GrabArea kAreas[3] = {qv::platform::GrabArea::Desktop,
                                                   qv::platform::GrabArea::ActiveWindow,
                                                   qv::platform::GrabArea::ActiveClient};
  Forget(self);
  try {
    self->image = new qv::platform::GrabbedImage;
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  if (!backend->grab(kAreas[self->area], self->image)) {
    Forget(self);
    return QVIO_UNKNOWNFORMAT;
  }
  QVIO_ImageBuffer *b = header->buffer;
  b->width = ULONG(self->image->width);
  b->height = ULONG(self->image->height);
  b->depth = 24;
  b->type = QVIO_BUF_RGB8PLANAR;
  return QVIO_OK;
}

// The pixels read at identify, so that what the user chose to grab is what
// loads.
ULONG Load(ScreenGrabObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  const qv::platform::GrabbedImage *image = self->image;
  if (!image || b->width != ULONG(image->width) || b->height != ULONG(image->height)) return QVIO_BADDATA;
  // 0x00RRGGBB words are bytes B, G, R, x on this little-endian host.
  QVIO_SetBufferData(b, 0, 0, image->width, image->height, ULONG(image->width) * 4, QVIO_PIX_BGRX32,
                     image->pixels.data());
  Forget(self);
  return QVIO_OK;
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAP_LOAD | QVIO_CAP_SOURCE, QVIO_FLAG_NOPROGRESS, nullptr);
}

bool SetupScreenGrab(Qv_Object *obj, struct TagItem *) {
  ScreenGrabObject *self = Self(obj);
  const ULONG panel = Qv_CreateObjects(
      0, Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_TokenLabel, Qv_GetCatalogString(kTextGrab),
      Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->areaChoice, Qv_TokenLabel,
      Qv_GetCatalogString(kTextWholeDesktop), Qv_TokenLabel, Qv_GetCatalogString(kTextActiveWindow),
      Qv_TokenLabel, Qv_GetCatalogString(kTextActiveWindowContents), Qv_TokenEnd, Qv_TokenHGroup,
      Qv_TokenLabel, Qv_GetCatalogString(kTextDelay), Qv_TokenChild, "CompactSlider", Qv_SetNumericMin, 0,
      Qv_SetNumericMax, kMostDelay, Qv_SetNumericFormat, "%lds", Qv_SetNumericValue, gClassDelay.load(),
      Qv_TokenStoreHandle, &self->delayField, Qv_TokenEnd, Qv_TokenEnd, Qv_TokenEnd);
  if (self->areaChoice) Qv_DoMethod(self->areaChoice, Qv_SetMutualExcludeActive, gClassArea.load());
  if (panel) Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOLoadOptions, panel);
  Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOOptionsTitle, Qv_GetCatalogString(kTextScreenGrabSettings));
  return true;
}

void ReleaseScreenGrab(Qv_Object *obj) { Forget(Self(obj)); }

IPTR DoScreenGrabMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_QVIOIdentify: return Identify(Self(obj), header);
    case Qv_QVIOLoad: return Load(Self(obj), header);
    case Qv_QVIOSave: return QVIO_NOSAVER;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kScreenGrabInfo{.Name = "ScreenGrabQVIO",
                                        .Super = "RootQVIO",
                                        .ClassID = kScreenGrabClassID,
                                        .InstanceSize = sizeof(ScreenGrabObject),
                                        .Do = DoScreenGrabMethod,
                                        .Setup = SetupScreenGrab,
                                        .Release = ReleaseScreenGrab,
                                        .MakeSuper = MakeSuper};
using ScreenGrabClass = qv::ClassOf<kScreenGrabInfo>;

}  // namespace

ULONG Qv_InitScreenGrabQVIOClass(Qv_GlobalData *gd) { return ScreenGrabClass::Init(gd); }
void Qv_CleanupScreenGrabQVIOClass() { ScreenGrabClass::Cleanup(); }
