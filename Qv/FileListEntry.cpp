// FileListEntry: the file requester's file list (see FileListEntry.h,
// which declares its methods).
#include "Qv/FileListEntry.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/FileListModel.h"
#include "Qv/ListTree.h"
#include "Qv/ListTreeItem.h"
#include "Qv/ListTreeNode.h"
#include "Qv/Text.h"
#include "Qv/ThumbnailDatabase.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/exec/tasks.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

// Shows a list of files as rows drawn by a single object and turns mouse presses into row
// selections. The display mode fixes the cell size and row width, the size query derives the row
// height from them, and drawing and hit testing both divide by that height to get from pixels to
// rows. The rows live in a list guarded by a mutex, which is taken for counting, drawing and
// changing selected flags and released before notifications go out. Drawing takes that mutex
// itself, so it must be called without it. Redraws asked for on another thread are posted to the
// window's thread.
struct Qv_FileListEntryObject {
  Qv_Object Header;
  LONG RowWidth;
  LONG RowHeight;
  ULONG Mode;
  Qv_FileEntryList *Entries;  // owned
  LONG Anchor;                // the row a Shift press runs from; -1 none
};

using FileListEntryAttributes = qv::Attributes<Qv_FileListEntryMethods>;

constexpr LONG kRowWidth = 220, kBrowserRowWidth = 100;
constexpr LONG kMaximumWidth = 1280;
constexpr LONG kNoHitMargin = 15;        // the right edge is the scroll area's
constexpr ULONG kCellFrameColour = 0x00A0A0A0;
constexpr ULONG kCellColour = 0x00F0F0F0;
constexpr ULONG kGreyText = QvPEN_Direct | 0x00606060;

// The cast works because Header is the first member; it must stay there.
Qv_FileListEntryObject *ListOf(Qv_Object *obj) { return reinterpret_cast<Qv_FileListEntryObject *>(obj); }

// The answer may be null, and callers test for that.
Qv_ObjectBox *BoxOf(ULONG object) { return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox)); }

// Read from the shared settings on each use, so a mode set on one list changes the cell size the
// others draw with.
LONG CellWidth() { return static_cast<LONG>(Qv_GetFileRequesterSettings().cellWidth.load()); }
LONG CellHeight() { return static_cast<LONG>(Qv_GetFileRequesterSettings().cellHeight.load()); }

// With a 12 pixel font and a 48 pixel cell, small rows are max(40, 54) = 54 high; rows without
// thumbnails are max(13, 16) = 16; large rows with a 122 pixel cell are 122 + 4 + 12 = 138.
LONG RowHeightFor(ULONG mode, LONG font) {
  switch (mode) {
    case Qv_FileListSmall: return std::max(3 * font + 4, CellHeight() + 6);
    case Qv_FileListNone: return std::max<LONG>(font + 1, 16);
    default: return CellHeight() + 4 + font;
  }
}

// Writes the cell size into the shared settings and the row width into the object. The mode
// without thumbnails leaves the cell size as it was, since its rows do not use it. AskSize must
// run afterwards for the row height to follow.
void ApplyMode(Qv_FileListEntryObject *self) {
  const ULONG mode = self->Mode;
  Qv_FileRequesterSettings &settings = Qv_GetFileRequesterSettings();
  if (mode == Qv_FileListSmall) settings.cellWidth = 64, settings.cellHeight = 48;
  else if (mode == Qv_FileListLarge || mode == Qv_FileListBrowser) settings.cellWidth = 166, settings.cellHeight = 122;
  self->RowWidth = mode == Qv_FileListBrowser ? kBrowserRowWidth : kRowWidth;
}

IPTR SetMode(Qv_FileListEntryObject *self, IPTR mode) {
  // Mode 3 is no display mode: it counts as "no thumbnails".
  if (mode == 3) mode = Qv_FileListNone;
  FileListEntryAttributes::Set<Qv_SetFileListMode>(&self->Header, self->Mode, mode, Qv_SetNoRedraw,
                                                   [self] { ApplyMode(self); });
  // Answers the mode now stored, which need not be the one asked for.
  return self->Mode;
}

IPTR AskSize(Qv_FileListEntryObject *self) {
  Qv_ObjectBox *box = BoxOf(self->Header.Handle);
  Qv_DrawInfo *measuring = Qv_LockDrawInfoForInspection(self->Header.Handle);
  if (!box) return 0;
  // 14 stands in for the font height while there is no draw info to measure with.
  self->RowHeight = RowHeightFor(self->Mode, measuring ? Qv_TextLineHeight(measuring) : 14);
  // The list scrolls by rows: the wheel a few a notch, the arrow keys one.
  if (const ULONG list = Qv_SearchHierachyForClassId(self->Header.Handle, Qv_ListTreeClassID))
    Qv_DoMethod(list, Qv_SetListTreeScrollStep, self->RowHeight);
  size_t count;
  {
    // The lock covers only the count.
    std::lock_guard<std::mutex> guard(self->Entries->lock);
    count = self->Entries->rows.size();
  }
  box->Width = box->MinWidth = self->RowWidth;
  box->MaxWidth = kMaximumWidth;
  // A box is measured in 32-bit pixels: the rows beyond that are not shown.
  const int64_t height = std::min<int64_t>(static_cast<int64_t>(count) * self->RowHeight, 0x7FFF0000);
  // Equal minimum and maximum pin the height to the rows, while the width may grow from RowWidth
  // to kMaximumWidth.
  box->Height = box->MinHeight = box->MaxHeight = static_cast<LONG>(height);
  return 0;
}

// ---------------------------------------------------------------------------
// Drawing

void TextAt(RastPort *rp, const std::string &text, LONG x, LONG y) {
  Move(rp, static_cast<WORD>(x), static_cast<WORD>(y));
  // The count is passed as 16 bits; without the cap a text of 65,536 bytes would wrap to a length
  // of 0.
  Text(rp, text.c_str(), static_cast<UWORD>(std::min<size_t>(text.size(), 0xFFFF)));
}

// Caps the length as TextAt does, so the measured width is that of the text drawn.
LONG Width(RastPort *rp, const std::string &text) {
  return TextLength(rp, text.c_str(), static_cast<UWORD>(std::min<size_t>(text.size(), 0xFFFF)));
}

void DrawPicture(RastPort *rp, const Qv_ThumbnailPicture &picture, LONG cellX, LONG cellY, LONG cellW, LONG cellH) {
  // A picture with fewer pixels than its dimensions promise is not drawn, as the scaler would read
  // past the end of the array.
  if (!picture.width || !picture.height || picture.pixels.size() < size_t{picture.width} * picture.height) return;
  ULONG w, h;
  Qv_ThumbnailSize(picture.width, picture.height, static_cast<ULONG>(cellW), static_cast<ULONG>(cellH), &w, &h);
  std::vector<ULONG> bgrx(picture.pixels.size());
  for (size_t i = 0; i < bgrx.size(); ++i) {
    const ULONG c = picture.pixels[i];  // 0x00BBGGRR to the bytes blue, green, red, unused
    // Swaps the outer two bytes and keeps green: 0x00102030 becomes 0x00302010, which lies in
    // little-endian memory as 10 20 30 00.
    bgrx[i] = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  ScalePixelArray(bgrx.data(), static_cast<WORD>(picture.width), static_cast<WORD>(picture.height),
                  static_cast<UWORD>(std::min<size_t>(picture.width * 4, 0xFFFF)), rp,
                  static_cast<WORD>(cellX + (cellW - static_cast<LONG>(w)) / 2),
                  static_cast<WORD>(cellY + (cellH - static_cast<LONG>(h)) / 2), static_cast<WORD>(w),
                  static_cast<WORD>(h), QvPIXFMT_BGRX32);
}

// The cell of a thumbnail: a frame, the picture or a question mark.
void DrawCell(Qv_DrawInfo *di, const Qv_FileListRecord &row, LONG x, LONG y, LONG font) {
  const LONG w = CellWidth(), h = CellHeight();
  // Two nested fills leave a frame one pixel wide and one pixel of padding. A 64 x 48 cell fills
  // 68 x 52, then 66 x 50, and the picture area starts 2 pixels in.
  Qv_FillRectRGB(di, x, y, w + 4, h + 4, 0, kCellFrameColour);
  Qv_FillRectRGB(di, x + 1, y + 1, w + 2, h + 2, 0, kCellColour);
  RastPort *rp = di->rp;
  if (row.thumbnail) {
    DrawPicture(rp, *row.thumbnail, x + 2, y + 2, w, h);
  } else {
    SetAPen(rp, kGreyText);
    TextAt(rp, "?", x + 2 + (w - Width(rp, "?")) / 2, y + 2 + (h - font) / 2);
  }
}

// Expects the caller to hold the list's lock, since it reads the record throughout.
void DrawRow(Qv_FileListEntryObject *self, Qv_DrawInfo *di, const Qv_FileListRecord &row, LONG x, LONG y, LONG width) {
  RastPort *rp = di->rp;
  const LONG rowH = self->RowHeight, font = Qv_TextLineHeight(di);
  // Filling the whole row first erases its former contents, so a single row can be redrawn on its
  // own.
  Qv_FillRectRGB(di, x, y, width, rowH, 0, row.selected ? Qv_ListSelectedColour : Qv_ListBackgroundColour);
  // JAM1 draws only the glyphs' own pixels, so the selection colour stays visible behind the text.
  SetDrMd(rp, JAM1);
  const LONG cellW = CellWidth(), cellH = CellHeight();
  switch (self->Mode) {
    case Qv_FileListSmall: {
      DrawCell(di, row, x + 8, y + 2, font);
      // The framed cell ends at x + 12 + cellW, which leaves 8 pixels before the text.
      const LONG textX = x + 20 + cellW;
      LONG textY = y + 2 + (rowH - 3 * font) / 2;
      SetAPen(rp, 1);
      TextAt(rp, row.name, textX, textY);
      SetAPen(rp, kGreyText);
      // Until the thumbnail is made this line stays blank; the file size keeps its place on the
      // third line.
      if (row.pictureWidth && row.thumbState == Qv_ThumbMade)
        TextAt(rp, Qv_DimensionText(row.pictureWidth, row.pictureHeight), textX, textY + font);
      TextAt(rp, Qv_FileSizeText(row.size), textX, textY + 2 * font);
      break;
    }
    case Qv_FileListNone: {
      SetAPen(rp, 1);
      const LONG textY = y + (rowH - font) / 2;
      TextAt(rp, row.name, x + 20, textY);
      // Rows of other kinds show only their name.
      if (row.kind == Qv_FileRowFile) {
        const std::string size = Qv_FileSizeShortText(row.size);
        TextAt(rp, size, x + width - 2 - Width(rp, size), textY);
      }
      break;
    }
    default: {
      // The 4 is the cell's frame and padding: a 166 pixel cell in a 220 pixel row starts (220 -
      // 170) / 2 = 25 pixels in.
      const LONG cellX = x + (width - cellW - 4) / 2;
      // Browser rows have neither frame nor question mark, so a row without a thumbnail shows only
      // its name.
      if (self->Mode != Qv_FileListBrowser) DrawCell(di, row, cellX, y, font);
      else if (row.thumbnail) DrawPicture(rp, *row.thumbnail, cellX + 2, y + 2, cellW, cellH);
      std::string name = row.name;
      // "photo.tar.gz" becomes "photo". Without a dot, find returns npos and the whole name stays;
      // a name that starts with a dot becomes empty.
      if (self->Mode == Qv_FileListBrowser) name = name.substr(0, name.find('.'));
      SetAPen(rp, 1);
      TextAt(rp, name, x + (width - Width(rp, name)) / 2, y + cellH + 4);
      break;
    }
  }
}

// The rows that meet [top, bottom] (window rows).
void VisibleRows(const Qv_FileListEntryObject *self, const Qv_ObjectBox *box, size_t count, LONG top, LONG bottom,
                 size_t *first, size_t *end) {
  // RowHeight is 0 until a size has been worked out, and the divisions below need at least 1.
  const LONG h = std::max<LONG>(self->RowHeight, 1);
  const LONG from = std::max<LONG>(top - box->Y, 0) / h;
  // One past the last row met. With 54 pixel rows, box Y at -540 and a clip from 0 to 269, the
  // range runs from 540 / 54 = 10 to 809 / 54 + 1 = 15, so rows 10 to 14 are drawn.
  const LONG to = std::max<LONG>(bottom - box->Y, -1) / h + 1;
  *first = std::min<size_t>(static_cast<size_t>(from), count);
  *end = std::min<size_t>(static_cast<size_t>(std::max<LONG>(to, 0)), count);
}

IPTR Draw(Qv_FileListEntryObject *self, LONG onlyRow = -1) {
  const ULONG handle = self->Header.Handle;
  const Qv_ObjectBox *box = BoxOf(handle);
  if (!box || box->Width <= 0 || (box->Flags & Qv_BoxHidden)) return 0;
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  // Both edges are inclusive, like the clip region's bounds.
  LONG top = box->Y, bottom = box->Y + box->Height - 1;
  if (const Region *clip = box->ClipRegion) top = std::max<LONG>(top, clip->bounds.MinY), bottom = std::min<LONG>(bottom, clip->bounds.MaxY);
  {
    // Held for the whole loop, so that a thread taking the same lock cannot swap the rows while
    // they are drawn.
    std::lock_guard<std::mutex> guard(self->Entries->lock);
    const Qv_FileRows &rows = self->Entries->rows;
    size_t first, end;
    VisibleRows(self, box, rows.size(), top, bottom, &first, &end);
    for (size_t i = first; i < end; ++i) {
      // The index is only compared with visible rows, so a row scrolled out of view or past the
      // end draws nothing.
      if (onlyRow >= 0 && static_cast<size_t>(onlyRow) != i) continue;
      DrawRow(self, di, *rows[i], box->X, box->Y + static_cast<LONG>(i) * self->RowHeight, box->Width);
    }
  }
  Qv_UnlockDrawInfo(handle);
  return 0;
}

// A row's redraw, asked for on any thread: the window's thread draws it
// when the row is still of the listing shown.
IPTR RedrawRow(Qv_FileListEntryObject *self, const Qv_FileListRecord *record, ULONG generation) {
  const ULONG handle = self->Header.Handle;
  Qv_DrawInfo *di = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(handle, Qv_GetDrawInfo));
  if (!di) return 0;
  // On a foreign thread the same method is posted with the same arguments; when it arrives on the
  // window's thread it passes this test and draws. Without a window object the request is dropped.
  if (di->windowTask && FindTask(nullptr) != di->windowTask) {
    if (di->windowObject)
      Qv_DoAsyncMethod(static_cast<ULONG>(di->windowObject), Qv_PostAsyncMethod, handle, Qv_RedrawFileListEntry,
                       reinterpret_cast<IPTR>(record), generation, 0);
    return 0;
  }
  LONG index;
  {
    std::lock_guard<std::mutex> guard(self->Entries->lock);
    // Must come before the record is touched: a pointer from an earlier listing may no longer be
    // valid.
    if (generation != self->Entries->generation) return 0;
    index = static_cast<LONG>(record->index);  // the generation vouches for the record
  }
  // Called after the guard's scope has ended, because Draw locks the same mutex and std::mutex is
  // not recursive.
  return Draw(self, index);
}

// ---------------------------------------------------------------------------
// Presses

struct PressResult {
  // Null when the press hit no row.
  Qv_FileListRecord *record = nullptr;
  bool activate = false;
};

// Changes only the flags and the anchor, under the lock; redrawing and notifying are left to
// HandleInput, which acts on the result once the lock is released.
PressResult Press(Qv_FileListEntryObject *self, LONG index, ULONG qualifier, bool several) {
  const bool shift = qualifier & Qv_ListShiftMask, ctrl = qualifier & Qv_ListCtrlMask;
  PressResult result;
  std::lock_guard<std::mutex> guard(self->Entries->lock);
  Qv_FileRows &rows = self->Entries->rows;
  if (index < 0 || static_cast<size_t>(index) >= rows.size()) return result;
  Qv_FileListRecord &row = *rows[index];
  result.record = &row;
  auto only = [&] {
    for (auto &r : rows) r->selected = false;
    row.selected = true;
    self->Anchor = index;
  };
  // A list of single rows never sets `activate`, even for a press on the selected row.
  if (!several) {
    only();
  } else if (row.selected) {
    if (ctrl) {
      // The anchor stays, so a later Shift press still runs from the former row.
      row.selected = false;
    } else {
      only();
      // Shift on a selected row reduces the selection to it without confirming it.
      result.activate = !shift;
    }
  } else if (shift && self->Anchor >= 0 && static_cast<size_t>(self->Anchor) < rows.size()) {
    // The run works in both directions and leaves the anchor alone. With the anchor at 5, a Shift
    // press on 2 selects 2 to 5, and one on 8 after that selects 5 to 8. Rows outside the run are
    // deselected, even with Ctrl held as well.
    const LONG from = std::min<LONG>(self->Anchor, index), to = std::max<LONG>(self->Anchor, index);
    for (LONG i = 0; i < static_cast<LONG>(rows.size()); ++i) rows[i]->selected = i >= from && i <= to;
  } else if (ctrl) {
    row.selected = true;
    self->Anchor = index;
  } else {
    // Also reached by Shift when there is no usable anchor.
    only();
  }
  return result;
}

IPTR HandleInput(Qv_FileListEntryObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  // 2 is the answer for events this list leaves alone, 1 for a press it has taken, including one
  // below the last row.
  if (!event || event->Class != QvIDCMP_MouseButtons || event->Code != QvCODE_LeftButtonDown) return 2;
  const ULONG handle = self->Header.Handle;
  const Qv_ObjectBox *box = BoxOf(handle);
  if (!box || !Qv_IsCoordOverObject(handle, event->MouseX, event->MouseY)) return 2;
  if (event->MouseX > box->X + box->Width - kNoHitMargin) return 2;
  if (const Region *clip = box->ClipRegion) {
    // The box is as tall as all rows together, so the clip keeps presses outside the visible part
    // from hitting hidden rows.
    if (event->MouseY < clip->bounds.MinY || event->MouseY > clip->bounds.MaxY) return 2;
  }
  Qv_NoteInputQualifier(static_cast<ULONG>(event->Qualifier));
  const ULONG list = Qv_SearchHierachyForClassId(handle, Qv_ListTreeClassID);
  const bool several = list && Qv_DoMethod(list, Qv_GetListTreeMultiSelect) != Qv_ListTreeSingle;
  // With the box at Y 100 and 54 pixel rows, a press at 215 gives 115 / 54 = 2, the third row.
  const LONG index = (event->MouseY - box->Y) / std::max<LONG>(self->RowHeight, 1);
  const PressResult pressed = Press(self, index, static_cast<ULONG>(event->Qualifier), several);
  if (!pressed.record) return 1;
  if (list) {
    Qv_DoMethod(list, Qv_ClearSelection);
    Qv_DoMethod(list, Qv_AddToSelection, pressed.record);
  }
  // The whole list is redrawn because one press can change the flags of many rows.
  Draw(self);
  const ULONG top = Qv_GetTopMostObject(handle);
  // The selection is announced before the activation, so a listener knows the row by the time it
  // is confirmed.
  Qv_DoNotify(top, Qv_SelectObject, pressed.record);
  if (pressed.activate) Qv_DoNotify(top, Qv_ActivateObject, pressed.record);
  return 1;
}

bool FileListEntry_Setup(Qv_Object *obj, TagItem *) {
  Qv_FileListEntryObject *self = ListOf(obj);
  self->Entries = new (std::nothrow) Qv_FileEntryList;
  self->Anchor = -1;
  self->Mode = Qv_FileListLarge;
  // Needs Mode to be set. It also writes the large cell size into the shared settings as soon as a
  // list is created.
  ApplyMode(self);
  // The allocation does not throw; a failure shows here as a false answer.
  return self->Entries != nullptr;
}

void FileListEntry_Release(Qv_Object *obj) {
  Qv_FileListEntryObject *self = ListOf(obj);
  delete self->Entries;
  self->Entries = nullptr;
}

IPTR Qv_DoFileListEntryClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_FileListEntryObject *self = ListOf(obj);
  switch (id) {
    // The object keeps ownership: the pointer holds only until FileListEntry_Release.
    case Qv_GetFileListEntries: return reinterpret_cast<IPTR>(self->Entries);
    case Qv_RedrawFileListEntry:
      return RedrawRow(self, Qv_WordToPtr<const Qv_FileListRecord>(args[0]), static_cast<ULONG>(args[1]));
    case Qv_SetFileListMode: return SetMode(self, args[0]);
    case Qv_GetFileListMode: return self->Mode;
    case Qv_FileListRowsChanged:
      // The anchor is an index into the former rows and would point at an unrelated file.
      self->Anchor = -1;
      if (const ULONG list = Qv_SearchHierachyForClassId(obj->Handle, Qv_ListTreeClassID)) {
        Qv_DoMethod(list, Qv_SetVirtualXY, 0, 0);
        // The row count determines the height AskSize reports, so a new layout is needed and not
        // just a redraw.
        Qv_RelayoutAndRedrawObject(list);
      }
      return 0;
    case Qv_AskObjectSize: return AskSize(self);
    // The rows are drawn by the object itself: the box goes straight to Root.
    case Qv_SetObjectBox: return Qv_DoMethodA(Qv_GetRootPart(obj->Handle), id, args);
    case Qv_DrawObject: return Draw(self);
    case Qv_HandleIDCMP: return HandleInput(self, args);
    // Answered here and not passed to the superclass, as the selection lives in the rows' flags.
    case Qv_SelectObject:
    case Qv_DeselectObject: return 0;
    case Qv_StoreChildObjects: return 1;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

Qv_FileRequesterSettings &Qv_GetFileRequesterSettings() {
  // A function-local static is built on first use, and C++ makes that safe when several threads
  // arrive at once.
  static Qv_FileRequesterSettings settings;
  return settings;
}

namespace {
// InstanceSize must cover the whole record, since ListOf treats each object of this class as one.
constexpr qv::ClassInfo kFileListEntryInfo{.Name = "FileListEntry",
                                           .Super = "ListTreeItem",
                                           .ClassID = Qv_FileListEntryClassID,
                                           .InstanceSize = sizeof(Qv_FileListEntryObject),
                                           .Do = Qv_DoFileListEntryClassMethod,
                                           .Methods = Qv_FileListEntryMethods,
                                           .Setup = FileListEntry_Setup,
                                           .Release = FileListEntry_Release};
using FileListEntryClass = qv::ClassOf<kFileListEntryInfo>;
}  // namespace

ULONG Qv_InitFileListEntryClass(Qv_GlobalData *gd) { return FileListEntryClass::Init(gd); }
void Qv_CleanupFileListEntryClass() { FileListEntryClass::Cleanup(); }
