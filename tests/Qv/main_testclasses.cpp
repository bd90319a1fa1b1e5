/*
 * Handlers for a two-level chain of test classes below Root, driven by the tests through method
 * calls. Each handler answers its own ids and hands the others to SuperHandle, so a middle-value
 * call made on a leaf travels through DoLeaf to DoMiddle. The hook and the disposal counter are
 * shared by the whole process and keep their state from test to test.
 */
#include "main_testclasses.h"

#include <cstring>

namespace qvtest {

std::function<void(ULONG)> gHook;
std::atomic<int> gDisposed{0};

namespace {

IPTR DoMiddle(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<MiddleObject *>(obj);
  switch (id) {
    // Values are read and written atomically: tests call from several threads.
    case kSetMiddleValue: __atomic_store_n(&self->value, Qv_WordToLONG(args[0]), __ATOMIC_RELAXED); return 1;
    // Going through SIPTR keeps the sign, so a stored -1 comes back as -1 in the wider word.
    case kGetMiddleValue: return static_cast<IPTR>(static_cast<SIPTR>(__atomic_load_n(&self->value, __ATOMIC_RELAXED)));
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

void ReleaseLeaf(Qv_Object *) { ++gDisposed; }

IPTR DoLeaf(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<LeafObject *>(obj);
  // Counted before the switch, so calls passed on to the superclass count too.
  __atomic_add_fetch(&self->calls, 1, __ATOMIC_RELAXED);
  switch (id) {
    case kSetLeafValue:
      __atomic_store_n(&self->value, Qv_WordToLONG(args[0]), __ATOMIC_RELAXED);
      // The value is stored first, so a listener that reads it back sees the new one.
      Qv_DoNotify(obj->Handle, kSetLeafValue, args[0]);
      return 1;
    case kGetLeafValue: return static_cast<IPTR>(static_cast<SIPTR>(__atomic_load_n(&self->value, __ATOMIC_RELAXED)));
    // Copies five words whatever the caller meant to pass, so args must hold at least five.
    case kRecordArgs: std::memcpy(self->recorded, args, sizeof(self->recorded)); return 1;
    case kRunHook: {
      const ULONG handle = obj->Handle;   // the instance may be gone after the hook
      // Calling an empty std::function throws, hence the test; without a hook the method still
      // returns 1.
      if (gHook) gHook(handle);
      return 1;
    }
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kMiddleInfo{.Name = "TestMiddle",
                                    .Super = "Root",
                                    .ClassID = kMiddleClassID,
                                    .InstanceSize = sizeof(MiddleObject),
                                    .Do = DoMiddle};
constexpr qv::ClassInfo kLeafInfo{.Name = "TestLeaf",
                                  .Super = "TestMiddle",
                                  .ClassID = kLeafClassID,
                                  .InstanceSize = sizeof(LeafObject),
                                  .Do = DoLeaf,
                                  .Release = ReleaseLeaf};

}  // namespace

void RegisterTestClasses() {
  // Middle goes first, so Leaf finds its superclass registered.
  qv::ClassOf<kMiddleInfo>::Init();
  qv::ClassOf<kLeafInfo>::Init();
}

}  // namespace qvtest
