// An image record's pixel lock: what keeps a view from reading a band of
// the image data planes while another thread writes it, without making the
// view wait for a whole composite or filter.
//
// The image lock held shared lets a view read while the image's thread
// composites, restores undo rows or paints (both hold it shared), so the
// pixels themselves need a lock of their own, held briefly: a writer holds
// it around each band, row run or dab it writes, a view's render around
// each band of rows it reads (or once around a redraw that only maps a
// view's worth of pixels). Writers exclude readers, not each other:
// the bands of one composite go to several workers at once, and writers on
// different threads are already kept apart by the image lock and
// `processing`. Neither side waits for more than the other's band: while
// one side waits, the other side's holds end and no new one begins.
//
// Lock order: after every other lock; under it a writer may only call the
// code that writes the pixels (a layer's mode, the paint line), a reader
// only the line makers. A thread that holds an image's pixel lock may take
// it again (either side) without waiting; it never takes another image's.
#pragma once

struct Qv_Image;

enum class Qv_PixelAccess { Read, Write };

void Qv_LockPixels(const Qv_Image *image, Qv_PixelAccess access);
// Ends the calling thread's latest hold of the image's pixel lock.
void Qv_UnlockPixels(const Qv_Image *image);

// Whether the calling thread holds the image's pixel lock. A writer that
// hands bands to the worker pool runs them on its own thread instead while
// it does: a worker would wait for the readers, they for this thread.
bool Qv_HoldsPixels(const Qv_Image *image);

// Holds an image's pixel lock for a scope; a null record holds nothing.
class Qv_PixelHold {
 public:
  Qv_PixelHold(const Qv_Image *image, Qv_PixelAccess access) : image_(image) {
    if (image_) Qv_LockPixels(image_, access);
  }
  ~Qv_PixelHold() {
    if (image_) Qv_UnlockPixels(image_);
  }
  Qv_PixelHold(const Qv_PixelHold &) = delete;
  Qv_PixelHold &operator=(const Qv_PixelHold &) = delete;

 private:
  const Qv_Image *image_;
};
