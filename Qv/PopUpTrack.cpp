// Modal tracking of open pop-ups (see PopUpTrack.h).
//
// Every pop-up level is a borderless toolkit Window (type 2, no thread of
// its own) added to the owner's child windows, so that it lives in the
// owner's coordinates. A menu level holds one fixed-size BitMap as its
// body and is painted here; a window level shows the content group itself.
// Positions are kept in "host" coordinates: those of the host windows'
// LeftEdge and TopEdge (the frame's client area, or the desktop for a
// top-level owner), so a point can be compared across levels.
#include "Qv/PopUpTrack.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "Qv/BitMap.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Slider.h"
#include "Qv/Space.h"
#include "Qv/Text.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "host/exec/exec.h"
#include "host/graphics/rastport.h"
#include "host/windows/windows.h"

namespace qv::popup {
namespace {

// The menu look.
constexpr ULONG kMenuColour = 0xF4F4F4;       // 0x00BBGGRR
constexpr ULONG kBorderColour = 0x808080;
constexpr ULONG kSeparatorColour = 0xC0C0C0;
constexpr ULONG kDisabledColour = 0x909090;
constexpr LONG kMarkColumn = 22;
constexpr LONG kArrowColumn = 18;
constexpr LONG kShortcutGap = 24;
constexpr LONG kSeparatorHeight = 7;
constexpr LONG kRowPadding = 6;
constexpr LONG kPanelPadding = 2;
// Levels open at most (sub-menus nest this deep).
constexpr size_t kMaxLevels = 8;
// Qv_OpenWindow is sent until the window's open count allows it; a window
// that still does not open after this many is given up.
constexpr int kOpenTries = 8;

enum : UWORD {
  kKeyReturn = 0x0D,
  kKeyEscape = 0x1B,
  kKeyLeft = 0x25,
  kKeyUp = 0x26,
  kKeyRight = 0x27,
  kKeyDown = 0x28,
};

std::atomic<struct Window *> gOpenHosts[kMaxLevels];
std::atomic<ULONG> gOpenCount{0};

struct Entry {
  ULONG object = 0;
  std::string label, shortcut;
  bool separator = false, disabled = false, checked = false;
  ULONG subMenu = 0;  // group of the sub-menu's entries
  LONG top = 0, height = 0;  // inside the panel
};

struct Level {
  ULONG window = 0;
  struct Window *host = nullptr;
  ULONG content = 0;          // window level: the group shown
  std::vector<Entry> entries; // menu level
  int highlight = -1;
  ULONG current = 0;          // window level: the item selected
  LONG left = 0, top = 0, width = 0, height = 0;  // host coordinates
};

struct Point {
  LONG x, y;
};

bool Inside(const Level &level, Point p) {
  return p.x >= level.left && p.y >= level.top && p.x < level.left + level.width && p.y < level.top + level.height;
}

std::string TextOf(IPTR word) {
  const char *text = Qv_WordToPtr<const char>(word);
  return text ? text : "";
}

bool Hidden(ULONG object) { return Qv_DoMethod(object, Qv_GetHideCount) != 0; }

// The entries of a menu, member by member: groups are flattened, menu
// items and texts become entries, spaces separators; other objects are
// left out.
void Collect(ULONG group, std::vector<Entry> &entries, int depth = 0) {
  if (depth > 16) return;
  for (ULONG m = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetFirstItem)); m;
       m = static_cast<ULONG>(Qv_DoMethod(group, Qv_GetNextItem, m))) {
    if (Hidden(m)) continue;
    const ULONG classId = Qv_GetObjectClassID(m);
    Entry e;
    e.object = m;
    e.disabled = Qv_DoMethod(m, Qv_GetDisableCount) != 0;
    if (classId == Qv_GroupClassID) {
      Collect(m, entries, depth + 1);
      continue;
    } else if (classId == Qv_MenuItemClassID) {
      e.label = TextOf(Qv_DoMethod(m, Qv_GetMenuItemText));
      e.shortcut = TextOf(Qv_DoMethod(m, Qv_GetMenuItemShortcutText));
      e.checked = (Qv_DoMethod(m, Qv_GetMenuItemCheck) & Qv_MenuItemChecked) != 0;
      e.subMenu = static_cast<ULONG>(Qv_DoMethod(m, Qv_GetMenuItemSubMenu));
    } else if (classId == Qv_TextClassID) {
      e.label = TextOf(Qv_DoMethod(m, Qv_GetLabel));
    } else if (classId == Qv_SpaceClassID) {
      e.separator = true;
    } else {
      continue;
    }
    entries.push_back(std::move(e));
  }
}

Qv_Font *MenuFont() { return Qv_DefaultFont(); }

LONG LineHeight() {
  Qv_FontMetrics metrics{};
  if (Qv_Font *font = MenuFont()) Qv_GetFontMetrics(font, &metrics);
  return metrics.Height > 0 ? metrics.Height : 14;
}

LONG TextWidth(const std::string &text) {
  Qv_Font *font = MenuFont();
  return font ? Qv_FontTextLength(font, text.c_str(), static_cast<ULONG>(text.size())) : 0;
}

// Rows top to bottom; the panel's size follows from the widest label and
// the widest shortcut.
void LayOutEntries(Level &level) {
  const LONG rowHeight = LineHeight() + kRowPadding;
  LONG labelWidth = 40, shortcutWidth = 0, y = kPanelPadding;
  bool subMenus = false;
  for (Entry &e : level.entries) {
    e.top = y;
    e.height = e.separator ? kSeparatorHeight : rowHeight;
    y += e.height;
    labelWidth = std::max(labelWidth, TextWidth(e.label));
    if (!e.shortcut.empty()) shortcutWidth = std::max(shortcutWidth, TextWidth(e.shortcut));
    subMenus |= e.subMenu != 0;
  }
  level.width = kMarkColumn + labelWidth + (shortcutWidth ? kShortcutGap + shortcutWidth : 0) +
                (subMenus || shortcutWidth ? kArrowColumn : 8);
  level.height = std::max<LONG>(y + kPanelPadding, rowHeight);
}

void FillRect(RastPort *rp, LONG x, LONG y, LONG w, LONG h, ULONG colour) {
  if (w <= 0 || h <= 0) return;
  SetAPen(rp, QvPEN_Direct | colour);
  RectFill(rp, static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(x + w - 1), static_cast<WORD>(y + h - 1));
}

void DrawEntry(const Level &level, RastPort *rp, Qv_DrawInfo *di, size_t index) {
  const Entry &e = level.entries[index];
  const LONG w = level.width;
  if (e.separator) {
    FillRect(rp, 1, e.top, w - 2, e.height, kMenuColour);
    FillRect(rp, 4, e.top + e.height / 2, w - 8, 1, kSeparatorColour);
    return;
  }
  const bool lit = static_cast<int>(index) == level.highlight && !e.disabled;
  FillRect(rp, 1, e.top, w - 2, e.height, lit ? Qv_GetGlobalData()->DarkColour : kMenuColour);
  const ULONG textPen = e.disabled ? QvPEN_Direct | kDisabledColour : 1;
  const LONG lineHeight = LineHeight();
  const LONG textTop = e.top + (e.height - lineHeight) / 2;
  SetAPen(rp, textPen);
  SetDrMd(rp, JAM1);
  Move(rp, static_cast<WORD>(kMarkColumn), static_cast<WORD>(textTop));
  Text(rp, e.label.c_str(), static_cast<UWORD>(std::min<size_t>(e.label.size(), 0xFFFF)));
  if (!e.shortcut.empty()) {
    Move(rp, static_cast<WORD>(w - kArrowColumn - TextWidth(e.shortcut)), static_cast<WORD>(textTop));
    Text(rp, e.shortcut.c_str(), static_cast<UWORD>(e.shortcut.size()));
  }
  if (e.checked) Qv__RenderVectorImage(di, 5, e.top + (e.height - 12) / 2, 12, 12, Qv_VectorCheckMark, FALSE, e.disabled);
  if (e.subMenu) {
    Qv__RenderVectorImage(di, w - kArrowColumn + 4, e.top + (e.height - 10) / 2, 8, 10, Qv_VectorArrowRight, FALSE,
                          e.disabled);
  }
}

// Paints a menu level into its host window (this thread is the only one
// drawing there: the window has no thread of its own).
void Paint(const Level &level, int onlyEntry = -1) {
  Window *host = level.host;
  if (!host || !host->RPort) return;
  RastPort *rp = host->RPort;
  Qv_DrawInfo di{};
  di.rp = rp;
  di.window = host;
  di.fontHeight = static_cast<IPTR>(LineHeight());
  if (onlyEntry < 0) {
    FillRect(rp, 0, 0, level.width, level.height, kBorderColour);
    FillRect(rp, 1, 1, level.width - 2, level.height - 2, kMenuColour);
    for (size_t i = 0; i < level.entries.size(); ++i) DrawEntry(level, rp, &di, i);
  } else if (static_cast<size_t>(onlyEntry) < level.entries.size()) {
    DrawEntry(level, rp, &di, static_cast<size_t>(onlyEntry));
  }
  Qv_FlushRastPort(rp);
}

void HostCorner(struct Window *host, LONG &left, LONG &top) {
  Forbid();
  left = host->LeftEdge;
  top = host->TopEdge;
  Permit();
}

// Where the pointer was when the message was posted, in host coordinates.
Point PointerOf(struct Window *host, const QvIDCMPMessage *m) {
  Forbid();
  Point p{host->LeftEdge + m->MouseX, host->TopEdge + m->MouseY};
  Permit();
  return p;
}

class Tracker {
 public:
  explicit Tracker(const TrackRequest &r) : r_(r) {
    HostCorner(r.ownerHost, ownerLeft_, ownerTop_);
    Screen *screen = r.ownerHost->WScreen;
    screenWidth_ = screen && screen->Width > 1 ? screen->Width : 0x7FFF;
    screenHeight_ = screen && screen->Height > 1 ? screen->Height : 0x7FFF;
    button_ = {ownerLeft_ + r.buttonX, ownerTop_ + r.buttonY};
    held_ = r.pressHeld;
  }

  TrackResult Run() {
    if (!OpenTopLevel()) return result_;
    // What is already on the ports goes first: the signal that announced
    // it may have been taken by the wait that brought the opening press.
    for (;;) {
      Drain(r_.ownerHost);
      for (size_t i = 0; i < levels_.size() && !done_; ++i) Drain(levels_[i].host);
      if (done_) break;
      if (!grabbed_) grabbed_ = Qv_GrabMousePointer(levels_[0].host) != 0;
      ULONG mask = QvSIGF_Stop | 1u << r_.ownerHost->UserPort->mp_SigBit;
      for (const Level &level : levels_) mask |= 1u << level.host->UserPort->mp_SigBit;
      if (Wait(mask) & QvSIGF_Stop) {
        result_ = {};
        result_.stopped = true;
        break;
      }
    }
    if (grabbed_ && !levels_.empty()) Qv_UngrabMousePointer(levels_[0].host);
    CloseFrom(0);
    // A click in a menu made it the active window, and closing it left
    // none: the keys go back to the window the menu belonged to. A window
    // clicked meanwhile (the menu is seen closed before this thread gets
    // here) keeps them.
    Qv_ReturnActivation(r_.ownerHost);
    return result_;
  }

 private:
  const TrackRequest &r_;
  std::vector<Level> levels_;
  LONG ownerLeft_ = 0, ownerTop_ = 0;
  LONG screenWidth_ = 0, screenHeight_ = 0;
  Point button_{};
  bool held_ = false;       // the button that opened the pop-up is still down
  // No press and no move yet: a release now ends the click that opened the
  // pop-up (a quick click may be over before the pop-up opens, so the
  // button is not asked), not a choice, even where the pop-up, pushed up to
  // fit on the screen, lies under the pointer.
  bool openingClick_ = true;
  bool grabbed_ = false;
  bool done_ = false;
  TrackResult result_;

  bool OverButton(Point p) const {
    return p.x >= button_.x && p.y >= button_.y && p.x < button_.x + r_.buttonW && p.y < button_.y + r_.buttonH;
  }

  void Finish(ULONG choice) {
    result_.choice = choice;
    done_ = true;
  }

  // Opens a level's window at (left, top) in host coordinates, kept on the
  // screen; false when it cannot be made.
  bool Show(Level &level, LONG left, LONG top) {
    level.left = std::max<LONG>(0, std::min(left, screenWidth_ - level.width));
    level.top = std::max<LONG>(0, std::min(top, screenHeight_ - level.height));
    ULONG body = 0;
    if (!level.content) {
      body = Qv_CreateObject("BitMap", Qv_SetObjectWidth, level.width, Qv_SetObjectHeight, level.height);
      if (!body) return false;
    }
    level.window = Qv_CreateObject("Window", Qv_SetWindowType, Qv_WindowPopUp, Qv_SetWindowX, level.left,
                                   Qv_SetWindowY, level.top);
    if (!level.window || !Qv_DoMethod(level.window, Qv_AddTail, level.content ? level.content : body)) {
      Qv_DisposeObject(body);
      Qv_DisposeObject(level.window);
      level.window = 0;
      return false;
    }
    Qv_DoMethod(r_.ownerWindow, Qv_AddTail, level.window);
    Qv_DoMethod(level.window, Qv_OpenObject);
    for (int i = 0; i < kOpenTries && Qv_WordToLONG(Qv_DoMethod(level.window, Qv_OpenWindow)) > 0; ++i) {
    }
    level.host = Qv_WindowHostWindow(level.window);
    if (!level.host) {
      Close(level);
      return false;
    }
    HostCorner(level.host, level.left, level.top);
    if (!level.content) Paint(level);
    // The window selected what it took to lie under the pointer as it
    // opened, before it had seen the pointer (its first entry): here the
    // pointer's moves and presses choose, so nothing starts selected.
    else Qv_DoMethod(level.content, Qv_DeselectObject);
    return true;
  }

  void Publish() {
    for (size_t i = 0; i < kMaxLevels; ++i) gOpenHosts[i].store(i < levels_.size() ? levels_[i].host : nullptr);
    gOpenCount.store(static_cast<ULONG>(levels_.size()));
  }

  void Close(Level &level) {
    if (level.current) Qv_DoMethod(level.current, Qv_DeselectObject);
    level.current = 0;
    if (level.window) {
      if (level.content) Qv_DoMethod(level.window, Qv_Remove, level.content);
      // Out of the owner's child windows through that group itself: an
      // owner being disposed (the stop that ends this tracking) answers
      // only its disposing thread, and its group would write into the
      // freed pop-up as it goes.
      if (const ULONG group = Qv_GetParentObject(level.window)) Qv_DoMethod(group, Qv_Remove, level.window);
      Qv_DoMethod(level.window, Qv_CloseWindow);
      Qv_DisposeObject(level.window);
    }
    level.window = 0;
    level.host = nullptr;
  }

  void CloseFrom(size_t first) {
    while (levels_.size() > first) {
      Close(levels_.back());
      levels_.pop_back();
    }
    Publish();
  }

  bool OpenTopLevel() {
    Level level;
    LONG left = ownerLeft_ + r_.x, top = ownerTop_ + r_.y;
    if (r_.native) {
      Collect(r_.content, level.entries);
      LayOutEntries(level);
      for (const Entry &e : level.entries) {
        if (r_.anchorEntry && e.object == r_.anchorEntry) top -= e.top + e.height / 2;
      }
    } else {
      level.content = r_.content;
      Qv_ObjectBox *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(r_.content, Qv_GetObjectBox));
      level.width = box ? std::max<LONG>(box->Width, 1) : 1;
      level.height = box ? std::max<LONG>(box->Height, 1) : 1;
    }
    if (r_.flipLeft && left + level.width > screenWidth_) left = button_.x - level.width;
    if (r_.flipUp && top + level.height > screenHeight_) top = button_.y - level.height;
    // Pushed back onto the screen it would lie under the pointer, where the
    // release of the press that opened it would choose an entry at once.
    if (r_.atPointer && top + level.height > screenHeight_) top -= level.height;
    if (!Show(level, left, top)) return false;
    levels_.push_back(std::move(level));
    Publish();
    TakeSliderUnderPress(levels_.back());
    return true;
  }

  // A slider opened under the press that opened it is taken there, at the
  // press: its drag counts from that point, however many of the moves
  // after it come merged into one. (The new window has not yet been told
  // where the pointer is in it.)
  void TakeSliderUnderPress(Level &level) {
    if (!held_ || !level.content) return;
    LONG x, y;
    Forbid();
    x = r_.ownerHost->MouseX + ownerLeft_ - level.left;
    y = r_.ownerHost->MouseY + ownerTop_ - level.top;
    level.host->MouseX = static_cast<WORD>(x);
    level.host->MouseY = static_cast<WORD>(y);
    Permit();
    const ULONG under = static_cast<ULONG>(Qv_DoMethod(level.content, Qv_SelectObjectAt, x, y));
    if (under && Qv_GetObjectClassID(under) == Qv_SliderClassID) level.current = under;
    else if (under) Qv_DoMethod(under, Qv_DeselectObject);
    Qv_FlushRastPort(level.host->RPort);
  }

  // A sub-menu beside its entry: to the right of the level, to the left
  // when it does not fit.
  void OpenSubMenu(size_t parent, int index) {
    if (levels_.size() >= kMaxLevels) return;
    const Entry &e = levels_[parent].entries[static_cast<size_t>(index)];
    Level level;
    Collect(e.subMenu, level.entries);
    if (level.entries.empty()) return;
    LayOutEntries(level);
    const Level &p = levels_[parent];
    LONG left = p.left + p.width - 2;
    if (left + level.width > screenWidth_) left = p.left - level.width + 2;
    if (!Show(level, left, p.top + e.top - kPanelPadding)) return;
    levels_.push_back(std::move(level));
    Publish();
  }

  int LevelAt(Point p) const {
    for (size_t i = levels_.size(); i-- > 0;) {
      if (Inside(levels_[i], p)) return static_cast<int>(i);
    }
    return -1;
  }

  static int EntryAt(const Level &level, Point p) {
    const LONG y = p.y - level.top;
    for (size_t i = 0; i < level.entries.size(); ++i) {
      const Entry &e = level.entries[i];
      if (!e.separator && y >= e.top && y < e.top + e.height) return static_cast<int>(i);
    }
    return -1;
  }

  void Highlight(size_t index, int entry) {
    Level &level = levels_[index];
    if (level.highlight == entry) return;
    const int old = level.highlight;
    level.highlight = entry;
    if (old >= 0) Paint(level, old);
    if (entry >= 0) Paint(level, entry);
  }

  // Over a menu level: light the entry and show its sub-menu (closing any
  // other deeper level).
  void PointAt(size_t index, int entry) {
    Highlight(index, entry);
    const Level &level = levels_[index];
    const bool subMenu = entry >= 0 && level.entries[static_cast<size_t>(entry)].subMenu &&
                         !level.entries[static_cast<size_t>(entry)].disabled;
    if (levels_.size() > index + 1 && !(subMenu && levels_[index + 1].window && OpenedFrom(index) == entry)) {
      CloseFrom(index + 1);
    }
    if (subMenu && levels_.size() == index + 1) {
      openedFrom_[index] = entry;
      OpenSubMenu(index, entry);
    }
  }

  int openedFrom_[kMaxLevels] = {};
  int OpenedFrom(size_t index) const { return openedFrom_[index]; }

  // A slider taken with the button held is being dragged: as in a window,
  // it keeps the pointer until the release, also beyond its ends.
  bool Dragging(const Level &level) const {
    return held_ && level.current && Qv_GetObjectClassID(level.current) == Qv_SliderClassID;
  }

  // The current item sees the pointer's move as its window would show it
  // (a slider follows it with its knob and value).
  void PassMove(Level &level, Point p) {
    Qv_InputEvent event{};
    event.HostWindow = level.host;
    event.Class = QvIDCMP_MouseMove;
    event.Qualifier = Qv_GetHostQualifier();
    event.MouseX = static_cast<WORD>(p.x - level.left);
    event.MouseY = static_cast<WORD>(p.y - level.top);
    Qv_DoMethod(level.current, Qv_HandleIDCMP, &event);
    Qv_FlushRastPort(level.host->RPort);
  }

  // Over a window level: the object under the pointer becomes the current
  // item (selected); the old one is deselected.
  void Follow(Level &level, Point p) {
    const LONG x = p.x - level.left, y = p.y - level.top;
    if (level.current && (Dragging(level) || Qv_IsCoordOverObject(level.current, x, y))) {
      PassMove(level, p);
      return;
    }
    if (level.current) Qv_DoMethod(level.current, Qv_DeselectObject);
    level.current = static_cast<ULONG>(Qv_DoMethod(level.content, Qv_SelectObjectAt, x, y));
    Qv_FlushRastPort(level.host->RPort);
  }

  void OnMove(Point p) {
    openingClick_ = false;
    const int at = LevelAt(p);
    if (at >= 0) {
      Level &level = levels_[static_cast<size_t>(at)];
      if (level.content) Follow(level, p);
      else PointAt(static_cast<size_t>(at), EntryAt(level, p));
      return;
    }
    for (ULONG sibling : r_.siblings) {
      if (sibling != r_.opener && Qv_IsCoordOverObject(sibling, p.x - ownerLeft_, p.y - ownerTop_)) {
        result_.sibling = sibling;
        Finish(0);
        return;
      }
    }
    Level &innermost = levels_.back();
    if (innermost.content && Dragging(innermost)) {
      PassMove(innermost, p);
    } else if (innermost.content) {
      if (innermost.current) Qv_DoMethod(innermost.current, Qv_DeselectObject);
      innermost.current = 0;
      Qv_FlushRastPort(innermost.host->RPort);
    } else {
      Highlight(levels_.size() - 1, -1);
    }
  }

  // The choice at a point, 0 for none (separators, disabled entries and
  // sub-menu holders are not choices).
  ULONG ChoiceAt(Point p, bool *overLevel) {
    const int at = LevelAt(p);
    *overLevel = at >= 0;
    if (at < 0) return 0;
    Level &level = levels_[static_cast<size_t>(at)];
    if (level.content) return level.current;
    const int entry = EntryAt(level, p);
    if (entry < 0) return 0;
    const Entry &e = level.entries[static_cast<size_t>(entry)];
    return e.disabled || e.subMenu ? 0 : e.object;
  }

  // A press outside every level closes (on the opener too: it toggles);
  // a release chooses. The first release of a press that opened the
  // pop-up, over the opener or without a move, leaves it open for a click
  // to choose.
  void OnButton(UWORD code, Point p) {
    if (code == QvCODE_LeftButtonDown || code == QvCODE_RightButtonDown) {
      const int at = LevelAt(p);
      if (at < 0) {
        Finish(0);
        return;
      }
      held_ = true;
      openingClick_ = false;
      // A pop-up that opened under the pointer has seen no move over the
      // entry pressed: the press's own position picks it.
      if (levels_[static_cast<size_t>(at)].content) Follow(levels_[static_cast<size_t>(at)], p);
      return;
    }
    if (code != QvCODE_LeftButtonUp && code != QvCODE_RightButtonUp) return;
    if (openingClick_) {
      openingClick_ = held_ = false;
      return;
    }
    bool overLevel = false;
    const ULONG choice = ChoiceAt(p, &overLevel);
    const bool wasHeld = held_;
    held_ = false;
    if (choice) Finish(choice);
    else if (!overLevel && !(wasHeld && OverButton(p)) && wasHeld) Finish(0);
  }

  // Up and down step over separators and disabled entries.
  void Step(int direction) {
    const size_t index = levels_.size() - 1;
    Level &level = levels_[index];
    if (level.content) {
      const ULONG next = static_cast<ULONG>(
          level.current ? Qv_DoMethod(level.content, direction > 0 ? Qv_GetNextItem : Qv_GetPrevItem, level.current)
                        : Qv_DoMethod(level.content, Qv_GetFirstItem));
      if (!next) return;
      if (level.current) Qv_DoMethod(level.current, Qv_DeselectObject);
      Qv_DoMethod(next, Qv_SelectObject);
      level.current = next;
      Qv_FlushRastPort(level.host->RPort);
      return;
    }
    const int count = static_cast<int>(level.entries.size());
    int entry = level.highlight;
    for (int i = 0; i < count; ++i) {
      entry = entry < 0 ? (direction > 0 ? 0 : count - 1) : (entry + direction + count) % count;
      const Entry &e = level.entries[static_cast<size_t>(entry)];
      if (!e.separator && !e.disabled) {
        Highlight(index, entry);
        return;
      }
    }
  }

  void ChooseHighlighted() {
    const Level &level = levels_.back();
    if (level.content) {
      Finish(level.current);
      return;
    }
    if (level.highlight < 0) return;
    const Entry &e = level.entries[static_cast<size_t>(level.highlight)];
    if (e.disabled) return;
    if (e.subMenu) OpenSubMenuByKey();
    else Finish(e.object);
  }

  void OpenSubMenuByKey() {
    const size_t index = levels_.size() - 1;
    const Level &level = levels_[index];
    if (level.content || level.highlight < 0) return;
    const Entry &e = level.entries[static_cast<size_t>(level.highlight)];
    if (!e.subMenu || e.disabled) return;
    openedFrom_[index] = level.highlight;
    OpenSubMenu(index, level.highlight);
    if (levels_.size() > index + 1) Step(1);
  }

  // Left and right at the outermost level move to the neighbouring opener.
  void ToSibling(int direction) {
    const auto count = static_cast<int>(r_.siblings.size());
    const auto at = std::find(r_.siblings.begin(), r_.siblings.end(), r_.opener);
    if (count < 2 || at == r_.siblings.end()) return;
    const int index = static_cast<int>(at - r_.siblings.begin());
    result_.sibling = r_.siblings[static_cast<size_t>((index + direction + count) % count)];
    Finish(0);
  }

  void OnKey(UWORD code) {
    switch (code) {
      case kKeyEscape:
        if (levels_.size() > 1) CloseFrom(levels_.size() - 1);
        else Finish(0);
        break;
      case kKeyUp: Step(-1); break;
      case kKeyDown: Step(1); break;
      case kKeyRight:
        if (levels_.back().content || levels_.back().highlight < 0 ||
            !levels_.back().entries[static_cast<size_t>(levels_.back().highlight)].subMenu) {
          ToSibling(1);
        } else {
          OpenSubMenuByKey();
        }
        break;
      case kKeyLeft:
        if (levels_.size() > 1) CloseFrom(levels_.size() - 1);
        else ToSibling(-1);
        break;
      case kKeyReturn: ChooseHighlighted(); break;
      default: break;
    }
  }

  void Handle(struct Window *from, const QvIDCMPMessage *m) {
    switch (m->Class) {
      case QvIDCMP_MouseMove: OnMove(PointerOf(from, m)); break;
      case QvIDCMP_MouseButtons: OnButton(m->Code, PointerOf(from, m)); break;
      case QvIDCMP_KeyDown: OnKey(m->Code); break;
      case QvIDCMP_RefreshWindow:
        for (const Level &level : levels_) {
          if (level.host == from && !level.content) Paint(level);
          else if (level.host == from) Qv_DoMethod(level.window, Qv_DrawObject);
        }
        break;
      default: break;
    }
  }

  void Drain(struct Window *host) {
    while (!done_ && host) {
      Message *message = GetMsg(host->UserPort);
      if (!message) break;
      auto *input = reinterpret_cast<QvIDCMPMessage *>(message);
      Handle(host, input);
      FreeVec(input);
      // A level that closed took its host window with it.
      if (host != r_.ownerHost && std::none_of(levels_.begin(), levels_.end(),
                                               [host](const Level &l) { return l.host == host; })) {
        break;
      }
    }
  }
};

}  // namespace

TrackResult Track(const TrackRequest &request) {
  if (!request.ownerHost || !request.ownerWindow || !request.content) return {};
  Tracker tracker(request);
  return tracker.Run();
}

}  // namespace qv::popup

struct Window *Qv_GetOpenPopUpWindow(ULONG level) {
  return level < qv::popup::kMaxLevels ? qv::popup::gOpenHosts[level].load() : nullptr;
}

ULONG Qv_GetOpenPopUpCount() { return qv::popup::gOpenCount.load(); }
