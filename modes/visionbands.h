// The multiple-vision modes: DoubleVisionMode (2 copies), TripleVisionMode
// (3), QuadVisionMode (4), PentaVisionMode (5), OctaVisionMode (8) and
// NonaVisionMode (9), all class id 0x808 with superclass RootMode. Each lays
// displaced copies of the picture below over one another and keeps, per
// pixel, the darkest value (style 0), the lightest (1) or their mean (2,
// exact: a uniform area keeps its value).
//
// The copies lie along an angle (0 points down the image) at a distance d
// of percent x the shorter side / 100: with the direction step (Fc, Fs) of
// the angle (filterkit.h), v = (P, Q) =
// ((Fc d) >> 10, (Fs d) >> 10) and its quarter turn (Q, -P); the eight- and
// nine-copy modes add w = (P2, Q2) of the angle turned by 45 degrees.
//
//   Double  x - v, x + v            Triple  x, x - v, x + v
//   Quad    x +- v, x + (Q, -P), x - (Q, -P)
//   Penta   minimum: x and Quad's four; mean: x, x + v, x + (P, -Q),
//           x + (Q, -P), x - (Q, -P); maximum: x, x + v, and x - v
//           turned half round the image centre, x + (Q, -P) mirrored left
//           to right, x - (Q, -P) mirrored top to bottom
//   Octa    Quad's four and the same four of w     Nona  x and Octa's eight
//
// Displaced samples beyond the image repeat the edge. 8-bit grey and
// colour images; other depths pass through.
//
// | id    | name                | argument | effect                        |
// |-------|---------------------|----------|-------------------------------|
// | 0x812 | Qv_SetVisionPercent | 1..100   | distance (40)                 |
// | 0x81C | Qv_GetVisionPercent | -        |                               |
// | 0x826 | Qv_SetVisionAngle   | degrees  | direction (Double 90, else 45)|
// | 0x830 | Qv_GetVisionAngle   | -        |                               |
// | 0x83A | Qv_SetVisionStyle   | 0..2     | minimum, maximum, mean (1)    |
// | 0x844 | Qv_GetVisionStyle   | -        |                               |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

// The classes of the family share their rows and differ in the angle they
// start with.
#define QV_VISIONMODE_ROWS(M, A, Angle)                                                          \
  QV_MODE_SETTING(A, Qv_SetVisionAngle, 0x826, Qv_GetVisionAngle, 0x830, Qv_FormatLong, -360,    \
                  360, Angle, QvSettingAngle, kTextAngle)                                     \
  QV_MODE_SETTING(A, Qv_SetVisionPercent, 0x812, Qv_GetVisionPercent, 0x81C, Qv_FormatLong, 1,   \
                  100, 40, QvSettingSlider, kTextAmount, "%ld%%")                             \
  QV_MODE_SETTING(A, Qv_SetVisionStyle, 0x83A, Qv_GetVisionStyle, 0x844, Qv_FormatLong, 0, 2,    \
                  1, QvSettingChoice, kTextMode, qv::modes::kVisionStyles)
#define QV_VISIONMODE_METHODS(M, A) QV_VISIONMODE_ROWS(M, A, 0)
namespace qv::modes {
// The styles of the copies, in the order of VisionStyle.
inline constexpr Choice kVisionStyles[] = {{kTextMinimum}, {kTextMaximum}, {kTextAverage}};
}  // namespace qv::modes
QV_DECLARE_METHODS(QV_VISIONMODE_METHODS);
QV_METHOD_TABLE(Qv_VisionModeMethods, 0, QV_VISIONMODE_METHODS);

namespace qv::modes {

enum VisionStyle : LONG { kVisionMinimum = 0, kVisionMaximum = 1, kVisionMean = 2 };

struct Vision {
  LONG copies;   // 2, 3, 4, 5, 8 or 9
  LONG percent;  // 1..100
  LONG angle;
  LONG style;    // VisionStyle
};

// The displacements for a w x h image: v = (p, q), w = (p2, q2), the
// distance d and the margins m (columns) and my (rows).
struct VisionOffsets {
  LONG p, q, p2, q2, d, m, my;
};
VisionOffsets VisionOffsetsOf(const Vision &vision, LONG w, LONG h);

// How far a band reads: the margins, or the whole w x h picture for the
// five copies (they mirror about it).
Reach VisionReach(const Vision &vision, LONG w, LONG h);
BandResult VisionBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &source, const Vision &vision);

// The class part of the family: dispatcher and defaults of a class with
// that many copies and those settings.
struct VisionModeObject {
  Qv_Object header;
  LONG percent, angle, style;
  Qv_ImageLock kept;  // the buffers of the rows a pass reads, kept for the next
};
IPTR DoVision(Qv_Object *obj, ULONG id, IPTR *args, LONG copies, const Setting *settings);
bool SetUpVision(Qv_Object *obj, const Setting *settings);
void ReleaseVision(Qv_Object *obj);

}  // namespace qv::modes

// A vision class: its name, copies, default angle and panel title.
#define QV_VISION_MODE_CLASS(Cls, Copies, Angle)                                              \
  QV_MODE_SETTINGS_OF(Qv_##Cls##ModeSettings, QV_VISIONMODE_ROWS, Angle);                    \
  namespace {                                                                                  \
  IPTR Do##Cls(Qv_Object *obj, ULONG id, IPTR *args) {                                        \
    return qv::modes::DoVision(obj, id, args, Copies, Qv_##Cls##ModeSettings);                 \
  }                                                                                            \
  bool SetUp##Cls(Qv_Object *obj, struct TagItem *) {                                         \
    return qv::modes::SetUpVision(obj, Qv_##Cls##ModeSettings);                                \
  }                                                                                            \
  constexpr qv::ClassInfo k##Cls##Info{.Name = #Cls "Mode",                                  \
                                        .Super = "RootMode",                                   \
                                        .ClassID = 0x808,                                      \
                                        .InstanceSize = sizeof(qv::modes::VisionModeObject),   \
                                        .Do = Do##Cls,                                        \
                                        .Methods = Qv_VisionModeMethods,                       \
                                        .Setup = SetUp##Cls,                                  \
                                        .Release = qv::modes::ReleaseVision};                 \
  using Cls##ModeClass = qv::ClassOf<k##Cls##Info>;                                          \
  }                                                                                            \
  ULONG Qv_Init##Cls##ModeClass(Qv_GlobalData *gd) { return Cls##ModeClass::Init(gd); }     \
  void Qv_Cleanup##Cls##ModeClass() { Cls##ModeClass::Cleanup(); }
