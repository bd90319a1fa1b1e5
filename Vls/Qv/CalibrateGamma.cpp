// CalibrateGamma: the display-gamma test pattern and the calibration
// requester (see CalibrateGamma.h).
#include "Vls/Qv/CalibrateGamma.h"

#include <algorithm>
#include <cmath>

#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/Group.h"
#include "Qv/Requester.h"
#include "Qv/Space.h"
#include "Qv/ValueProtocol.h"
#include "Qv/Window.h"
#include "Vls/Qv/appclasses.h"
#include "Vls/lib/record/imagebase.h"
#include "host/graphics/rastport.h"

namespace {

// Draws patterns that set a solid frame against a half-lit centre, and turns the level at which
// the two match into display gamma exponents. The requester builds three single-colour patterns, a
// combined one and three sliders, all starting at the levels kept in the image base. A slider's
// notification sets the level on its own pattern and on the combined one, and such a set redraws
// at once. Drawing the combined pattern is what writes the gammas into the image base, so the
// requester saves them beforehand and puts them back unless the user accepts.
constexpr LONG kPatternHeight = 48, kPatternMinWidth = 96;
constexpr ULONG kRed = 0, kGreen = 1, kBlue = 2;

// Header comes first because PatternOf casts the object pointer to this type. Level and the colour
// channels shape a plain pattern's frame; in combined mode Levels takes their place.
struct Qv_CalibrateGammaObject {
  Qv_Object Header;  // Header.SuperHandle: the Space that is drawn on
  LONG Level;
  LONG Red, Green, Blue;          // the full colour's channels
  LONG Levels[3];                 // combined mode: red, green, blue levels
  LONG Mode;
};

using CalibrateAttributes = qv::Attributes<Qv_CalibrateGammaMethods>;

Qv_CalibrateGammaObject *PatternOf(Qv_Object *obj) { return reinterpret_cast<Qv_CalibrateGammaObject *>(obj); }

// Red sits in the lowest byte: Pack(255, 0, 0) is 0x0000FF and Pack(0, 0, 255) is 0xFF0000. The
// channels must already lie in 0 to 255, as nothing is masked here.
ULONG Pack(LONG red, LONG green, LONG blue) { return ULONG(blue) << 16 | ULONG(green) << 8 | ULONG(red); }

// The frame's colour; in combined mode the levels also become the image
// base's display gamma exponents.
ULONG SolidColour(const Qv_CalibrateGammaObject *self) {
  if (self->Mode == Qv_CalibrateCombined) {
    if (Qv_ImageBaseData *base = Qv_ImageBase) {
      for (int c = 0; c < 3; ++c) base->ChannelGamma[c] = Qv__CalibrationGamma(ULONG(self->Levels[c]));
      base->DisplayLUTDirty = 1;
    }
    return Pack(self->Levels[kRed], self->Levels[kGreen], self->Levels[kBlue]);
  }
  // Multiplies before dividing so that the integer division loses little: a channel of 255 at
  // level 127 gives 127, while 127 / 255 taken first would give 0.
  return Pack(self->Red * self->Level / 255, self->Green * self->Level / 255, self->Blue * self->Level / 255);
}

IPTR Draw(Qv_CalibrateGammaObject *self) {
  const ULONG handle = self->Header.Handle;
  auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(handle, Qv_GetObjectBox));
  // Without a laid-out area nothing is drawn, and the image base's gammas are left alone as well.
  if (!box || box->Width <= 0 || box->Height <= 0) return 0;
  // Worked out before the lock, so in combined mode the gammas follow the levels even when there
  // is no drawing context.
  const ULONG solid = SolidColour(self);
  Qv_DrawInfo *di = Qv_LockDrawInfo(handle);
  if (!di) return 0;
  const LONG x = box->X, y = box->Y, w = box->Width, h = box->Height;
  // The area is cut into a 3 by 3 grid whose last column and row take the remainder. A width of
  // 100 gives columns of 33, 33 and 34, a height of 50 gives rows of 16, 16 and 18, so the frame
  // reaches the edges without a gap.
  const LONG w3 = w / 3, h3 = h / 3;
  Qv_FillRectRGB(di, x, y, w, h3, 0, solid);
  Qv_FillRectRGB(di, x, y + h3, w3, h3, 0, solid);
  Qv_FillRectRGB(di, x + 2 * w3, y + h3, w - 2 * w3, h3, 0, solid);
  Qv_FillRectRGB(di, x, y + 2 * h3, w, h - 2 * h3, 0, solid);
  RastPort *rp = di->rp;
  // The checker alternates the full colour and black, half the light of the
  // full colour on average.
  const ULONG full = self->Mode == Qv_CalibrateCombined ? 0xFFFFFF : Pack(self->Red, self->Green, self->Blue);
  // ObtainBestPen wants each channel as a 32-bit fraction, so the byte goes to the top: 0xFF
  // becomes 0xFF000000.
  SetABPenDrMd(rp, ULONG(ObtainBestPen(nullptr, (full & 0xFF) << 24, ((full >> 8) & 0xFF) << 24,
                                       ((full >> 16) & 0xFF) << 24)),
               1, 1);
  // The far corner is inclusive, hence the - 1: with x = 0 and w3 = 33 the centre covers 33 to 65
  // and the right part of the frame starts at 66. An area under 3 pixels either way has no centre.
  if (w3 > 0 && h3 > 0) Qv_FillHatchedRectangle(rp, WORD(x + w3), WORD(y + h3), WORD(x + 2 * w3 - 1), WORD(y + 2 * h3 - 1));
  Qv_UnlockDrawInfo(handle);
  return 0;
}

template <ULONG Id>
IPTR SetLevel(Qv_Object *obj, LONG &field, IPTR word) {
  // The field is passed by reference and read again for the result, so the caller gets the level
  // as stored. Drawing right away is what lets the pattern, and in combined mode the gammas,
  // follow a slider.
  CalibrateAttributes::Set<Id>(obj, field, word, Qv_SetQuiet);
  Draw(PatternOf(obj));
  return qv::ToWord(field);
}

// Does not redraw; the new colour shows the next time the pattern is drawn.
IPTR SetColour(Qv_CalibrateGammaObject *self, IPTR word) {
  const ULONG colour = ULONG(word);
  self->Red = LONG(colour & 0xFF);
  self->Green = LONG((colour >> 8) & 0xFF);
  // The upper half of the word, held to a channel's range.
  self->Blue = LONG(std::min<ULONG>(colour >> 16, 255));
  return 0;
}

// As high as the pattern, as wide as the requester makes it.
ULONG MakeSpace(struct TagItem *) {
  return Qv_CreateObject("Space", Qv_SetObjectHeight, kPatternHeight, Qv_SetSpaceMinWidth, kPatternMinWidth);
}

bool CalibrateGamma_Setup(Qv_Object *obj, struct TagItem *) {
  Qv_CalibrateGammaObject *self = PatternOf(obj);
  // 127 is about half of 255 and stands for an exponent close to 1; with the white colour the
  // object can be drawn before anything is set.
  self->Level = 127;
  self->Red = self->Green = self->Blue = 255;
  for (LONG &level : self->Levels) level = 127;
  return true;
}

IPTR Qv_DoCalibrateGammaClassMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  Qv_CalibrateGammaObject *self = PatternOf(obj);
  static IPTR zeros[1] = {};
  // Lets the setters read args[0] without a check: a call without arguments acts as one with 0.
  if (!args) args = zeros;
  switch (id) {
    case Qv_SetCalibrateColour: return SetColour(self, args[0]);
    case Qv_SetCalibrateLevel: return SetLevel<Qv_SetCalibrateLevel>(obj, self->Level, args[0]);
    case Qv_GetCalibrateLevel: return qv::ToWord(self->Level);
    case Qv_SetCalibrateRedLevel: return SetLevel<Qv_SetCalibrateRedLevel>(obj, self->Levels[kRed], args[0]);
    case Qv_SetCalibrateGreenLevel: return SetLevel<Qv_SetCalibrateGreenLevel>(obj, self->Levels[kGreen], args[0]);
    case Qv_SetCalibrateBlueLevel: return SetLevel<Qv_SetCalibrateBlueLevel>(obj, self->Levels[kBlue], args[0]);
    case Qv_SetCalibrateMode:
      // Unlike the level setters this one does not redraw, so a change of mode shows at the next
      // draw.
      CalibrateAttributes::Set<Qv_SetCalibrateMode>(obj, self->Mode, args[0], Qv_SetQuiet);
      return 0;
    case Qv_DrawObject: return Draw(self);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// The class is registered under Group, but MakeSuper supplies a Space, so methods the dispatcher
// passes on reach that Space.
constexpr qv::ClassInfo kCalibrateGammaInfo{.Name = "CalibrateGamma",
                                            .Super = "Group",
                                            .ClassID = Qv_CalibrateGammaClassID,
                                            .InstanceSize = sizeof(Qv_CalibrateGammaObject),
                                            .Do = Qv_DoCalibrateGammaClassMethod,
                                            .Methods = Qv_CalibrateGammaMethods,
                                            .Setup = CalibrateGamma_Setup,
                                            .MakeSuper = MakeSpace};
using CalibrateGammaClass = qv::ClassOf<kCalibrateGammaInfo>;

// ---- the requester ----------------------------------------------------------

constexpr char kTitle[] = "Calibrate Display";
constexpr LONG kDefaultWidth = 120;
constexpr ULONG kGeometryId = Qv_CalibrateGammaClassID;
// Indexed by kRed, kGreen and kBlue, as is the table of ids below; red is 0x0000FF because colours
// here keep red in the low byte.
constexpr ULONG kChannelColours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
constexpr ULONG kCombinedLevelIds[3] = {Qv_SetCalibrateRedLevel, Qv_SetCalibrateGreenLevel, Qv_SetCalibrateBlueLevel};

// The root owns the other objects, so disposing it is enough. The remaining handles serve for
// wiring the sliders and reading them back.
struct CalibrationTree {
  ULONG root = 0;
  ULONG patterns[3] = {}, sliders[3] = {}, combined = 0;
};

// One channel's pattern and slider at the remembered level.
#define QV_CALIBRATION_ROW(c)                                                                           \
  Qv_TokenChild, "CalibrateGamma", Qv_SetCalibrateColour, kChannelColours[c], Qv_SetCalibrateLevel,     \
      levels[c], Qv_TokenStoreHandle, &tree.patterns[c], Qv_TokenEnd,                                    \
  Qv_TokenChild, "SimpleSlider", Qv_SetSliderMin, 0, Qv_SetSliderMax, 255, Qv_SetSliderValue, levels[c], \
      Qv_SetSliderFormat, "%ld", Qv_TokenStoreHandle, &tree.sliders[c], Qv_TokenEnd

// Patterns and sliders take their first values from the same array, so they agree before any
// slider has moved.
CalibrationTree BuildTree(const ULONG levels[3]) {
  CalibrationTree tree;
  tree.root = Qv_CreateObjects(0,
      Qv_TokenVGroup, Qv_SetGroupSpacing, Qv_GetGlobalData()->DialogBorder,
        QV_CALIBRATION_ROW(kRed), QV_CALIBRATION_ROW(kGreen), QV_CALIBRATION_ROW(kBlue),
        Qv_TokenChild, "CalibrateGamma", Qv_SetCalibrateColour, 0xFFFFFF, Qv_SetCalibrateMode, Qv_CalibrateCombined,
          Qv_SetCalibrateRedLevel, levels[kRed], Qv_SetCalibrateGreenLevel, levels[kGreen],
          Qv_SetCalibrateBlueLevel, levels[kBlue], Qv_TokenStoreHandle, &tree.combined, Qv_TokenEnd,
      Qv_TokenEnd, 0);
  return tree;
}
#undef QV_CALIBRATION_ROW

// A single missing part makes the tree unusable, since each pattern and slider is wired up by its
// handle.
bool Complete(const CalibrationTree &tree) {
  if (!tree.root || !tree.combined) return false;
  for (int c = 0; c < 3; ++c)
    if (!tree.patterns[c] || !tree.sliders[c]) return false;
  return true;
}

}  // namespace

float Qv__CalibrationGamma(ULONG level) {
  // The upper limit keeps the exponent from falling below 0. The result g solves 0.5^g = level /
  // 255: level 127 gives about 1.01, level 64 about 1.99, and level 0, taken as 1, about 7.99.
  const double share = double(std::clamp<ULONG>(level, 1, 255)) / 255.0;
  return float(std::log(share) / std::log(0.5));
}

ULONG Qv_ShowCalibrateGammaRequestor() {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return 0;
  float kept[3];
  // Taken before the tree exists, because drawing the combined pattern overwrites these values.
  std::copy(base->ChannelGamma, base->ChannelGamma + 3, kept);
  CalibrationTree tree = BuildTree(base->CalibrationLevel);
  if (!Complete(tree)) {
    Qv_DisposeObject(tree.root);
    return 0;
  }
  // A slider's value goes to two targets: its own pattern and the matching channel of the combined
  // one. The 2 counts the message's words, the method id and the value that Qv_TriggerValue stands
  // for.
  for (int c = 0; c < 3; ++c) {
    Qv_AddNotify(tree.sliders[c], Qv_SetSliderValue, Qv_EveryValue, tree.patterns[c], 2, Qv_SetCalibrateLevel,
                 Qv_TriggerValue);
    Qv_AddNotify(tree.sliders[c], Qv_SetSliderValue, Qv_EveryValue, tree.combined, 2, kCombinedLevelIds[c],
                 Qv_TriggerValue);
  }
  const ULONG ok = Qv_ShowRequester(kTitle, tree.root, 0, base->Screen, 0, Qv_SetWindowDefaultW, kDefaultWidth,
                                    Qv_SetWindowID, kGeometryId, QvTAG_Done);
  // On acceptance the gammas are already in place from the last combined draw, so only the slider
  // levels are stored for the next time.
  if (ok) {
    for (int c = 0; c < 3; ++c)
      base->CalibrationLevel[c] = ULONG(std::clamp<LONG>(Qv_WordToLONG(Qv_DoMethod(tree.sliders[c], Qv_GetSliderValue)), 0, 255));
  } else {
    std::copy(kept, kept + 3, base->ChannelGamma);
  }
  // Needed in both cases: after a cancel the display tables may still reflect the gammas tried
  // out, and must be rebuilt from the restored ones.
  base->DisplayLUTDirty = 1;
  // Comes after the slider values have been read, since the sliders go with the root.
  Qv_DisposeObject(tree.root);
  return ok;
}

ULONG Qv_InitCalibrateGammaClass(Qv_GlobalData *gd) { return CalibrateGammaClass::Init(gd); }
void Qv_CleanupCalibrateGammaClass() { CalibrateGammaClass::Cleanup(); }
