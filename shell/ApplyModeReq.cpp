// The apply-mode requester (see ApplyModeReq.h).
#include "shell/ApplyModeReq.h"

#include <atomic>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/ProgressBar.h"
#include "Qv/Requester.h"
#include "Qv/Root.h"
#include "Qv/Window.h"
#include "Qv/WindowThreadCall.h"
#include "Vls/ImageView.h"
#include "Vls/Actions/ApplyModeAction.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/lib/compose/compose.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageids.h"
#include "modes/RootMode.h"
#include "shell/RequesterView.h"
#include "shell/hooks.h"

namespace {

constexpr ULONG kDefaultWidth = 120;
constexpr ULONG kProgressSteps = 50;
constexpr ULONG kToolsPage = 0, kNoToolsPage = 1;
constexpr auto kFenceTimeout = std::chrono::seconds(60);

// ---- waiting for the image's thread ------------------------------------------------

// Shared by the waiter and the image's thread; the last to let go frees it
// (a waiter that gave up leaves it to the thread).
struct Fence {
  std::mutex lock;
  std::condition_variable reached;
  bool done = false;
  std::atomic<int> owners{2};
  IPTR fired[8] = {Qv_ApplyModeFenceReached};
};

void Release(Fence *fence) {
  if (fence->owners.fetch_sub(1) == 1) delete fence;
}

void FenceReached(IPTR user, ULONG, ULONG, IPTR *) {
  auto *fence = reinterpret_cast<Fence *>(user);
  {
    std::lock_guard<std::mutex> hold(fence->lock);
    fence->done = true;
  }
  fence->reached.notify_all();
  Release(fence);
}

// Waits until the image's thread has run everything posted to it before
// this call (previews under way or queued). False when nothing can be
// posted there, or after a long time.
bool WaitForImageThread(Qv_Image *image) {
  const ULONG marker = Qv_CreateObject("Root");
  if (!marker) return false;
  auto *fence = new Fence;
  Qv_AddCallBackNotify(marker, Qv_ApplyModeFenceReached, Qv_EveryValue, FenceReached, reinterpret_cast<IPTR>(fence));
  if (!Qv_DoAsyncImageMethod(image, Qv_PostAsyncMethod, marker, Qv_FireNotify, marker,
                             reinterpret_cast<IPTR>(fence->fired))) {
    Qv_DisposeObject(marker);
    delete fence;
    return false;
  }
  bool done;
  {
    std::unique_lock<std::mutex> hold(fence->lock);
    done = fence->reached.wait_for(hold, kFenceTimeout, [fence] { return fence->done; });
  }
  if (done) Qv_DisposeObject(marker);  // else the late delivery still needs it
  Release(fence);
  return done;
}

// ---- the preview ---------------------------------------------------------------------

void PostPreview(Qv_ApplyModeStruct *ctx) {
  if (ctx->preview_on) Qv_DoAsyncImageMethod(ctx->image, Qv_PostAsyncMethod, ctx->action, Qv_ModeChanged, 0);
}

// The committed pixels over the whole image, the layers laid over them
// again: the picture as it stood before the requester, not the picture
// beneath its layers. A preview told every view and thumbnail of its
// pixels, so the restore is told to them all as well: a view shown smaller
// keeps reduced copies that a redraw alone leaves as the preview made them.
void RestoreImage(Qv_Image *image) {
  {
    Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
    if (!locked) return;
    Qv_CopyUndoToImageData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
  }
  Qv_ProcessLayersOverData(image);
  Qv_ModifiedAllImageData(image);
}

void TogglePreview(Qv_ApplyModeStruct *ctx) {
  ctx->preview_on = 1 - ctx->preview_on;
  if (ctx->preview_on) {
    PostPreview(ctx);
    return;
  }
  // The unprocessed image shows at once, after any render still queued.
  WaitForImageThread(ctx->image);
  RestoreImage(ctx->image);
}

// The progress notices come on the image's thread, which renders the
// preview; the requester's widgets change on its window's thread.
void ShowProgress(Qv_ApplyModeStruct *ctx, ULONG total, ULONG done) {
  if (!ctx->progress_bar) return;
  Qv_DoOnItsWindowThread(ctx->progress_bar, Qv_SetProgressBarTotal, total);
  Qv_DoOnItsWindowThread(ctx->progress_bar, Qv_SetProgressBarValue, done);
}

void ShowToolsPage(Qv_ApplyModeStruct *ctx, ULONG page) {
  if (!ctx->tools_group) return;
  Qv_DoOnItsWindowThread(ctx->tools_group, Qv_SetActivePage, page);
  Qv_DoOnItsWindowThread(ctx->tools_group, Qv_DrawObject);
}

// ---- the requester's content -----------------------------------------------------------

ULONG BuildContent(Qv_ApplyModeStruct *ctx, ULONG width) {
  ULONG buttonRow = 0;
  const ULONG content = Qv_CreateObjects(0,
      Qv_TokenHGroup,
        Qv_TokenVGroup, Qv_TokenStoreHandle, &ctx->panel_column,
          Qv_SpaceHGap, width,
        Qv_TokenEnd,
        Qv_TokenVGroup,
          Qv_TokenChild, "Group", Qv_SetGroupType, Qv_GroupStacked, Qv_TokenStoreHandle, &ctx->tools_group,
            Qv_TokenHGroup, Qv_TokenStoreHandle, &buttonRow,
              Qv_TokenChild, "Button", Qv_SetButtonToggle, 1, Qv_SetUserData, Qv_ApplyModePreviewButton,
                  Qv_SetObjectWeight, 0, Qv_TokenStoreHandle, &ctx->preview_button,
                Qv_TokenPicture, "Data/Images/EyeView",
              Qv_TokenEnd,
              Qv_TokenSpaceSize, 2,
            Qv_TokenEnd,
          Qv_TokenEnd,
          Qv_TokenSpaceSize, 1,
          Qv_TokenVGroup, Qv_SetGroupFrame, 2, Qv_TokenStoreHandle, &ctx->view_frame,
          Qv_TokenEnd,
          Qv_TokenHGroup, Qv_SetObjectWeight, 0,
            Qv_TokenFreeLabel, " ",
            Qv_TokenFreeLabel, Qv_GetCatalogString(kTextProcessing),
            Qv_TokenFreeLabel, ":",
            Qv_TokenChild, "ProgressBar", Qv_RemoveProgressBarLabel, 1, Qv_SetProgressBarTotal, kProgressSteps,
                Qv_SetProgressBarValue, kProgressSteps, Qv_TokenStoreHandle, &ctx->progress_bar,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!content || !ctx->panel_column || !ctx->tools_group || !buttonRow || !ctx->preview_button ||
      !ctx->view_frame || !ctx->progress_bar) {
    Qv_DisposeObject(content);
    return 0;
  }
  // A page of nothing, shown while a preview renders.
  Qv_DoMethod(ctx->tools_group, Qv_AddTail, Qv_CreateObject("Group"));
  Qv_DoMethod(ctx->preview_button, Qv_SelectObject);
  // The magnifier goes beside the toggle where the program has one.
  if (const ULONG magnify = Qv_CreateObject("MagnifyPlugin")) {
    Qv_DoMethod(magnify, Qv_HidePluginHeader, 1);
    if (!Qv_DoMethod(buttonRow, Qv_AddTail, magnify)) Qv_DisposeObject(magnify);
  }
  Qv_DoMethod(ctx->tools_group, Qv_SetActivePage, kToolsPage);
  Qv_DoMethod(ctx->mode_panel, Qv_SetObjectWeight, 0);
  if (!Qv_DoMethod(ctx->panel_column, Qv_AddTail, ctx->mode_panel) ||
      !Qv_DoMethod(ctx->view_frame, Qv_AddTail, ctx->view)) {
    Qv_DoMethod(ctx->panel_column, Qv_Remove, ctx->mode_panel);
    Qv_DisposeObject(content);
    return 0;
  }
  return content;
}

// Takes the panel and the view out (they outlive the content) and disposes
// the rest.
void DisposeContent(Qv_ApplyModeStruct *ctx) {
  if (!ctx->content) return;
  Qv_DoMethod(ctx->panel_column, Qv_Remove, ctx->mode_panel);
  Qv_DoMethod(ctx->view_frame, Qv_Remove, ctx->view);
  Qv_DisposeObject(ctx->content);
  ctx->content = 0;
}

void AddImageNotifies(Qv_ApplyModeStruct *ctx) {
  const ULONG handle = Qv_GetImageHandle(ctx->image);
  const IPTR self = reinterpret_cast<IPTR>(ctx);
  const ULONG ids[3] = {Qv_ProgressStart, Qv_ProgressUpdate, Qv_ProgressEnd};
  for (int i = 0; i < 3; ++i)
    ctx->image_notify[i] = Qv_AddCallBackNotify(handle, ids[i], Qv_EveryValue, Qv__ApplyModeEventFunc, self);
}

void RemoveImageNotifies(Qv_ApplyModeStruct *ctx) {
  const ULONG handle = Qv_GetImageHandle(ctx->image);
  for (IPTR &entry : ctx->image_notify) {
    if (entry) Qv_RemoveNotify(handle, entry);
    entry = 0;
  }
}

// The step leaves the history again, and goes.
void WithdrawAction(Qv_Image *image, ULONG action) {
  Qv_Image *owner = Qv_RootImageOf(image);
  {
    Qv_ImageLockGuard locked(owner, QvImageLock_Exclusive);
    if (locked) Qv_DoMethod(owner->history, Qv_Remove, action);
  }
  Qv_DisposeObject(action);
}

// Undo planes for the call when the image has none; false when they cannot
// be made (the user has been told).
bool EnsureUndoPlanes(Qv_Image *image) {
  if (!(image->flags & QvImageFlag_NoUndo)) return true;
  Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  if (!locked || !Qv_AllocImage(image, image->width, image->height, image->depth, QvImageFlag_OwnData)) {
    locked.Release();
    Qv_OutOfMemory(nullptr);
    return false;
  }
  Qv_CopyImageToUndoData(image, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1, 0, 0);
  return true;
}

void RestoreAllocation(Qv_Image *image, ULONG flags) {
  Qv_ImageLockGuard locked(image, QvImageLock_Exclusive);
  if (!locked) return;
  if ((flags & QvImageFlag_NoUndo) && !(image->flags & QvImageFlag_NoUndo)) Qv_DeallocUndoData(image);
  image->flags = flags;
}

// Shows the requester; 1 for OK (the step performed), else 0.
ULONG Ask(Qv_ApplyModeStruct *ctx, CONST_STRPTR title) {
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  const ULONG ok = Qv_ShowRequester(title, ctx->content, 2, screen, 0, Qv_SetWindowID, Qv__RequesterIdOfTitle(title),
                                    Qv_SetWindowDefaultW, kDefaultWidth, QvTAG_Done);
  // No preview may land after the answer: the mode and the button are
  // quiet once the window is gone, and what was queued is waited for.
  Qv_RemoveNotify(ctx->mode, ctx->mode_notify);
  ctx->mode_notify = 0;
  WaitForImageThread(ctx->image);
  if (ok) return Qv_DoMethod(ctx->action, Qv_PerformAction) ? 1 : 0;
  RestoreImage(ctx->image);
  return 0;
}

}  // namespace

ULONG Qv__RequesterIdOfTitle(CONST_STRPTR title) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char *c = title ? title : ""; *c; ++c) hash = (hash ^ UBYTE(*c)) * 16777619u;
  return hash ? hash : 1;
}

void Qv__ApplyModeEventFunc(IPTR context, ULONG source, ULONG attribute, IPTR *values) {
  auto *ctx = reinterpret_cast<Qv_ApplyModeStruct *>(context);
  switch (attribute) {
    case Qv_ModeChanged: PostPreview(ctx); return;
    case Qv_ProgressStart:
      ShowProgress(ctx, kProgressSteps, 0);
      ShowToolsPage(ctx, kNoToolsPage);
      return;
    case Qv_ProgressUpdate:
      if (values) ShowProgress(ctx, ULONG(values[1]), ULONG(values[0]));
      return;
    case Qv_ProgressEnd:
      ShowProgress(ctx, 100, 100);
      ShowToolsPage(ctx, kToolsPage);
      return;
    default:
      if (Qv_DoMethod(source, Qv_GetUserData) == Qv_ApplyModePreviewButton) TogglePreview(ctx);
      return;
  }
}

ULONG Qv_DoApplyModeRequester(Qv_Image *image, CONST_STRPTR modeClass, CONST_STRPTR title, ULONG width) {
  if (!image) return 0;
  const ULONG flags = image->flags;
  Qv_ApplyModeStruct ctx{};
  ctx.image = image;
  ctx.preview_on = 1;
  ULONG answer = 0;
  ctx.action = Qv_CreateObject("ApplyModeAction", Qv_SetActionImage, image);
  ctx.mode = ctx.action ? Qv_CreateObject(modeClass) : 0;
  if (ctx.mode && Qv_AddImageAction(image, ctx.action, 0)) {
    if (!EnsureUndoPlanes(image)) {
      Qv_DisposeObject(ctx.mode);
      WithdrawAction(image, ctx.action);
      return 0;
    }
    Qv_DoMethod(ctx.mode, Qv_SetModeRequester, 1);
    Qv_DoMethod(ctx.mode, Qv_SetModeImage, image->current_layer ? image->current_layer : image);
    Qv_DoMethod(ctx.action, Qv_SetActionOperand, ctx.mode);
    ctx.mode_panel = ULONG(Qv_DoMethod(ctx.mode, Qv_GetModePanel));
    ctx.view = Qv_AllocImageViewForRequester(image);
    if (ctx.mode_panel && ctx.view) ctx.content = BuildContent(&ctx, width);
    if (ctx.content) {
      const IPTR self = reinterpret_cast<IPTR>(&ctx);
      ctx.mode_notify = Qv_AddCallBackNotify(ctx.mode, Qv_ModeChanged, Qv_EveryValue, Qv__ApplyModeEventFunc, self);
      ctx.button_notify =
          Qv_AddCallBackNotify(ctx.preview_button, Qv_ButtonPressed, Qv_EveryValue, Qv__ApplyModeEventFunc, self);
      AddImageNotifies(&ctx);
      PostPreview(&ctx);
      answer = Ask(&ctx, title);
      Qv_RemoveNotify(ctx.preview_button, ctx.button_notify);
      RemoveImageNotifies(&ctx);
    }
    DisposeContent(&ctx);
    Qv_FreeImageViewForRequester(ctx.view);
    if (!answer) WithdrawAction(image, ctx.action);  // the mode goes with it
  } else {
    Qv_DisposeObject(ctx.mode);
    Qv_DisposeObject(ctx.action);
  }
  RestoreAllocation(image, flags);
  if (answer) {
    Qv_FullRedrawImage(image);
  } else {
    // The layers go back over the restored pixels in every view.
    Qv_FullProcessImage(image);
    Qv_ModifiedAllImageData(image);
  }
  return answer;
}
