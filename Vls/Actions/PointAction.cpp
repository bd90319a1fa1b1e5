// PointAction (class id 0x138F0000, version 2): one control point of an
// action, kept in order in its action's point group.
//
// | method                           | argument     | result                          |
// |----------------------------------|--------------|---------------------------------|
// | Qv_SetActionX / Qv_GetActionX    | x            | 0 / x (layer pixels; stored)    |
// | Qv_SetActionY / Qv_GetActionY    | y            | 0 / y (stored)                  |
// | Qv_SetActionPressure / Get       | pressure word| 0 / the word (stored; 0 = none) |
// | Qv_MoveActionPoints              | dx, dy       | 1; the point moved              |
// | Qv_StoreObject                   | store data   | the point as a block of its own |
//
// Every other action id answers 0 (Qv_SetActionRotation is ignored), and a
// point has no children to store. The pressure word's top byte is the pen
// pressure the medium reads (Qv_ActionPressureWord in RootAction.h).
#include <atomic>

#include "Qv/Root.h"
#include "Qv/main_class.h"
#include "Vls/Actions/classes.h"
#include "Vls/lib/record/actionids.h"

namespace {

// The image's thread sets and moves the points while the view's window
// thread reads them to draw the action's outline: each word is read and
// written whole.
struct Qv_PointActionObject {
  Qv_Object header;
  std::atomic<LONG> x, y;
  std::atomic<ULONG> pressure;
};

// The x and y ids carry RootAction's class word, so the table is written
// out rather than checked against PointAction's.
constexpr Qv_Method kPointActionMethods[] = {
    qv::MethodRow(Qv_SetActionX, "Qv_SetActionX", Qv_MethodSetter, Qv_GetActionX, Qv_FormatLong, QV_ANY),
    qv::MethodRow(Qv_GetActionX, "Qv_GetActionX", Qv_MethodStoredGetter, Qv_SetActionX, Qv_FormatLong, QV_ANY),
    qv::MethodRow(Qv_SetActionY, "Qv_SetActionY", Qv_MethodSetter, Qv_GetActionY, Qv_FormatLong, QV_ANY),
    qv::MethodRow(Qv_GetActionY, "Qv_GetActionY", Qv_MethodStoredGetter, Qv_SetActionY, Qv_FormatLong, QV_ANY),
    qv::MethodRow(Qv_SetActionPressure, "Qv_SetActionPressure", Qv_MethodSetter, Qv_GetActionPressure,
                  Qv_FormatLong, QV_ANY),
    qv::MethodRow(Qv_GetActionPressure, "Qv_GetActionPressure", Qv_MethodStoredGetter, Qv_SetActionPressure,
                  Qv_FormatLong, QV_ANY),
    qv::MethodRow()};

bool IsActionId(ULONG id) { return (id >> 16) == (QvClassID_RootAction >> 16) || (id >> 16) == (QvClassID_PointAction >> 16); }

IPTR DoPointAction(Qv_Object *object, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Qv_PointActionObject *>(object);
  switch (id) {
    case Qv_SetActionX: self->x.store(Qv_WordToLONG(args[0]), std::memory_order_relaxed); return 0;
    case Qv_GetActionX: return qv::ToWord(self->x.load(std::memory_order_relaxed));
    case Qv_SetActionY: self->y.store(Qv_WordToLONG(args[0]), std::memory_order_relaxed); return 0;
    case Qv_GetActionY: return qv::ToWord(self->y.load(std::memory_order_relaxed));
    case Qv_SetActionPressure: self->pressure.store(ULONG(args[0]), std::memory_order_relaxed); return 0;
    case Qv_GetActionPressure: return self->pressure.load(std::memory_order_relaxed);
    case Qv_MoveActionPoints:
      self->x.fetch_add(Qv_WordToLONG(args[0]), std::memory_order_relaxed);
      self->y.fetch_add(Qv_WordToLONG(args[1]), std::memory_order_relaxed);
      return 1;
    case Qv_StoreChildObjects: return 0;
    default:
      // The Root part serves the object system (stored text, parents);
      // action ids a point does not know answer 0.
      return IsActionId(id) ? 0 : Qv_DoMethodA(object->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kPointActionInfo{.Name = "PointAction",
                                         .Super = "Root",
                                         .ClassID = QvClassID_PointAction,
                                         .InstanceSize = sizeof(Qv_PointActionObject),
                                         .Do = DoPointAction,
                                         .Methods = kPointActionMethods};
using PointActionClass = qv::ClassOf<kPointActionInfo>;

}  // namespace

ULONG Qv_InitPointActionClass(Qv_GlobalData *gd) { return PointActionClass::Init(gd); }
void Qv_CleanupPointActionClass() { PointActionClass::Cleanup(); }
