// Depth conversion of whole images: the image, its inner layer and every
// layer, image data and undo data, in two phases. First every new plane of
// every record is allocated and filled while the records stay as they are;
// only when all of that worked are the planes swapped in. So a failure half
// way (no memory, a cancel) never leaves an image whose layers have two
// depths. The cost is that the old and new planes of all records exist at
// once at the end of the first phase.
#include <algorithm>
#include <vector>

#include "Vls/lib/compose/compose.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/record/image.h"

namespace {

constexpr CONST_STRPTR kProgressTitle = "Convert to/from High Dynamic Range...";
constexpr CONST_STRPTR kProgressLabel = "Converting Image";

enum { R, G, B, S, kPlanes };

// A record's planes of one element type as four untyped slots.
struct PlaneSet {
  APTR p[kPlanes] = {};
};

PlaneSet Data8(const Qv_Image *im) { return {{im->data_r, im->data_g, im->data_b, im->data_single}}; }
PlaneSet Undo8(const Qv_Image *im) { return {{im->undo_r, im->undo_g, im->undo_b, im->undo_single}}; }
PlaneSet DataF(const Qv_Image *im) {
  return {{im->fdata_r, im->fdata_g, im->fdata_b, im->fdata_single}};
}
PlaneSet UndoF(const Qv_Image *im) {
  return {{im->fundo_r, im->fundo_g, im->fundo_b, im->fundo_single}};
}

void Set8(Qv_Image *im, const PlaneSet &d, const PlaneSet &u) {
  im->data_r = static_cast<UBYTE **>(d.p[R]);
  im->data_g = static_cast<UBYTE **>(d.p[G]);
  im->data_b = static_cast<UBYTE **>(d.p[B]);
  im->data_single = static_cast<UBYTE **>(d.p[S]);
  im->undo_r = static_cast<UBYTE **>(u.p[R]);
  im->undo_g = static_cast<UBYTE **>(u.p[G]);
  im->undo_b = static_cast<UBYTE **>(u.p[B]);
  im->undo_single = static_cast<UBYTE **>(u.p[S]);
}

void SetF(Qv_Image *im, const PlaneSet &d, const PlaneSet &u) {
  im->fdata_r = static_cast<float **>(d.p[R]);
  im->fdata_g = static_cast<float **>(d.p[G]);
  im->fdata_b = static_cast<float **>(d.p[B]);
  im->fdata_single = static_cast<float **>(d.p[S]);
  im->fundo_r = static_cast<float **>(u.p[R]);
  im->fundo_g = static_cast<float **>(u.p[G]);
  im->fundo_b = static_cast<float **>(u.p[B]);
  im->fundo_single = static_cast<float **>(u.p[S]);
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

class Converter {
 public:
  Converter(bool toFloat, ULONG flags, float invGamma)
      : to_float_(toFloat), inv_gamma_(invGamma), flags_(flags) {}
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
      if (to_float_) {
        if (d == 32 || d == 96) continue;
        if (d != 8 && d != 24) return false;
        Qv_InitDepthConversionLUTs(rec);
      } else if (d != 32 && d != 96) {
        return false;
      }
      Job job;
      job.record = rec;
      job.new_depth = to_float_ ? (d == 8 ? 32 : 96) : (d == 32 ? 8 : 24);
      // The caller's gamma rules (the loader passes the preferences' one),
      // so the table is made from it rather than taken from the record.
      if (to_float_) Qv__FillDepthLUT8(job.lut, inv_gamma_);
      jobs_.push_back(job);
    }
    return true;
  }

  bool Allocate() {
    const ULONG newChannel = to_float_ ? 32 : 8;
    for (Job &job : jobs_) {
      Qv_Image *rec = job.record;
      PlaneSet oldData = to_float_ ? Data8(rec) : DataF(rec);
      PlaneSet oldUndo = to_float_ ? Undo8(rec) : UndoF(rec);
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
      PlaneSet oldData = to_float_ ? Data8(rec) : DataF(rec);
      PlaneSet oldUndo = to_float_ ? Undo8(rec) : UndoF(rec);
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
      if (to_float_)
        Qv__Line8ToFloat(static_cast<float **>(dest)[y], static_cast<UBYTE **>(source)[y],
                         rec->width, inv_gamma_, job.lut);
      else
        Qv__LineFloatTo8(static_cast<UBYTE **>(dest)[y], static_cast<float **>(source)[y],
                         rec->width, inv_gamma_);
      if (++rows_done_ % interval_ == 0 && !Qv__PollProgress(progress_, ULONG(rows_done_), ULONG(total_rows_)))
        return false;
    }
    return true;
  }

  void Commit() {
    for (Job &job : jobs_) {
      Qv_Image *rec = job.record;
      PlaneSet oldData = to_float_ ? Data8(rec) : DataF(rec);
      PlaneSet oldUndo = to_float_ ? Undo8(rec) : UndoF(rec);
      FreeSet(oldData);
      FreeSet(oldUndo);
      if (to_float_) {
        Set8(rec, PlaneSet{}, PlaneSet{});
        SetF(rec, job.data, job.undo);
      } else {
        SetF(rec, PlaneSet{}, PlaneSet{});
        Set8(rec, job.data, job.undo);
      }
      job.data = PlaneSet{};
      job.undo = PlaneSet{};
      rec->depth = job.new_depth;
      Qv__InitImageTempLines(rec);
    }
  }

  const bool to_float_;
  const float inv_gamma_;
  const ULONG flags_;
  std::vector<Job> jobs_;
  Qv_ProgressDisplay *progress_ = nullptr;
  uint64_t total_rows_ = 0, rows_done_ = 0, interval_ = 1;
};

BOOL ChangeDepth(Qv_Image *image, ULONG flags, float invGamma, bool toFloat) {
  if (!image) return 0;
  BOOL ok;
  {
    Converter converter(toFloat, flags, invGamma);
    ok = converter.Run(image);
  }  // the progress window closes before the image is recomposited
  if (ok && !image->owner) {
    Qv_FullProcessImage(image);
    Qv_ModifiedImageFormat(image);
  }
  return ok;
}

}  // namespace

BOOL Qv_ChangeImageDepthFrom8BitToFloat(Qv_Image *image, ULONG flags, float invGamma) {
  return ChangeDepth(image, flags, invGamma, true);
}

BOOL Qv_ChangeImageDepthFromFloatTo8Bit(Qv_Image *image, ULONG flags, float invGamma) {
  return ChangeDepth(image, flags, invGamma, false);
}
