// Palette building and error diffusion (qvio/palette.h).
#include "qvio/palette.h"

#include <algorithm>

#include "qvio/qvio.h"

namespace qvio {
namespace {

// Must stay a power of two: Nearest turns its hash into a slot by masking with kCacheSize - 1.
constexpr size_t kCacheSize = 1 << 16;

// Squares of -256..256, so distances need no multiplication.
struct Squares {
  // Indexed by difference + 256. Two byte channels differ by at most 255, so Search stays inside
  // the table.
  ULONG table[513];
  constexpr Squares() : table{} {
    for (int i = -256; i <= 256; ++i) table[i + 256] = ULONG(i * i);
  }
  ULONG operator()(int d) const { return table[d + 256]; }
};
constexpr Squares kSquare;

// Channel 0, red, sits in the entry's low byte, the order Assign packs them in.
int Channel(ULONG entry, int c) { return int((entry >> (8 * c)) & 0xFF); }

// The largest d up to 8 with 2^d <= colours: 16 gives 4, 100 gives 6, and 1 gives 0, where the
// root alone gathers the pixels.
ULONG DepthFor(ULONG colours) {
  ULONG d = 0;
  while (d < 8 && (2u << d) <= colours) ++d;
  return d;
}

}  // namespace

// A value equal to the centre goes to the upper half. Add and Nearest must descend by the same
// code, or a lookup would end in a branch its colour was not counted in.
UBYTE ColourTree::CodeOf(const Node &n, const UBYTE *rgb) {
  return UBYTE((rgb[0] >= n.centre[0] ? 4 : 0) | (rgb[1] >= n.centre[1] ? 2 : 0) | (rgb[2] >= n.centre[2] ? 1 : 0));
}

// Drops the earlier tree and cached lookups; Add, Reduce and Assign follow in that order before
// Nearest has indices to give. The root's passes are set here because Add counts only the nodes
// below it.
void ColourTree::Start(ULONG colours, uint64_t pixels) {
  nodes_.assign(1, Node{});
  nodes_[0].passes = pixels;
  depth_ = DepthFor(colours);
  entries_ = 0;
  cache_.assign(kCacheSize, 0);
}

void ColourTree::Add(const UBYTE *rgb) {
  // The place is held as an index, since push_back below may move the nodes.
  int32_t at = 0;
  for (ULONG level = 1; level <= depth_; ++level) {
    const UBYTE code = CodeOf(nodes_[at], rgb);
    int32_t next = nodes_[at].child[code];
    if (next < 0) {
      Node child;
      child.parent = at;
      child.code = code;
      // A node with centre 128 and half 128 gets children of half 64, centred on 64 and 192.
      child.half = UBYTE(nodes_[at].half / 2);
      for (int c = 0; c < 3; ++c) {
        const int up = (code >> (2 - c)) & 1;
        child.centre[c] = UBYTE(up ? nodes_[at].centre[c] + child.half : nodes_[at].centre[c] - child.half);
      }
      next = int32_t(nodes_.size());
      nodes_.push_back(child);
      nodes_[at].child[code] = next;
    }
    ++nodes_[next].passes;
    at = next;
  }
  Node &leaf = nodes_[at];
  ++leaf.count;
  for (int c = 0; c < 3; ++c) leaf.sum[c] += rgb[c];
}

// Children go first, so a node folded into its parent already carries their sums. Its passes are
// at least those of each child, so its children were folded before it and no live branch is cut
// off.
void ColourTree::MergePass(int32_t node, uint64_t threshold, uint64_t *smallest, ULONG *leaves) {
  for (int32_t child : nodes_[node].child)
    if (child >= 0) MergePass(child, threshold, smallest, leaves);
  Node &n = nodes_[node];
  if (n.parent >= 0 && n.passes <= threshold) {
    Node &parent = nodes_[n.parent];
    parent.count += n.count;
    for (int c = 0; c < 3; ++c) parent.sum[c] += n.sum[c];
    parent.child[n.code] = -1;  // the node's slot stays unused until the next build
    return;
  }
  *smallest = std::min(*smallest, n.passes);
  if (n.count) ++*leaves;
}

// Raises the threshold to the smallest surviving pass count until the colours fit. With 2 colours
// and leaves of 5, 3 and 1 pixels under the root, folding the 1 still leaves three, as the root
// now holds a colour; folding the 3 leaves two. Equal counts fold together, so fewer colours than
// asked for can result.
void ColourTree::Reduce(ULONG colours) {
  uint64_t threshold = 0;
  for (;;) {
    uint64_t smallest = UINT64_MAX;
    ULONG leaves = 0;
    MergePass(0, threshold, &smallest, &leaves);
    if (leaves <= colours || smallest == UINT64_MAX) return;
    threshold = smallest;
  }
}

void ColourTree::Assign(int32_t node, ULONG palette[256]) {
  for (int32_t child : nodes_[node].child)
    if (child >= 0) Assign(child, palette);
  Node &n = nodes_[node];
  if (!n.count || entries_ >= 256) return;
  n.index = UBYTE(entries_);
  ULONG entry = 0;
  // Adding half the count rounds the average: a sum of 5 over 2 pixels gives 3.
  for (int c = 0; c < 3; ++c) entry |= ULONG((n.sum[c] + n.count / 2) / n.count) << (8 * c);
  palette[entries_++] = entry;
}

ULONG ColourTree::BuildFromRows(const UBYTE *const *rows, ULONG width, ULONG height, ULONG colours,
                                ULONG palette[256]) {
  colours = std::clamp<ULONG>(colours, 1, 256);
  Start(colours, uint64_t(width) * height);
  for (ULONG y = 0; y < height; ++y)
    for (ULONG x = 0; x < width; ++x) Add(rows[y] + 3 * size_t(x));
  Reduce(colours);
  Assign(0, palette);
  std::copy(palette, palette + 256, palette_);
  return entries_;
}

ULONG ColourTree::Build(QVIO_ImageBuffer *b, ULONG colours, ULONG palette[256]) {
  if (!b || !b->width || !b->height) return 0;
  colours = std::clamp<ULONG>(colours, 1, 256);
  Start(colours, uint64_t(b->width) * b->height);
  std::vector<UBYTE> row(size_t(b->width) * 3);
  for (ULONG y = 0; y < b->height; ++y) {
    // A row that cannot be read ends the build with no entries, and Nearest then answers 0.
    if (!QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), 1, ULONG(row.size()), QVIO_PIX_RGB24, row.data()))
      return entries_ = 0;
    for (ULONG x = 0; x < b->width; ++x) Add(row.data() + 3 * size_t(x));
  }
  Reduce(colours);
  Assign(0, palette);
  std::copy(palette, palette + 256, palette_);
  return entries_;
}

void ColourTree::Search(int32_t node, const int c[3], int *best, ULONG *bestDistance, const ULONG palette[256]) const {
  const Node &n = nodes_[node];
  for (int32_t child : n.child)
    if (child >= 0) Search(child, c, best, bestDistance, palette);
  if (!n.count) return;
  const ULONG entry = palette[n.index];
  const ULONG d = kSquare(c[0] - Channel(entry, 0)) + kSquare(c[1] - Channel(entry, 1)) + kSquare(c[2] - Channel(entry, 2));
  if (*best < 0 || d < *bestDistance) {
    *best = n.index;
    *bestDistance = d;
  }
}

UBYTE ColourTree::Nearest(UBYTE r, UBYTE g, UBYTE b) {
  if (nodes_.empty() || !entries_) return 0;
  const uint32_t colour = uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  uint64_t &cached = cache_[(colour ^ (colour >> 12)) & (kCacheSize - 1)];
  // The slot holds colour + 1 above the index byte, so a zeroed slot matches nothing, not even
  // black, and colours sharing a slot replace each other without being confused.
  if ((cached >> 8) == uint64_t(colour) + 1) return UBYTE(cached);
  const UBYTE rgb[3] = {r, g, b};
  int32_t at = 0;
  for (;;) {
    const int32_t next = nodes_[at].child[CodeOf(nodes_[at], rgb)];
    if (next < 0) break;
    at = next;
  }
  // Starting at the parent lets sibling branches compete: a colour near a cell's edge may be
  // closer to a neighbour's entry.
  const int32_t top = nodes_[at].parent >= 0 ? nodes_[at].parent : 0;
  const int c[3] = {r, g, b};
  int best = -1;
  ULONG bestDistance = 0;
  Search(top, c, &best, &bestDistance, palette_);
  if (best < 0) Search(0, c, &best, &bestDistance, palette_);  // an empty branch: the whole tree
  const UBYTE index = UBYTE(best < 0 ? 0 : best);
  cached = uint64_t(colour + 1) << 8 | index;
  return index;
}

void Diffusion::MapRow(ColourTree &tree, const ULONG palette[256], const UBYTE *rgb, ULONG width, ULONG percent,
                       UBYTE *indices) {
  const int d = int(std::min<ULONG>(percent, 100));
  for (ULONG i = 0; i < width; ++i) {
    const ULONG x = forward_ ? i : width - 1 - i;
    const UBYTE *px = rgb + 3 * size_t(x);
    UBYTE wanted[3];
    for (int c = 0; c < 3; ++c) {
      const int v = px[c] - error_[c];
      wanted[c] = UBYTE(v < 1 ? 0 : v >= 255 ? 255 : v);
    }
    const UBYTE index = tree.Nearest(wanted[0], wanted[1], wanted[2]);
    indices[x] = index;
    // The error is chosen minus wanted, hence subtracted above. At 100 percent, a pixel of 100
    // mapped to 110 leaves 10, so a following 100 looks for 90; mapped to 90, it leaves 7 - 10 =
    // -3.
    for (int c = 0; c < 3; ++c) error_[c] = ((error_[c] * 70 / 100) - px[c] + Channel(palette[index], c)) * d / 100;
  }
  // The next row starts at the side where this one ended, so the carried error lands on a
  // neighbouring pixel. Rows should therefore come in order.
  forward_ = !forward_;
}

}  // namespace qvio

namespace {

// The exported calls' state: one tree and diffusion per thread.
struct ThreadPalette {
  qvio::ColourTree tree;
  qvio::Diffusion diffusion;
};
// The colourmap must be computed on the thread that later maps the rows; another thread's tree has
// no entries.
thread_local ThreadPalette tPalette;

}  // namespace

extern "C" {

ULONG QVIO__ComputeBestColourmapA(QVIO_ImageBuffer *buffer, ULONG colours, ULONG, const ULONG *) {
  if (!buffer) return 0;
  tPalette.diffusion.ClearErrors();
  return tPalette.tree.Build(buffer, colours, buffer->palette) ? 1 : 0;
}

ULONG QVIO__GetBufferData(QVIO_ImageBuffer *buffer, LONG x, LONG y, LONG width, LONG, ULONG bytes_per_row, ULONG mode,
                          UBYTE *data, ULONG dither) {
  if (!buffer || !data || width <= 0) return 0;
  if (!QVIO_GetBufferData(buffer, x, y, width, 1, bytes_per_row, QVIO_PIX_RGB24, data)) return 0;
  // Indices need their own row: a right-to-left pass writing into data would overwrite pixels not
  // yet read. On entry data must have room for three bytes a pixel, though one comes back.
  std::vector<UBYTE> indices(static_cast<size_t>(width));
  if (mode == QVIO_DIFFUSION_MODE) {
    tPalette.diffusion.MapRow(tPalette.tree, buffer->palette, data, ULONG(width), dither, indices.data());
  } else {
    for (LONG i = 0; i < width; ++i)
      indices[size_t(i)] = tPalette.tree.Nearest(data[3 * i], data[3 * i + 1], data[3 * i + 2]);
  }
  std::copy(indices.begin(), indices.end(), data);
  return 1;
}

}  // extern "C"
