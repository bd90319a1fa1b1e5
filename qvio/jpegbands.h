// Decoding a large JPEG's rows on the worker pool (qvio/JPEGQVIO.cpp).
//
// The library decodes a file in one pass, and the entropy-coded data can
// only be read from its start. The picture is split into bands of rows;
// each band has a decoder of its own on the file, which reads over the data
// of the rows above it without making their pixels (about half of the
// work of decoding them) and then decodes its own rows. The bands grow
// shorter down the picture, so that each ends at about the same time.
//
// A file whose data is damaged or cut short is decoded again in the one
// pass, so that what is kept of it does not depend on the bands.
#pragma once

#include "qvio/qvio.h"

namespace qvio::jpeg {

struct Decoder;

// Where decoded rows go: straight into a grey buffer's rows, or through a
// band small enough to stay in the cache on its way into the planes.
class RowTarget {
 public:
  static constexpr ULONG kRows = 8;  // rows decoded per call
  RowTarget(QVIO_ImageBuffer *buffer, int components);
  ~RowTarget();
  RowTarget(const RowTarget &) = delete;
  RowTarget &operator=(const RowTarget &) = delete;
  // Pointers to `count` (at most kRows) rows for the decoder, from row y.
  UBYTE **Rows(ULONG y, ULONG count);
  // Stores the n rows decoded from row y.
  void Store(ULONG y, ULONG n);

 private:
  QVIO_ImageBuffer *buffer_;
  bool direct_;
  ULONG row_bytes_, format_;
  UBYTE *band_ = nullptr;
  UBYTE *rows_[kRows] = {};
};

enum class BandsResult {
  Whole,      // every row decoded, the data whole to its end
  Cancelled,  // the user stopped the load
  Unused,     // not split (too small, progressive, unusual sampling,
              // one processor) or damaged data met: the buffer's rows are
              // blank again, for the decode in one pass
};

// Decodes the file's rows into the header's buffer in bands, when
// `started` (a decoder started on the file at full size) allows it and the
// picture is large enough to gain.
BandsResult DecodeInBands(Decoder *started, int components, QVIO_Header *h);

}  // namespace qvio::jpeg
