// TextTool: boxes of text drawn and edited on the current layer (see
// TextTool.h).
#include "Vls/Tools/TextTool.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Qv/BitMap.h"
#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/ListTree.h"
#include "Qv/MutualExclude.h"
#include "Qv/Pages.h"
#include "Qv/PopUpList.h"
#include "Qv/Slider.h"
#include "Qv/ValueProtocol.h"
#include "Qv/Window.h"
#include "Vls/Actions/TextAction.h"
#include "Vls/Actions/actionparts.h"
#include "Vls/Actions/textlayout.h"
#include "Vls/ImageView.h"
#include "Vls/Tools/PositionActionTool.h"
#include "Vls/Tools/RootTool.h"
#include "Vls/Tools/classes.h"
#include "Vls/Tools/toolframe.h"
#include "Vls/lib/display/coords.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/windows/idcmp.h"

namespace {

constexpr ULONG kTextBeam = 4;
constexpr ULONG kEscape = 27;
// The fixed sizes of the size pop-up (a pop-up's entry shows its label
// text where it stands, so the labels live as long as the program).
constexpr struct {
  LONG size;
  const char *label;
} kFixedSizes[] = {{12, "12"}, {14, "14"}, {16, "16"}, {18, "18"}, {24, "24"},
                   {36, "36"}, {48, "48"}, {72, "72"}, {144, "144"}};

struct Qv_TextToolObject {
  Qv_Object header;
  ULONG button;
  ULONG size_slider, smooth_slider;
  ULONG font_list, bold_button, italic_button, align_list;
  std::vector<std::string> *families;  // the font list's entries, in order; empty until listed
  bool families_listed;
  LONG size;
  char face[128];
  ULONG factor;
  ULONG style;
  ULONG align;
  // Set on the thread that handles the view's input, read by any (the
  // tool's getters).
  std::atomic<ULONG> mode;    // 0 new box, 1 editing
  std::atomic<ULONG> edited;  // the TextAction being edited, or 0
  ULONG dragging;    // the step whose box is being dragged, or 0
  LONG start_x, start_y, width, height;
  ULONG over_box;
  ULONG ticks_window;  // the view window whose ticks were asked for, or 0
  ULONG mode_rows;     // the "Tool Mode" selector
  ULONG size_list;     // the pop-up of fixed sizes
  ULONG action_tool;   // the embedded action-point tool: picks boxes, drags the edited one's frame
  ULONG picking;       // Edit Text Box chosen with no box edited: a press picks one
};

Qv_TextToolObject *Self(Qv_Object *object) { return reinterpret_cast<Qv_TextToolObject *>(object); }

ULONG Top(Qv_TextToolObject *self) { return Qv_GetTopMostObject(self->header.Handle); }

bool IsText(ULONG action) { return action && Qv_GetObjectClassID(action) == QvClassID_TextAction; }

// The "Tool Mode" selector shows the tool's mode: editing, or picking a box
// to edit, is Edit Text Box.
void ShowMode(Qv_TextToolObject *self) {
  if (!self->mode_rows) return;
  const ULONG row = self->mode == 1 || self->picking ? QvTextToolMode_Edit : QvTextToolMode_New;
  if (ULONG(Qv_DoMethod(self->mode_rows, Qv_GetMutualExcludeActive)) == row) return;
  Qv_QuietSets quiet;
  Qv_DoMethod(self->mode_rows, Qv_SetMutualExcludeActive, row);
}

// ---- the timer ticks of editing ---------------------------------------------------------

void AskTicks(Qv_TextToolObject *self, Qv_Image *image) {
  const Qv_ImageView *view = image ? image->current_view.load() : nullptr;
  const ULONG window = view ? Qv_ViewHead(view)->window : 0;
  if (window == self->ticks_window) return;
  if (self->ticks_window) Qv_RequestWindowTicks(self->ticks_window, FALSE);
  self->ticks_window = window;
  if (window) Qv_RequestWindowTicks(window, TRUE);
}

void StopTicks(Qv_TextToolObject *self) {
  if (self->ticks_window) Qv_RequestWindowTicks(self->ticks_window, FALSE);
  self->ticks_window = 0;
}

bool FrameDragged(const Qv_TextToolObject *self) {
  return self->action_tool && Qv_DoMethod(self->action_tool, Qv_GetPositionActionToolDragging);
}

// A drag of the box's frame ends where it stands (Escape, the window left,
// the editing ended).
void EndFrameDrag(Qv_TextToolObject *self) {
  if (FrameDragged(self)) Qv_DoMethod(self->action_tool, Qv_DeselectObject, 0);
}

// The position page's fields show the box's place.
void ShowPlace(const Qv_TextToolObject *self, ULONG box) {
  if (self->action_tool) Qv_DoMethod(self->action_tool, Qv_ShowPositionActionToolStep, box);
}

// Ends the editing of the box: its edits are drawn, its caret goes.
void Commit(Qv_TextToolObject *self) {
  EndFrameDrag(self);
  const ULONG edited = self->edited;
  self->edited = 0, self->mode = 0, self->over_box = 0;
  StopTicks(self);
  ShowMode(self);
  if (!IsText(edited)) return;
  Qv_DoMethod(edited, Qv_DeselectObject, 0);
  Qv_DoMethod(edited, Qv_EndActionEdit);
}

// The box being edited: the layer's edited step when it is a TextAction
// (made here, or picked in the history list); 0 ends an editing.
ULONG Edited(Qv_TextToolObject *self, Qv_Image *image, Qv_Image *layer) {
  const ULONG current = layer->edited_action;
  if (!self->dragging && IsText(current)) {
    if (current != self->edited) ShowPlace(self, current);
    self->edited = current, self->mode = 1, self->picking = 0;
    AskTicks(self, image);
    ShowMode(self);
    return current;
  }
  if (self->mode == 1) {
    self->edited = 0, self->mode = 0, self->over_box = 0;
    StopTicks(self);
    ShowMode(self);
  }
  return 0;
}

// Gives the edited box a new setting and draws it again.
void ApplyToEdited(Qv_TextToolObject *self, ULONG setter, IPTR value) {
  if (!IsText(self->edited)) return;
  Qv_DoMethod(self->edited, setter, value);
  Qv_RedoAllLayerActions(reinterpret_cast<Qv_Image *>(Qv_DoMethod(self->edited, Qv_GetActionLayer)));
}

// ---- the new box --------------------------------------------------------------------------

// The box's four points from the start and the signed size; each side is
// at least the font size, and a box dragged up or left starts where it ends.
void BoxPoints(const Qv_TextToolObject *self, LONG xy[8]) {
  auto least = [&](LONG v) { return std::abs(v) >= self->size ? v : v < 0 ? -self->size : self->size; };
  LONG x = self->start_x, y = self->start_y, w = least(self->width), h = least(self->height);
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  const LONG points[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
  std::copy(points, points + 8, xy);
}

void ShowDragged(Qv_TextToolObject *self) {
  LONG xy[8];
  BoxPoints(self, xy);
  Qv_DoMethod(self->dragging, Qv_EndActionEdit);
  Qv__WriteActionPoints(self->dragging, xy, 4);
  Qv_DoMethod(self->dragging, Qv_BeginActionEdit);
}

void StartBox(Qv_TextToolObject *self, Qv_Image *image, Qv_Image *layer, LONG x, LONG y) {
  const ULONG action = Qv_CreateObject("TextAction", Qv_SetActionTool, Top(self), Qv_SetTextActionFontName,
                                       self->face, Qv_SetTextActionFontSize, self->size, Qv_SetTextActionAntiAlias,
                                       self->factor, Qv_SetTextActionStyle, self->style, Qv_SetTextActionAlign,
                                       self->align, Qv_SetActionX, qv::ToWord(x),
                                       Qv_SetActionY, qv::ToWord(y), QvTAG_Done);
  if (!action) return;
  Qv_DoMethod(action, Qv_SetActionLayer, layer);
  self->dragging = action;
  self->start_x = x, self->start_y = y, self->width = self->height = self->size;
  Qv_DoMethod(Top(self), Qv_GrabToolPointer, image);
  ShowDragged(self);
}

void CancelBox(Qv_TextToolObject *self) {
  if (!self->dragging) return;
  Qv_DoMethod(self->dragging, Qv_EndActionEdit);
  Qv_DisposeObject(self->dragging);
  self->dragging = 0;
  Qv_DoMethod(Top(self), Qv_ReleaseToolPointer);
}

void FinishBox(Qv_TextToolObject *self, Qv_Image *image, Qv_Image *layer) {
  const ULONG action = self->dragging;
  LONG xy[8];
  BoxPoints(self, xy);
  Qv_DoMethod(action, Qv_EndActionEdit);
  Qv__WriteActionPoints(action, xy, 4);
  self->dragging = 0;
  Qv_DoMethod(Top(self), Qv_ReleaseToolPointer);
  if (!Qv_AddLayerAction(layer, action, 0)) {
    Qv_DisposeObject(action);
    return;
  }
  Qv_DoMethod(action, Qv_PerformAction);
  Qv_DoMethod(action, Qv_SelectObject, 0);
  Qv_DoMethod(action, Qv_BeginActionEdit);
  Qv_DoMethod(action, Qv_SetTextActionCursor, 0);
  ShowPlace(self, action);
  self->edited = action, self->mode = 1;
  AskTicks(self, image);
  ShowMode(self);
}

// ---- moving and resizing the edited box by its frame ----------------------------------------

// The frame is the action-point tool's: within 15 window pixels outside
// the box a corner or the middle of an edge resizes it, the rest of that
// band moves it whole (inside, a press places the caret).

// What a press at the event's pointer would take of the edited box's frame.
ULONG FrameCode(const Qv_TextToolObject *self, ULONG image_handle, const Qv_InputEvent *event) {
  return self->action_tool ? ULONG(Qv_DoMethod(self->action_tool, Qv_GetPositionActionToolCode, image_handle, event))
                           : QvActionPointer_None;
}

// The action-point tool takes the event. While it drags the frame the
// layer is replayed at every step, so that the text follows its box (it
// may run below it).
void HandToFrame(Qv_TextToolObject *self, ULONG edited, ULONG image_handle, const Qv_InputEvent *event) {
  if (!self->action_tool) return;
  const bool dragging = FrameDragged(self);
  Qv_DoMethod(self->action_tool, Qv_HandleToolInput, image_handle, event);
  if (!dragging || event->Class != QvIDCMP_MouseMove || !FrameDragged(self)) return;
  Qv_RedoAllLayerActions(reinterpret_cast<Qv_Image *>(Qv_DoMethod(edited, Qv_GetActionLayer)));
  Qv_DoMethod(edited, Qv_BeginActionEdit);
}

// ---- picking a box to edit ---------------------------------------------------------------

// The history's selected step when it is a box on the layer.
ULONG SelectedBox(Qv_Image *image, const Qv_Image *layer) {
  const Qv_Image *root = Qv_RootImageOf(image);
  const ULONG active = root && root->history ? ULONG(Qv_DoMethod(root->history, Qv_GetListTreeActiveItem)) : 0;
  return IsText(active) && Qv_DoMethod(active, Qv_GetActionLayer) == IPTR(layer) ? active : 0;
}

// The action-point tool takes the event; a box it picked is edited from
// then on, its caret at the end of its text.
IPTR Pick(Qv_TextToolObject *self, Qv_Image *image, Qv_Image *layer, ULONG image_handle, const Qv_InputEvent *e) {
  if (!self->action_tool) return 2;
  const ULONG before = SelectedBox(image, layer);
  Qv_DoMethod(self->action_tool, Qv_HandleToolInput, image_handle, e);
  const ULONG picked = SelectedBox(image, layer);
  if (!picked || picked == before || e->Class != QvIDCMP_MouseButtons) return 1;
  Qv_DoMethod(picked, Qv_BeginActionEdit);
  const char *text = reinterpret_cast<const char *>(Qv_DoMethod(picked, Qv_GetTextActionString));
  Qv_DoMethod(picked, Qv_SetTextActionCursor, ULONG(text ? std::strlen(text) : 0));
  self->edited = picked, self->mode = 1, self->picking = 0;
  AskTicks(self, image);
  ShowMode(self);
  return 1;
}

IPTR SetMode(Qv_TextToolObject *self, ULONG row) {
  if (row == QvTextToolMode_Edit) {
    if (self->mode != 1) self->picking = 1;
  } else {
    self->picking = 0;
    Commit(self);
  }
  ShowMode(self);
  return 0;
}

// ---- input --------------------------------------------------------------------------------

bool InsideBox(ULONG action, LONG x, LONG y) {
  const auto *box = reinterpret_cast<const LONG *>(Qv_DoMethod(action, Qv_GetActionBox));
  return box && x >= box[0] && x <= box[0] + box[2] && y >= box[1] && y <= box[1] + box[3];
}

bool IsKey(ULONG event_class) {
  return event_class == QvIDCMP_RawKey || event_class == QvIDCMP_VanillaKey || event_class == QvIDCMP_KeyDown ||
         event_class == QvIDCMP_KeyUp || event_class == QvIDCMP_Char;
}

IPTR EditInput(Qv_TextToolObject *self, ULONG edited, ULONG image_handle, const Qv_InputEvent *event, LONG x,
               LONG y) {
  const ULONG event_class = ULONG(event->Class);
  if (event_class == QvIDCMP_VanillaKey && event->Code == kEscape) {
    Commit(self);
    return 1;
  }
  if (IsKey(event_class)) {
    if (event_class == QvIDCMP_RawKey || event_class == QvIDCMP_VanillaKey)
      Qv_DoMethod(edited, Qv_HandleActionInput, image_handle, event);
    return 1;
  }
  if (event_class == QvIDCMP_IntuiTicks) {
    Qv_DoMethod(edited, Qv_HandleActionInput, image_handle, event);
    return 2;
  }
  if (FrameDragged(self)) {
    HandToFrame(self, edited, image_handle, event);
    return 1;
  }
  const bool inside = InsideBox(edited, x, y);
  if (Qv__IsLeftDown(event)) {
    if (inside) Qv_DoMethod(edited, Qv_HandleActionInput, image_handle, event);  // the caret
    else HandToFrame(self, edited, image_handle, event);
    return 1;
  }
  if (event_class == QvIDCMP_MouseMove) {
    self->over_box = inside ? 1 : 0;
    HandToFrame(self, edited, image_handle, event);  // the frame's pointer
  }
  return 2;
}

IPTR HandleInput(Qv_TextToolObject *self, ULONG image_handle, const Qv_InputEvent *event) {
  Qv_ImageRef image = Qv_ImageFromHandle(image_handle);
  if (!image || !event) return 2;
  Qv_Image *layer = image->current_layer;
  if (!layer) return 2;
  const ULONG event_class = ULONG(event->Class);
  if (event_class == QvIDCMP_InactiveWindow) {
    EndFrameDrag(self);
    CancelBox(self);
    return 2;
  }
  const LONG x = Qv_ToolWindowToLayerX(layer, event->MouseX, event->MouseY);
  const LONG y = Qv_ToolWindowToLayerY(layer, event->MouseX, event->MouseY);
  if (const ULONG edited = Edited(self, image.get(), layer)) {
    const bool press_outside = Qv__IsLeftDown(event) && !FrameDragged(self) && !InsideBox(edited, x, y) &&
                               FrameCode(self, image_handle, event) == QvActionPointer_None;
    if (!press_outside) return EditInput(self, edited, image_handle, event, x, y);
    Commit(self);  // and a new box starts here
  } else if (self->picking) {
    return Pick(self, image.get(), layer, image_handle, event);
  }
  if (event_class == QvIDCMP_VanillaKey && event->Code == kEscape && self->dragging) {
    CancelBox(self);
    return 1;
  }
  if (event_class == QvIDCMP_MouseMove && self->dragging) {
    self->width = x - self->start_x, self->height = y - self->start_y;
    ShowDragged(self);
  } else if (event_class == QvIDCMP_MouseButtons) {
    const ULONG code = ULONG(event->Code);
    if (self->dragging && (code == QvCODE_LeftButtonUp || code == QvCODE_RightButtonUp)) {
      self->width = x - self->start_x, self->height = y - self->start_y;
      FinishBox(self, image.get(), layer);
    } else if (!self->dragging && code == QvCODE_LeftButtonDown) {
      const Qv_ImageView *view = image->current_view.load();
      if (view && Qv_IsCoordOverObject(Qv_ViewHead(view)->handle, event->MouseX, event->MouseY))
        StartBox(self, image.get(), layer, x, y);
    }
  }
  return 2;
}

// ---- options ------------------------------------------------------------------------------

// An entry of a pop-up list: a text showing the label where it stands.
void AddEntry(ULONG list, const char *label) {
  if (const ULONG text = Qv_CreateObject("Text", Qv_SetLabel, label, QvTAG_Done))
    if (!Qv_DoMethod(list, Qv_AddTail, text)) Qv_DisposeObject(text);
}

// A labelled row holding a pop-up list of the entries (texts that outlive
// the list) at `active`, whose choice (the entry's index) is sent to the
// tool as `setter`.
ULONG ChoiceRow(ULONG tool, const Qv_CatalogText &label, const std::vector<const char *> &entries, LONG active,
                ULONG setter, ULONG *list) {
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(label),
                                     Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle, list, Qv_TokenEnd, Qv_TokenEnd,
                                     0);
  if (!*list) return row;
  for (const char *entry : entries) AddEntry(*list, entry);
  if (active >= 0) {
    Qv_QuietSets quiet;
    Qv_DoMethod(*list, Qv_SetActivePage, active);
  }
  Qv_AddNotify(*list, Qv_SetActivePage, Qv_EveryValue, tool, 2, setter, Qv_TriggerValue);
  return row;
}

// Bold or italic pressed: the tool's style from both buttons.
void StylePressed(IPTR user, ULONG, ULONG, IPTR *) {
  Qv_TextToolObject *self = reinterpret_cast<Qv_TextToolObject *>(user);
  ULONG style = self->style & QvTextStyle_Underline;
  if (Qv_DoMethod(self->bold_button, Qv_GetButtonSelected)) style |= QvTextStyle_Bold;
  if (Qv_DoMethod(self->italic_button, Qv_GetButtonSelected)) style |= QvTextStyle_Italic;
  Qv_DoMethod(self->header.Handle, Qv_SetTextToolStyle, style);
}

ULONG StyleRow(Qv_TextToolObject *self) {
  const ULONG row = Qv_CreateObjects(
      0, Qv_TokenHGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextStyle), Qv_TokenChild, "Button",
      Qv_SetButtonToggle, 1, Qv_TokenStoreHandle, &self->bold_button, Qv_TokenLabel,
      Qv_GetCatalogString(kTextBold), Qv_TokenEnd, Qv_TokenChild, "Button", Qv_SetButtonToggle, 1,
      Qv_TokenStoreHandle, &self->italic_button, Qv_TokenLabel, Qv_GetCatalogString(kTextItalic), Qv_TokenEnd,
      Qv_TokenEnd, 0);
  for (ULONG button : {self->bold_button, self->italic_button})
    if (button) Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, StylePressed, IPTR(self));
  return row;
}

// A size chosen from the pop-up is the tool's (and the edited box's), and
// the size slider shows it.
void FixedSizeChosen(IPTR user, ULONG, ULONG, IPTR *) {
  Qv_TextToolObject *self = reinterpret_cast<Qv_TextToolObject *>(user);
  const ULONG index = ULONG(Qv_DoMethod(self->size_list, Qv_GetActivePage));
  if (index >= std::size(kFixedSizes)) return;
  Qv_DoMethod(self->header.Handle, Qv_SetTextToolFontSize, kFixedSizes[index].size);
  if (!self->size_slider) return;
  Qv_QuietSets quiet;
  Qv_DoMethod(self->size_slider, Qv_SetSliderValue, kFixedSizes[index].size);
}

// The size slider with the pop-up of fixed sizes beside it.
ULONG SizeRow(Qv_TextToolObject *self) {
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenChild, "PopUpList", Qv_TokenStoreHandle,
                                     &self->size_list, Qv_TokenEnd, Qv_TokenEnd, 0);
  const ULONG slider = Qv_ToolSliderGroup(self->header.Handle, kTextSize, 4, 400, self->size, Qv_SetTextToolFontSize,
                                          &self->size_slider);
  if (!row) return slider;
  Qv_DoMethod(row, Qv_SetObjectName, IPTR("TextToolSize"));
  if (slider && !Qv_DoMethod(row, Qv_AddHead, slider)) Qv_DisposeObject(slider);
  if (!self->size_list) return row;
  for (const auto &fixed : kFixedSizes) AddEntry(self->size_list, fixed.label);
  Qv_AddCallBackNotify(self->size_list, Qv_SetActivePage, Qv_EveryValue, FixedSizeChosen, IPTR(self));
  return row;
}

// The installed families, asked of fontconfig when the font list is first
// wanted (the tool is chosen, or a family is chosen by its index) rather
// than when the tool is made: the tool is made with the main toolbar,
// before the main window is drawn, and fontconfig's set-up reads dozens of
// files. The list's entries show the names where they stand, so the names
// stay with the tool.
void ListFamilies(Qv_TextToolObject *self) {
  if (self->families_listed) return;
  self->families_listed = true;
  std::vector<std::string> &families = *self->families;
  families = Qv__TextFontFamilies();
  if (!self->font_list) return;
  for (const std::string &family : families) AddEntry(self->font_list, family.c_str());
  const auto face = std::find(families.begin(), families.end(), std::string(self->face));
  if (face == families.end()) return;
  Qv_QuietSets quiet;
  Qv_DoMethod(self->font_list, Qv_SetActivePage, LONG(face - families.begin()));
}

ULONG TextPage(Qv_TextToolObject *self) {
  const ULONG tool = self->header.Handle;
  const ULONG page = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, QvTAG_Done);
  if (!page) return 0;
  const std::vector<const char *> aligns = {Qv_GetCatalogString(kTextLeft), Qv_GetCatalogString(kTextCentre),
                                            Qv_GetCatalogString(kTextRight)};
  const ULONG font_row = ChoiceRow(tool, kTextFont, {}, -1, Qv_SetTextToolFontIndex, &self->font_list);
  if (font_row) Qv_DoMethod(font_row, Qv_SetObjectName, IPTR("TextToolFont"));
  const ULONG members[] = {
      Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(kTextText), QvTAG_Done),
      font_row,
      SizeRow(self),
      StyleRow(self),
      ChoiceRow(tool, kTextAlign, aligns, 0, Qv_SetTextToolAlign, &self->align_list),
      Qv_ToolSliderGroup(tool, kTextAntiAliasing, 1, 4, LONG(self->factor), Qv_SetTextToolAntiAlias,
                         &self->smooth_slider)};
  for (ULONG m : members)
    if (m && !Qv_DoMethod(page, Qv_AddTail, m)) Qv_DisposeObject(m);
  return page;
}

// The position page: the action-point tool's fields at its head.
ULONG PositionPage(Qv_TextToolObject *self) {
  const ULONG page = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenSpaceWidth1, Qv_TokenEnd, 0);
  const ULONG fields = self->action_tool ? ULONG(Qv_DoMethod(self->action_tool, Qv_GetToolOptions)) : 0;
  if (!page) return 0;
  Qv_DoMethod(page, Qv_SetObjectName, IPTR("TextToolPosition"));
  if (fields) Qv_DoMethod(page, Qv_AddHead, fields);
  return page;
}

// The text and position pages, their tabs the two tools' pictures.
ULONG Pages(Qv_TextToolObject *self) {
  const ULONG pages = Qv_CreateObject("Pages", QvTAG_Done);
  if (!pages) return 0;
  Qv_DoMethod(pages, Qv_AddingPageLabels, 1);
  for (const char *picture : {"Data/Images/ToolBar/Text", "Data/Images/ToolBar/Position"})
    if (const ULONG tab = Qv_CreateObject("BitMap", Qv_SetBitMapFileWide, picture, QvTAG_Done))
      if (!Qv_DoMethod(pages, Qv_AddTail, tab)) Qv_DisposeObject(tab);
  Qv_DoMethod(pages, Qv_AddingPageLabels, 0);
  for (const ULONG page : {TextPage(self), PositionPage(self)})
    if (page && !Qv_DoMethod(pages, Qv_AddTail, page)) Qv_DisposeObject(page);
  Qv_DoMethod(pages, Qv_SetActivePage, 0);
  return pages;
}

ULONG OptionsPanel(Qv_TextToolObject *self) {
  const ULONG panel = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_SetGroupFrame, 1,
                                         Qv_TokenVGroup, Qv_SetGroupFrame, 3, Qv_SetGroupBorder, 2,
                                             Qv_SetLabel, "Tool Mode",
                                           Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->mode_rows,
                                             Qv_TokenLabel, "New Text Box", Qv_TokenLabel, "Edit Text Box",
                                           Qv_TokenEnd,
                                         Qv_TokenEnd,
                                         Qv_TokenSpaceSize, 3,
                                       Qv_TokenEnd, 0);
  if (!panel) return 0;
  if (self->mode_rows) {
    Qv_DoMethod(self->mode_rows, Qv_SetObjectName, IPTR("TextToolMode"));
    {
      Qv_QuietSets quiet;
      Qv_DoMethod(self->mode_rows, Qv_SetMutualExcludeActive, QvTextToolMode_New);
    }
    Qv_AddNotify(self->mode_rows, Qv_SetMutualExcludeActive, Qv_EveryValue, self->header.Handle, 2,
                 Qv_SetTextToolMode, Qv_TriggerValue);
  }
  if (const ULONG pages = Pages(self); pages && !Qv_DoMethod(panel, Qv_AddTail, pages)) Qv_DisposeObject(pages);
  return panel;
}

// ---- the class ----------------------------------------------------------------------------

// Editing: the text beam over the box, the frame's shapes round it, the
// cross where a press starts a new box.
ULONG FramePointer(const Qv_TextToolObject *self) {
  if (self->over_box) return kTextBeam;
  const ULONG code = self->action_tool ? ULONG(Qv_DoMethod(self->action_tool, Qv_GetToolPointer)) : 0;
  return code == QvActionPointer_None ? QvToolPointer_Crosshair : code;
}

IPTR DoTextTool(Qv_Object *object, ULONG id, IPTR *args) {
  Qv_TextToolObject *self = Self(object);
  static IPTR zeros[4] = {};
  if (!args) args = zeros;
  switch (id) {
    case Qv_HandleToolInput: return HandleInput(self, ULONG(args[0]), Qv_WordToPtr<const Qv_InputEvent>(args[1]));
    case Qv_GetToolPointer:
      if (self->mode == 1) return FramePointer(self);
      break;
    case Qv_SelectObject:
      ListFamilies(self);
      self->picking = 0;
      Commit(self);
      break;
    case Qv_DeselectObject:
      CancelBox(self);
      self->picking = 0;
      Commit(self);
      if (self->action_tool) Qv_DoMethod(self->action_tool, Qv_DeselectObject, 0);
      break;
    case Qv_SetTextToolMode: return SetMode(self, ULONG(args[0]));
    case Qv_SetTextToolFontSize:
      self->size = std::clamp<LONG>(Qv_WordToLONG(args[0]), 1, Qv_LargestTextSize);
      ApplyToEdited(self, Qv_SetTextActionFontSize, ULONG(self->size));
      return ULONG(self->size);
    case Qv_GetTextToolFontSize: return ULONG(self->size);
    case Qv_SetTextToolFontName:
      if (!args[0]) return 0;
      Qv__CopyActionText(self->face, reinterpret_cast<const char *>(args[0]));
      ApplyToEdited(self, Qv_SetTextActionFontName, reinterpret_cast<IPTR>(self->face));
      return 0;
    case Qv_GetTextToolFontName: return reinterpret_cast<IPTR>(self->face);
    case Qv_SetTextToolAntiAlias:
      self->factor = ULONG(std::clamp<LONG>(Qv_WordToLONG(args[0]), 1, 4));
      ApplyToEdited(self, Qv_SetTextActionAntiAlias, self->factor);
      return self->factor;
    case Qv_SetTextToolStyle:
      self->style = ULONG(args[0]) & 7;
      ApplyToEdited(self, Qv_SetTextActionStyle, self->style);
      return self->style;
    case Qv_SetTextToolAlign:
      self->align = std::min<ULONG>(ULONG(args[0]), QvTextAlign_Right);
      ApplyToEdited(self, Qv_SetTextActionAlign, self->align);
      return self->align;
    case Qv_SetTextToolFontIndex:
      ListFamilies(self);
      if (args[0] < self->families->size())
        Qv_DoMethod(object->Handle, Qv_SetTextToolFontName, self->families->at(size_t(args[0])).c_str());
      return 0;
    case Qv_GetTextToolMode: return self->mode;
    case Qv_GetTextToolEdited: {
      const ULONG edited = self->edited;
      return IsText(edited) ? edited : 0;
    }
    default: break;
  }
  return Qv_DoMethodA(object->SuperHandle, id, args);
}

ULONG MakeRootToolPart(TagItem *) { return Qv_NewRootToolPart(kTextAddText, {"Data/Images/ToolBar/Text"}); }

bool TextTool_Setup(Qv_Object *object, TagItem *) {
  Qv_TextToolObject *self = Self(object);
  self->size = 100, self->factor = 2;
  Qv__CopyActionText(self->face, "DejaVu Sans");
  self->families = new (std::nothrow) std::vector<std::string>();
  if (!self->families) return false;
  self->button = Qv_SetupToolButton(object, false, QvToolPointer_Crosshair);
  if (!self->button) return false;
  // Picks text boxes only, replays the layer after a drag, keeps a box
  // upright as its frame is dragged.
  self->action_tool = Qv_CreateObject("PositionActionTool", QvTAG_Done);
  if (self->action_tool) {
    Qv_DoMethod(self->action_tool, Qv_SetPositionActionToolFlags, QvPositionAction_Redo | QvPositionAction_Pick);
    Qv_DoMethod(self->action_tool, Qv_SetPositionActionToolMode, QvPositionActionMode_Points);
    Qv_DoMethod(self->action_tool, Qv_SetPositionActionToolClass, QvClassID_TextAction);
  }
  Qv_DoMethod(object->SuperHandle, Qv_SetToolOptions, OptionsPanel(self));
  return true;
}

void TextTool_Release(Qv_Object *object) {
  Qv_TextToolObject *self = Self(object);
  CancelBox(self);
  StopTicks(self);
  delete self->families;
  self->families = nullptr;
  // The action-point tool's fields leave the position page and go with it.
  if (const ULONG tool = self->action_tool) {
    self->action_tool = 0;
    const ULONG fields = ULONG(Qv_DoMethod(tool, Qv_GetToolOptions));
    if (const ULONG page = fields ? Qv_GetParentObject(fields) : 0) Qv_DoMethod(page, Qv_Remove, fields);
    Qv_DisposeObject(tool);
  }
}

constexpr qv::ClassInfo kTextToolInfo{.Name = "TextTool",
                                      .Super = "RootTool",
                                      .ClassID = QvClassID_TextTool,
                                      .InstanceSize = sizeof(Qv_TextToolObject),
                                      .Do = DoTextTool,
                                      .Setup = TextTool_Setup,
                                      .Release = TextTool_Release,
                                      .MakeSuper = MakeRootToolPart,
                                      .Credit = "Vellichrome text tool"};
using TextToolClass = qv::ClassOf<kTextToolInfo>;

}  // namespace

ULONG Qv_InitTextToolClass(Qv_GlobalData *gd) { return TextToolClass::Init(gd); }
void Qv_CleanupTextToolClass() { TextToolClass::Cleanup(); }
