// The frame our layer draws around framed windows (sizing border, caption
// with title, close box) and the drags it answers: moving by the caption,
// sizing by the border, closing by the close box.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/windows/windows_private.h"

namespace qv::win {
namespace {

constexpr uint32_t kOutline = 0x404040;
constexpr uint32_t kHighlight = 0xFFFFFF;
constexpr uint32_t kShadow = 0x808080;
constexpr uint32_t kActiveFrom = 0x0A246A, kActiveTo = 0xA6CAF0;
constexpr uint32_t kInactiveFrom = 0x808080, kInactiveTo = 0xC0C0C0;

// Each of the three low bytes is blended on its own in signed arithmetic, so a byte may also fall
// from `from` to `to`; the top byte stays 0. For example, 0x0A to 0xA6 at step 50 of 100 gives 10
// + 156 * 50 / 100 = 88 (0x58). A `steps` of 0 counts as 1, which avoids a division by zero.
uint32_t Mix(uint32_t from, uint32_t to, int step, int steps) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int a = int((from >> shift) & 0xFF), b = int((to >> shift) & 0xFF);
    out |= uint32_t(a + (b - a) * step / std::max(steps, 1)) << shift;
  }
  return out;
}

// Half-open: x1 and y1 lie just outside, so x1 - x0 is the width and adjoining boxes share no
// pixel.
struct Box {
  int x0, y0, x1, y1;
  bool Contains(int x, int y) const { return x >= x0 && y >= y0 && x < x1 && y < y1; }
};

// The title stands this far from the caption's left end and from the close
// box, which stands kCloseBoxMargin from the caption's right end.
constexpr int kTitleGap = 4;
constexpr int kCloseBoxMargin = 2;

// Drawing, hit testing and the release of a close drag take the box from here, so what is drawn
// and what answers stay the same. It hangs from the right end and is centred in the caption's
// height, hence the width is enough to place it.
Box CloseBoxOf(int width) {
  int x1 = width - kBorder - kCloseBoxMargin;
  int y0 = kBorder + (kCaption - kCloseBox) / 2;
  return {x1 - kCloseBox, y0, x1, y0 + kCloseBox};
}

enum class Part { Client, Caption, Border, CloseBox };

// `edges` is cleared first and stays 0 for every part but the border. A point outside the window
// that misses the close box also counts as border.
Part HitTest(int x, int y, int width, int height, unsigned &edges) {
  edges = 0;
  if (CloseBoxOf(width).Contains(x, y)) return Part::CloseBox;
  bool inBorder = x < kBorder || y < kBorder || x >= width - kBorder || y >= height - kBorder;
  if (inBorder) {
    // The corners take both edges over a grip as long as the caption is high.
    constexpr int kGrip = kBorder + kCaption;
    if (x < kGrip) edges |= kEdgeLeft;
    if (x >= width - kGrip) edges |= kEdgeRight;
    if (y < kGrip) edges |= kEdgeTop;
    if (y >= height - kGrip) edges |= kEdgeBottom;
    if (x >= kBorder && x < width - kBorder) edges &= ~(kEdgeLeft | kEdgeRight);
    if (y >= kBorder && y < height - kBorder) edges &= ~(kEdgeTop | kEdgeBottom);
    return Part::Border;
  }
  if (y < kBorder + kCaption) return Part::Caption;
  return Part::Client;
}

}  // namespace

void HostWindow::DrawFrame() {
  const int width = surfaceWidth_, height = surfaceHeight_;
  if (!framed_ || width <= 0 || height <= 0) return;
  // The title is copied and the active state read in one Forbid section; the drawing below then
  // runs without the lock and does not depend on the window's Title pointer staying valid.
  Forbid();
  bool active = IntuitionBase->ActiveWindow == window_;
  std::string title = window_->Title ? window_->Title : "";
  Permit();
  const uint32_t face = FacePixel();

  // Border: face with a dark outline and a light inner edge.
  Fill(0, 0, width, kBorder, face);
  Fill(0, height - kBorder, width, height, face);
  Fill(0, 0, kBorder, height, face);
  Fill(width - kBorder, 0, width, height, face);
  // Order matters from here: the outline goes over the face, and the light lines start one pixel
  // further in so that they leave the outline visible.
  Fill(0, 0, width, 1, kOutline);
  Fill(0, height - 1, width, height, kOutline);
  Fill(0, 0, 1, height, kOutline);
  Fill(width - 1, 0, width, height, kOutline);
  Fill(1, 1, width - 1, 2, kHighlight);
  Fill(1, 1, 2, height - 1, kHighlight);

  // Caption: a gradient from left to right.
  const int captionX0 = kBorder, captionX1 = width - kBorder;
  const uint32_t from = active ? kActiveFrom : kInactiveFrom, to = active ? kActiveTo : kInactiveTo;
  // One column at a time; the close box and the title are painted over the gradient afterwards.
  for (int x = captionX0; x < captionX1; ++x) {
    Fill(x, kBorder, x + 1, kBorder + kCaption, Mix(from, to, x - captionX0, captionX1 - captionX0));
  }

  // Close box: a small raised button with a cross.
  Box close = CloseBoxOf(width);
  Fill(close.x0, close.y0, close.x1, close.y1, face);
  Fill(close.x0, close.y0, close.x1, close.y0 + 1, kHighlight);
  Fill(close.x0, close.y0, close.x0 + 1, close.y1, kHighlight);
  Fill(close.x0, close.y1 - 1, close.x1, close.y1, kOutline);
  Fill(close.x1 - 1, close.y0, close.x1, close.y1, kOutline);
  Fill(close.x0 + 1, close.y1 - 2, close.x1 - 1, close.y1 - 1, kShadow);
  // Both strokes of the cross advance one row per step and are two pixels wide. The kCloseBox - 8
  // rows leave four free above and four below.
  for (int i = 0; i < kCloseBox - 8; ++i) {
    int x = close.x0 + 4 + i, y = close.y0 + 4 + i, mirrored = close.x1 - 5 - i;
    Fill(x, y, x + 2, y + 1, 0);
    Fill(mirrored - 1, y, mirrored + 1, y + 1, 0);
  }

  // Title, clipped to the caption left of the close box.
  const int titleX0 = captionX0 + kTitleGap, titleX1 = close.x0 - kTitleGap;
  // In a window too narrow for the close box and both gaps, titleX1 does not pass titleX0 and the
  // title is left out.
  if (!title.empty() && titleX1 > titleX0) {
    Qv_SetClipRect(&decorPort_, titleX0, kBorder, titleX1, kBorder + kCaption);
    Qv_FontMetrics metrics;
    Qv_GetFontMetrics(Qv_DefaultFont(), &metrics);
    SetAPen(&decorPort_, QvPEN_Direct | (active ? 0xFFFFFF : 0xE0E0E0));
    SetDrMd(&decorPort_, JAM1);
    Move(&decorPort_, WORD(titleX0), WORD(kBorder + (kCaption - metrics.Height) / 2));
    // The length is passed as a UWORD: without the cap, 65536 characters would wrap to a length of
    // 0.
    Text(&decorPort_, title.c_str(), UWORD(std::min<size_t>(title.size(), 65535)));
    Rectangle ignored;
    // The rectangle is dropped because the text is clipped to the caption, which the first strip
    // below reports whole.
    Qv_TakeDamage(&decorPort_, &ignored);
  }
  // Four strips instead of the whole surface, so that redrawing the frame does not report the
  // client area as damaged.
  AddDamage({0, 0, width, kBorder + kCaption});
  AddDamage({0, 0, kBorder, height});
  AddDamage({width - kBorder, 0, width, height});
  AddDamage({0, height - kBorder, width, height});
}

// The connection is called just when the shape changes, so repeated calls with one shape cost
// nothing. shownPointer_ must therefore match what was last sent for this surface.
void HostWindow::ShowPointer(uint32_t shape) {
  if (shape == shownPointer_) return;
  shownPointer_ = shape;
  conn_->setPointer(surface_, shape);
}

// The caption and the close box show the client shape too; sizing shapes belong to the border.
// Left with top, or right with bottom, gives the NWSE shape; the other two corners give NESW.
uint32_t HostWindow::PointerAt(int x, int y) const {
  unsigned edges = 0;
  if (!framed_ || HitTest(x, y, surfaceWidth_, surfaceHeight_, edges) != Part::Border) return clientPointer_;
  const bool horizontal = edges & (kEdgeLeft | kEdgeRight), vertical = edges & (kEdgeTop | kEdgeBottom);
  if (horizontal && vertical) {
    const bool falling = ((edges & kEdgeLeft) && (edges & kEdgeTop)) || ((edges & kEdgeRight) && (edges & kEdgeBottom));
    return falling ? platform::kPointerSizeNWSE : platform::kPointerSizeNESW;
  }
  return horizontal ? platform::kPointerSizeWE : platform::kPointerSizeNS;
}

// Pop-ups get the Origin offset added; other placements pass left and top on as they are. Clamping
// the size here does not shift the position, so a caller that sizes from the left or top must work
// out the matching corner itself, as DragTo does.
void HostWindow::MoveSurface(int left, int top, int width, int height) {
  int originX = 0, originY = 0;
  if (placement_ == Placement::PopUp) Origin(originX, originY);
  width = std::clamp(width, 1, Capacity(true));
  height = std::clamp(height, 1, Capacity(false));
  conn_->moveResize(surface_, left + originX, top + originY, width, height);
}

// Restores the order of the top-level windows by raising them from the lowest stacking_ to the
// highest: 3, 7, 5 are raised as 3, 5, 7, leaving 7 on top. Surface ids are collected under Forbid
// and raised after Permit, so no Window pointer is used outside the lock. The modal boxes come
// last, to end above the rest.
void RaiseTopLevels(platform::Connection *conn) {
  std::vector<std::pair<uint64_t, platform::SurfaceId>> tops;
  Forbid();
  for (Node *n = OpenWindows().lh_Head; n && n->ln_Succ; n = n->ln_Succ) {
    // WindowNode is the first member of Window, so the node's address is the window's.
    const Window *w = reinterpret_cast<const Window *>(n);
    if (w->State == QvWSTATE_Open && w->Host && w->Host->placement_ == Placement::TopLevel)
      tops.emplace_back(w->Host->stacking_, w->Host->Surface());
  }
  Permit();
  std::sort(tops.begin(), tops.end());
  for (const auto &top : tops) conn->raise(top.second);
  RaiseBoxesToAnswer(conn);
}

namespace {

// Whether the window is an open top-level box of the kind `flag` names
// (QvWFLG_Modal, QvWFLG_MessageBox); under Forbid.
bool IsOpenBox(const Window *w, ULONG flag) {
  return w->State == QvWSTATE_Open && w->Host && w->Host->placement_ == Placement::TopLevel && (w->Flags & flag);
}

}  // namespace

// Sorted by opened_, not stacking_: when an older box is raised by a click, this pass puts the
// newer one back above it.
void RaiseBoxesToAnswer(platform::Connection *conn) {
  std::vector<std::pair<uint64_t, platform::SurfaceId>> boxes;
  Forbid();
  for (Node *n = OpenWindows().lh_Head; n && n->ln_Succ; n = n->ln_Succ) {
    const Window *w = reinterpret_cast<const Window *>(n);
    if (IsOpenBox(w, QvWFLG_Modal)) boxes.emplace_back(w->Host->opened_, w->Host->Surface());
  }
  Permit();
  std::sort(boxes.begin(), boxes.end());
  for (const auto &box : boxes) conn->raise(box.second);
}

// Takes no lock itself: the caller holds Forbid, also while it uses the result. The comparison is
// strict, so a box asking with its own number does not find itself. With boxes 3, 6 and 9, asking
// after 4 gives 9; NULL when there is none.
Window *MessageBoxOpenedAfter(uint64_t opened) {
  Window *newest = nullptr;
  for (Node *n = OpenWindows().lh_Head; n && n->ln_Succ; n = n->ln_Succ) {
    Window *w = reinterpret_cast<Window *>(n);
    if (IsOpenBox(w, QvWFLG_MessageBox) && w->Host->opened_ > opened &&
        (!newest || w->Host->opened_ > newest->Host->opened_))
      newest = w;
  }
  return newest;
}

// Picks the highest framed open window other than `closing`, or NULL; the caller holds Forbid for
// the walk. Windows without a frame are passed over.
Window *NextActiveWindow(const Window *closing) {
  Window *next = nullptr;
  uint64_t nearest = 0;
  for (Node *n = OpenWindows().lh_Head; n && n->ln_Succ; n = n->ln_Succ) {
    Window *w = reinterpret_cast<Window *>(n);
    if (w == closing || w->State != QvWSTATE_Open || !w->Host || !w->Host->framed_) continue;
    // Top-level windows stand above the frame's children.
    const uint64_t rank = (w->Host->placement_ == Placement::TopLevel ? uint64_t(1) << 62 : 0) + w->Host->stacking_;
    if (!next || rank > nearest) next = w, nearest = rank;
  }
  return next;
}

// The new number is stored under Forbid because other threads read stacking_ while walking the
// list. Raising a top-level window may cover a modal box, so the boxes are raised again after it.
void HostWindow::Raise() {
  Forbid();
  stacking_ = NextStacking();
  Permit();
  conn_->raise(surface_);
  if (placement_ == Placement::TopLevel) RaiseBoxesToAnswer(conn_.get());
}

// A button on the frame: activation, then a drag of the frame part under
// the pointer. Returns false for the client area.
bool HostWindow::FrameButton(const platform::Event &event) {
  Window *w = window_;
  if (event.kind == platform::EventKind::ButtonUp) {
    // With no drag running, the release is not the frame's and the caller gets false; during a
    // drag, the release of another button is swallowed and the drag goes on.
    if (drag_ == Drag::None || event.button != 1) return drag_ != Drag::None;
    // The close message is posted if the pointer is still on the box at release, so sliding off it
    // first cancels the close.
    if (drag_ == Drag::CloseBox && CloseBoxOf(surfaceWidth_).Contains(event.x, event.y)) {
      Forbid();
      post_idcmp_message(w, QvIDCMP_CloseWindow, 0, QualifierWord(), TRUE, 0, 0, 0, 0);
      Permit();
    }
    drag_ = Drag::None;
    return true;
  }
  if (drag_ != Drag::None) return true;  // another button during a drag
  unsigned edges;
  Part part = HitTest(event.x, event.y, surfaceWidth_, surfaceHeight_, edges);
  if (part == Part::Client) return false;
  Forbid();
  if (w->State == QvWSTATE_Open) ActivateByUser(w);
  Permit();
  // Other buttons activate the window but neither raise it nor start a drag.
  if (event.button != 1) return true;
  Raise();
  drag_ = part == Part::CloseBox ? Drag::CloseBox : part == Part::Caption ? Drag::Move : Drag::Size;
  dragEdges_ = edges;
  // Root coordinates, because the window moves under the pointer during a drag and window
  // coordinates would shift with it.
  dragRootX_ = event.rootX;
  dragRootY_ = event.rootY;
  Forbid();
  // The box at the press is kept, and DragTo works from it rather than from the current fields, so
  // steps do not add up errors when the window lags behind the pointer.
  dragLeft_ = w->LeftEdge;
  dragTop_ = w->TopEdge;
  dragWidth_ = w->Width;
  dragHeight_ = w->Height;
  Permit();
  return true;
}

// dx and dy are the whole way since the press, not since the last motion. A close-box drag changes
// nothing here.
void HostWindow::DragTo(const platform::Event &event) {
  const int dx = event.rootX - dragRootX_, dy = event.rootY - dragRootY_;
  if (drag_ == Drag::Move) {
    MoveSurface(dragLeft_ + dx, dragTop_ + dy, dragWidth_, dragHeight_);
    // The place is the user's from now on: the program keeps it.
    if (dx || dy) {
      // Setting the bit reads and writes Flags, so it is done under Forbid. A click on the caption
      // without movement does not get here.
      Forbid();
      window_->Flags |= QvWFLG_PlacedByUser;
      Permit();
    }
    return;
  }
  if (drag_ != Drag::Size) return;
  Forbid();
  int minWidth = std::max<int>(window_->MinWidth, 2 * kBorder + kCloseBox + 8);
  int minHeight = std::max<int>(window_->MinHeight, 2 * kBorder + kCaption);
  // A limit of 0 means none, and Capacity bounds the size instead. A set limit below the minimum
  // is lifted to it, since std::clamp needs its low bound not above its high one.
  int maxWidth = window_->MaxWidth ? std::max<int>(window_->MaxWidth, minWidth) : Capacity(true);
  int maxHeight = window_->MaxHeight ? std::max<int>(window_->MaxHeight, minHeight) : Capacity(false);
  Permit();
  int left = dragLeft_, top = dragTop_, width = dragWidth_, height = dragHeight_;
  if (dragEdges_ & kEdgeRight) width = std::clamp(dragWidth_ + dx, minWidth, maxWidth);
  // The right edge stays put: left is derived from the clamped width. From left 100 and width 200
  // with a minimum of 150, dx = 80 asks for 120, gets 150, and left becomes 150, so the right edge
  // remains at 300.
  if (dragEdges_ & kEdgeLeft) {
    width = std::clamp(dragWidth_ - dx, minWidth, maxWidth);
    left = dragLeft_ + dragWidth_ - width;
  }
  if (dragEdges_ & kEdgeBottom) height = std::clamp(dragHeight_ + dy, minHeight, maxHeight);
  // Likewise the bottom edge stays fixed while the top one moves.
  if (dragEdges_ & kEdgeTop) {
    height = std::clamp(dragHeight_ - dy, minHeight, maxHeight);
    top = dragTop_ + dragHeight_ - height;
  }
  MoveSurface(left, top, width, height);
}

}  // namespace qv::win

// The caption spans the inner width (the side borders stand outside it);
// the title is drawn in the frame's port, which has no font of its own.
LONG Qv_TitleInnerWidth(const char *title) {
  using namespace qv::win;
  if (!title || !*title) return 0;
  const LONG text = Qv_FontTextLength(Qv_DefaultFont(), title, ULONG(std::strlen(title)));
  // The reverse of DrawFrame's clip: at this inner width, titleX1 - titleX0 equals the text length
  // exactly. A text of 100 pixels needs 4 + 100 + 4 + kCloseBox + 2. Change both places together.
  return kTitleGap + text + kTitleGap + kCloseBox + kCloseBoxMargin;
}
