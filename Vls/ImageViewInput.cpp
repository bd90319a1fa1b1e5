// Input of an image view: the pointer position in image pixels, the hand-off
// of every event to the current tool (RootTool Qv_HandleToolInput with the
// image's handle and the event), and what the view does itself with what
// the tool leaves: the brush outline under the pointer, the wheel on the
// medium's size or pressure, cursor keys that scroll and "<" / ">" that zoom.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Window.h"
#include "Vls/ImageViewInternal.h"
#include "Vls/lib/record/actionids.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/currenttool.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/selection.h"
#include "host/graphics/rastport.h"
#include "host/windows/activewindow.h"
#include "host/windows/idcmp.h"

namespace {

// Answer for an event that nobody used. The input handler tests only for 1, so with any other
// answer from the tool the view still tries the event, and the tool's answer stands if the view
// does not use it either.
constexpr IPTR kNotUsed = 2;
// Size of the mark the view draws at the clone mode's source under the
// brush outline (the mode's ids: Vls/lib/compose/modeband.h).
constexpr LONG kCloneMarkPixels = 12;
constexpr LONG kScrollStep = 10;

const Qv_ImageView *Const(Qv_ImageView *view) { return view; }

// Takes window coordinates. The box's origin is that of the whole zoomed picture, so the visible
// part starts at origin plus scroll: a box at X 20 scrolled by 30 shows its first column at 50.
bool InsideVisible(const Qv_ImageView *view, LONG x, LONG y) {
  const Qv_ImageViewHead &h = view->head;
  if (!h.box) return false;
  const LONG vx = h.box->X + h.scroll_x, vy = h.box->Y + h.scroll_y;
  return x >= vx && x <= vx + h.visible_width && y >= vy && y <= vy + h.visible_height;
}

// Only the lowest bit of the tool's answer counts, and without a current tool the answer is false.
bool ToolUsesBrush() {
  const ULONG tool = Qv_CurrentTool();
  return tool && (Qv_DoMethod(tool, Qv_GetToolUsesBrush) & 1);
}

void NotifyRoot(ULONG id, IPTR a, IPTR b = 0) {
  if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageNotify(Qv_ImageBase->RootImage, id, a, b);
}

// Draws (or, drawn again, removes) the medium's outline round an image
// point, in complement mode so that drawing it twice restores the pixels.
void DrawBrushOutline(Qv_ImageView *view, LONG x, LONG y, bool erase) {
  Qv_Image *image = view->head.image;
  const ULONG media = image->media;
  LONG w = view->brush_width, h = view->brush_height;
  // An erase uses the stored size, not the medium's present one: complement mode restores the
  // pixels only if the very same ellipse is drawn again, and the medium may have been resized
  // since.
  if (!erase && media) {
    w = Qv_WordToLONG(Qv_DoMethod(media, Qv_GetMediaWidth));
    h = Qv_WordToLONG(Qv_DoMethod(media, Qv_GetMediaHeight));
  }
  if (w <= 0 || h <= 0) return;
  // The far corner is the near corner plus the full size, so odd sizes lose nothing to the
  // halving: x 100 with width 5 spans 98 to 103. Conversion to view coordinates comes last, so the
  // outline follows the zoom.
  const LONG x1 = ImageToImageViewX(Const(view), x - w / 2), y1 = ImageToImageViewY(Const(view), y - h / 2);
  const LONG x2 = ImageToImageViewX(Const(view), x - w / 2 + w), y2 = ImageToImageViewY(Const(view), y - h / 2 + h);
  Qv_DrawInfo *di = Qv_LockDrawInfoAreaDebug(view->head.handle, 0, 0, 0, 0, "Vls/ImageView", __LINE__);
  if (!di) return;
  const ULONG draw_mode = GetDrMd(di->rp);
  SetAPen(di->rp, 1);
  SetDrMd(di->rp, COMPLEMENT);
  // A radius is at least 1, so a small brush in a view zoomed far out still leaves a mark: corners
  // at 40 and 41 would otherwise give 0.
  DrawEllipse(di->rp, WORD((x1 + x2) / 2), WORD((y1 + y2) / 2), WORD(std::max<LONG>((x2 - x1) / 2, 1)),
              WORD(std::max<LONG>((y2 - y1) / 2, 1)));
  const ULONG mode = image->paint_layer ? image->paint_layer->mode : 0;
  if (mode && Qv_GetObjectClassID(mode) == QvClassID_CloneMode) {
    // Two bars crossing at the clone source.
    const LONG sx = x - Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneXOffset));
    const LONG sy = y - Qv_WordToLONG(Qv_DoMethod(mode, Qv_GetCloneYOffset));
    // The arms are measured in image pixels and so grow with the zoom. With the pointer at x 200
    // and an offset of 50 the source is 150, and the horizontal bar runs from 144 to 156 before
    // conversion.
    const LONG half = kCloneMarkPixels / 2;
    const LONG wx = ImageToImageViewX(Const(view), sx), wy = ImageToImageViewY(Const(view), sy);
    RectFill(di->rp, WORD(ImageToImageViewX(Const(view), sx - half)), WORD(wy),
             WORD(ImageToImageViewX(Const(view), sx + half)), WORD(wy));
    RectFill(di->rp, WORD(wx), WORD(ImageToImageViewY(Const(view), sy - half)), WORD(wx),
             WORD(ImageToImageViewY(Const(view), sy + half)));
  }
  SetDrMd(di->rp, draw_mode);
  Qv_UnlockDrawInfoDebug(view->head.handle, "Vls/ImageView", __LINE__);
  // Reached only when something was really drawn. Place and size are recorded on a draw and left
  // alone on an erase, because the next erase has to repeat exactly this draw.
  view->brush_shown = erase ? 0 : 1;
  if (!erase) {
    view->brush_x = x, view->brush_y = y;
    view->brush_width = w, view->brush_height = h;
  }
}

void EraseBrushOutline(Qv_ImageView *view) {
  // Without an outline on screen, a complement draw would paint one instead of removing it.
  // Qv_RedrawImageView clears brush_shown too, since its fresh pixels have already covered the
  // outline.
  if (view->brush_shown) DrawBrushOutline(view, view->brush_x, view->brush_y, true);
}

// The pointer shape: the tool's over the image, the arrow elsewhere.
void UpdatePointer(Qv_ImageView *view, const Qv_InputEvent *event) {
  const bool over = InsideVisible(view, event->MouseX, event->MouseY);
  const ULONG tool = Qv_CurrentTool();
  const ULONG shape = over && tool ? ULONG(Qv_DoMethod(tool, Qv_GetToolPointer)) : 0;
  // An unchanged shape sends nothing to the window. The new shape is remembered only when there is
  // a window to receive it.
  if (shape == view->pointer_shape || !view->head.window) return;
  view->pointer_shape = shape;
  Qv_DoMethod(view->head.window, Qv_SetWindowCursor, shape);
}

void Wheel(Qv_ImageView *view, const Qv_InputEvent *event) {
  Qv_Image *image = view->head.image;
  const ULONG media = image->media;
  if (!media || !view->brush_shown) return;
  // Only the direction of the turn counts, not its amount, so each wheel event is one step.
  const LONG sign = WORD(event->Code) > 0 ? 1 : -1;
  if (view->wheel_attribute == Qv_SetMediaPressure) {
    // Pressure moves by one unit and stays within 1 to 255.
    const LONG pressure = std::clamp<LONG>(Qv_WordToLONG(Qv_DoMethod(media, Qv_GetMediaPressure)) + sign, 1, 255);
    Qv_DoImageMethod(image, Qv_SetImageMediaAttribute, Qv_SetMediaPressure, pressure);
    return;
  }
  const LONG size = Qv_WordToLONG(Qv_DoMethod(media, Qv_GetMediaSize));
  // The step is 4 percent of the size, rounded down but at least 1: size 200 moves by 8, size 20
  // by 1. Without the minimum, sizes below 25 could not change.
  const LONG step = std::max<LONG>(size * 4 / 100, 1);
  // The old outline must go before the new one is drawn, because that draw overwrites the stored
  // size an erase depends on. The draw then reads the new size from the medium.
  EraseBrushOutline(view);
  Qv_DoImageMethod(image, Qv_SetImageMediaAttribute, Qv_SetMediaSize, std::max<LONG>(size + sign * step, 1));
  DrawBrushOutline(view, view->brush_x, view->brush_y, false);
}

// Cursor keys scroll by 10 pixels; up and left from 10 go to 0.
bool ScrollKey(Qv_ImageView *view, UWORD key) {
  const ULONG group = view->head.virtual_group;
  if (!group) return false;
  const bool vertical = key == QvRAWKEY_CursorUp || key == QvRAWKEY_CursorDown;
  const LONG sign = key == QvRAWKEY_CursorUp || key == QvRAWKEY_CursorLeft ? -1 : 1;
  const LONG now = Qv_WordToLONG(Qv_DoMethod(group, vertical ? Qv_GetVirtualY : Qv_GetVirtualX));
  // Only the lower end is limited here: 25 goes to 35 or 15, and 5 goes to 0 instead of -5.
  const LONG next = std::max<LONG>(now + sign * kScrollStep, 0);
  // The group scrolls and redraws its content, which reads the new origin
  // under the redraw semaphore (taking it here would come before the
  // image's lock that the draw takes).
  Qv_DoMethod(group, vertical ? Qv_SetVirtualY : Qv_SetVirtualX, next);
  return true;
}

// Runs under the image's shared lock, before the tool sees the event, so the outline is off the
// picture by the time a press reaches the tool.
void BeforeTool(Qv_ImageView *view, const Qv_InputEvent *event) {
  Qv_Image *image = view->head.image;
  const UWORD qualifier = UWORD(event->Qualifier);
  const bool buttons = qualifier & (QvQUAL_LeftButton | QvQUAL_RightButton);
  switch (ULONG(event->Class)) {
    case QvIDCMP_IntuiTicks:
      if (!buttons && Qv_ImageBase && Qv_ImageBase->ShowSelectionOutline) {
        // The ants march one step a tick and are drawn every second one.
        if (Qv_Image *sel = Qv_LockSelection(image, QvImageLock_SharedInner)) {
          // The counter is shared through the selection and a shared lock does not keep other
          // holders out, hence the atomic add. Even results draw: from 0, the first tick gives 1
          // and skips, the second gives 2 and draws.
          const bool draw = __atomic_add_fetch(&sel->ants_counter, 1, __ATOMIC_RELAXED) % 2 == 0;
          // Released before drawing because Qv__DrawSelectionOutline takes the image's lock and
          // then the selection's itself.
          Qv_UnlockSelection(image, QvImageLock_SharedInner);
          if (draw) Qv__DrawSelectionOutline(view);
        }
      }
      break;
    case QvIDCMP_InactiveWindow:
    case QvIDCMP_MouseLeave: EraseBrushOutline(view); break;
    case QvIDCMP_ActiveWindow:
      // Qv_RedrawImage draws only into the image's current view, so activating a window also
      // decides which view later changes appear in.
      image->current_view = view;
      if (Qv_ImageBase && Qv_ImageBase->RootImage) Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
      else Qv__SetActiveImage(image);
      break;
    case QvIDCMP_MouseButtons:
      if (event->Code == QvCODE_LeftButtonDown) {
        Qv_Image *layer = image->current_layer;
        const ULONG media = image->media;
        if (layer && media && Qv_DoMethod(media, Qv_GetMediaSmearMode) && !image->restore_pending &&
            !(layer->kind == QvImageKind_ImageLayer && layer->restore_pending))
          Qv_DoImageMethod(image, Qv_FixLayer, 0);
      }
      // While either button is held, mouse moves do not draw the outline again, so it stays away
      // for the whole drag.
      if (event->Code == QvCODE_LeftButtonDown || event->Code == QvCODE_RightButtonDown) EraseBrushOutline(view);
      if (event->Code == QvCODE_MiddleButtonDown)
        view->wheel_attribute = view->wheel_attribute == Qv_SetMediaSize ? Qv_SetMediaPressure : Qv_SetMediaSize;
      break;
    case QvIDCMP_MouseMove: {
      const bool active = Qv_IsActiveWindow(event->HostWindow);
      // The erase comes first since a draw replaces the stored place. With the pointer outside the
      // visible part, only the erase happens.
      if (active && !buttons && ToolUsesBrush()) {
        EraseBrushOutline(view);
        if (InsideVisible(view, event->MouseX, event->MouseY))
          DrawBrushOutline(view, image->pointer_x, image->pointer_y, false);
      }
      view->brush_x = image->pointer_x, view->brush_y = image->pointer_y;
      if (image->media) {
        view->brush_width = Qv_WordToLONG(Qv_DoMethod(image->media, Qv_GetMediaWidth));
        view->brush_height = Qv_WordToLONG(Qv_DoMethod(image->media, Qv_GetMediaHeight));
      }
      std::snprintf(view->media_name, sizeof(view->media_name), "%s", image->media_name);
      NotifyRoot(Qv_ImageCursorPosition, IPTR(image->pointer_x), IPTR(image->pointer_y));
      if (image->current_layer && image->current_layer->alpha_image)
        __atomic_store_n(&image->current_layer->alpha_image->ants_counter, 0, __ATOMIC_RELAXED);
      break;
    }
    default: break;
  }
}

// Called only when the tool did not answer 1. The wheel reports not used even after changing the
// medium, which leaves the tool's own answer as the result.
IPTR AfterTool(Qv_ImageView *view, const Qv_InputEvent *event) {
  switch (ULONG(event->Class)) {
    case QvIDCMP_MouseWheel: Wheel(view, event); return kNotUsed;
    case QvIDCMP_RawKey: {
      const UWORD key = UWORD(event->Code);
      // The range test relies on the four cursor codes being consecutive, with up the lowest and
      // left the highest.
      if (key >= QvRAWKEY_CursorUp && key <= QvRAWKEY_CursorLeft) return ScrollKey(view, key) ? 1 : kNotUsed;
      return kNotUsed;
    }
    case QvIDCMP_VanillaKey:
      if (event->Code == '<' || event->Code == '>') {
        Qv_DoMethod(view->head.handle, event->Code == '<' ? Qv_ZoomImageViewOut : Qv_ZoomImageViewIn);
        return 1;
      }
      return kNotUsed;
    default: return kNotUsed;
  }
}

}  // namespace

// Only presses are checked against the visible part. A release passes wherever the pointer is, so
// a drag that ends outside the picture still reaches the tool.
IPTR Qv__HandleImageViewInput(Qv_ImageView *view, Qv_InputEvent *event) {
  Qv_Image *image = view->head.image;
  if (!image || !view->head.window || !event || !view->head.box) return kNotUsed;
  // Buttons pressed outside the picture (on the scrollers, the status
  // area) are not the image's.
  if (event->Class == QvIDCMP_MouseButtons && (event->Code & 0x80) == 0 &&
      !InsideVisible(view, event->MouseX, event->MouseY))
    return kNotUsed;
  // Held until the handler returns, so also during the tool's call. If the lock cannot be had, the
  // event is dropped.
  Qv_ImageLockGuard locked(image, QvImageLock_SharedInner);
  if (!locked) return kNotUsed;
  // Set before anything else handles the event, since BeforeTool places the outline by these
  // values. They may lie outside the image, and the position marker clamps them when it draws.
  image->pointer_x = ImageViewToImageX(Const(view), event->MouseX);
  image->pointer_y = ImageViewToImageY(Const(view), event->MouseY);
  UpdatePointer(view, event);
  BeforeTool(view, event);
  IPTR result = kNotUsed;
  if (const ULONG tool = Qv_CurrentTool()) result = Qv_DoMethod(tool, Qv_HandleToolInput, view->image_handle, event);
  // Asked again because handling the event may have changed the tool's pointer or the current
  // tool.
  UpdatePointer(view, event);
  if (result != 1) {
    const IPTR own = AfterTool(view, event);
    if (own == 1) result = 1;
  }
  // The root image hears of a button release whether or not anyone used the event, unless
  // ThumbRedraw is set.
  const bool thumb_redraw = Qv_ImageBase && Qv_ImageBase->ThumbRedraw;
  if (!thumb_redraw && event->Class == QvIDCMP_MouseButtons &&
      (event->Code == QvCODE_LeftButtonUp || event->Code == QvCODE_RightButtonUp))
    NotifyRoot(Qv_LayerEdited, IPTR(image));
  return result;
}

void Qv__EndImageViewToolInput(Qv_ImageView *view) {
  const ULONG tool = Qv_CurrentTool();
  if (!tool || !view->head.image) return;
  // All fields but the class are zero, so the position in this event means nothing. It goes
  // straight to the tool, past the view's own handling and without taking the image's lock here.
  Qv_InputEvent event{};
  event.Class = QvIDCMP_InactiveWindow;
  Qv_DoMethod(tool, Qv_HandleToolInput, view->image_handle, &event);
}
