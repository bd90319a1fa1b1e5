// Waiting for a top-level image's thread: a test that posts calls to an
// image reads what they did only once they have run. The wait ends on a
// notification given on that thread (a mutex and a condition variable
// between the two threads), so everything the posted calls wrote is seen.
#pragma once

#include <chrono>

struct Qv_Image;

namespace imagethread {

// Waits until every call posted to the image's thread so far has run:
// true, or false after the time-out. Calls those calls posted in turn may
// still be queued. The Image class must be registered.
bool Drain(Qv_Image *image, std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace imagethread
