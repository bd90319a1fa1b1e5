// Depth conversion of whole images: the image, its inner layer and every
// layer, image data and undo data, in two phases. First every new plane of
// every record is allocated and filled while the records stay as they are;
// only when all of that worked are the planes swapped in. So a failure half
// way (no memory, a cancel) never leaves an image whose layers have two
// depths. The cost is that the old and new planes of all records exist at
// once at the end of the first phase.
//
// Locks: both phases hold the root image's exclusive lock (its views wait
// to draw); the image is recomposited and the new depth told with it
// released, as a new size is.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "Vls/lib/compose/compose.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imagehistory.h"
#include "Vls/lib/record/imageplanestyped.h"

namespace {

constexpr CONST_STRPTR kProgressTitle = "Convert to/from High Dynamic Range...";
constexpr CONST_STRPTR kProgressLabel = "Converting Image";

enum { R, G, B, S, kPlanes };

// A record's planes of one element type as four untyped slots, so that a
// job can hold the new planes before they have a typed home.
struct PlaneSet {
  APTR p[kPlanes] = {};
};

template <class T>
PlaneSet Untyped(const Qv_PlaneSet<T> &t) {
  return {{t.r, t.g, t.b, t.single}};
}
template <class T>
Qv_PlaneSet<T> Typed(const PlaneSet &u) {
  return {static_cast<T **>(u.p[R]), static_cast<T **>(u.p[G]), static_cast<T **>(u.p[B]),
          static_cast<T **>(u.p[S])};
}
template <class T>
PlaneSet DataOf(const Qv_Image *im) { return Untyped(Qv_DataPlanes<T>(*im)); }
template <class T>
PlaneSet UndoOf(const Qv_Image *im) { return Untyped(Qv_UndoPlanes<T>(*im)); }
template <class T>
void SetPlanes(Qv_Image *im, const PlaneSet &d, const PlaneSet &u) {
  Qv_SetDataPlanes<T>(*im, Typed<T>(d));
  Qv_SetUndoPlanes<T>(*im, Typed<T>(u));
}

// One row in the new element type: bytes through the job's table to
// linear floats, floats through the exponent to bytes (depth.h).
inline void ConvertRow(float *out, const UBYTE *in, ULONG n, float invGamma, const float *lut) {
  Qv__Line8ToFloat(out, in, n, invGamma, lut);
}
inline void ConvertRow(UBYTE *out, const float *in, ULONG n, float invGamma, const float *) {
  Qv__LineFloatTo8(out, in, n, invGamma);
}

// A paint colour's byte from its linear float: rounded, not truncated as
// the pixels are, so that a colour taken to float and back is the colour
// it was.
UBYTE ColourByte(float value, float invGamma) {
  if (!(value > 0.0f)) return 0;
  return UBYTE(std::min(std::lround(std::pow(value, invGamma) * 255.0f), 255L));
}

// A record's paint colours (in force and pending) in the new element type,
// as its pixels are: what the layer paints keeps its colour on the screen.
void ConvertColours(Qv_Image *rec, bool toFloat, float invGamma, const float *lut) {
  for (int c = 0; c < 3; ++c) {
    if (toFloat) {
      rec->fcolour[c] = lut[rec->colour[c]];
      rec->pending_fcolour[c] = lut[rec->pending_colour[c]];
    } else {
      rec->colour[c] = ColourByte(rec->fcolour[c], invGamma);
      rec->pending_colour[c] = ColourByte(rec->pending_fcolour[c], invGamma);
    }
  }
}

void FreeSet(PlaneSet &s) {
  for (APTR &p : s.p) {
    Qv_FreeImageData(p);
    p = nullptr;
  }
}

// One record's share of the work.
struct Job {
  Qv_Image *record = nullptr;
  ULONG new_depth = 0;
  PlaneSet data, undo;  // the new planes, filled in the first phase
  float lut[QV_DEPTH_LUT8_ENTRIES];
};

void CollectRecords(Qv_Image *record, std::vector<Qv_Image *> &out) {
  if (!record) return;
  CollectRecords(record->inner_layer, out);
  out.push_back(record);
  for (Qv_Image *layer = first_layer(record); layer; layer = next_layer(layer))
    CollectRecords(layer, out);
}

// Rows a new plane needs: the old plane's rows, but never fewer than the
// record requires (red and single planes height + 4, green and blue
// height + 2, undo planes height).
ULONG NewRows(const APTR old, int slot, ULONG height, bool undo) {
  ULONG need = undo ? height : ((slot == R || slot == S) ? height + 4 : height + 2);
  return std::max(Qv_ImageDataRows(old), need);
}

// Converts records from element type From to To.
template <class From, class To>
class Converter {
  static constexpr bool to_float_ = std::is_same_v<To, float>;

 public:
  Converter(ULONG flags, float invGamma) : inv_gamma_(invGamma), flags_(flags) {}
  ~Converter() {
    for (Job &job : jobs_) {
      FreeSet(job.data);
      FreeSet(job.undo);
    }
    Qv__EndProgress(progress_);
  }

  BOOL Run(Qv_Image *image) {
    std::vector<Qv_Image *> records;
    CollectRecords(image, records);
    // The selection too: painting reads a mask of the picture's depth and
    // takes one of the other depth for nothing selected. One of the new
    // depth already is left.
    if (Qv_Image *selection = image->selection; selection && !Qv_IsDepthOf<To>(selection->depth))
      records.push_back(selection);
    if (!Plan(records) || !Allocate() || !Fill()) return 0;
    Commit();
    return 1;
  }

 private:
  // Which records change; a depth neither side knows fails the whole step,
  // as does an 8-bit record asked to become 8-bit.
  bool Plan(const std::vector<Qv_Image *> &records) {
    for (Qv_Image *rec : records) {
      ULONG d = rec->depth;
      // Records already converted are left; an 8-bit record asked to
      // become 8-bit fails the step.
      if (to_float_ && Qv_IsDepthOf<To>(d)) continue;
      if (!Qv_IsDepthOf<From>(d)) return false;
      if (to_float_) Qv_InitDepthConversionLUTs(rec);
      Job job;
      job.record = rec;
      job.new_depth = d == Qv_ChannelDepths<From>::kSingle ? Qv_ChannelDepths<To>::kSingle
                                                          : Qv_ChannelDepths<To>::kColour;
      // The caller's gamma rules (the loader passes the preferences' one),
      // so the table is made from it rather than taken from the record.
      if (to_float_) Qv__FillDepthLUT8(job.lut, inv_gamma_);
      jobs_.push_back(job);
    }
    return true;
  }

  bool Allocate() {
    const ULONG newChannel = Qv_ChannelDepths<To>::kSingle;
    for (Job &job : jobs_) {
      Qv_Image *rec = job.record;
      PlaneSet oldData = DataOf<From>(rec);
      PlaneSet oldUndo = UndoOf<From>(rec);
      for (int s = 0; s < kPlanes; ++s) {
        if (oldData.p[s]) {
          job.data.p[s] = Qv_AllocImageData(rec->width, NewRows(oldData.p[s], s, rec->height, false), newChannel);
          if (!job.data.p[s]) return false;
          total_rows_ += rec->height;
        }
        if (oldUndo.p[s]) {
          job.undo.p[s] = Qv_AllocImageData(rec->width, NewRows(oldUndo.p[s], s, rec->height, true), newChannel);
          if (!job.undo.p[s]) return false;
          total_rows_ += rec->height;
        }
      }
    }
    return true;
  }

  bool Fill() {
    if (!(flags_ & QvDepth_Quiet) && total_rows_) progress_ = Qv__BeginProgress(kProgressTitle, kProgressLabel);
    interval_ = std::max<uint64_t>(total_rows_ / 20, 1);
    for (Job &job : jobs_) {
      Qv_Image *rec = job.record;
      PlaneSet oldData = DataOf<From>(rec);
      PlaneSet oldUndo = UndoOf<From>(rec);
      for (int s = 0; s < kPlanes; ++s) {
        if (job.data.p[s] && !FillPlane(job, job.data.p[s], oldData.p[s])) return false;
        if (job.undo.p[s] && !FillPlane(job, job.undo.p[s], oldUndo.p[s])) return false;
      }
    }
    return true;
  }

  bool FillPlane(const Job &job, APTR dest, APTR source) {
    const Qv_Image *rec = job.record;
    ULONG rows = std::min(rec->height, Qv_ImageDataRows(source));
    for (ULONG y = 0; y < rows; ++y) {
      ConvertRow(static_cast<To **>(dest)[y], static_cast<From **>(source)[y], rec->width,
                 inv_gamma_, job.lut);
      if (++rows_done_ % interval_ == 0 && !Qv__PollProgress(progress_, ULONG(rows_done_), ULONG(total_rows_)))
        return false;
    }
    return true;
  }

  void Commit() {
    for (Job &job : jobs_) {
      Qv_Image *rec = job.record;
      PlaneSet oldData = DataOf<From>(rec);
      PlaneSet oldUndo = UndoOf<From>(rec);
      FreeSet(oldData);
      FreeSet(oldUndo);
      SetPlanes<From>(rec, PlaneSet{}, PlaneSet{});
      SetPlanes<To>(rec, job.data, job.undo);
      job.data = PlaneSet{};
      job.undo = PlaneSet{};
      rec->depth = job.new_depth;
      ConvertColours(rec, to_float_, inv_gamma_, job.lut);
      Qv__InitImageTempLines(rec);
    }
  }

  const float inv_gamma_;
  const ULONG flags_;
  std::vector<Job> jobs_;
  Qv_ProgressDisplay *progress_ = nullptr;
  uint64_t total_rows_ = 0, rows_done_ = 0, interval_ = 1;
};

template <class From, class To>
BOOL ChangeDepth(Qv_Image *image, ULONG flags, float invGamma) {
  if (!image) return 0;
  BOOL ok;
  {
    Converter<From, To> converter(flags, invGamma);
    // The old planes are freed while a view's window may be drawing them
    // under its shared lock: the whole change holds the root image's lock
    // exclusively (re-entered by an undo that holds it already). A refused
    // lock means the image is being disposed.
    Qv_ImageLockGuard lock(Qv_RootImageOf(image), QvImageLock_Exclusive);
    ok = lock && converter.Run(image);
  }  // the lock goes, then the progress window, before the image is
     // recomposited and its views told of the new depth
  if (ok && !image->owner) {
    Qv_FullProcessImage(image);
    Qv_ModifiedImageFormat(image);
  }
  return ok;
}

}  // namespace

BOOL Qv_ChangeImageDepthFrom8BitToFloat(Qv_Image *image, ULONG flags, float invGamma) {
  return ChangeDepth<UBYTE, float>(image, flags, invGamma);
}

BOOL Qv_ChangeImageDepthFromFloatTo8Bit(Qv_Image *image, ULONG flags, float invGamma) {
  return ChangeDepth<float, UBYTE>(image, flags, invGamma);
}
