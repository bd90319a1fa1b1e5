// Helpers shared by the image record tests.
#pragma once

#include <memory>

#include "Vls/lib/image.h"

namespace imgtest {

// A record that is not an object: enough for the plane, copy, span and line
// functions, which never call into the object system for layers.
struct BareRecord {
  Qv_Image *image;
  explicit BareRecord(ULONG kind) : image(new Qv_Image{}) { image->kind = kind; }
  ~BareRecord() {
    Qv_DeallocImage(image);
    delete image;
  }
  BareRecord(const BareRecord &) = delete;
  BareRecord &operator=(const BareRecord &) = delete;
  Qv_Image *operator->() const { return image; }
  Qv_Image *get() const { return image; }
};

inline uintptr_t Addr(const void *p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace imgtest
