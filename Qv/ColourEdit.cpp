// ColourEdit: the colour editor (see ColourEdit.h, which declares its
// methods).
#include "Qv/ColourEdit.h"
#include "Qv/FloatColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Qv/ColourBox.h"
#include "Qv/ColourModel.h"
#include "Qv/ColourSpace.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Qv/classes.h"
#include "Qv/main.h"
#include "host/windows/idcmp.h"

namespace {

// Keeps one colour as 8-bit RGB, as HSV and as floats, and shows it in a swatch, colour fields and
// text entries. A user's change in a part comes back as a notification that the dispatcher turns
// into a call for that kind of entry, and these calls lead to SetRGB or SetFloat. Those two store
// the colour, notify listeners and write it back to the parts. Writing to a part can set off its
// notification again, so such writes happen while the Busy counter is raised, which stops the
// echo. Setup must build the parts before it wires them or shows a colour.
constexpr int kFields = 5;
// The position in this list is also the index into Tabs and Fields and the page number in
// FieldPages, so the order ties all four together.
const char *const kFieldKinds[kFields] = {"HSV", "HSV2", "HK", "HW", "SV"};

// StoreRGB keeps the 8-bit and HSV values in step, while the floats are set by its callers. Header
// must stay first, because EditOf casts the object pointer to this type.
struct Qv_ColourEditObject {
  Qv_Object Header;
  ULONG Swatch;
  ULONG Fields[kFields];   // the large fields, pages of FieldPages
  ULONG Tabs[kFields];     // the small fields that choose the page
  ULONG FieldPages;        // stacked group of the large fields
  ULONG TabRow;
  ULONG Bytes[3];          // 8-bit R, G, B fields
  ULONG Floats[3];         // float R, G, B fields (percent)
  ULONG HSVFields[3];
  ULONG Html;
  ULONG EntryPages;        // stacked: 8-bit entries, float entries
  UWORD Red, Green, Blue;
  // Hue runs from 0 to 359, saturation and value from 0 to 255.
  UWORD Hue, Saturation, Value;
  WORD Busy;               // while above 0 the parts are not heard
  UWORD Flags;
  // 1.0 is full intensity and shows as 100 percent. Values are not clamped, so an entry of 150 is
  // kept as 1.5.
  float FloatRGB[3];
  float Gamma, Scale;
};

using ColourEditAttributes = qv::Attributes<Qv_ColourEditMethods>;

Qv_ColourEditObject *EditOf(Qv_Object *obj) { return reinterpret_cast<Qv_ColourEditObject *>(obj); }

ULONG ColourOf(const Qv_ColourEditObject *self) { return Qv_RGBToColourWord(self->Red, self->Green, self->Blue); }

bool FloatMode(const Qv_ColourEditObject *self) { return self->Flags & Qv_ColourEditFloat; }

// Method results are integer words; a plain conversion to one would lose the fraction.
IPTR FloatWord(float value) { return Qv_FloatToULONG(value); }

// A busy bracket: the parts changed inside are not heard.
struct Busy {
  // A counter and not a flag, because brackets nest: ShowParts calls ShowFloats, and the end of
  // the inner bracket must not let the parts be heard while the outer one is still writing.
  explicit Busy(Qv_ColourEditObject *self) : self(self) { ++self->Busy; }
  ~Busy() { --self->Busy; }
  Qv_ColourEditObject *self;
};

void SetFloatText(ULONG field, float percent) {
  char text[32];
  // "%g" keeps six significant digits and drops trailing zeros: 50 gives "50", and 128 / 255 as a
  // percentage gives "50.1961". The text is therefore rounded, while FloatRGB keeps the full
  // value.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(percent));
  Qv_DoMethod(field, Qv_SetStringEditText, text);
}

void ShowFloats(Qv_ColourEditObject *self) {
  Busy busy(self);
  for (int i = 0; i < 3; ++i) SetFloatText(self->Floats[i], self->FloatRGB[i] * 100);
}

void ShowParts(Qv_ColourEditObject *self) {
  Busy busy(self);
  // Copied before the loop because SetByte stores a component even while Busy is raised, so a
  // field reporting back could otherwise change the values still to be shown.
  const UWORD bytes[3] = {self->Red, self->Green, self->Blue};
  const UWORD hsv[3] = {self->Hue, self->Saturation, self->Value};
  for (int i = 0; i < 3; ++i) {
    Qv_DoMethod(self->Bytes[i], Qv_SetNumericValue, bytes[i]);
    Qv_DoMethod(self->HSVFields[i], Qv_SetNumericValue, hsv[i]);
  }
  ShowFloats(self);
  const ULONG colour = ColourOf(self);
  Qv_DoMethod(self->Swatch, Qv_SetColourBoxRGB, colour);
  for (int i = 0; i < kFields; ++i) {
    Qv_DoMethod(self->Fields[i], Qv_SetColourSpaceRGB, colour);
    Qv_DoMethod(self->Tabs[i], Qv_SetColourSpaceRGB, colour);
  }
  // Room for the seven characters the HTML entry admits and the terminator.
  char html[8];
  Qv_FormatHTMLColour(colour, html);
  Qv_DoMethod(self->Html, Qv_SetStringEditText, html);
}

// Replaces RGB and HSV together and notifies nobody. It leaves FloatRGB alone because DeriveShown
// calls it with a colour computed from the floats, which must not be replaced by their rounded
// form.
void StoreRGB(Qv_ColourEditObject *self, ULONG colour) {
  // Only the 24 colour bits: a word's high bits never reach the blue channel.
  const Qv_RGB8 c = Qv_ColourWordToRGB(colour);
  self->Red = static_cast<UWORD>(c.r), self->Green = static_cast<UWORD>(c.g), self->Blue = static_cast<UWORD>(c.b);
  const Qv_HSV hsv = Qv_RGBToHSV(c.r, c.g, c.b);
  self->Hue = static_cast<UWORD>(hsv.h), self->Saturation = static_cast<UWORD>(hsv.s);
  self->Value = static_cast<UWORD>(hsv.v);
}

// Sends the floats packed in the five words that Qv_SetColourEditFloat itself takes, so a listener
// can hand them on to that method as they are.
void FireFloat(Qv_ColourEditObject *self) {
  const Qv_FloatColourWords w = Qv_PackFloatColour(self->FloatRGB[0], self->FloatRGB[1], self->FloatRGB[2]);
  Qv_DoNotify(self->Header.Handle, Qv_SetColourEditFloat, w.word[0], w.word[1], w.word[2], w.word[3], w.word[4]);
}

// Sets the colour from an 8-bit word and returns it as stored, without the high bits. The mode
// decides which of the two notifications goes out, never both.
IPTR SetRGB(Qv_ColourEditObject *self, ULONG colour) {
  StoreRGB(self, colour);
  // Plain quotients without gamma or scale: 51 becomes 0.2 and 255 becomes 1.0.
  self->FloatRGB[0] = self->Red / 255.0f;
  self->FloatRGB[1] = self->Green / 255.0f;
  self->FloatRGB[2] = self->Blue / 255.0f;
  // While busy the colour is stored but neither announced nor shown; Setup uses this for the first
  // colour.
  if (self->Busy > 0) return ColourOf(self);
  if (FloatMode(self)) FireFloat(self);
  else Qv_DoNotify(self->Header.Handle, Qv_SetColourEditRGB, ColourOf(self));
  // Shown after the notification and from the fields as they then stand, so a colour that a
  // listener sets in the meantime is the one the parts end up with.
  ShowParts(self);
  return ColourOf(self);
}

// The 8-bit colour shown for the float colour, through gamma and scale.
void DeriveShown(Qv_ColourEditObject *self) {
  const ULONG shown = Qv_RGBToColourWord(Qv_FloatToShown8(self->FloatRGB[0], self->Gamma, self->Scale),
                                         Qv_FloatToShown8(self->FloatRGB[1], self->Gamma, self->Scale),
                                         Qv_FloatToShown8(self->FloatRGB[2], self->Gamma, self->Scale));
  StoreRGB(self, shown);
  // Without the bracket, a large field's notification would come back through FieldPicked and
  // replace the floats with values converted from the 8-bit colour.
  Busy busy(self);
  Qv_DoMethod(self->Swatch, Qv_SetColourBoxRGB, shown);
  for (int i = 0; i < kFields; ++i) Qv_DoMethod(self->Fields[i], Qv_SetColourSpaceRGB, shown);
}

// Sets the colour from floats and announces it in float form whatever the mode. Unlike SetRGB it
// stores nothing while busy. The shown colour is derived before the notification, so that a
// listener asking for the 8-bit colour gets the new one.
IPTR SetFloat(Qv_ColourEditObject *self, float r, float g, float b) {
  if (self->Busy > 0) return 0;
  self->FloatRGB[0] = r, self->FloatRGB[1] = g, self->FloatRGB[2] = b;
  DeriveShown(self);
  FireFloat(self);
  ShowFloats(self);
  return 0;
}

// Takes one 8-bit component and lets SetRGB bring the HSV and float forms into line. The value is
// signed, so -5 becomes 0 and 300 becomes 255.
IPTR SetByte(Qv_ColourEditObject *self, int index, LONG value) {
  UWORD *components[3] = {&self->Red, &self->Green, &self->Blue};
  *components[index] = static_cast<UWORD>(std::clamp<LONG>(value, 0, 255));
  if (self->Busy > 0) return 0;
  return SetRGB(self, ColourOf(self));
}

IPTR SetHSVPart(Qv_ColourEditObject *self, int index, LONG value) {
  // Checked before anything is written, so values that ShowParts puts into the HSV fields do not
  // come back into the stored ones.
  if (self->Busy > 0) return 0;
  UWORD *parts[3] = {&self->Hue, &self->Saturation, &self->Value};
  *parts[index] = static_cast<UWORD>(std::clamp<LONG>(value, 0, index == 0 ? 359 : 255));
  // Kept aside because SetRGB recomputes HSV from the RGB colour. With hue 200, saturation 0 and
  // value 128 the colour is a grey, which carries no hue, so the 200 could not be recovered from
  // it.
  const UWORD entered[3] = {self->Hue, self->Saturation, self->Value};
  const Qv_RGB8 c = Qv_HSVToRGB(entered[0], entered[1], entered[2]);
  SetRGB(self, Qv_RGBToColourWord(c.r, c.g, c.b));
  // The way back from RGB may differ: the values stay as entered.
  self->Hue = entered[0], self->Saturation = entered[1], self->Value = entered[2];
  // SetRGB has already put the recomputed values into the fields, so the entered ones are written
  // over them, again unheard.
  Busy busy(self);
  for (int i = 0; i < 3; ++i) Qv_DoMethod(self->HSVFields[i], Qv_SetNumericValue, entered[i]);
  return 0;
}

IPTR SetHtml(Qv_ColourEditObject *self, const char *text) {
  // Has no value until the parse succeeds. Text that is not a colour, such as a half-typed one,
  // returns before it is read and changes nothing.
  ULONG colour;
  if (self->Busy > 0 || !Qv_ParseHTMLColour(text, &colour)) return 0;
  return SetRGB(self, colour);
}

// While the editor shows its own floats it hears nothing back: the text of
// a field must not overwrite the shown 8-bit colour with an ungamma'd one.
IPTR SetFloatPart(Qv_ColourEditObject *self, int index, const char *text) {
  if (!text || self->Busy > 0) return 0;
  char *end = nullptr;
  const double percent = std::strtod(text, &end);
  // strtod leaves end at the start when it finds no number, and it accepts "inf" and "nan", which
  // are turned away here. Trailing characters are ignored, so "12.5x" counts as 12.5.
  if (end == text || !std::isfinite(percent)) return 0;
  // The entry is a percentage: 50 is stored as 0.5.
  self->FloatRGB[index] = static_cast<float>(percent * 0.01);
  UWORD *components[3] = {&self->Red, &self->Green, &self->Blue};
  *components[index] = static_cast<UWORD>(std::clamp<double>(self->FloatRGB[index] * 255.0, 0, 255));
  // The other two components go along unchanged, so one edited field produces one complete colour
  // and one notification.
  return SetFloat(self, self->FloatRGB[0], self->FloatRGB[1], self->FloatRGB[2]);
}

// Takes a colour picked in a large field. In float mode the field shows a colour that has been
// through gamma and scale, so the pick is converted back through both; SetRGB would take it as a
// plain fraction of 255.
IPTR FieldPicked(Qv_ColourEditObject *self, ULONG colour) {
  if (self->Busy > 0) return 0;
  if (!FloatMode(self)) return SetRGB(self, colour);
  const Qv_RGB8 c = Qv_ColourWordToRGB(colour);
  return SetFloat(self, Qv_Shown8ToFloat(c.r, self->Gamma, self->Scale),
                  Qv_Shown8ToFloat(c.g, self->Gamma, self->Scale), Qv_Shown8ToFloat(c.b, self->Gamma, self->Scale));
}

IPTR SetFlags(Qv_ColourEditObject *self, IPTR flags) {
  ColourEditAttributes::Set<Qv_SetColourEditFlags>(&self->Header, self->Flags, flags, 0, [self] {
    // Page 0 holds the 8-bit, HSV and HTML entries and page 1 the floats, in the order Build adds
    // them. The colour itself does not change with the mode.
    Qv_DoMethod(self->EntryPages, Qv_SetActivePage, FloatMode(self) ? 1 : 0);
  });
  return self->Flags;
}

IPTR ShowPages(Qv_ColourEditObject *self, bool show) {
  for (ULONG part : {self->TabRow, self->FieldPages}) Qv_DoMethod(part, show ? Qv_ShowObject : Qv_HideObject);
  // Laid out once, after both parts have changed, so that no layout is made with just one of them
  // shown.
  Qv_RelayoutAndRedrawObject(self->Header.Handle);
  return 0;
}

// A press on one of the small fields shows its large field.
IPTR HandleInput(Qv_ColourEditObject *self, IPTR *args) {
  const auto *event = Qv_WordToPtr<Qv_InputEvent>(args[0]);
  // A press on a small field is answered with 1 and does not reach the superclass; other events,
  // and a null one, are passed on.
  if (event && event->Class == QvIDCMP_MouseButtons && event->Code == QvCODE_LeftButtonDown) {
    for (int i = 0; i < kFields; ++i) {
      if (Qv_IsCoordOverObject(self->Tabs[i], event->MouseX, event->MouseY)) {
        Qv_DoMethod(self->FieldPages, Qv_SetActivePage, i);
        return 1;
      }
    }
  }
  return Qv_DoMethodA(self->Header.SuperHandle, Qv_HandleIDCMP, args);
}

// Makes a row of three labelled entries and returns its group, which the caller still has to add
// to a parent. The entry handles are written into the caller's array while the group is built.
ULONG NumberRow(const char *const labels[3], ULONG fields[3]) {
  return Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetGroupSpacing, 4,
        Qv_TokenFreeLabel, labels[0], Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &fields[0], Qv_TokenEnd,
        Qv_TokenFreeLabel, labels[1], Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &fields[1], Qv_TokenEnd,
        Qv_TokenFreeLabel, labels[2], Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &fields[2], Qv_TokenEnd,
      Qv_TokenEnd, 0);
}

// Makes the parts and adds them to the group the object is built on, top to bottom: small fields,
// large fields, swatch, entries. Returns false when a checked part is missing, which makes Setup
// fail.
bool Build(Qv_ColourEditObject *self) {
  const ULONG part = self->Header.SuperHandle;
  self->TabRow = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupHorizontal, Qv_SetGroupSpacing, 2);
  self->FieldPages = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupStacked);
  for (int i = 0; i < kFields; ++i) {
    // Small field i and large field i are made in the same pass, so a press on one can select the
    // page of the other by its index.
    self->Tabs[i] = Qv_AddObject(self->TabRow, "ColourSpace", Qv_SetColourSpaceKind, kFieldKinds[i],
                                 Qv_SetObjectHeight, 16, Qv_HideColourSpaceMarker, 0);
    self->Fields[i] = Qv_AddObject(self->FieldPages, "ColourSpace", Qv_SetColourSpaceKind, kFieldKinds[i]);
  }
  Qv_DoMethod(self->FieldPages, Qv_SetActivePage, 0);
  self->Swatch = Qv_CreateObject("ColourBox", Qv_SetColourBoxHeight, 20);
  const char *const rgb[3] = {"R", "G", "B"}, *const hsv[3] = {"H", "S", "V"};
  const ULONG bytes = NumberRow(rgb, self->Bytes), hsvRow = NumberRow(hsv, self->HSVFields);
  const ULONG floats = NumberRow(rgb, self->Floats);
  for (ULONG f : self->Floats) Qv_DoMethod(f, Qv_SetStringEditFlags, 0);  // decimal text, not whole numbers
  const ULONG htmlRow = Qv_CreateObjects(0,
      Qv_TokenHGroup, Qv_SetGroupSpacing, 4, Qv_TokenFreeLabel, "HTML",
        Qv_TokenStringEdit, Qv_SetStringEditMaxChars, 7, Qv_SetStringEditText, "#", Qv_TokenStoreHandle, &self->Html,
        Qv_TokenEnd,
      Qv_TokenEnd, 0);
  const ULONG bytePage = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupSpacing, 2);
  for (ULONG row : {bytes, hsvRow, htmlRow}) Qv_DoMethod(bytePage, Qv_AddTail, row);
  self->EntryPages = Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupStacked);
  // The order of these two additions fixes the page numbers that SetFlags uses.
  Qv_DoMethod(self->EntryPages, Qv_AddTail, bytePage);
  Qv_DoMethod(self->EntryPages, Qv_AddTail, floats);
  Qv_DoMethod(self->EntryPages, Qv_SetActivePage, 0);
  for (ULONG member : {self->TabRow, self->FieldPages, self->Swatch, self->EntryPages}) {
    if (!member || !Qv_DoMethod(part, Qv_AddTail, member)) {
      Qv_DisposeObject(member);
      return false;
    }
  }
  // These handles arrive through Qv_TokenStoreHandle and not as a return value, so the check on
  // the groups above does not cover them.
  for (ULONG f : {self->Bytes[0], self->Bytes[1], self->Bytes[2], self->HSVFields[0], self->HSVFields[1],
                  self->HSVFields[2], self->Floats[0], self->Floats[1], self->Floats[2], self->Html}) {
    if (!f) return false;
  }
  return true;
}

// Makes each entry report its new value to the editor under a method id of its own. The ids of a
// trio must be consecutive: i = 1 sends Qv_ColourEditGreenChanged, and the dispatcher subtracts
// the red id to get 1 back.
void Wire(Qv_ColourEditObject *self) {
  const ULONG me = self->Header.Handle;
  for (int i = 0; i < 3; ++i) {
    Qv_AddNotify(self->Bytes[i], Qv_SetNumericValue, Qv_EveryValue, me, 2, Qv_ColourEditRedChanged + i,
                 Qv_TriggerValue);
    Qv_AddNotify(self->HSVFields[i], Qv_SetNumericValue, Qv_EveryValue, me, 2, Qv_ColourEditHueChanged + i,
                 Qv_TriggerValue);
    Qv_AddNotify(self->Floats[i], Qv_SetStringEditText, Qv_EveryValue, me, 2, Qv_ColourEditFloatRedChanged + i,
                 Qv_TriggerValue);
  }
  Qv_AddNotify(self->Html, Qv_SetStringEditText, Qv_EveryValue, me, 2, Qv_ColourEditHTMLChanged, Qv_TriggerValue);
  // Only the large fields report colours; the small ones just choose a page. The editor receives
  // the field's own method id, which the dispatcher sends to FieldPicked.
  for (ULONG field : self->Fields) {
    Qv_AddNotify(field, Qv_SetColourSpaceRGB, Qv_EveryValue, me, 2, Qv_SetColourSpaceRGB, Qv_TriggerValue);
  }
}

// The group made here becomes the object's SuperHandle, to which Build adds the parts and the
// dispatcher passes the methods it does not handle.
ULONG MakeColourEditPart(TagItem *) {
  return Qv_CreateObject("Group", Qv_SetGroupType, Qv_GroupVertical, Qv_SetGroupSpacing, 4);
}

bool ColourEdit_Setup(Qv_Object *obj, TagItem *) {
  Qv_ColourEditObject *self = EditOf(obj);
  if (!Build(self)) return false;
  self->Gamma = 1.0f / 2.2f;
  self->Scale = 1.0f;
  Wire(self);
  ++self->Busy;  // the first values are shown, not announced
  // With Busy raised this only stores black in all three forms and returns. The wiring is already
  // in place, so ShowParts raises its own bracket to fill the parts unheard.
  SetRGB(self, 0);
  --self->Busy;
  ShowParts(self);
  return true;
}

IPTR Qv_DoColourEditClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_ColourEditObject *self = EditOf(obj);
  switch (id) {
    case Qv_SetColourEditRGB: return SetRGB(self, static_cast<ULONG>(args[0]));
    case Qv_GetColourEditRGB: return ColourOf(self);
    case Qv_SetColourEditFloat: {
      float rgb[3];
      Qv_UnpackFloatColour(args, rgb);
      return SetFloat(self, rgb[0], rgb[1], rgb[2]);
    }
    // An index above 2 is read as 2, the blue component, so the access stays inside the array.
    case Qv_GetColourEditFloat: return FloatWord(self->FloatRGB[std::min<IPTR>(args[0], 2)]);
    case Qv_SetColourEditFlags: return SetFlags(self, args[0]);
    case Qv_GetColourEditFlags: return self->Flags;
    case Qv_SetColourEditGamma:
      // A new gamma leaves the floats as they are and recomputes the 8-bit colour shown for them,
      // without announcing a new colour. The scale below works the same way.
      ColourEditAttributes::Set<Qv_SetColourEditGamma>(obj, self->Gamma, args[0], 0, [self] { DeriveShown(self); });
      return FloatWord(self->Gamma);
    case Qv_GetColourEditGamma: return FloatWord(self->Gamma);
    case Qv_SetColourEditScale:
      ColourEditAttributes::Set<Qv_SetColourEditScale>(obj, self->Scale, args[0], 0, [self] { DeriveShown(self); });
      return FloatWord(self->Scale);
    case Qv_GetColourEditScale: return FloatWord(self->Scale);
    case Qv_ColourEditRedChanged:
    case Qv_ColourEditGreenChanged:
    case Qv_ColourEditBlueChanged:
      // The distance from the first id of the trio is the component index, here and in the two
      // trios below.
      return SetByte(self, static_cast<int>(id - Qv_ColourEditRedChanged), Qv_WordToLONG(args[0]));
    case Qv_ColourEditHueChanged:
    case Qv_ColourEditSaturationChanged:
    case Qv_ColourEditValueChanged:
      return SetHSVPart(self, static_cast<int>(id - Qv_ColourEditHueChanged), Qv_WordToLONG(args[0]));
    case Qv_ColourEditHTMLChanged: return SetHtml(self, Qv_WordToPtr<const char>(args[0]));
    case Qv_ColourEditFloatRedChanged:
    case Qv_ColourEditFloatGreenChanged:
    case Qv_ColourEditFloatBlueChanged:
      return SetFloatPart(self, static_cast<int>(id - Qv_ColourEditFloatRedChanged),
                          Qv_WordToPtr<const char>(args[0]));
    case Qv_SetColourSpaceRGB: return FieldPicked(self, static_cast<ULONG>(args[0]));
    case Qv_ShowColourEditPages: return ShowPages(self, true);
    case Qv_HideColourEditPages: return ShowPages(self, false);
    case Qv_SetContinuousNotify:
      for (ULONG f : self->Bytes) Qv_DoMethodA(f, id, args);
      return 0;
    case Qv_HandleIDCMP: return HandleInput(self, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

}  // namespace

namespace {
// Setup relies on the group from MakeSuper being in the object's header already.
constexpr qv::ClassInfo kColourEditInfo{.Name = "ColourEdit",
                                        .Super = "Group",
                                        .ClassID = Qv_ColourEditClassID,
                                        .InstanceSize = sizeof(Qv_ColourEditObject),
                                        .Do = Qv_DoColourEditClassMethod,
                                        .Methods = Qv_ColourEditMethods,
                                        .Setup = ColourEdit_Setup,
                                        .MakeSuper = MakeColourEditPart};
using ColourEditClass = qv::ClassOf<kColourEditInfo>;
}  // namespace

ULONG Qv_InitColourEditClass(Qv_GlobalData *gd) { return ColourEditClass::Init(gd); }
void Qv_CleanupColourEditClass() { ColourEditClass::Cleanup(); }
