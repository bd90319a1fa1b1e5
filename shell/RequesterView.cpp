// The image view a requester embeds (see RequesterView.h).
#include "shell/RequesterView.h"

#include <algorithm>
#include <new>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Root.h"
#include "Qv/VirtualGroup.h"
#include "Qv/main.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"

namespace {

constexpr ULONG kScrollStep = 8;
constexpr LONG kLeastSide = 64, kMostWidth = 360, kMostHeight = 270;

// The view to give back: the one before when the image still lists it (it
// may have been closed meanwhile), else the image's first view, else none.
Qv_ImageView *ViewToRestore(Qv_Image *image, Qv_ImageView *previous) {
  Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
  if (!locked) return nullptr;
  Qv_ImageView *first = nullptr;
  for (Node *n = image->views.lh_Head; n && n->ln_Succ; n = n->ln_Succ) {
    auto *view = reinterpret_cast<Qv_ImageView *>(n->ln_Name);
    if (view == previous) return previous;
    if (!first) first = view;
  }
  return first;
}

// The zoom of the image's current view, read while no view can close; -1
// without one.
LONG CurrentViewZoom(Qv_Image *image) {
  Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
  Qv_ImageView *view = locked ? image->current_view.load() : nullptr;
  return view ? LONG(Qv_DoImageViewMethod(view, Qv_GetImageViewZoom)) : -1;
}

// The zoom fields (the toolbar's, a requester's magnifier) show the zoom the
// root image last told of; the image's current view, made or given back
// here, tells its own.
void TellCurrentViewZoom(Qv_Image *image) {
  const LONG percent = CurrentViewZoom(image);
  if (percent < 0 || !Qv_ImageBase || !Qv_ImageBase->RootImage) return;
  Qv_DoImageNotify(Qv_ImageBase->RootImage, Qv_SetImageViewZoom, percent);
}

}  // namespace

Qv_RequesterView *Qv__RequesterViewOf(ULONG group) {
  if (!group) return nullptr;
  auto *record = Qv_WordToPtr<Qv_RequesterView>(Qv_DoMethod(group, Qv_GetUserData));
  return record && record->group == group ? record : nullptr;
}

ULONG Qv_AllocImageViewForRequester(Qv_Image *image) {
  if (!image) return 0;
  auto *record = new (std::nothrow) Qv_RequesterView{};
  if (!record) return 0;
  record->window = Qv_CreateObject("Window", Qv_SetUserData, reinterpret_cast<IPTR>(record));
  // The view asks for room for the image up to a requester's size: two
  // gaps hold the scrolling group open that far.
  const LONG width = std::clamp<LONG>(LONG(image->width), kLeastSide, kMostWidth);
  const LONG height = std::clamp<LONG>(LONG(image->height), kLeastSide, kMostHeight);
  record->group = Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetUserData, reinterpret_cast<IPTR>(record), Qv_SetGroupSpacing, 0,
        Qv_SpaceVGap, height,
        Qv_TokenVGroup, Qv_SetGroupSpacing, 0,
          Qv_SpaceHGap, width,
          Qv_TokenChild, "VirtualGroup", Qv_SetVirtualGroupHorizStep, kScrollStep,
              Qv_SetVirtualGroupVertStep, kScrollStep, Qv_TokenStoreHandle, &record->virtual_group,
            Qv_TokenChild, "ImageView", Qv_ImageViewImage, image, Qv_TokenStoreHandle, &record->view_object,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  record->view = Qv_ImageViewFromHandle(record->view_object);
  if (!record->window || !record->group || !record->view) {
    Qv_DisposeObject(record->group);
    Qv_DisposeObject(record->window);
    delete record;
    return 0;
  }
  record->view->head.virtual_group = record->virtual_group;
  record->view->head.window = record->window;
  record->previous_view = image->current_view.exchange(record->view);
  TellCurrentViewZoom(image);
  return record->group;
}

void Qv_FreeImageViewForRequester(ULONG group) {
  Qv_RequesterView *record = Qv__RequesterViewOf(group);
  if (!record) return;
  Qv_ImageView *view = record->view;
  if (Qv_Image *image = view->head.image) {
    // Only while the requester's view is still the current one: a view
    // closed meanwhile has already handed the slot on.
    Qv_ImageView *expected = view;
    image->current_view.compare_exchange_strong(expected, ViewToRestore(image, record->previous_view));
    TellCurrentViewZoom(image);
  }
  // The stand-in window is no window of the view's own: the view must not
  // close or dispose it.
  view->head.window = view->head.virtual_group = 0;
  Qv_DoMethod(group, Qv_SetUserData, 0);
  Qv_DisposeObject(group);
  Qv_DisposeObject(record->window);
  delete record;
}
