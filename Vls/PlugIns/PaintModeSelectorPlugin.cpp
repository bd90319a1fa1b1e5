// The paint-mode selector (see PaintModeSelectorPlugin.h).
#include "Vls/PlugIns/PaintModeSelectorPlugin.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/MenuItem.h"
#include "Qv/PopUp.h"
#include "Qv/Requester.h"
#include "Qv/Root.h"
#include "Qv/Screen.h"
#include "Qv/Space.h"
#include "Qv/StoredText.h"
#include "Qv/Text.h"
#include "Qv/VectorImage.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/PlugIns/classes.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "host/dos/dos.h"
#include "host/graphics/rastport.h"
#include "Vls/PlugIns/PanelThread.h"

namespace {

// Shows the current paint mode on a drop-down button with previous and next arrows, and turns
// choices into the default mode plus a queued step on the active paint layer. Notices from the
// root image and from the panel's own controls arrive through one callback, which locks the panel
// and then the active image before PanelEvent sorts them. Menu choices and arrow steps both end in
// ChooseMode, while notices from the image side only bring the label, default mode and menu list
// up to date. The instance keeps the mode lists, and the menu group holds one of them at a time.
constexpr ULONG kButtonFrame = 19;
constexpr char kUncategorised[] = "(Uncategorised)";
constexpr char kCategorised[] = "(Categorised)";
constexpr LONG kScreenMargin = 50;
constexpr LONG kRowSpacing = 1;  // above and below each menu row
// The mode label keeps one width whatever mode it names, so that the undo
// buttons after it stay where they are (a click meant for one would land on
// another); a name longer than it is shown cut, ending in kCut.
constexpr char kCut[] = "...";

// Header must stay first for the cast in PanelOf. A zero list handle means not restored, and a
// zero notify means not registered; Release tests for both.
struct Qv_PaintModeSelectorPluginObject {
  Qv_Object Header;
  ULONG Categorised, CompleteHDR, CategorisedHDR, Complete;
  ULONG PopUp, ModeLabel, MenuGroup, NextButton, PreviousButton;
  IPTR PaintLayerNotify, ModeNotify;
  // The image depth the menu was last matched to. 24 stands for the ordinary categorised list and
  // any other value for the HDR one.
  ULONG ShownDepth;
  ULONG HeaderHidden;
  ULONG LabelSpace;             // holds the label's one width
  LONG LabelWidth;
  char Label[Qv_ModeNameSize];  // what the mode label shows (kept by pointer)
};

Qv_PaintModeSelectorPluginObject *PanelOf(Qv_Object *obj) {
  return reinterpret_cast<Qv_PaintModeSelectorPluginObject *>(obj);
}

ULONG RestoreList(const char *name) {
  char path[QvMAX_PATH];
  return Qv_GetDataPath(name, path) ? Qv_RestoreObjectFromDisk(path) : 0;
}

// The lists the menu does not show at first, each restored from its file
// when it is first wanted: the panel is made at start, before the main
// window is drawn, and its four lists hold some two thousand entries.
ULONG Restored(ULONG &list, const char *name) {
  // A failed restore leaves the handle at 0, so the next use tries the file again.
  if (!list) list = RestoreList(name);
  return list;
}
ULONG CompleteList(Qv_PaintModeSelectorPluginObject *self) {
  return Restored(self->Complete, "Data/CompleteModeList.QvStr");
}
ULONG CompleteListHDR(Qv_PaintModeSelectorPluginObject *self) {
  return Restored(self->CompleteHDR, "Data/CompleteModeListHDR.QvStr");
}
ULONG CategorisedListHDR(Qv_PaintModeSelectorPluginObject *self) {
  return Restored(self->CategorisedHDR, "Data/ModeListHDR.QvStr");
}

std::vector<ULONG> MembersOf(ULONG list) {
  // The handles are copied out so that callers can count and index them; a zero list gives an
  // empty vector.
  std::vector<ULONG> members;
  for (ULONG m = list ? ULONG(Qv_DoMethod(list, Qv_GetFirstItem)) : 0; m; m = ULONG(Qv_DoMethod(list, Qv_GetNextItem, m)))
    members.push_back(m);
  return members;
}

// A mode the arrows may land on: a MenuItem that does not switch lists.
bool IsMode(ULONG entry) {
  // A null name means the member is not a MenuItem, and an empty one a MenuItem with neither name
  // nor text. Neither can be a mode.
  const char *name = Qv__ModeEntryName(entry);
  return name && name[0] && std::strcmp(name, kUncategorised) != 0 && std::strcmp(name, kCategorised) != 0;
}

// The list the menu group holds in place of the other.
void ShowList(Qv_PaintModeSelectorPluginObject *self, ULONG show) {
  // The other lists leave before the new one enters, so two never stand in the menu together.
  // Lists not restored yet are zero and are skipped.
  for (ULONG list : {self->Categorised, self->CategorisedHDR, self->Complete, self->CompleteHDR})
    if (list && list != show) Qv_DoMethod(self->MenuGroup, Qv_Remove, list);
  // A list that already has a parent stays where it is, so showing the current list again adds
  // nothing.
  if (show && !Qv_GetParentObject(show)) Qv_DoMethod(self->MenuGroup, Qv_AddHead, show);
}

// The text as the label shows it: whole when it fits the label's width,
// else the whole characters that fit before kCut, and kCut.
void FitLabel(Qv_PaintModeSelectorPluginObject *self, const char *text) {
  char *label = self->Label;
  // A null text becomes an empty label, and a text longer than the buffer is cut to fit it before
  // anything is measured.
  std::snprintf(label, sizeof self->Label, "%s", text ? text : "");
  Qv_Font *font = Qv_DefaultFont();
  const size_t length = std::strlen(label);
  // Without a default font nothing can be measured, so the text stays whole.
  if (!font || Qv_FontTextLength(font, label, ULONG(length)) <= self->LabelWidth) return;
  RastPort measure;
  InitRastPort(&measure);
  Qv_SetRastPortFont(&measure, font);
  // The dots' width is set aside first: with a label 100 wide and dots 9 wide, the text may take
  // 91. If nothing is left, kept is 0 and the label is the dots alone.
  const LONG room = self->LabelWidth - Qv_FontTextLength(font, kCut, sizeof kCut - 1);
  size_t kept = room > 0 ? TextFit(&measure, label, UWORD(length), nullptr, nullptr, 1, UWORD(room), 0) : 0;
  // sizeof kCut is 4, the three dots and the terminator, so the copy below always ends inside the
  // buffer. With a 64-byte label, kept would be at most 60 and the copy would fill bytes 60 to 63.
  kept = std::min(kept, sizeof self->Label - sizeof kCut);
  while (kept > 0 && (label[kept] & 0xC0) == 0x80) --kept;  // not inside a UTF-8 character
  std::memcpy(label + kept, kCut, sizeof kCut);
}

// The label is measured again with its text, and its window lays itself
// out again (posted to its thread).
void ShowLabel(Qv_PaintModeSelectorPluginObject *self, const char *label) {
  FitLabel(self, label);
  Qv_DoMethod(self->ModeLabel, Qv_SetLabel, self->Label);
  // A label that is not in a window has no window layout to redo, so only the popup is redrawn.
  if (const ULONG window = Qv_SearchHierachyForClassId(self->ModeLabel, Qv_WindowClassID))
    Qv_DoMethod(window, Qv_RelayoutWindow);
  else
    Qv_DoMethod(self->PopUp, Qv_DrawObject, 0);
}

// The entry becomes the current mode; queued to the paint layer when there is one.
void ChooseMode(Qv_PaintModeSelectorPluginObject *self, ULONG entry, Qv_Image *paintLayer) {
  const char *name = Qv__ModeEntryName(entry);
  // An entry that is not a MenuItem has no name and changes nothing.
  if (!name) return;
  const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetMenuItemText));
  if (Qv_ImageBase) {
    // The default must be set before the step below is queued, because that step carries 0 instead
    // of a name and takes whatever mode is current when it runs.
    Qv_SetDefaultModeName(Qv_ImageBase, name);
    ShowLabel(self, text ? text : name);
    // The layer takes the current mode when its thread comes to it, or
    // with the next step recorded on it if that comes first.
    if (paintLayer) {
      // Marked before queueing, so the mark is already in place when the layer's thread reaches
      // the step.
      Qv_MarkModeChosen(paintLayer);
      Qv_DoAsyncImageMethod(paintLayer, Qv_SetLayerMode, IPTR(0));
    }
  }
}

void ShowCompleteList(Qv_PaintModeSelectorPluginObject *self) {
  Qv_DoMethod(self->PopUp, Qv_DeselectObject);
  const ULONG rows = Qv__ModeMenuRows();
  // Zero rows means the screen or font height is not known; the menu then keeps the list it has.
  if (!rows) return;
  // The list must be shorter than the row count: with 40 rows, 39 entries are shown and 40 bring
  // the warning. CompleteList also fills self->Complete, which the next line uses.
  if (MembersOf(CompleteList(self)).size() < rows) {
    ShowList(self, self->Complete);
    return;
  }
  Qv_MessageBoxA(Qv_GetCatalogString(kTextVellichromeWarning),
                 Qv_GetCatalogString(kTextModeListTooLong),
                 Qv_MessageWarning);
}

void MenuChoice(Qv_PaintModeSelectorPluginObject *self, ULONG entry, Qv_Image *paintLayer) {
  const char *name = Qv__ModeEntryName(entry);
  if (!name) return;
  // The two list-switching entries are caught by name before ChooseMode, which would otherwise
  // make their names the current mode.
  if (std::strcmp(name, kUncategorised) == 0) return ShowCompleteList(self);
  if (std::strcmp(name, kCategorised) == 0) {
    Qv_DoMethod(self->PopUp, Qv_DeselectObject);
    return ShowList(self, self->ShownDepth == 24 ? self->Categorised : CategorisedListHDR(self));
  }
  ChooseMode(self, entry, paintLayer);
}

void Step(Qv_PaintModeSelectorPluginObject *self, int direction, Qv_Image *paintLayer) {
  // Only depths above 32 step through the HDR list; 24, 32 and the case of no layer use the
  // ordinary complete list.
  const bool floatImage = paintLayer && paintLayer->owner && paintLayer->owner->depth > 32;
  const ULONG list = floatImage ? CompleteListHDR(self) : CompleteList(self);
  // Stepping starts from the layer's own mode when there is a layer, and from the default mode
  // otherwise.
  char current[Qv_ModeNameSize];
  if (paintLayer)
    std::snprintf(current, sizeof current, "%s", Qv_NewestModeName(paintLayer));
  else
    Qv_CopyDefaultModeName(Qv_ImageBase, current, sizeof current);
  // The entry is 0 when the current mode is not in the list or the list has no other mode; the
  // press then does nothing.
  if (const ULONG entry = Qv__StepModeList(list, current, direction)) ChooseMode(self, entry, paintLayer);
}

void PaintLayerChanged(Qv_PaintModeSelectorPluginObject *self, Qv_Image *layer, Qv_Image *active) {
  char current[Qv_ModeNameSize];
  Qv_CopyDefaultModeName(Qv_ImageBase, current, sizeof current);
  const char *mode = layer ? Qv_NewestModeName(layer) : "";
  // With no layer, mode is empty, so the default mode and the label stay as they were. The same
  // holds while no default mode is set.
  if (current[0] && mode[0]) {
    Qv_SetDefaultModeName(Qv_ImageBase, mode);
    ShowLabel(self, Qv__FindModeLabel(CompleteList(self), mode));
  }
  // The list is swapped only when the depth changes. Going from 24 to 96 brings in the HDR list,
  // and another image at 96 leaves the menu alone, so a complete list the user opened stays until
  // an image of another depth becomes active.
  if (active && active->depth != self->ShownDepth) {
    ShowList(self, active->depth == 24 ? self->Categorised : CategorisedListHDR(self));
    self->ShownDepth = active->depth;
  }
}

// Whether a notification comes from the root image. A callback is told
// the Root part of the object that fired, not the object notified.
bool FromRootImage(ULONG source) {
  const ULONG root = Qv_RootImageHandle();
  return root && Qv_GetRootPart(source) == Qv_GetRootPart(root);
}

void PanelEvent(Qv_PaintModeSelectorPluginObject *self, ULONG source, ULONG attribute, IPTR *values,
                Qv_Image *active) {
  Qv_Image *paintLayer = active ? active->paint_layer : nullptr;
  // What the value means depends on the attribute: a mode name for Qv_SetLayerMode, an image
  // pointer for Qv_CurrentPaintLayer and a menu entry's handle for Qv_ClosePopUp. Null values read
  // as 0.
  const IPTR value = values ? values[0] : 0;
  // The two root-image attributes registered in Setup are settled before the user-data switch,
  // which is meant for the panel's own controls.
  if (FromRootImage(source) && attribute == Qv_SetLayerMode) {
    const char *name = reinterpret_cast<const char *>(value);
    // Only the label follows here; the default mode is left alone, unlike in PaintLayerChanged.
    if (name && name[0]) ShowLabel(self, Qv__FindModeLabel(CompleteList(self), name));
    return;
  }
  if (FromRootImage(source) && attribute == Qv_CurrentPaintLayer)
    return PaintLayerChanged(self, reinterpret_cast<Qv_Image *>(value), active);
  switch (ULONG(Qv_DoMethod(source, Qv_GetUserData))) {
    case Qv_ModeSelectorMenu:
      // A close that carries 0 changes nothing, because Qv__ModeEntryName answers null for it.
      if (attribute == Qv_ClosePopUp) MenuChoice(self, ULONG(value), paintLayer);
      break;
    // The arrows need no attribute check, since Setup registers them for Qv_ButtonPressed alone.
    case Qv_ModeSelectorNext: Step(self, 1, paintLayer); break;
    case Qv_ModeSelectorPrevious: Step(self, -1, paintLayer); break;
    default: break;
  }
}

// The handle is stored through the pointer as well as returned; Setup adds the returned one to the
// row and checks the stored one.
ULONG MakeArrowButton(const Qv_CatalogText &tip, ULONG userWord, ULONG glyph, ULONG *handle) {
  return Qv_CreateObjects(0,
      Qv_TokenChild, "Button", Qv_SetGroupFrame, kButtonFrame, Qv_SetToolTip, Qv_GetCatalogString(tip),
          Qv_SetUserData, userWord, Qv_TokenStoreHandle, handle,
        Qv_TokenChild, "VectorImage", Qv_SetVectorImageType, glyph, Qv_SetObjectWidth, 9, Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

ULONG MakeSuper(struct TagItem *) {
  return Qv_CreateObject("RootPlugin", Qv_SetPluginTitle, Qv_GetCatalogString(kTextMode),
                         Qv_SetPluginTabImage, "Data/Images/Tabs/ModeOptions", Qv_SetGroupFrame, 0);
}

bool PaintModeSelector_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_PaintModeSelectorPluginObject *self = PanelOf(obj);
  self->Categorised = RestoreList("Data/ModeList.QvStr");
  // Matches the categorised list restored just above, so the first active image of another depth
  // makes PaintLayerChanged swap it.
  self->ShownDepth = 24;
  // Filled before the row is built, because the label control is given this buffer and keeps its
  // pointer.
  std::snprintf(self->Label, sizeof self->Label, "%s", Qv_GetCatalogString(kTextMode));
  self->LabelWidth = Qv_ModeLabelNarrowest;
  // The label shares a vertical group with a Space of zero height. The Space's width reserves the
  // label's room, so a short mode name does not narrow the button, and Qv__SetModeLabelWidth later
  // changes that width.
  const ULONG row = Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetGroupSameHeight, 1, Qv_SetGroupSpacing, 0,
        Qv_TokenChild, "PopUp", Qv_SetPopUpNativeMenu, 1, Qv_SetToolTip, Qv_GetCatalogString(kTextChooseAMode),
            Qv_SetUserData, Qv_ModeSelectorMenu, Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupFrame, kButtonFrame,
            Qv_SetPopUpPos, Qv_PopUpBelowButton, Qv_TokenStoreHandle, &self->PopUp,
          Qv_TokenChild, "VectorImage", Qv_SetVectorImageType, Qv_VectorArrowDown, Qv_SetObjectWidth, 12,
              Qv_SetObjectHeight, 12, Qv_TokenEnd,
          Qv_TokenChild, "VectorImage", Qv_SetVectorImageType, Qv_VectorBlank, Qv_SetObjectWidth, 1,
              Qv_SetObjectHeight, 16, Qv_TokenEnd,
          Qv_TokenVGroup, Qv_SetGroupSpacing, 0,
            Qv_TokenLabel, self->Label, Qv_TokenStoreHandle, &self->ModeLabel,
            Qv_TokenChild, "Space", Qv_SetObjectWidth, self->LabelWidth, Qv_SetObjectHeight, Qv_SpaceFixedZero,
                Qv_TokenStoreHandle, &self->LabelSpace, Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  if (!row || !self->PopUp || !Qv_DoMethod(obj->SuperHandle, Qv_AddTail, row)) return false;
  Qv_DoMethod(self->ModeLabel, Qv_SetTextMode, Qv_TextLeft);
  self->MenuGroup = Qv_CreateObject("Group", Qv_SetGroupFrame, 1);
  if (!self->MenuGroup) return false;
  // Child mode is on for this one add only and goes off straight after. The arrow picture and the
  // label, which belong to the button's face, were added without it.
  Qv_DoMethod(self->PopUp, Qv_SetPopUpChildMode, 1);
  Qv_DoMethod(self->PopUp, Qv_AddTail, self->MenuGroup);
  Qv_DoMethod(self->PopUp, Qv_SetPopUpChildMode, 0);
  // Has to follow the creation of MenuGroup, since ShowList adds the list to it.
  ShowList(self, self->Categorised);
  Qv_DoMethod(row, Qv_AddTail,
              MakeArrowButton(kTextPreviousMode, Qv_ModeSelectorPrevious, Qv_VectorArrowLeft, &self->PreviousButton));
  Qv_DoMethod(row, Qv_AddTail, MakeArrowButton(kTextNextMode, Qv_ModeSelectorNext, Qv_VectorArrowRight, &self->NextButton));
  if (!self->PreviousButton || !self->NextButton) return false;
  // Without a root image the panel still works from its own buttons but does not follow changes
  // made elsewhere.
  if (const ULONG root = Qv_RootImageHandle()) {
    // These two results are kept because the root image is not part of the panel, so Release must
    // take the notices off it. The callback gets the panel's handle, not its pointer, and must
    // lock it before use.
    self->ModeNotify = Qv_AddCallBackNotify(root, Qv_SetLayerMode, Qv_EveryValue, Qv__PaintModeSelectorCallBack, obj->Handle);
    self->PaintLayerNotify =
        Qv_AddCallBackNotify(root, Qv_CurrentPaintLayer, Qv_EveryValue, Qv__PaintModeSelectorCallBack, obj->Handle);
  }
  Qv_AddCallBackNotify(self->PopUp, Qv_ClosePopUp, Qv_EveryValue, Qv__PaintModeSelectorCallBack, obj->Handle);
  for (ULONG button : {self->NextButton, self->PreviousButton})
    Qv_AddCallBackNotify(button, Qv_ButtonPressed, Qv_EveryValue, Qv__PaintModeSelectorCallBack, obj->Handle);
  return true;
}

// The lists belong to the panel whichever the menu shows.
void PaintModeSelector_Release(Qv_Object *obj) {
  Qv_PaintModeSelectorPluginObject *self = PanelOf(obj);
  // The notices come off before the lists are disposed, so a later change of mode or layer does
  // not call into a panel that has lost them.
  if (const ULONG root = Qv_RootImageHandle()) {
    if (self->ModeNotify) Qv_RemoveNotify(root, self->ModeNotify);
    if (self->PaintLayerNotify) Qv_RemoveNotify(root, self->PaintLayerNotify);
  }
  for (ULONG *list : {&self->Complete, &self->Categorised, &self->CompleteHDR, &self->CategorisedHDR}) {
    // Each list leaves the menu group before it is disposed, so the group is not left holding a
    // disposed list.
    if (*list && self->MenuGroup) Qv_DoMethod(self->MenuGroup, Qv_Remove, *list);
    if (*list) Qv_DisposeObject(*list);
    *list = 0;
  }
}

}  // namespace

// Gives null for anything but a MenuItem, the object name when it has one, and otherwise the menu
// text. An entry with no name and the text "Soft" is therefore the mode "Soft". Callers rely on
// null and empty being different answers.
const char *Qv__ModeEntryName(ULONG entry) {
  if (!entry || Qv_GetObjectClassID(entry) != Qv_MenuItemClassID) return nullptr;
  const char *name = Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetObjectName));
  if (name && name[0]) return name;
  const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetMenuItemText));
  return text ? text : "";
}

// The first entry with this name wins; without a match, or when its text is empty, the name itself
// comes back. The result points into the entry or at the caller's own string, so it must be copied
// to be kept, as FitLabel does. The name must not be null.
const char *Qv__FindModeLabel(ULONG list, const char *name) {
  for (ULONG entry : MembersOf(list)) {
    const char *entryName = Qv__ModeEntryName(entry);
    if (!entryName || std::strcmp(entryName, name) != 0) continue;
    const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(entry, Qv_GetMenuItemText));
    return text && text[0] ? text : name;
  }
  return name;
}

ULONG Qv__StepModeList(ULONG list, const char *current, int direction) {
  const std::vector<ULONG> members = MembersOf(list);
  const long count = long(members.size());
  long at = -1;
  // Stops at the first match, so a name listed twice always steps from its first place.
  for (long i = 0; i < count && at < 0; ++i) {
    const char *name = Qv__ModeEntryName(members[size_t(i)]);
    if (name && current && std::strcmp(name, current) == 0) at = i;
  }
  if (at < 0) return 0;
  const long step = direction < 0 ? -1 : 1;
  // Starting at 1 and ending before count visits every other member once and never returns the
  // current entry.
  for (long i = 1; i < count; ++i) {
    // The remainder of a negative number is negative in C++, hence the added count. In a list of
    // 5, stepping back from 0 gives -1, then 4, the last entry. Members that are not modes are
    // passed over.
    const ULONG entry = members[size_t(((at + step * i) % count + count) % count)];
    if (IsMode(entry)) return entry;
  }
  return 0;
}

// Returns the width really kept after clamping, or 0 when the handle cannot be locked or is not a
// selector.
LONG Qv__SetModeLabelWidth(ULONG selector, LONG width) {
  Qv_Object *obj = Qv_LockObjectInstance(selector);
  if (!obj) return 0;
  LONG kept = 0;
  if (obj->Class && obj->Class->ClassID == Qv_PaintModeSelectorPluginClassID) {
    Qv_PaintModeSelectorPluginObject *self = PanelOf(obj);
    // FitLabel reads the new width the next time the label is set.
    kept = self->LabelWidth = std::clamp(width, Qv_ModeLabelNarrowest, Qv_ModeLabelWidest);
    Qv_DoMethod(self->LabelSpace, Qv_SetObjectWidth, kept);
  }
  Qv_UnlockObjectInstance(obj);
  return kept;
}

ULONG Qv__ModeMenuRows() {
  const Qv_GlobalData *gd = Qv_GetGlobalData();
  const Qv_DrawInfo *measure = gd ? gd->MeasureDrawInfo : nullptr;
  const ULONG screen = Qv_ImageBase ? Qv_ImageBase->Screen : 0;
  const LONG height = screen ? LONG(Qv_DoMethod(screen, Qv_GetScreenHeight)) : 0;
  // A height at or below the margin must stop here: the difference would be zero or negative, and
  // a negative one would become a huge count in the unsigned division.
  if (!measure || measure->fontHeight == 0 || height <= kScreenMargin) return 0;
  // For a screen 1080 high and a font 18 high this is 1030 / 20, which gives 51 rows; the part row
  // left over is dropped.
  return ULONG(height - kScreenMargin) / ULONG(LONG(measure->fontHeight) + 2 * kRowSpacing);
}

void Qv__PaintModeSelectorCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values) {
  Qv_Object *obj = Qv_LockObjectInstance(ULONG(panel));
  if (!obj) return;
  // The class is checked before PanelOf's cast, which is valid only for a selector's instance.
  if (obj->Class && obj->Class->ClassID == Qv_PaintModeSelectorPluginClassID) {
    // The shared lock keeps the image held while PanelEvent uses it and its paint layer. With no
    // active image PanelEvent still runs and gets null.
    Qv_Image *active = Qv_LockActiveImageA(QvImageLock_Shared, nullptr);
    PanelEvent(PanelOf(obj), source, attribute, values, active);
    if (active) Qv_UnlockImageA(active, QvImageLock_Shared, nullptr);
  }
  Qv_UnlockObjectInstance(obj);
}

static IPTR Qv_DoPaintModeSelectorPluginClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  switch (id) {
    // Answered here and not passed on, so the row and lists that Setup makes anew are not stored
    // with the panel.
    case Qv_StoreChildObjects: return 1;
    case Qv_AskObjectSize: {
      // In a toolbar row the panel shows without its header; hidden once.
      Qv_PaintModeSelectorPluginObject *self = PanelOf(obj);
      const ULONG parent = Qv_GetParentObject(obj->Handle);
      if (!self->HeaderHidden && parent && Qv_DoMethod(parent, Qv_GetGroupType) == Qv_GroupHorizontal) {
        // Set before the call, so a size request arriving while the header is being hidden would
        // not send it a second time.
        self->HeaderHidden = 1;
        Qv_DoMethod(obj->SuperHandle, Qv_HidePluginHeader);
      }
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    }
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

namespace {

// InstanceSize must cover the whole struct, because PanelOf reaches the fields through the object
// pointer.
constexpr qv::ClassInfo kPaintModeSelectorInfo{.Name = "PaintModeSelectorPlugin",
                                               .Super = "RootPlugin",
                                               .ClassID = Qv_PaintModeSelectorPluginClassID,
                                               .InstanceSize = sizeof(Qv_PaintModeSelectorPluginObject),
                                               .Do = Qv_DoPaintModeSelectorPluginClassMethod,
                                               .Setup = PaintModeSelector_Setup,
                                               .Release = PaintModeSelector_Release,
                                               .MakeSuper = MakeSuper};
using PaintModeSelectorClass = qv::ClassOf<kPaintModeSelectorInfo>;

}  // namespace

ULONG Qv_InitPaintModeSelectorPluginClass(Qv_GlobalData *gd) { return PaintModeSelectorClass::Init(gd); }
void Qv_CleanupPaintModeSelectorPluginClass() { PaintModeSelectorClass::Cleanup(); }
