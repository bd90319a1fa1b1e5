// Decoding a large JPEG's rows on the worker pool (qvio/jpegbands.h).
#include "qvio/jpegbands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "host/exec/workers.h"
#include "qvio/formatsupport.h"
#include "qvio/jpeg_codec.h"
#include "qvio/qvio_internal.h"

namespace qvio::jpeg {

RowTarget::RowTarget(QVIO_ImageBuffer *buffer, int components)
    : buffer_(buffer),
      direct_(components == 1 && buffer->type == QVIO_BUF_GREY8 && buffer->grey),
      row_bytes_(buffer->width * ULONG(components)),
      format_(components == 1 ? QVIO_PIX_GREY8 : QVIO_PIX_RGB24) {
  if (direct_) return;
  band_ = static_cast<UBYTE *>(std::malloc(size_t(row_bytes_) * kRows));
  for (ULONG i = 0; i < kRows && band_; ++i) rows_[i] = band_ + size_t(row_bytes_) * i;
}

RowTarget::~RowTarget() { std::free(band_); }

UBYTE **RowTarget::Rows(ULONG y, ULONG count) {
  if (!direct_) return band_ ? rows_ : nullptr;
  for (ULONG i = 0; i < count; ++i) rows_[i] = buffer_->grey + size_t(buffer_->bytes_per_row) * (y + i);
  return rows_;
}

void RowTarget::Store(ULONG y, ULONG n) {
  if (!direct_) QVIO_SetBufferData(buffer_, 0, LONG(y), LONG(buffer_->width), LONG(n), row_bytes_, format_, band_);
}

namespace {

// Pictures smaller than this decode in one pass: the bands would gain less
// than their decoders cost to start.
constexpr uint64_t kBandsFromPixels = uint64_t(1) << 20;
// Reading over a row's data without making its pixels costs about this
// share of decoding it (libjpeg-turbo, photographs and fine detail at the
// usual qualities); the band sizes follow from it.
constexpr double kSkipShare = 0.4;
// At most this many bands. Each band past the first reads over the data of
// the rows above it again: four bands end at about 0.46 of the one pass for
// 0.84 of it more work in all, eight at 0.41 for 2.2 more, which a
// processor the machine needs elsewhere pays for.
constexpr ULONG kMaxBands = 4;

// The first rows of the bands, ascending from 0, and the height at the end:
// band k reads over firsts[k] rows and decodes firsts[k + 1] - firsts[k],
// and the bands are sized so that each would end at once: the next band
// starts where this one's reading over and decoding equal the first band's
// decoding. Each edge is a multiple of `align`.
std::vector<ULONG> PlanBands(ULONG height, ULONG align, ULONG workers) {
  const double first = kSkipShare / (1.0 - std::pow(1.0 - kSkipShare, double(workers)));
  std::vector<ULONG> edges{0};
  double at = 0.0;
  for (ULONG k = 1; k < workers; ++k) {
    at = at * (1.0 - kSkipShare) + first;
    const ULONG edge = ULONG(std::lround(at * height / align)) * align;
    if (edge > edges.back() && edge < height) edges.push_back(edge);
  }
  edges.push_back(height);
  return edges;
}

// An open file with a decoder started over it, and the next row it makes.
struct BandDecoder : FileDecoder {
  using FileDecoder::FileDecoder;
  ULONG next_row = 0;
};

// The job: the bands, one decoder kept per worker (a worker that goes on
// with the band below its last one reads on instead of starting again, as
// the one caller does when the pool is busy), and what the bands met.
class BandJob {
 public:
  BandJob(QVIO_Header *h, int components, ULONG align, ULONG workers)
      : header_(h), components_(components), edges_(PlanBands(h->buffer->height, align, workers)),
        progress_{h, h->buffer->height} {}

  ULONG Bands() const { return ULONG(edges_.size() - 1); }

  void Run(ULONG band, ULONG worker) {
    if (stop_.load(std::memory_order_relaxed)) return;
    if (!Decode(band, worker)) stop_.store(true);
  }

  BandsResult Result() const {
    if (cancelled_.load()) return BandsResult::Cancelled;
    return stop_.load() ? BandsResult::Unused : BandsResult::Whole;
  }

 private:
  // A decoder at the band's first row: this worker's own when it stopped
  // there, else a new one that reads over the rows above.
  Decoder *DecoderAt(ULONG first, ULONG worker) {
    std::unique_ptr<BandDecoder> &kept = kept_[worker];
    if (kept && kept->next_row == first) return kept->decoder;
    kept = std::make_unique<BandDecoder>(header_->file_name);
    HeaderInfo head;
    int components = 0;
    const QVIO_ImageBuffer *b = header_->buffer;
    if (!kept->decoder || !ReadHeader(kept->decoder, false, &head) ||
        !StartAtSize(kept->decoder, 1, b->width, b->height, &components) || components != components_ ||
        !SkipRows(kept->decoder, first) || Troubled(kept->decoder))
      return nullptr;
    kept->next_row = first;
    return kept->decoder;
  }

  static bool Troubled(Decoder *d) { return DataExhausted(d) || Damaged(d); }

  bool Decode(ULONG band, ULONG worker) {
    const ULONG first = edges_[band], end = edges_[band + 1];
    Decoder *d = DecoderAt(first, worker);
    if (!d) return false;
    RowTarget target(header_->buffer, components_);
    for (ULONG y = first; y < end;) {
      if (stop_.load(std::memory_order_relaxed)) return true;
      const ULONG count = std::min(RowTarget::kRows, end - y);
      UBYTE **rows = target.Rows(y, count);
      const LONG n = rows ? ReadRows(d, rows, count) : -1;
      if (n <= 0 || Troubled(d)) return false;
      target.Store(y, ULONG(n));
      y += ULONG(n);
      kept_[worker]->next_row = y;
      Progress(ULONG(n), worker);
    }
    // The last band reads the data's end, which may still be damaged.
    return end < header_->buffer->height || (Finish(d) && !Damaged(d));
  }

  // Rows done; the calling thread (worker 0) tells the library's progress
  // display, which may stop the load.
  void Progress(ULONG rows, ULONG worker) {
    const ULONG done = done_.fetch_add(rows) + rows;
    if (worker != 0) return;
    if (!progress_.Step(done - progress_.done)) {
      cancelled_.store(true);
      stop_.store(true);
    }
  }

  QVIO_Header *header_;
  int components_;
  std::vector<ULONG> edges_;
  RowProgress progress_;  // worker 0's alone
  std::atomic<ULONG> done_{0};
  std::atomic<bool> stop_{false}, cancelled_{false};
  std::unique_ptr<BandDecoder> kept_[QV_MAX_WORKERS];
};

// Blanks every row of the buffer again (a freshly allocated buffer's rows
// are blank).
void BlankRows(QVIO_ImageBuffer *b, int components) {
  RowTarget target(b, components);
  for (ULONG y = 0; y < b->height; y += RowTarget::kRows) {
    const ULONG count = std::min(RowTarget::kRows, b->height - y);
    UBYTE **rows = target.Rows(y, count);
    if (!rows) return;
    for (ULONG i = 0; i < count; ++i) std::fill_n(rows[i], size_t(b->width) * ULONG(components), UBYTE(0));
    target.Store(y, count);
  }
}

}  // namespace

BandsResult DecodeInBands(Decoder *started, int components, QVIO_Header *h) {
  QVIO_ImageBuffer *b = h->buffer;
  const ULONG workers = std::min(Qv_WorkerCount(), kMaxBands);
  const ULONG align = std::lcm(RowsPerBlockRow(started), RowTarget::kRows);
  if (workers < 2 || !h->file_name || !CanDecodeInBands(started) ||
      uint64_t(b->width) * b->height < kBandsFromPixels || b->height < 2 * workers * align)
    return BandsResult::Unused;
  BandJob job(h, components, align, workers);
  auto run = [&job](ULONG band, ULONG worker) { job.Run(band, worker); };
  Qv_RunBandsWith(job.Bands(), run);
  const BandsResult result = job.Result();
  if (result == BandsResult::Unused) {
    // As the one pass finds the buffer: blank, no row stored yet (a pass
    // that fails at once then reads as a file not begun).
    BlankRows(b, components);
    ResetStoredRows();
  }
  return result;
}

}  // namespace qvio::jpeg
