// Class declarations: one table per class that names its methods and
// attributes, the one path every attribute setter takes, and the class
// record, constructor and destructor written once.
//
// A class's header declares its methods with an X-macro list of rows
//
//   M(name, id)                                      a plain method
//   A(name, id, access, paired, format, min, max)    an attribute accessor
//
// and QV_DECLARE_METHODS(list) turns the list into the enum of ids (each
// name is the id: no second name can exist) and QV_METHOD_TABLE(table, list)
// into the constexpr method table (Qv_Method rows whose names are the
// identifiers themselves), which the dispatcher, the stored-object text and
// the debug report all read. Access bits: Qv_MethodSetter (settable later),
// Qv_MethodCreationOnly (settable only while the object is made: by its
// creation tags), Qv_MethodGetter (readable), Qv_MethodStoredGetter
// (readable and written to stored-object text, paired with its setter),
// Qv_MethodRedraws (a change redraws the object), Qv_MethodRelayouts (a
// change alters the object's size or layout: the object is laid out again in
// place and redrawn, Qv_RelayoutAndRedrawObject). The format says how the
// value word reads (Qv_FormatLong: a signed 32-bit number, Qv_FormatHex:
// unsigned, Qv_FormatFloat: float bits, Qv_FormatString: a text pointer);
// min and max bound a number (QV_ANY: no bound).
//
// A dispatcher sets an attribute through qv::Attributes<table>::Set<id>,
// which refuses a creation-only attribute after creation, clamps the value to
// the declared range, returns at once when nothing changed, stores it, runs
// the class's own follow-up, lays out again or redraws (when the row says
// so) and fires a
// notification with the setter id and the new value. The notification guard
// of the object system (a delivery does not reach a target that is already
// running a delivery of the same source on this thread) keeps two objects
// wired to each other from ping-ponging. Qv_SetQuiet (from the class) and a
// Qv_QuietSets scope (from a caller) set without notifying and without
// redrawing, for restoring state.
#pragma once

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>

// ---------------------------------------------------------------------------
// Declaration rows

#define QV_ANY (-std::numeric_limits<double>::infinity()), (std::numeric_limits<double>::infinity())

#define QV_ID_OF_METHOD(name, id) name = (id),
#define QV_ID_OF_ATTR(name, id, ...) name = (id),
#define QV_ROW_OF_METHOD(name, id) qv::MethodRow(name, #name, Qv_MethodPlain, 0, Qv_FormatNone, QV_ANY),
// The range is the last argument pair (min, max), or QV_ANY.
#define QV_ROW_OF_ATTR(name, id, access, paired, format, ...) \
  qv::MethodRow(name, #name, access, paired, format, __VA_ARGS__),

// The ids of a class: enum : ULONG { name = id, ... }.
#define QV_DECLARE_METHODS(list) \
  enum : ULONG { list(QV_ID_OF_METHOD, QV_ID_OF_ATTR) }

// The method table of a class, checked at compile time (ids of the class,
// no id twice, pairs declared, ranges in order).
#define QV_METHOD_TABLE(table, classId, list)                                                   \
  inline constexpr Qv_Method table[] = {list(QV_ROW_OF_METHOD, QV_ROW_OF_ATTR) qv::MethodRow()}; \
  static_assert(qv::WellFormedTable(table, classId), #table " is not a well-formed method table")

namespace qv {

constexpr Qv_Method MethodRow(ULONG id, CONST_STRPTR name, ULONG kind, ULONG paired,
                              Qv_ValueFormat format, double min, double max) {
  const bool reads = kind & (Qv_MethodPlain | Qv_MethodSetter | Qv_MethodCreationOnly);
  const bool writes = kind & (Qv_MethodGetter | Qv_MethodStoredGetter);
  if (kind & Qv_MethodCreationOnly) kind |= Qv_MethodSetter;
  return Qv_Method{id, name, kind, paired, reads ? format : Qv_FormatNone,
                   writes ? format : Qv_FormatNone, min, max};
}
constexpr Qv_Method MethodRow() { return Qv_Method{0, nullptr, 0, 0, Qv_FormatNone, Qv_FormatNone, 0, 0}; }

// The index of the id's row, or N when the table lacks it.
template <std::size_t N>
constexpr std::size_t FindRow(const Qv_Method (&table)[N], ULONG id) {
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if (table[i].MethodID == id) return i;
  }
  return N;
}

// Every id carries the class word, none is listed twice, every paired id is
// listed, and every range is in order.
template <std::size_t N>
constexpr bool WellFormedTable(const Qv_Method (&table)[N], ULONG classId) {
  if (table[N - 1].MethodID != 0) return false;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const Qv_Method &row = table[i];
    if ((row.MethodID & 0xFFFF0000u) != classId || !row.Name) return false;
    if (row.PairedID && FindRow(table, row.PairedID) == N) return false;
    if (!(row.Min <= row.Max)) return false;
    for (std::size_t j = i + 1; j + 1 < N; ++j) {
      if (table[j].MethodID == row.MethodID) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The attribute path

// Whether a value word, read by the declared format, and clamped to the
// declared range, fits the attribute's field.
template <class T>
struct FieldTraits {
  static constexpr bool kText = std::is_pointer_v<T>;
  static constexpr bool kFloat = std::is_floating_point_v<T>;
};

// Reads a value word as the row's format says and clamps it to its range;
// false for a float that is not a number.
template <class T>
bool ValueFromWord(const Qv_Method &row, IPTR word, T *value) {
  if constexpr (FieldTraits<T>::kText) {
    *value = reinterpret_cast<T>(word);
    return true;
  } else if constexpr (FieldTraits<T>::kFloat) {
    const float f = Qv_ULONGToFloat(word);
    if (std::isnan(f)) return false;
    *value = static_cast<T>(std::fmin(std::fmax(double(f), row.Min), row.Max));
    return true;
  } else {
    double v = row.ReadFormat == Qv_FormatLong ? double(Qv_WordToLONG(word)) : double(ULONG(word));
    v = std::fmin(std::fmax(v, row.Min), row.Max);
    // The field's own limits bound what the range leaves open.
    v = std::fmin(std::fmax(v, double(std::numeric_limits<T>::lowest())), double(std::numeric_limits<T>::max()));
    *value = static_cast<T>(v);
    return true;
  }
}

template <class T>
IPTR WordFromValue(T value) {
  if constexpr (FieldTraits<T>::kText) {
    return reinterpret_cast<IPTR>(value);
  } else if constexpr (FieldTraits<T>::kFloat) {
    return Qv_FloatToULONG(static_cast<float>(value));
  } else if constexpr (std::is_signed_v<T>) {
    return qv::ToWord(static_cast<LONG>(value));
  } else {
    return static_cast<IPTR>(static_cast<ULONG>(value));
  }
}

// The steps around storing that do not depend on the field's type
// (main_attributes.cpp).
// Refused: a creation-only attribute of an object that is no longer being made.
bool AttributeRefused(Qv_Object *obj, const Qv_Method &row);
// After a change: redraws (when the row asks and the call allows) and notifies.
void AttributeChanged(Qv_Object *obj, const Qv_Method &row, IPTR newValue, ULONG how);

struct NoFollowUp {
  void operator()() const {}
};

}  // namespace qv

// How a set is done.
enum : ULONG {
  Qv_SetQuiet = 1,      // neither notify nor redraw (restoring state)
  Qv_SetNoRedraw = 2,   // notify, but leave the drawing (and layout) to the caller
  Qv_SetNoNotify = 4,   // redraw, but tell nobody (a drag that tells only its end)
};

// Every set on this thread while a Qv_QuietSets lives is quiet (no
// notification, no redraw): for restoring state through the ordinary setters.
void Qv_BeginQuietSets();
void Qv_EndQuietSets();
class Qv_QuietSets {
 public:
  Qv_QuietSets() { Qv_BeginQuietSets(); }
  ~Qv_QuietSets() { Qv_EndQuietSets(); }
  Qv_QuietSets(const Qv_QuietSets &) = delete;
  Qv_QuietSets &operator=(const Qv_QuietSets &) = delete;
};

// What a set did.
enum Qv_SetOutcome : ULONG {
  Qv_SetRefused = 0,    // creation-only after creation, or not a number
  Qv_SetUnchanged = 1,  // the value was the same
  Qv_SetChanged = 2,
};

namespace qv {

// The second half of the path, for a value the class derived itself from
// the word (already checked and clamped): early return, store, follow-up,
// redraw, notify.
template <class T, class FollowUp = NoFollowUp>
Qv_SetOutcome StoreAttribute(Qv_Object *obj, const Qv_Method &row, T &field, T value, ULONG how = 0,
                             FollowUp followUp = FollowUp{}) {
  if (value == field) return Qv_SetUnchanged;
  field = value;
  followUp();
  AttributeChanged(obj, row, WordFromValue(value), how);
  return Qv_SetChanged;
}

// The path of Attributes::Set for a row chosen at run time.
template <class T, class FollowUp = NoFollowUp>
Qv_SetOutcome SetAttribute(Qv_Object *obj, const Qv_Method &row, T &field, IPTR word, ULONG how = 0,
                           FollowUp followUp = FollowUp{}) {
  if ((row.Kind & Qv_MethodCreationOnly) && AttributeRefused(obj, row)) return Qv_SetRefused;
  T value{};
  if (!ValueFromWord(row, word, &value)) return Qv_SetRefused;
  return StoreAttribute(obj, row, field, value, how, followUp);
}

// One row of a class's table and the set path; `Table` is the class's
// constexpr method table.
template <const auto &Table>
struct Attributes {
  static constexpr const Qv_Method &Row(ULONG id) { return Table[FindRow(Table, id)]; }

  // Sets `field` from the value word of the setter `Id`. `followUp` runs
  // after the new value is stored and before the redraw and notification.
  template <ULONG Id, class T, class FollowUp = NoFollowUp>
  static Qv_SetOutcome Set(Qv_Object *obj, T &field, IPTR word, ULONG how = 0,
                           FollowUp followUp = FollowUp{}) {
    static_assert(FindRow(Table, Id) + 1 < std::size(Table), "the id is not declared in the class's table");
    constexpr const Qv_Method &row = Row(Id);
    static_assert(row.Kind & Qv_MethodSetter, "the id is not declared as a setter");
    if constexpr (std::is_integral_v<T>) {
      static_assert(row.Min == -std::numeric_limits<double>::infinity() ||
                        row.Min >= double(std::numeric_limits<T>::lowest()),
                    "the declared range does not fit the field");
      static_assert(row.Max == std::numeric_limits<double>::infinity() ||
                        row.Max <= double(std::numeric_limits<T>::max()),
                    "the declared range does not fit the field");
    }
    return SetAttribute(obj, row, field, word, how, followUp);
  }
};

}  // namespace qv

// ---------------------------------------------------------------------------
// The class record, constructor and destructor written once

namespace qv {

// What a class says about itself. Only Name, ClassID, InstanceSize and Do
// are required.
struct ClassInfo {
  CONST_STRPTR Name;
  CONST_STRPTR Super;                 // superclass name; null for none (Root)
  ULONG ClassID;
  ULONG InstanceSize;
  Qv_DispatchFunc Do;
  const Qv_Method *Methods = nullptr;
  // After the instance and its superclass part are made: the class's own
  // set-up (defaults, tags, owned parts); false when it failed, and then
  // Release runs before the instance goes.
  bool (*Setup)(Qv_Object *self, struct TagItem *tags) = nullptr;
  // What the class owns, released before its superclass part is disposed;
  // it must cope with a half-made instance (fields still zero).
  void (*Release)(Qv_Object *self) = nullptr;
  // Runs first when a made instance is disposed; true when the class keeps
  // the instance for now and frees it later itself with qv::FreeInstance
  // (a window disposed on its own thread is freed by that thread as it
  // leaves its loop). Null: the instance goes at once.
  bool (*Retire)(Qv_Object *self) = nullptr;
  // Makes the superclass part; null means Qv_CreateObject(Super).
  ULONG (*MakeSuper)(struct TagItem *tags) = nullptr;
  UWORD SortNumber = 0;
  CONST_STRPTR Credit = "Vellichrome";
};

// The shared New, Dispose, Init and Cleanup (main_attributes.cpp).
Qv_Object *NewInstance(Qv_Class *cl, const ClassInfo &info, struct TagItem *tags);
void DisposeInstance(const ClassInfo &info, Qv_Object *self);
// Release, the superclass part, the memory: the end of DisposeInstance after
// Retire, for a class that kept its instance.
void FreeInstance(const ClassInfo &info, Qv_Object *self);
ULONG RegisterClassInfo(Qv_Class *cl, const ClassInfo &info, Qv_NewFunc newFunc,
                        Qv_DisposeFunc disposeFunc);

// One class: its record and the four functions the registry calls.
//
//   constexpr qv::ClassInfo kTextInfo{"Text", "Root", Qv_TextClassID, sizeof(Qv_TextObject),
//                                     Qv_DoTextClassMethod, Qv_TextMethods, Text_Setup};
//   using TextClass = qv::ClassOf<kTextInfo>;
//   ULONG Qv_InitTextClass(Qv_GlobalData *gd) { return TextClass::Init(gd); }
//   void Qv_CleanupTextClass() { TextClass::Cleanup(); }
template <const ClassInfo &Info>
struct ClassOf {
  static inline Qv_Class Record{};
  static Qv_Object *New(struct TagItem *tags) { return NewInstance(&Record, Info, tags); }
  static void Dispose(Qv_Object *self) { DisposeInstance(Info, self); }
  static ULONG Init(Qv_GlobalData * = nullptr) { return RegisterClassInfo(&Record, Info, &New, &Dispose); }
  static void Cleanup() { Qv_UnregisterClass(&Record); }
  static bool IsInstance(const Qv_Object *obj) { return obj && obj->Class == &Record; }
};

}  // namespace qv
