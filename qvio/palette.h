// Palette building and error diffusion for palette formats (GIF).
//
// ColourTree builds a palette of at most n colours for an RGB image with a
// colour tree: an octree over the RGB cube, d = floor(log2 n) levels deep,
// whose least visited nodes are merged into their parents, pass by pass,
// until no more than n nodes hold pixels; each such node becomes one
// palette entry (the rounded mean of its pixels). Nearest() finds an
// entry for a colour by searching only the branch of the tree around it.
//
// Diffusion maps rows of pixels to palette indices, spreading each pixel's
// error to the next one (rows run alternately left to right and right to
// left, and the error runs on from row to row) with a strength of 0 to 100
// percent.
//
// Both belong to one operation: two saves on two threads each have their
// own, so they write the same files as one after the other.
#pragma once

#include <cstdint>
#include <vector>

#include "host/exec/types.h"
#include "qvio/qvio_buffer.h"

namespace qvio {

class ColourTree {
 public:
  // Builds the palette of at most `colours` entries (1..256) for the
  // buffer's pixels into palette (0x00BBGGRR words); the number of entries
  // made (0 when the buffer has no pixels to read).
  ULONG Build(QVIO_ImageBuffer *buffer, ULONG colours, ULONG palette[256]);
  // The same for pixels given as rows of R, G, B bytes.
  ULONG BuildFromRows(const UBYTE *const *rows, ULONG width, ULONG height, ULONG colours, ULONG palette[256]);
  // The palette index nearest to a colour (the tree must be built).
  UBYTE Nearest(UBYTE r, UBYTE g, UBYTE b);
  ULONG Entries() const { return entries_; }

 private:
  struct Node {
    int32_t parent = -1;
    int32_t child[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint64_t passes = 0;  // pixels whose path passes through the node
    uint64_t count = 0;   // pixels that end in it
    uint64_t sum[3] = {0, 0, 0};
    UBYTE centre[3] = {128, 128, 128};
    UBYTE half = 128;
    UBYTE code = 0;
    UBYTE index = 0;
  };

  void Start(ULONG colours, uint64_t pixels);
  void Add(const UBYTE *rgb);
  void Reduce(ULONG colours);
  void Assign(int32_t node, ULONG palette[256]);
  // One merging pass below node; leaves and the smallest count seen are
  // gathered for the next.
  void MergePass(int32_t node, uint64_t threshold, uint64_t *smallest, ULONG *leaves);
  void Search(int32_t node, const int c[3], int *best, ULONG *bestDistance, const ULONG palette[256]) const;
  static UBYTE CodeOf(const Node &n, const UBYTE *rgb);

  std::vector<Node> nodes_;
  ULONG depth_ = 0, entries_ = 0;
  ULONG palette_[256] = {};
  // Colours already searched: (colour + 1) << 8 | index, 0 when empty.
  std::vector<uint64_t> cache_;
};

class Diffusion {
 public:
  void ClearErrors() { error_[0] = error_[1] = error_[2] = 0; }
  // Maps one row of R, G, B bytes (width pixels) to palette indices in
  // indices, with `percent` of error diffusion; the direction alternates
  // from call to call.
  void MapRow(ColourTree &tree, const ULONG palette[256], const UBYTE *rgb, ULONG width, ULONG percent,
              UBYTE *indices);

 private:
  int error_[3] = {0, 0, 0};
  bool forward_ = true;
};

}  // namespace qvio

// The library's exported palette calls. Each thread has its own tree and
// diffusion state, made by its last QVIO__ComputeBestColourmapA.
#define QVIO_DIFFUSION_MODE 0xFFFF3000u
extern "C" {
// Builds a palette of at most `colours` entries into the buffer's palette;
// 1 when at least one entry was made. dither and palette are not read.
__attribute__((visibility("default"))) ULONG QVIO__ComputeBestColourmapA(QVIO_ImageBuffer *buffer, ULONG colours,
                                                                        ULONG dither, const ULONG *palette);
// Fetches width pixels of row y as RGB and replaces them in data by palette
// indices of the buffer's palette: by error diffusion of `dither` percent
// with mode QVIO_DIFFUSION_MODE, else by the nearest colour. 1.
__attribute__((visibility("default"))) ULONG QVIO__GetBufferData(QVIO_ImageBuffer *buffer, LONG x, LONG y,
                                                                LONG width, LONG height, ULONG bytes_per_row,
                                                                ULONG mode, UBYTE *data, ULONG dither);
}
