// What a mode class derives from its settings' declarations (settings.h).
#include "modes/settings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/LinkedList.h"
#include "modes/RootMode.h"
#include "modes/filtercontrols.h"
#include "modes/modekit.h"

namespace qv::modes {

IPTR SettingWord(const Setting &s, double value) {
  // A whole-number setting is rounded to the nearest integer, halves away from zero, so 2.5
  // becomes 3.
  return s.is_float ? IPTR(Qv_FloatToULONG(float(value))) : qv::ToWord(LONG(std::lround(value)));
}

// Truncates first where the setter does so itself: 12.7 gives the float bits of 12.0, which is
// what the getter will answer.
IPTR KeptWord(const Setting &s, double value) {
  return SettingWord(s, s.kept_whole ? std::trunc(value) : value);
}

double SettingValue(const Setting &s, IPTR word) {
  return s.is_float ? double(Qv_ULONGToFloat(ULONG(word))) : double(Qv_WordToLONG(word));
}

// Reads the getter's word as an integer, so it must not be used for a setting that travels as
// float bits. An undeclared setter gives 0.
LONG HeldSetting(Qv_Object *obj, const Setting *table, ULONG setter) {
  const Setting *s = FindSetting(table, setter);
  if (!s) return 0;
  const LONG value = Qv_WordToLONG(Qv_DoMethod(obj->Handle, s->getter));
  return std::clamp(value, LONG(s->min), LONG(s->max));
}

void SetInitialValues(Qv_Object *obj, const Setting *table) {
  for (const Setting *s = table; s && s->setter; ++s) {
    // Compared with the kept word, not the word that is set: otherwise a fractional initial value
    // of a kept-whole setting would look different from what is held and be set again.
    if (Qv_DoMethod(obj->Handle, s->getter) != KeptWord(*s, s->initial))
      Qv_DoMethod(obj->Handle, s->setter, SettingWord(*s, s->initial));
  }
}

bool AnswerSettings(Qv_Object *obj, ULONG id, IPTR *args, const Setting *table, IPTR *result) {
  if (id == Qv_GetModeSettings) {
    *result = reinterpret_cast<IPTR>(table);
    return true;
  }
  const Setting *s = FindSetting(table, id);
  // The class's own settings are declared too, but they return false here so that its own switch
  // stores them. *result is then left untouched.
  if (!s || !s->passed_on) return false;
  const double held = std::clamp(double(Qv_WordToLONG(args[0])), s->min, s->max);
  // The held value goes up in a fresh array, so the caller's arguments keep the value they came
  // with.
  IPTR words[2] = {SettingWord(*s, held), 0};
  *result = Qv_DoMethodA(obj->SuperHandle, id, words);
  return true;
}

// Only the slider and number field rows hand control on; for the other looks *control stays as it
// was.
ULONG SettingRow(Qv_Object *obj, const Setting &s, ULONG *control) {
  const ULONG mode = obj->Handle;
  const char *label = Qv_GetCatalogString(s.label);
  const IPTR word = Qv_DoMethod(mode, s.getter);
  switch (s.look) {
    case Look::Check: return CheckRow(mode, label, ULONG(word != 0), s.setter);
    case Look::Angle: return AngleRow(mode, label, Qv_WordToLONG(word), s.setter);
    case Look::Choice: {
      std::vector<const char *> entries;
      // Entries are indexed from min: with a range of 1..3, value 3 reads choices[2]. The array
      // therefore needs max - min + 1 entries.
      for (LONG v = LONG(s.min); v <= LONG(s.max); ++v) {
        const Choice &c = s.choices[v - LONG(s.min)];
        entries.push_back(Qv_GetCatalogString(c.label));
      }
      return ChoiceRow(mode, label, entries, Qv_WordToLONG(word) - LONG(s.min), s.setter);
    }
    case Look::Hidden:
    case Look::Own: return 0;
    case Look::Slider:
    case Look::Field: break;
  }
  const ValueControl shown{s.look == Look::Slider ? "CompactSlider" : "NumericEdit", s.is_float,
                             s.panel_min, s.panel_max, SettingValue(s, word), s.shown};
  return ValueRow(mode, label, shown, s.setter, control);
}

ULONG SettingRow(Qv_Object *obj, const Setting *table, ULONG setter, ULONG *control) {
  const Setting *s = FindSetting(table, setter);
  return s ? SettingRow(obj, *s, control) : 0;
}

ULONG SettingsPanel(Qv_Object *obj, const Setting *table) {
  const ULONG group = PanelGroup(ModeTitle(obj), {});
  for (const Setting *s = table; s && s->setter; ++s) {
    const ULONG row = SettingRow(obj, *s);
    // A row that no group took over, because the group is missing or refused it, has no owner and
    // is disposed of here. Hidden and class-made settings give 0 and are skipped.
    if (row && (!group || !Qv_DoMethod(group, Qv_AddTail, row))) Qv_DisposeObject(row);
  }
  LineUpFields(group);
  return group;
}

}  // namespace qv::modes
