// Image class: its views (new, close, activate, hide, zoom), the image as a
// drawable object, frames of a sequence, exposure and display gamma.
#include <algorithm>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/DrawInfo.h"
#include "Qv/Requester.h"
#include "Vls/ImageInternal.h"
#include "Vls/ImageView.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imagehooks.h"
#include "Vls/lib/record/selection.h"
#include "host/exec/exec.h"

namespace {

void NotifyRoot(ULONG id, IPTR a) {
  if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageNotify(Qv_ImageBase->RootImage, id, a);
}

IPTR NewImageView(Qv_Image *image) {
  const ULONG handle = Qv_CreateObject("ImageView", Qv_ImageViewImage, image);
  Qv_ImageView *view = Qv_ImageViewFromHandle(handle);
  if (!view) return 0;
  {
    Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
    if (!locked) {
      Qv_DisposeObject(handle);
      return 0;
    }
    AddHead(&image->views, &view->head.node);
    if (!image->current_view) image->current_view = view;
  }
  Qv_DoMethod(handle, Qv_OpenImageViewWindow);
  return reinterpret_cast<IPTR>(view);
}

bool OnlyView(Qv_Image *image, const Qv_ImageView *view) {
  Qv_ImageLockGuard locked(image, QvImageLock_Shared);
  const Node *head = image->views.lh_Head;
  return locked && head == &view->head.node && head->ln_Succ && !head->ln_Succ->ln_Succ;
}

IPTR CloseImageView(Qv_Image *image, Qv_ImageView *view) {
  if (!view) return 0;
  if (OnlyView(image, view) && !Qv__ConfirmCloseImage(image, Qv_NO_TEXT)) return 0;
  Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  if (!locked) return 0;
  Qv__UnlinkImageView(image, view);
  // The last view takes the image with it when it goes.
  if (image->views.lh_Head->ln_Succ == nullptr) view->take_image = 1;
  Qv_AsyncDisposeObject(view->head.handle);
  return 1;
}

}  // namespace

void Qv__UnlinkImageView(Qv_Image *image, Qv_ImageView *view) {
  Remove(&view->head.node);
  view->head.node.ln_Succ = view->head.node.ln_Pred = nullptr;
  if (image->current_view == view) {
    Node *first = image->views.lh_Head;
    image->current_view = first->ln_Succ ? reinterpret_cast<Qv_ImageView *>(first->ln_Name) : nullptr;
  }
}

namespace {

IPTR SetFrame(Qv_Image *image, ULONG frame) {
  if (frame == image->frame) return image->frame;
  ULONG action = Qv__NewestActionOf(image, QvClassID_FrameAction, false);
  if (!action) {
    action = Qv__MakeAction("FrameAction", image, image->current_layer);
    if (action && !Qv_AddLayerAction(image->current_layer ? image->current_layer : image, action, 0)) {
      Qv_DisposeObject(action);
      action = 0;
    }
  }
  if (action) {
    Qv_DoMethod(action, Qv_SetFrameActionFrame, frame);
    Qv_DoMethod(action, Qv_SetFrameActionOldFrame, image->frame);
    Qv_DoMethod(action, Qv_SetFrameActionFlags, Qv_ImageBase ? Qv_ImageBase->FrameActionFlags : 0);
    Qv_DoMethod(action, Qv_PerformAction);
  }
  return image->frame;
}

// Exposure and the display gamma of a float image: stored, announced, and
// the whole image shown again (its pixels as they were).
IPTR SetDisplayFloat(Qv_Image *image, float &field, ULONG id, IPTR word) {
  field = Qv_ULONGToFloat(word);
  Qv_DoImageNotify(image, id, Qv_FloatToULONG(field));
  NotifyRoot(id, Qv_FloatToULONG(field));
  Qv__FireImageShownChanged(image);
  return Qv_FloatToULONG(field);
}

IPTR AskSize(Qv_Image *image, ULONG super) {
  image->draw_info = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(super, Qv_GetDrawInfo));
  image->box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(super, Qv_GetObjectBox));
  if (!image->box) return 0;
  image->box->Width = image->box->MaxWidth = LONG(image->width);
  image->box->Height = image->box->MaxHeight = LONG(image->height);
  image->box->MinWidth = image->box->MinHeight = 1;
  return 0;
}

// The question before an image's pixels are let go: `changed` (a must) for
// an image with unsaved changes, else `asked` when the preference asks for
// it (none when it is Qv_NO_TEXT).
struct Question {
  Qv_CatalogText text;
};

bool ConfirmLettingGo(const Qv_Image *image, Question changed, Question asked) {
  if (image && image->change_count != 0) asked = changed;
  else if (!asked.text.english || !Qv_ImageBase || !Qv_ImageBase->AskOnClose) return true;
  return Qv_MessageBoxA("Vellichrome", Qv_GetCatalogString(asked.text), Qv_MessageOkCancel) == 1;
}

}  // namespace

bool Qv__ConfirmCloseImage(const Qv_Image *image, const Qv_CatalogText &question) {
  return ConfirmLettingGo(image, {kTextThisImageHasUnsavedChangesCloseItAnyway}, {question});
}

bool Qv__ConfirmRevertImage(const Qv_Image *image) {
  return ConfirmLettingGo(image, {kTextRevertUnsaved}, {kTextRevertToTheSavedFileAllChangesWillBeLost});
}

IPTR Qv__ImageViewMethod(Qv_Image *image, ULONG id, IPTR *args, bool *handled) {
  *handled = true;
  const ULONG super = image->object.SuperHandle;
  Qv_ImageView *const view = image->current_view;  // read once: another thread may change it
  switch (id) {
    case Qv_DrawObject:
      image->draw_info = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(super, Qv_GetDrawInfo));
      Qv_FullRedrawImage(image);
      return 0;
    case Qv_DrawObjectArea:
      image->draw_info = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(super, Qv_GetDrawInfo));
      Qv_RedrawImage(image, Qv_WordToLONG(args[0]), Qv_WordToLONG(args[1]), Qv_WordToLONG(args[2]),
                     Qv_WordToLONG(args[3]));
      return 0;
    case Qv_HandleIDCMP: {
      const ULONG tool = Qv_CurrentTool();
      return tool ? Qv_DoMethod(tool, Qv_HandleToolInput, Qv_GetImageHandle(image), args[0]) : 2;
    }
    case Qv_AskObjectSize: return AskSize(image, super);
    case Qv_SetObjectBox: return Qv_DoMethodA(super, id, args);
    case Qv_SelectObject:
    case Qv_DeselectObject:
    case Qv_SelectObjectAt:
    case Qv_DeselectObjectAt: return 0;
    case Qv_NewImageView: return NewImageView(image);
    case Qv_CloseImageView: return CloseImageView(image, reinterpret_cast<Qv_ImageView *>(args[0]));
    case Qv_ActivateImageView:
      if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
      else Qv__SetActiveImage(image);
      return view ? Qv_DoImageViewMethod(view, Qv_OpenImageViewWindow) : 0;
    case Qv_HideImageView: return view ? Qv_DoImageViewMethod(view, Qv_CloseImageViewWindow) : 0;
    case Qv_OpenImageViewWindow:
    case Qv_CloseImageViewWindow: return args[0] ? Qv_DoMethod(ULONG(args[0]), id) : 0;
    case Qv_SetImageViewZoom:
    case Qv_FitImageViewWindow:
      // Passed on as it comes: the view takes the redraw semaphore itself,
      // so nothing has to wait for the caller's call to end first.
      return view ? Qv_DoMethodA(view->head.handle, id, args) : 0;
    case Qv_ClosePlugin:
      // Disposed once no call runs on it any more (the panel's own call
      // that posted this among them).
      if (args[0]) Qv_AsyncDisposeObject(ULONG(args[0]));
      return 1;
    case Qv_SetImageFrame: return SetFrame(image, ULONG(args[0]));
    case Qv_GetImageFrame: return image->frame;
    case Qv_PlaySequence:
      // Through the frame cache of the image base (the history's frame
      // code plays it on this thread).
      if (const auto play = Qv_GetImageHooks().PlayFrameSequence)
        play(Qv_ImageBase ? Qv_ImageBase->FrameCache : nullptr, image);
      return 0;
    case Qv_SequenceStopped: return 0;
    case Qv_SetImageExposure: return SetDisplayFloat(image, image->exposure, Qv_SetImageExposure, args[0]);
    case Qv_GetImageExposure: return Qv_FloatToULONG(image->exposure);
    case Qv_SetImageGamma: return SetDisplayFloat(image, image->inv_gamma, Qv_SetImageGamma, args[0]);
    case Qv_GetImageGamma: return Qv_FloatToULONG(image->inv_gamma);
    default:
      // The selection commands, 0x1004EC to 0x100564 in steps of 10.
      if (id >= Qv_SelectAll && id <= 0x100564 && (id - Qv_SelectAll) % 10 == 0) {
        const bool had_selection = image->selection != nullptr;
        const IPTR result = Qv_HandleSelectionCommand(image, id, args);
        // A dropped selection tells nobody: its ants go from the views here.
        if (had_selection && !image->selection)
          Qv__FireImageDataModified(image, QvModified_All, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1);
        return result;
      }
      *handled = false;
      return 0;
  }
}
