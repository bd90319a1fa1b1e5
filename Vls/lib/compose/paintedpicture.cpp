// The picture a paint layer gives at full strength over its painted box;
// see Qv_TakePaintedPicture in below.h.
#include <algorithm>
#include <type_traits>
#include <vector>

#include "Vls/lib/compose/below.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageplanestyped.h"

namespace {

template <class T>
constexpr T kFullCoverage = std::is_same_v<T, UBYTE> ? T(255) : T(1);

// A box of a paint layer's coverage raised to full wherever it paints, and
// given back as it was when the object goes.
template <class T>
class FullCoverage {
 public:
  FullCoverage(T **rows, LONG x, LONG y, LONG width, LONG height)
      : rows_(rows), x_(x), y_(y), width_(width), height_(height) {
    kept_.reserve(size_t(width) * size_t(height));
    for (LONG r = 0; r < height; ++r) {
      T *row = rows_[y_ + r] + x_;
      kept_.insert(kept_.end(), row, row + width_);
      for (LONG i = 0; i < width_; ++i)
        if (row[i] > T(0)) row[i] = kFullCoverage<T>;
    }
  }
  ~FullCoverage() {
    for (LONG r = 0; r < height_; ++r)
      std::copy_n(kept_.begin() + ptrdiff_t(r) * width_, width_, rows_[y_ + r] + x_);
  }
  FullCoverage(const FullCoverage &) = delete;
  FullCoverage &operator=(const FullCoverage &) = delete;

 private:
  T **rows_;
  LONG x_, y_, width_, height_;
  std::vector<T> kept_;
};

// Frees the lock's buffers on every way out.
struct BelowLock : Qv_ImageLock {
  BelowLock() : Qv_ImageLock{} {}
  ~BelowLock() { Qv_CleanupImageLock(this); }
};

// The lock's composited rows of one colour channel.
template <class T>
T **ColourRows(const Qv_ImageLock &lock, int channel) {
  if constexpr (std::is_same_v<T, UBYTE>)
    return channel == 0 ? lock.rows_r : channel == 1 ? lock.rows_g : lock.rows_b;
  else
    return channel == 0 ? lock.frows_r : channel == 1 ? lock.frows_g : lock.frows_b;
}

template <class T>
bool Take(Qv_Image *image, Qv_Image *paint, Qv_Image *layer, LONG x, LONG y, LONG width, LONG height) {
  const Qv_PlaneSet<T> cover = Qv_DataPlanes<T>(*paint);
  const Qv_PlaneSet<T> out = Qv_DataPlanes<T>(*layer);
  if (paint->depth != Qv_ChannelDepths<T>::kSingle || !cover.single || !out.Colour() ||
      layer->width < ULONG(width) || layer->height < ULONG(height))
    return false;
  // The part of the box that lies in the image, in image coordinates.
  const LONG ix = paint->pos.x + x, iy = paint->pos.y + y;
  const LONG x1 = std::max<LONG>(ix, 0), y1 = std::max<LONG>(iy, 0);
  const LONG x2 = std::min<LONG>(ix + width, LONG(image->width)) - 1;
  const LONG y2 = std::min<LONG>(iy + height, LONG(image->height)) - 1;
  if (x2 < x1 || y2 < y1) return true;

  FullCoverage<T> full(cover.single, x, y, width, height);
  BelowLock lock;
  lock.image = image;
  lock.layer = layer;
  lock.frame = image->frame;
  lock.x1 = x1, lock.y1 = y1, lock.x2 = x2, lock.y2 = y2;
  if (!Qv_GetImageDataBelowLayer(&lock)) return false;
  T **const to[] = {out.r, out.g, out.b};
  for (int c = 0; c < 3; ++c) {
    T **from = ColourRows<T>(lock, c);
    for (LONG r = y1; r <= y2; ++r) std::copy(from[r] + x1, from[r] + x2 + 1, to[c][r - iy] + (x1 - ix));
  }
  Qv_FreeImageLock(&lock);
  return true;
}

}  // namespace

bool Qv_TakePaintedPicture(Qv_Image *image, Qv_Image *paint, Qv_Image *layer, LONG x, LONG y,
                           LONG width, LONG height) {
  if (!image || !paint || !layer || width <= 0 || height <= 0) return false;
  if (image->depth == 96) return Take<float>(image, paint, layer, x, y, width, height);
  if (image->depth == 24) return Take<UBYTE>(image, paint, layer, x, y, width, height);
  return false;
}
