// A mode's settings, each declared once, as a row of its class's method
// list, with everything the class derives from it: the setter's clamp, the
// options panel's row, the value at creation and the table a requester or
// a test reads.
//
//   QV_MODE_SETTING(A, Set, setter id, Get, getter id, format, min, max,
//                   initial, look, label[, shown[, panel min, panel max]])
//
// gives the setter's row (held to min..max, the hard range: what any caller,
// stored text and scripts included, can store), the stored getter's row,
// and - in the class's settings table made by QV_MODE_SETTINGS from the same
// list - the rest: the value at creation, how its panel row looks (a slider
// or a number field, of integers or floats as the format says; a check box;
// an angle knob; a choice from a list, its entries given instead of shown;
// hidden: set by other means than the panel; or the class's own: shown by
// controls the class makes itself, such as a pair of check boxes that act
// as one choice, or one box per bit), the label (a catalog text, kTextAmount;
// Qv_UncataloguedText("...") for a text the catalog lacks; Qv_NO_TEXT for a
// setting without a row), how the row shows the value (0: "%ld" or "%g"), and the
// range the panel offers when it is narrower than the hard range (a slider
// to 29 on a value that may be stored to 255).
//
//   QV_MODE_SETTING_GOT_APART(A, Set, setter id, Get, format, min, max, ...)
//
// is the same for a setting whose getter is declared with a contract of a
// lower layer (the clone offsets the image view reads): the list gives the
// setter's row and the declaration, and the getter's row apart.
//
//   QV_WHOLE_SETTING_SET_AS_FLOAT(A, Set, setter id, Get, getter id, min, max, ...)
//
// declares a whole-number setting that a float field sets: its setter
// takes float bits and keeps the whole number, its getter answers that
// whole number as float bits too. A setter and its getter always carry one
// format: a copy hands the getter's word to the setter as it stands, and
// stored text is written by the one and read by the other.
//
// A family of classes that differ only in a value at creation shares one
// list of rows with a further argument, and QV_MODE_SETTINGS_OF makes each
// class's table from it.
//
//   QV_COMMON_SETTING(A, Name, min, max, initial, look, label[, ...])
//
// declares one of RootMode's ten common settings (Qv_SetMode<Name>) as the
// class uses it: RootMode stores it, the class holds it to min..max and
// passes it on (AnswerSettings). It adds no row to the class's method table.
//
//   QV_INHERITED_SETTING(A, Table, Set, Get, initial, look, label[, ...])
//
// declares a setting of a mode class this class is made on (Table: that
// class's method table, which holds the hard range) as this class offers it:
// its own value at creation, label and panel range.
//
// The setting macros look at which row macro they are handed (the ids, the
// method table or the settings table) by pasting its name, so one list
// serves QV_DECLARE_METHODS, QV_METHOD_TABLE and QV_MODE_SETTINGS.
#pragma once

#include <algorithm>
#include <limits>

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "host/exec/types.h"

namespace qv::modes {

// How a setting's panel row shows it.
// Hidden: not in the panel; Own: shown by controls the class makes itself.
enum class Look : UBYTE { Slider, Field, Check, Angle, Choice, Hidden, Own };

// One entry of a choice: the setting's value min + its index.
struct Choice {
  Qv_CatalogText label;
};

struct Setting {
  ULONG setter = 0, getter = 0;  // 0: the end of a table
  bool is_float = false;         // the setter's and the panel's value word holds float bits
  bool passed_on = false;        // one of RootMode's settings, held here and passed on
  bool kept_whole = false;       // the setter keeps the whole number of the float it is handed
  double min = 0, max = 0;       // the hard range
  double initial = 0;            // the value at creation
  Look look = Look::Slider;
  Qv_CatalogText label = Qv_NO_TEXT;
  const char *shown = nullptr;   // how the row shows the value; 0: "%ld" or "%g"
  double panel_min = 0, panel_max = 0;
  const Choice *choices = nullptr;  // a choice's entries, one per value of the hard range
};

// How a setting is held: by the class, or by RootMode and passed on; or
// kept as a whole number though it travels as float bits.
enum class Held : UBYTE { Here, PassedOn, Whole };

constexpr Setting DeclareSetting(Held held, ULONG set, ULONG get, Qv_ValueFormat format,
                                 double min, double max, double initial, Look look,
                                 Qv_CatalogText label, const char *shown, double panel_min,
                                 double panel_max) {
  return Setting{set,   get,   format == Qv_FormatFloat, held == Held::PassedOn, held == Held::Whole,
                 min,   max,   initial,                  look,                   label,
                 shown, panel_min, panel_max};
}
// A choice from the entries, one per value of the hard range.
constexpr Setting DeclareSetting(Held held, ULONG set, ULONG get, Qv_ValueFormat format,
                                 double min, double max, double initial, Look look,
                                 Qv_CatalogText label, const Choice *choices) {
  Setting s = DeclareSetting(held, set, get, format, min, max, initial, look, label, nullptr, min, max);
  s.choices = choices;
  return s;
}
// The panel offers the hard range.
constexpr Setting DeclareSetting(Held held, ULONG set, ULONG get, Qv_ValueFormat format,
                                 double min, double max, double initial, Look look,
                                 Qv_CatalogText label, const char *shown = nullptr) {
  return DeclareSetting(held, set, get, format, min, max, initial, look, label, shown, min, max);
}

// The setting has no row of its own in the panel.
constexpr bool NotARow(Look look) { return look == Look::Hidden || look == Look::Own; }

// Every setting starts inside its panel's range, which lies inside the hard
// range; a check box is 0 or 1; a whole number kept is set as float bits;
// no setter is declared twice.
template <std::size_t N>
constexpr bool WellFormedSettings(const Setting (&table)[N]) {
  if (table[N - 1].setter != 0) return false;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const Setting &s = table[i];
    if (!s.setter || !s.getter || (!s.label.english && !NotARow(s.look))) return false;
    if (!(s.min <= s.panel_min && s.panel_min <= s.panel_max && s.panel_max <= s.max)) return false;
    if (!(s.panel_min <= s.initial && s.initial <= s.panel_max)) return false;
    if (s.look == Look::Check && (s.min != 0 || s.max != 1)) return false;
    if (s.is_float && (s.look == Look::Check || s.look == Look::Angle)) return false;
    if (s.kept_whole && !s.is_float) return false;
    for (std::size_t j = i + 1; j + 1 < N; ++j)
      if (table[j].setter == s.setter) return false;
  }
  return true;
}

// The declaration of the setter in a table ending in an empty row, or null.
constexpr const Setting *FindSetting(const Setting *table, ULONG setter) {
  for (; table->setter; ++table)
    if (table->setter == setter) return table;
  return nullptr;
}
// The declaration of a setter the class declares (else no constant).
constexpr const Setting &Declared(const Setting *table, ULONG setter) {
  std::size_t i = 0;
  while (table[i].setter && table[i].setter != setter) ++i;
  return table[i].setter ? table[i] : throw "the setter is not declared";
}
// A setting's value at creation, and its hard range (for an algorithm that
// holds a value it is handed to what may be stored).
constexpr double InitialOf(const Setting *table, ULONG setter) { return Declared(table, setter).initial; }
constexpr double MinOf(const Setting *table, ULONG setter) { return Declared(table, setter).min; }
constexpr double MaxOf(const Setting *table, ULONG setter) { return Declared(table, setter).max; }

// The hard range of a whole-number setting, for a band function that may
// be handed values no setter held (a test's, another mode's): Hold(v) is
// v held to it. Made as the class is compiled, so a setter the table does
// not declare is an error there.
struct WholeRange {
  LONG min, max;
  constexpr LONG Hold(LONG value) const { return std::clamp(value, min, max); }
};
consteval WholeRange RangeOf(const Setting *table, ULONG setter) {
  return {LONG(MinOf(table, setter)), LONG(MaxOf(table, setter))};
}

// The setting's value as the word its setter and its panel row take
// (float bits or a signed integer).
IPTR SettingWord(const Setting &s, double value);
// The value as the word the getter answers.
IPTR KeptWord(const Setting &s, double value);
// The setting's value read back from its getter's word.
double SettingValue(const Setting &s, IPTR word);

// An integer setting as a pass begins, held to its hard range (a common
// setting may have been stored through RootMode before the class held it).
LONG HeldSetting(Qv_Object *obj, const Setting *table, ULONG setter);

// Sets every declared setting of the class part to its value at creation,
// through the object's own setters; one that holds it already is left
// alone (a centre not yet chosen stays unchosen).
void SetInitialValues(Qv_Object *obj, const Setting *table);

// Answers what the declarations settle: Qv_GetModeSettings (the table) and
// the setters of RootMode's settings the class declares (held to their hard
// range and passed on). False for every other id.
bool AnswerSettings(Qv_Object *obj, ULONG id, IPTR *args, const Setting *table, IPTR *result);

// The panel row of one setting, showing its current value and wired both
// ways to its setter; the control's handle in *control.
ULONG SettingRow(Qv_Object *obj, const Setting &s, ULONG *control = nullptr);
// The row of the declared setter.
ULONG SettingRow(Qv_Object *obj, const Setting *table, ULONG setter, ULONG *control = nullptr);
// The usual panel: a group under the title holding one row per setting, in
// the order of the declarations.
ULONG SettingsPanel(Qv_Object *obj, const Setting *table);

}  // namespace qv::modes

// ---- the declaration rows ---------------------------------------------------------

#define QV_MODE_SETTING(A, Set, sid, Get, gid, format, Min, Max, ...) \
  A(Set, sid, Qv_MethodSetter, Get, format, Min, Max)                 \
  A(Get, gid, Qv_MethodStoredGetter, Set, format, QV_ANY)             \
  QV_SETTING_DECL_##A(qv::modes::Held::Here, Set, Get, format, Min, Max, __VA_ARGS__)

#define QV_MODE_SETTING_GOT_APART(A, Set, sid, Get, format, Min, Max, ...) \
  A(Set, sid, Qv_MethodSetter, Get, format, Min, Max)                      \
  QV_SETTING_DECL_##A(qv::modes::Held::Here, Set, Get, format, Min, Max, __VA_ARGS__)

#define QV_WHOLE_SETTING_SET_AS_FLOAT(A, Set, sid, Get, gid, Min, Max, ...) \
  A(Set, sid, Qv_MethodSetter, Get, Qv_FormatFloat, Min, Max)               \
  A(Get, gid, Qv_MethodStoredGetter, Set, Qv_FormatFloat, QV_ANY)           \
  QV_SETTING_DECL_##A(qv::modes::Held::Whole, Set, Get, Qv_FormatFloat, Min, Max, __VA_ARGS__)

#define QV_COMMON_SETTING(A, Name, Min, Max, ...)                                               \
  QV_SETTING_DECL_##A(qv::modes::Held::PassedOn, Qv_SetMode##Name, Qv_GetMode##Name, Qv_FormatLong, \
                      Min, Max, __VA_ARGS__)

#define QV_INHERITED_SETTING(A, Table, Set, Get, ...)                                              \
  QV_SETTING_DECL_##A(qv::modes::Held::Here, Set, Get, qv::Attributes<Table>::Row(Set).ReadFormat, \
                      qv::Attributes<Table>::Row(Set).Min, qv::Attributes<Table>::Row(Set).Max,    \
                      __VA_ARGS__)

// The settings table's own row macros: plain methods and attribute rows
// give nothing, the setting macros their declarations.
#define QV_SETTING_OF_METHOD(...)
#define QV_SETTING_OF_ATTR(...)
#define QV_SETTING_DECL_QV_SETTING_OF_ATTR(...) qv::modes::DeclareSetting(__VA_ARGS__),
// The ids and the method table take only the rows above.
#define QV_SETTING_DECL_QV_ID_OF_ATTR(...)
#define QV_SETTING_DECL_QV_ROW_OF_ATTR(...)

// The settings table of a class, checked at compile time.
#define QV_MODE_SETTINGS(table, list)                                                             \
  inline constexpr qv::modes::Setting table[] = {list(QV_SETTING_OF_METHOD, QV_SETTING_OF_ATTR) \
                                                     qv::modes::Setting{}};                     \
  static_assert(qv::modes::WellFormedSettings(table), #table " is not a well-formed settings table")
// The same for a list of rows that takes further arguments (a family of
// classes that differ in a value at creation).
#define QV_MODE_SETTINGS_OF(table, rows, ...)                                                      \
  inline constexpr qv::modes::Setting table[] = {                                                  \
      rows(QV_SETTING_OF_METHOD, QV_SETTING_OF_ATTR, __VA_ARGS__) qv::modes::Setting{}};           \
  static_assert(qv::modes::WellFormedSettings(table), #table " is not a well-formed settings table")

// The looks by short names, for the declaration rows.
inline constexpr qv::modes::Look QvSettingSlider = qv::modes::Look::Slider,
                                 QvSettingField = qv::modes::Look::Field,
                                 QvSettingCheck = qv::modes::Look::Check,
                                 QvSettingAngle = qv::modes::Look::Angle,
                                 QvSettingChoice = qv::modes::Look::Choice,
                                 QvSettingHidden = qv::modes::Look::Hidden,
                                 QvSettingOwn = qv::modes::Look::Own;
