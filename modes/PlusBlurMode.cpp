// PlusBlurMode: the cross blur with its arms along the rows and columns
// (CrossBlurMode.h).
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "modes/CrossBlurMode.h"
#include "modes/classes.h"
#include "modes/modekit.h"
#include "modes/settings.h"

namespace {

using namespace qv::modes;

// The cross blur's settings without its angle, longer at creation.
#define QV_PLUSBLURMODE_METHODS(M, A)                                                           \
  QV_INHERITED_SETTING(A, Qv_CrossBlurModeMethods, Qv_SetCrossBlurLength, Qv_GetCrossBlurLength, \
                       15, QvSettingSlider, kTextRadius, "%ld.5")                            \
  QV_INHERITED_SETTING(A, Qv_CrossBlurModeMethods, Qv_SetCrossBlurPercent,                    \
                       Qv_GetCrossBlurPercent, 60, QvSettingSlider, kTextQuality, "%ld%%")
// Narrows the cross blur it derives from to a fixed angle of 0 and leaves the blurring to that
// superclass. It has no fields of its own: length and percent are kept by the superclass and
// reached by messages to SuperHandle. Only the settings table, the panel and the handling of the
// angle and length differ here.
QV_MODE_SETTINGS(Qv_PlusBlurModeSettings, QV_PLUSBLURMODE_METHODS);

// The angle stays 0 whatever is set (stored text of the part included).
IPTR DoPlusBlurMode(Qv_Object *obj, ULONG id, IPTR *args) {
  IPTR result = 0;
  if (AnswerSettings(obj, id, args, Qv_PlusBlurModeSettings, &result)) return result;
  switch (id) {
    case Qv_SetCrossBlurAngle: return 0;
    case Qv_SetPlusBlurLength:
      // Passed on under the cross blur's own id; the superclass's answer is dropped and the caller
      // gets 0.
      Qv_DoMethod(obj->SuperHandle, Qv_SetCrossBlurLength, args[0]);
      return 0;
    case Qv_GetPlusBlurLength: return Qv_DoMethod(obj->SuperHandle, Qv_GetCrossBlurLength);
    case Qv_CreateModePanel: return SettingsPanel(obj, Qv_PlusBlurModeSettings);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  // Sent straight to the superclass, because DoPlusBlurMode swallows this message: sent to the
  // object itself it would change nothing.
  Qv_DoMethod(obj->SuperHandle, Qv_SetCrossBlurAngle, 0);
  // Gives this class's own starting values, length 15 and percent 60, in place of those the
  // superclass declares.
  SetInitialValues(obj, Qv_PlusBlurModeSettings);
  return true;
}

// The instance is a bare Qv_Object and there is no Release, since this class adds no data and owns
// nothing.
constexpr qv::ClassInfo kInfo{.Name = "PlusBlurMode",
                              .Super = "CrossBlurMode",
                              .ClassID = 0x808,
                              .InstanceSize = sizeof(Qv_Object),
                              .Do = DoPlusBlurMode,
                              .Setup = Setup};
using PlusBlurModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitPlusBlurModeClass(Qv_GlobalData *gd) { return PlusBlurModeClass::Init(gd); }
void Qv_CleanupPlusBlurModeClass() { PlusBlurModeClass::Cleanup(); }
