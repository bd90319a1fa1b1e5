// Waiting for an image's thread to have run what was posted to it before:
// a mark posted behind those calls answers when the thread reaches it. The
// answer goes through a mutex, so what the thread did before the mark (an
// image loaded, listed and given its view) is seen by the waiting thread.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

namespace testutil {

// True when the image's thread reached the mark within timeoutMs; false
// when it did not, or when nothing can be posted to it.
bool ImageThreadReached(const Qv_Image *image, int timeoutMs);

// Keeps an image's thread busy, as a long step would, from its making until
// Open() or its end: a gate posted to the thread, which waits there (ten
// seconds at most) holding no lock. Its end opens the gate and waits for
// the thread to pass it.
class ImageThreadGate {
 public:
  explicit ImageThreadGate(const Qv_Image *image);
  ~ImageThreadGate();
  ImageThreadGate(const ImageThreadGate &) = delete;
  ImageThreadGate &operator=(const ImageThreadGate &) = delete;
  // Whether the gate was posted to the thread.
  bool Posted() const { return object_ != 0; }
  void Open();
  struct State;

 private:
  const Qv_Image *image_;
  State *state_ = nullptr;
  ULONG object_ = 0;
};

}  // namespace testutil
