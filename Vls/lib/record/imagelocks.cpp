// The image lock: a reader/writer lock per record (a debug semaphore of the
// object system) that is refused for records that are not alive, and the
// handle of a record.
//
// Lock order: ListLock of the image base is taken only for the membership
// test and released before the image lock is awaited. A locker that passed
// the test is counted in lock_waiters until it has its answer, and the
// destructor waits for that count to drain before the record's memory goes,
// so a record found alive is never read after it was freed. A granted lock
// holds a pin on the object (Qv_LockObjectInstance), which is what makes
// Qv_DisposeObject wait for the lock's release.
#include "Qv/main_waitrule.h"
#include "Vls/lib/record/imageinternal.h"

namespace {

constexpr ULONG kLockTries = 100;

bool ValidMode(ULONG mode) {
  return mode == QvImageLock_Shared || mode == QvImageLock_SharedInner ||
         mode == QvImageLock_Exclusive;
}

bool Disposing(const Qv_Image *image) {
  return image->dispose_state.load() != 0 || (image->flags & QvImageFlag_Disposing);
}

// Passes the live test under ListLock and counts the caller as a waiter.
bool EnterLocker(Qv_Image *image) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return false;
  ObtainSemaphore(&base->ListLock);
  bool live = false;
  for (Node *n = base->LiveImages.lh_Head; n && n->ln_Succ; n = n->ln_Succ) {
    if (n == &image->live_node) {
      live = true;
      break;
    }
  }
  live = live && !Disposing(image);
  if (live) image->lock_waiters.fetch_add(1);
  ReleaseSemaphore(&base->ListLock);
  return live;
}

bool Obtain(Qv_Image *image, ULONG mode) {
  if (!image->image_lock) return false;
  if (mode == QvImageLock_Exclusive)
    return Qv_ObtainSemaphoreDebug(image->image_lock, kLockTries, QV_IMAGE_SITE) != 0;
  return Qv_ObtainSemaphoreSharedDebug(image->image_lock, kLockTries, QV_IMAGE_SITE) != 0;
}

void Release(Qv_Image *image, ULONG mode) {
  if (mode == QvImageLock_Exclusive)
    Qv_ReleaseSemaphoreDebug(image->image_lock, QV_IMAGE_SITE);
  else
    Qv_ReleaseSemaphoreSharedDebug(image->image_lock, QV_IMAGE_SITE);
}

}  // namespace

BOOL Qv_LockImageA(Qv_Image *image, ULONG mode, const struct TagItem *) {
  if (!image || !ValidMode(mode)) return FALSE;
  if (!EnterLocker(image)) return FALSE;
  bool granted = Obtain(image, mode);
  if (granted) {
    // A granted lock pins the object, so that its disposal waits until the
    // lock is released. The pin is taken only once the lock is held: a
    // locker still waiting holds no pin, and a disposal never waits for a
    // thread that in turn waits for the disposing thread's own lock. Once
    // disposal has begun on another thread the pin is refused.
    Qv_Object *pin = Qv_LockObjectInstance(image->object.Handle);
    if (!pin || Disposing(image)) {
      if (pin) Qv_UnlockObjectInstance(pin);
      Release(image, mode);
      granted = false;
    }
  }
  if (granted) {
    image->lock_depth.fetch_add(1);
    Qv_CountWaitlessLock(1);
  }
  // The destructor waits (on the counter itself) until every locker has
  // its answer.
  if (image->lock_waiters.fetch_sub(1) == 1) image->lock_waiters.notify_all();
  return granted ? TRUE : FALSE;
}

// Releases a lock taken with the same mode, on the thread that took it.
BOOL Qv_UnlockImageA(Qv_Image *image, ULONG mode, const struct TagItem *) {
  if (!image) return FALSE;
  if (!ValidMode(mode)) return FALSE;
  Release(image, mode);
  image->lock_depth.fetch_sub(1);
  Qv_CountWaitlessLock(-1);
  Qv_UnlockObjectInstance(&image->object);
  return TRUE;
}

BOOL Qv_HoldsImageExclusively(const Qv_Image *image) {
  if (!image || !image->image_lock) return FALSE;
  Qv_SemaphoreState state{};
  Qv_GetSemaphoreState(image->image_lock, &state);
  return state.OwnedByCaller;
}

Qv_Image *Qv_LockActiveImageA(ULONG mode, const struct TagItem *) {
  Qv_ImageBaseData *base = Qv_ImageBase;
  if (!base) return nullptr;
  // The slot is read under ListLock; the lock itself is awaited outside it
  // and re-checks that the record is alive.
  Qv_Image *image = Qv__GetActiveImage();
  if (!image || !Qv_LockImageA(image, mode, nullptr)) return nullptr;
  return image;
}

ULONG Qv_GetImageHandle(const void *record) {
  if (!record) return 0;
  return static_cast<const Qv_Object *>(record)->Handle;
}

ULONG Qv_GetImageViewHandle(const void *record) { return Qv_GetImageHandle(record); }

void Qv_DisposeImageObject(Qv_Image *image) {
  if (image) Qv_DisposeObject(Qv_GetImageHandle(image));
}

Qv_Image *Qv_LockImageHandle(ULONG handle, ULONG mode) {
  // The instance is pinned while it is checked, so it cannot go away
  // between the handle look-up and the live test.
  Qv_Object *object = Qv_LockObjectInstance(handle);
  if (!object) return nullptr;
  Qv_Image *image = nullptr;
  if (Qv__IsImageObject(object)) {
    image = reinterpret_cast<Qv_Image *>(object);
    if (!Qv_LockImageA(image, mode, nullptr)) image = nullptr;
  }
  Qv_UnlockObjectInstance(object);
  return image;
}

Qv_ImageRef Qv_ImageFromHandle(ULONG handle) {
  Qv_Object *object = Qv_LockObjectInstance(handle);
  if (!object) return Qv_ImageRef();
  if (Qv__IsImageObject(object)) {
    auto *image = reinterpret_cast<Qv_Image *>(object);
    if (!Disposing(image)) return Qv_ImageRef(image);   // the pin goes with the reference
  }
  Qv_UnlockObjectInstance(object);
  return Qv_ImageRef();
}

void Qv_ImageRef::Reset() {
  if (image_) Qv_UnlockObjectInstance(&image_->object);
  image_ = nullptr;
}
