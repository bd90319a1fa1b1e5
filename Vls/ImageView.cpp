// The ImageView class (Vls/ImageView.h): the record, zoom, the data-change
// and progress handlers, drawing, and the dispatcher. The window is built
// in ImageViewWindow.cpp, input is handled in ImageViewInput.cpp, the
// pixels are drawn by ImageViewRedraw.cpp.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/main_waitrule.h"
#include "Qv/ProgressBar.h"
#include "Qv/VirtualGroup.h"
#include "Qv/Window.h"
#include "Qv/WindowThreadCall.h"
#include "Vls/ImageView.h"
#include "Vls/ImageViewInternal.h"
#include "Vls/classes.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/exec/exec.h"

namespace {

using ImageViewAttributes = qv::Attributes<Qv_ImageViewMethods>;

Qv_ImageView *ViewOf(Qv_Object *object) { return reinterpret_cast<ImageViewObject *>(object)->view; }

bool Positive(ULONG flags) { return LONG(flags) > 0; }

// ---- the image -----------------------------------------------------------------

// Passes the image's change notices on to the view's method of the same id.
void OnImageData(IPTR view_handle, ULONG, ULONG, IPTR *values) {
  Qv_DoMethodA(ULONG(view_handle), Qv_ImageDataModified, values);
}

void DropReduced(Qv_ImageView *view) {
  Qv__ObtainRedrawLock();
  Qv_FreeReducedPlanes(&view->reduced);
  view->reduced_valid = 0;
  Qv__ReleaseRedrawLock();
}

// Keeps the view's reduced record while it shows the image below 1:1, with
// the reduced copies while it reads one of them, and drops it otherwise. The
// caller holds the image's shared lock and the redraw semaphore.
void UpdateReduced(Qv_ImageView *view) {
  const Qv_Image *image = view->head.image;
  const ULONG zw = ULONG(std::max<LONG>(view->head.zoomed_width, 0));
  const ULONG zh = ULONG(std::max<LONG>(view->head.zoomed_height, 0));
  const bool zoomed_out = image && zw && zh && zw <= image->width && zh <= image->height &&
                          (zw < image->width || zh < image->height);
  if (!zoomed_out) {
    if (view->reduced_valid) Qv_FreeReducedPlanes(&view->reduced);
    view->reduced_valid = 0;
    return;
  }
  const BOOL copies = Qv_ReducedFactorFor(image->width, image->height, zw, zh) > 1;
  if (!view->reduced_valid || view->reduced.copies != copies)
    view->reduced_valid = Qv_InitReducedPlanes(&view->reduced, image, copies) ? 1 : 0;
}

IPTR SetImage(Qv_ImageView *view, Qv_Image *image) {
  if (view->image_notify && view->image_handle) Qv_RemoveNotify(view->image_handle, view->image_notify);
  view->image_notify = 0;
  DropReduced(view);
  // A change notice of the image shown before may still be on its way on
  // the thread that changed it (DataModified); it reads the word whole.
  std::atomic_ref<Qv_Image *>(view->head.image).store(image);
  view->image_handle = image ? Qv_GetImageHandle(image) : 0;
  if (image) {
    view->image_notify = Qv_AddCallBackNotify(view->image_handle, Qv_ImageDataModified, Qv_EveryValue,
                                              OnImageData, view->head.handle);
    view->head.zoomed_width = LONG(image->width);
    view->head.zoomed_height = LONG(image->height);
  }
  view->head.scroll_x = view->head.scroll_y = 0;
  return 0;
}

// ---- zoom --------------------------------------------------------------------

void NotifyZoom(Qv_ImageView *view) {
  const Qv_Image *image = view->head.image;
  if (!view->head.window || !image || !image->width || !Qv_ImageBase || !Qv_ImageBase->RootImage) return;
  Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_SetImageViewZoom,
                   LONG(int64_t(view->head.zoomed_width) * 100 / image->width));
}

// Lays the window out again on its thread, so that the virtual group
// learns the view's new size.
void Relayout(Qv_ImageView *view, bool redraw) {
  const ULONG window = view->head.window;
  if (!window || !view->window_open) return;
  Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, view->head.handle, Qv__RelayoutImageView, redraw ? 1 : 0, 0);
}

// Once the window's layout is done, its virtual group hides each scroller
// while the picture fits whole in that direction and shows it again when it
// does not; the picture keeps its place either way.
void ShowNeededScrollers(const Qv_ImageView *view) {
  const ULONG window = view->head.window, group = view->head.virtual_group;
  // Only the open window's thread lays the view out: its window counts as
  // open here even before the opener has marked it so.
  if (window && group) Qv_DoAsyncMethod(window, Qv_PostAsyncMethod, group, Qv_UpdateVirtualScrollers, 0);
}

// Whether a zoom asked for on this thread is handed to the thread of the
// view's open window: only that thread lays the window out, and it reads
// the view's size and box as it does.
bool ZoomBelongsElsewhere(const Qv_ImageView *view) {
  if (!view->head.window || !view->window_open) return false;
  const auto *di = Qv_WordToPtr<const Qv_DrawInfo>(Qv_DoMethod(view->head.handle, Qv_GetDrawInfo));
  return di && di->windowTask && di->windowTask != FindTask(nullptr);
}

// Posts the zoom method to the window's thread; false when it cannot.
bool PostZoom(const Qv_ImageView *view, ULONG id, IPTR a, IPTR b) {
  return ZoomBelongsElsewhere(view) &&
         Qv_DoAsyncMethod(view->head.window, Qv_PostAsyncMethod, view->head.handle, id, a, b) != 0;
}

IPTR GetZoom(const Qv_ImageView *view) {
  const Qv_Image *image = view->head.image;
  if (!image || !image->width || view->head.zoomed_width == 0) return 100;
  return IPTR(int64_t(view->head.zoomed_width) * 100 / image->width);
}

}  // namespace

// ---- exported helpers of the class's files ---------------------------------------

IPTR Qv__SetImageViewWidthHeight(Qv_ImageView *view, LONG width, LONG height) {
  Qv_Image *image = view->head.image;
  if (!image) return 0;
  Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
  if (!locked || !Positive(image->flags)) return 0;
  Qv__ObtainRedrawLock();
  width = std::clamp<LONG>(width, 1, QV_VIEW_MAX_ZOOM * LONG(image->width));
  height = std::clamp<LONG>(height, 1, QV_VIEW_MAX_ZOOM * LONG(image->height));
  view->head.zoomed_width = width;
  view->head.zoomed_height = height;
  if (Qv_ObjectBox *box = view->head.box) {
    box->Width = box->MaxWidth = width;
    box->Height = box->MaxHeight = height;
  }
  if (!view->head.virtual_group) {
    view->head.visible_width = width;
    view->head.visible_height = height;
  }
  UpdateReduced(view);
  Qv__ReleaseRedrawLock();
  NotifyZoom(view);
  return 0;
}

IPTR Qv__ApplyImageViewZoom(Qv_ImageView *view, LONG percent, ULONG no_redraw) {
  Qv__ObtainRedrawLock();
  view->head.zoomed_width = LONG(int64_t(view->head.zoomed_width) * percent / 100);
  view->head.zoomed_height = LONG(int64_t(view->head.zoomed_height) * percent / 100);
  view->head.scroll_x = LONG(int64_t(view->head.scroll_x) * percent / 100);
  Qv__ReleaseRedrawLock();
  if (view->head.box) Relayout(view, no_redraw != 1);
  return 0;
}

IPTR Qv__SetImageViewZoom(Qv_ImageView *view, LONG percent, ULONG no_redraw) {
  const Qv_Image *image = view->head.image;
  if (!image || !image->width || !image->height) return 0;
  percent = std::max<LONG>(percent, 0);
  const LONG w = LONG((int64_t(image->width) * percent + 99) / 100);
  const LONG h = LONG(int64_t(image->height) * percent / 100);
  Qv__SetImageViewWidthHeight(view, w, h);
  return Qv__ApplyImageViewZoom(view, 100, no_redraw);
}

// Reads the scroll origin and the visible size from the virtual group the
// view sits in (or the whole zoomed image without one), under the redraw
// semaphore.
void Qv__ReadImageViewScroll(Qv_ImageView *view) {
  Qv__ObtainRedrawLock();
  if (const ULONG group = view->head.virtual_group) {
    view->head.scroll_x = Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualX));
    view->head.scroll_y = Qv_WordToLONG(Qv_DoMethod(group, Qv_GetVirtualY));
    view->head.visible_width = Qv_WordToLONG(Qv_DoMethod(group, Qv_GetGroupWidth));
    view->head.visible_height = Qv_WordToLONG(Qv_DoMethod(group, Qv_GetGroupHeight));
  } else {
    view->head.scroll_x = view->head.scroll_y = 0;
    view->head.visible_width = view->head.zoomed_width;
    view->head.visible_height = view->head.zoomed_height;
  }
  Qv__ReleaseRedrawLock();
}

Qv_ImageView *Qv_ImageViewFromHandle(ULONG handle) {
  Qv_Object *object = handle ? Qv_GetObjectInstance(handle) : nullptr;
  if (!object || !object->Class || object->Class->ClassID != QvClassID_ImageView) return nullptr;
  return ViewOf(object);
}

namespace {

// ---- drawing -------------------------------------------------------------------

// The image rectangle under a window area of the view (far corner + 1
// before conversion).
void DrawArea(Qv_ImageView *view, LONG x, LONG y, LONG w, LONG h) {
  const Qv_ImageView *v = view;
  const LONG x1 = ImageViewToImageX(v, x), y1 = ImageViewToImageY(v, y);
  const LONG x2 = ImageViewToImageX(v, x + w), y2 = ImageViewToImageY(v, y + h);
  Qv_RedrawImageView(view, x1, y1, x2, y2);
}

// Qv_DrawObject (no area) and Qv_DrawObjectArea. The area comes either as
// four words (x, y, width, height) from a DrawInfo's own queue, or in the
// tagged form a window thread's post carries (0, 0x10118, x, 0x10122, y,
// 0x10118, width, 0x10122, height).
IPTR Draw(Qv_ImageView *view, const IPTR *area) {
  Qv_Image *image = view->head.image;
  if (!image || !view->head.box) return 0;
  Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
  if (!locked || !Positive(image->flags)) return 0;
  if (view->clear_before_draw) {
    if (Qv_DrawInfo *di = Qv_LockDrawInfoAreaDebug(view->head.handle, 0, 0, 0, 0, "Vls/ImageView", __LINE__)) {
      SetAPen(di->rp, 1);
      RectFill(di->rp, 0, 0, 2048, 2048);
      Qv_UnlockDrawInfoDebug(view->head.handle, "Vls/ImageView", __LINE__);
    }
  }
  Qv__ReadImageViewScroll(view);
  if (!area) {
    Qv_RedrawImageView(view, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1);
    return 0;
  }
  const bool tagged = area[1] == 0x10118;
  const LONG x = Qv_WordToLONG(tagged ? area[2] : area[0]), y = Qv_WordToLONG(tagged ? area[4] : area[1]);
  const LONG w = Qv_WordToLONG(tagged ? area[6] : area[2]), h = Qv_WordToLONG(tagged ? area[8] : area[3]);
  DrawArea(view, x, y, w, h);
  return 0;
}

// ---- notices ---------------------------------------------------------------------

// Whether the image's size or depth is no longer the one the window's
// title names: its format notice went by unheard (one that comes while
// another thread holds the image's notices, as a layer's replay does, is
// dropped), so a later change notice stands for it.
bool FormatUnheard(const Qv_ImageView *view, const Qv_Image *image) {
  return view->head.window && (image->width != view->titled_width || image->height != view->titled_height ||
                               image->depth != view->titled_depth);
}

// How long a format notice waits for the view's window thread to fit it.
constexpr ULONG kFitWaitMs = 2000;

// A new size or depth fits the view where its open window is laid out and
// drawn: on the window's thread. The notice waits for the fit, since the
// thread that changed the image goes on with the fitted view (a tool maps
// the pointer onto it at once). A thread that holds an image's lock waits
// for no other thread (the fit takes the lock, and the window's thread may
// wait for threads that wait for it): its fit runs once the lock is free
// (undo and redo tell of the new format again then).
void FitToNewFormat(Qv_ImageView *view) {
  if (!PostZoom(view, Qv_FitImageViewWindow, 0, 0)) {
    Qv__FitImageView(view, false);
    return;
  }
  if (Qv_WaitlessLocksHeld() == 0) Qv_SyncWindowObject(view->head.window, kFitWaitMs);
}

IPTR DataModified(Qv_ImageView *view, const IPTR *args) {
  ULONG kind = ULONG(args[0]);
  Qv_Image *image = std::atomic_ref<Qv_Image *>(view->head.image).load();
  if (!image || reinterpret_cast<Qv_Image *>(args[1]) != image) return 0;
  const LONG x1 = Qv_WordToLONG(args[2]), y1 = Qv_WordToLONG(args[3]);
  const LONG x2 = Qv_WordToLONG(args[4]), y2 = Qv_WordToLONG(args[5]);
  if (kind == QvModified_Disposing) {
    DropReduced(view);
    return 0;
  }
  if (kind > QvModified_Format && kind != QvModified_Saved) return 0;
  {
    Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
    if (!locked) return 0;
    if (kind <= QvModified_All && FormatUnheard(view, image)) kind = QvModified_Format;
    Qv__ObtainRedrawLock();
    if (view->reduced_valid) Qv_ReducedPlanesNotice(&view->reduced, image, kind, x1, y1, x2, y2);
    if (kind == QvModified_Format) UpdateReduced(view);
    Qv__ReleaseRedrawLock();
  }
  switch (kind) {
    case QvModified_Rect:
    case QvModified_All:
      if (view->head.window || (Qv_ImageBase && Qv_ImageBase->ThumbRedraw)) Qv_RedrawImageView(view, x1, y1, x2, y2);
      return 0;
    case QvModified_Format:
      if (view->size_held) return 0;  // the holder hears of it and sizes the view anew
      if (!view->head.window) {
        Qv__SetImageViewWidthHeight(view, LONG(image->width), LONG(image->height));
        Qv__ApplyImageViewZoom(view, 100, 0);
        Qv_RedrawImageView(view, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1);
      } else {
        Qv__SetImageViewTitle(view);
        FitToNewFormat(view);
      }
      return 0;
    case QvModified_Saved: Qv__SetImageViewTitle(view); return 0;
    default: return 0;
  }
}

// The notices come on the thread that works on the image; the status area
// changes on the window's thread.
IPTR Progress(Qv_ImageView *view, ULONG id, const IPTR *args) {
  const ULONG bar = view->progress_bar, group = view->status_group, window = view->head.window;
  if (!bar || !group) return 0;
  switch (id) {
    case Qv_ProgressStart:
      Qv_DoOnWindowThread(window, bar, Qv_SetProgressBarValue, 0);
      Qv_DoOnWindowThread(window, group, Qv_SetActivePage, 1);
      break;
    case Qv_ProgressUpdate:
      Qv_DoOnWindowThread(window, bar, Qv_SetProgressBarTotal, args[1]);
      Qv_DoOnWindowThread(window, bar, Qv_SetProgressBarValue, args[0]);
      break;
    default:
      Qv_DoOnWindowThread(window, bar, Qv_SetProgressBarTotal, 100);
      Qv_DoOnWindowThread(window, bar, Qv_SetProgressBarValue, 100);
      Qv_DoOnWindowThread(window, group, Qv_SetActivePage, 0);
      break;
  }
  return 0;
}

// ---- layout ----------------------------------------------------------------------

IPTR AskSize(Qv_ImageView *view, ULONG super, IPTR *args) {
  Qv_DoMethodA(super, Qv_AskObjectSize, args);
  Qv_ObjectBox *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(super, Qv_GetObjectBox));
  view->head.box = box;
  if (!box) return 0;
  const bool has_image = view->head.image != nullptr;
  box->MinWidth = box->MinHeight = 1;
  box->MaxWidth = box->Width = has_image ? view->head.zoomed_width : QV_VIEW_EMPTY_SIZE;
  box->MaxHeight = box->Height = has_image ? view->head.zoomed_height : QV_VIEW_EMPTY_SIZE;
  return 0;
}

IPTR DoImageViewMethod(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_ImageView *view = ViewOf(object);
  const ULONG super = object->SuperHandle;
  switch (id) {
    case Qv_ImageViewImage: return SetImage(view, reinterpret_cast<Qv_Image *>(args[0]));
    case Qv_SetImageViewZoom:
      if (PostZoom(view, id, args[0], args[1])) return 0;
      return Qv__SetImageViewZoom(view, Qv_WordToLONG(args[0]), ULONG(args[1]));
    case Qv_GetImageViewZoom: return GetZoom(view);
    case Qv_ApplyImageViewZoom: return Qv__ApplyImageViewZoom(view, Qv_WordToLONG(args[0]), ULONG(args[1]));
    case Qv_FitImageViewWindow:
      if (PostZoom(view, id, 0, 0)) return IPTR(Qv__FitImageView(view, true));
      return IPTR(Qv__FitImageView(view, false));
    case Qv_GetImageViewFitZoom: return IPTR(Qv__FitImageView(view, true));
    case Qv_ZoomImageViewIn:
    case Qv_ZoomImageViewOut: {
      const LONG z = LONG(GetZoom(view));
      const LONG next = id == Qv_ZoomImageViewIn ? Qv_ZoomStepIn(z) : Qv_ZoomStepOut(z);
      Qv__SetImageViewZoom(view, next, 0);
      return IPTR(next);
    }
    case Qv_DrawObject: return Draw(view, nullptr);
    case Qv_DrawObjectArea: return Draw(view, args);
    case Qv_HandleIDCMP: return Qv__HandleImageViewInput(view, Qv_WordToPtr<Qv_InputEvent>(args[0]));
    case Qv_AskObjectSize: return AskSize(view, super, args);
    case Qv_SetObjectBox: {
      const IPTR result = Qv_DoMethodA(super, id, args);
      view->head.box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(super, Qv_GetObjectBox));
      ShowNeededScrollers(view);
      return result;
    }
    case Qv_OpenObject: return 0;
    case Qv_CloseObject: return 1;
    case Qv_OpenImageViewWindow: return Qv__OpenImageViewWindow(view);
    case Qv_RefitImageView: return Qv__RefitImageView(view);
    case Qv_CloseImageViewWindow: Qv__CloseImageViewWindow(view); return 0;
    case Qv_ImageDataModified: return DataModified(view, args);
    case Qv_ProgressStart:
    case Qv_ProgressUpdate:
    case Qv_ProgressEnd: return Progress(view, id, args);
    case Qv__FlushImageView: Qv__FlushImageViewRedraws(view); return 0;
    case Qv__RelayoutImageView:
      if (view->head.virtual_group) Qv_RelayoutAndRedrawObject(view->head.virtual_group);
      return 0;
    default: return Qv_DoMethodA(super, id, args);
  }
}

bool ImageView_Setup(Qv_Object *object, struct TagItem *tags) {
  auto *self = reinterpret_cast<ImageViewObject *>(object);
  self->view = new (std::nothrow) Qv_ImageView{};
  if (!self->view) return false;
  Qv_ImageView *view = self->view;
  view->head.handle = object->Handle;
  view->head.delegate = object->SuperHandle;
  view->head.node.ln_Name = reinterpret_cast<char *>(view);
  view->wheel_attribute = Qv_SetMediaSize;
  InitRastPort(&view->rast_port);
  view->head.zoomed_width = view->head.zoomed_height = QV_VIEW_EMPTY_SIZE;
  if (auto *image = reinterpret_cast<Qv_Image *>(GetTagData(Qv_ImageViewImage, 0, tags))) SetImage(view, image);
  return true;
}

// A view that goes while its image stays in its list (the view's window
// went with its screen before the image was closed) leaves the list, so
// that the image, disposed later, never reaches it.
void LeaveImage(Qv_ImageView *view) {
  Qv_Image *image = view->head.image;
  if (!image || !view->head.node.ln_Succ) return;
  Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  if (locked && view->head.node.ln_Succ) Qv__UnlinkImageView(image, view);
}

void ImageView_Release(Qv_Object *object) {
  auto *self = reinterpret_cast<ImageViewObject *>(object);
  Qv_ImageView *view = self->view;
  if (!view) return;
  LeaveImage(view);
  if (view->image_notify && view->image_handle) Qv_RemoveNotify(view->image_handle, view->image_notify);
  view->image_notify = 0;
  Qv__EndImageViewToolInput(view);
  Qv__DisposeImageViewWindow(view);
  DropReduced(view);
  const ULONG image = view->take_image ? view->image_handle : 0;
  delete view;
  self->view = nullptr;
  // The last view of an image takes the image with it.
  if (image) Qv_DisposeObject(image);
}

IPTR Qv_DoImageViewClassMethod(Qv_Object *object, ULONG id, IPTR *args) {
  return DoImageViewMethod(object, id, args);
}

void FullRedrawHook(Qv_Image *image) { Qv_FullRedrawImage(image); }

constexpr qv::ClassInfo kImageViewInfo{.Name = "ImageView",
                                       .Super = "Root",
                                       .ClassID = QvClassID_ImageView,
                                       .InstanceSize = sizeof(ImageViewObject),
                                       .Do = Qv_DoImageViewClassMethod,
                                       .Methods = Qv_ImageViewMethods,
                                       .Setup = ImageView_Setup,
                                       .Release = ImageView_Release,
                                       .Credit = "Vellichrome image view"};
using ImageViewClass = qv::ClassOf<kImageViewInfo>;

}  // namespace

ULONG Qv_InitImageViewClass(Qv_GlobalData *gd) {
  Qv__InitRedraw(nullptr);
  const ULONG ok = ImageViewClass::Init(gd);
  // The image library redraws through the views.
  if (ok) Qv_SetImageHook(&Qv_ImageHooks::FullRedrawImage, FullRedrawHook);
  return ok;
}

void Qv_CleanupImageViewClass() {
  Qv_ClearImageHook(&Qv_ImageHooks::FullRedrawImage, FullRedrawHook);
  ImageViewClass::Cleanup();
  Qv__CleanupRedraw();
}
