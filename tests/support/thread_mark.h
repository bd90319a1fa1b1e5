// Waiting for an image's thread to have run what was posted to it before:
// a mark posted behind those calls answers when the thread reaches it. The
// answer goes through a mutex, so what the thread did before the mark (an
// image loaded, listed and given its view) is seen by the waiting thread.
#pragma once

struct Qv_Image;

namespace testutil {

// True when the image's thread reached the mark within timeoutMs; false
// when it did not, or when nothing can be posted to it.
bool ImageThreadReached(const Qv_Image *image, int timeoutMs);

}  // namespace testutil
