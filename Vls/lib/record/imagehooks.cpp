// The image library's hook table and the image class it recognises.
#include "Vls/lib/record/imagehooks.h"

#include <atomic>
#include <mutex>

#include "Qv/main.h"

namespace {

std::mutex gHooksLock;  // leaf: held only while the table is copied
Qv_ImageHooks gHooks{};
std::atomic<const Qv_Class *> gImageClass{nullptr};

}  // namespace

void Qv_SetImageHooks(const Qv_ImageHooks *hooks) {
  std::lock_guard<std::mutex> hold(gHooksLock);
  gHooks = hooks ? *hooks : Qv_ImageHooks{};
}

Qv_ImageHooks Qv_GetImageHooks() {
  std::lock_guard<std::mutex> hold(gHooksLock);
  return gHooks;
}

void Qv__SetImageClass(const Qv_Class *imageClass) { gImageClass.store(imageClass); }

bool Qv__IsImageObject(const Qv_Object *object) {
  const Qv_Class *imageClass = gImageClass.load();
  return object && imageClass && object->Class == imageClass;
}
