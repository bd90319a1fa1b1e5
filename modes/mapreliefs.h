// The reliefs lit from a map: BumpMapMode, PaintTextureMode and
// ThickPaintMode (class id 0x808, superclass RootMode; mapbands.h). Bump
// map adds the relief of the layer's secondary image (or of the composite
// below, for a layer without one) to the picture; paint texture paints the
// layer's colour shaded by that relief; thick paint shades the layer's
// colour, or its secondary image as a texture, by the relief of the
// layer's own paint. 8-bit colour pictures; other depths pass through.
//
// | id    | name                   | argument  | effect                           |
// |-------|------------------------|-----------|----------------------------------|
// | 0x812 | Qv_SetBumpMapDepth     | -200..200 | relief depth, percent (100)      |
// | 0x81C | Qv_GetBumpMapDepth     | -         |                                  |
// | 0x826 | Qv_SetBumpMapRadius    | 1..128    | samples along the light (1)      |
// | 0x830 | Qv_GetBumpMapRadius    | -         |                                  |
// | 0x83A | Qv_SetBumpMapAngle     | -360..360 | direction of the light (135)     |
// | 0x844 | Qv_GetBumpMapAngle     | -         |                                  |
// | 0x84E | Qv_SetBumpMapUseColour | 0 or 1    | bump map adds the colour (0)     |
// | 0x858 | Qv_GetBumpMapUseColour | -         |                                  |
#pragma once

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/settings.h"
#include "modes/mapbands.h"

#define QV_RELIEFMAP_METHODS(M, A)                                                             \
  QV_MODE_SETTING(A, Qv_SetBumpMapAngle, 0x83A, Qv_GetBumpMapAngle, 0x844, Qv_FormatLong, -360,  \
                  360, 135, QvSettingAngle, kTextAngle)                                       \
  QV_MODE_SETTING(A, Qv_SetBumpMapRadius, 0x826, Qv_GetBumpMapRadius, 0x830, Qv_FormatLong, 1,   \
                  128, 1, QvSettingSlider, kTextRadius, "%ld.5")                              \
  QV_MODE_SETTING(A, Qv_SetBumpMapDepth, 0x812, Qv_GetBumpMapDepth, 0x81C, Qv_FormatLong, -200,  \
                  200, 100, QvSettingSlider, kTextAmount)                                     \
  QV_MODE_SETTING(A, Qv_SetBumpMapUseColour, 0x84E, Qv_GetBumpMapUseColour, 0x858,              \
                  Qv_FormatLong, 0, 1, 0, QvSettingHidden, Qv_NO_TEXT)
QV_DECLARE_METHODS(QV_RELIEFMAP_METHODS);
QV_METHOD_TABLE(Qv_ReliefMapModeMethods, 0, QV_RELIEFMAP_METHODS);
QV_MODE_SETTINGS(Qv_ReliefMapModeSettings, QV_RELIEFMAP_METHODS);

namespace qv::modes {

enum class MapReliefClass { BumpMap, PaintTexture, ThickPaint };

struct ReliefMapModeObject {
  Qv_Object header;
  LONG depth, radius, angle, use_colour;
  MapCopy *map;  // the map or texture rows of the last pass
};
IPTR DoReliefMap(Qv_Object *obj, ULONG id, IPTR *args, MapReliefClass cls);
bool SetUpReliefMap(Qv_Object *obj);
void ReleaseReliefMap(Qv_Object *obj);

}  // namespace qv::modes

#define QV_RELIEFMAP_MODE_CLASS(Cls)                                                            \
  namespace {                                                                                    \
  IPTR Do##Cls(Qv_Object *obj, ULONG id, IPTR *args) {                                          \
    return qv::modes::DoReliefMap(obj, id, args, qv::modes::MapReliefClass::Cls);                \
  }                                                                                              \
  bool SetUp##Cls(Qv_Object *obj, struct TagItem *) { return qv::modes::SetUpReliefMap(obj); }  \
  constexpr qv::ClassInfo k##Cls##Info{.Name = #Cls "Mode",                                    \
                                        .Super = "RootMode",                                     \
                                        .ClassID = 0x808,                                        \
                                        .InstanceSize = sizeof(qv::modes::ReliefMapModeObject),  \
                                        .Do = Do##Cls,                                          \
                                        .Methods = Qv_ReliefMapModeMethods,                      \
                                        .Setup = SetUp##Cls,                                    \
                                        .Release = qv::modes::ReleaseReliefMap};                \
  using Cls##ModeClass = qv::ClassOf<k##Cls##Info>;                                            \
  }                                                                                              \
  ULONG Qv_Init##Cls##ModeClass(Qv_GlobalData *gd) { return Cls##ModeClass::Init(gd); }       \
  void Qv_Cleanup##Cls##ModeClass() { Cls##ModeClass::Cleanup(); }
