// The QuickDraw picture player (qvio/pict_player.h).
#include "qvio/pict_player.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvio::pict {

namespace {

constexpr size_t kMaxCrossings = 5000;
constexpr size_t kMaxPolygonPoints = 99;
// Clearing and unpacking a row of a copy costs about a unit of work (a pixel
// drawn) for this many bytes.
constexpr ULONG kRowBytesPerUnit = 64;
// A pixel whose transfer reads it and works the result out costs about this
// many pixels that are only set.
constexpr uint64_t kWorkedPixelCost = 4;
const RGB kBlack{0, 0, 0}, kWhite{255, 255, 255};

Rect Intersect(const Rect &a, const Rect &b) {
  Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
  if (r.bottom < r.top) r.bottom = r.top;
  if (r.right < r.left) r.right = r.left;
  return r;
}

RGB Inverse(RGB c) { return {UBYTE(~c.r), UBYTE(~c.g), UBYTE(~c.b)}; }

int Sign(int64_t v) { return (v > 0) - (v < 0); }

constexpr int kBlendMode = 32;

struct Point {
  LONG h, v;
};

// Modes 8 to 15 are the pen's and the text's copies of 0 to 7.
int PenMode(ULONG mode) { return mode >= 8 && mode <= 15 ? int(mode - 8) : int(mode); }

}  // namespace

RGB Transfer(int mode, RGB s, RGB d, RGB fg, RGB bg, RGB op) {
  const bool black = s == kBlack, white = s == kWhite;
  auto each = [&](auto f) { return RGB{UBYTE(f(s.r, d.r, op.r)), UBYTE(f(s.g, d.g, op.g)), UBYTE(f(s.b, d.b, op.b))}; };
  switch (mode) {
    case 1: return black ? fg : d;                                         // srcOr
    case 2: return each([](int a, int b, int) { return b ^ (~a & 255); });  // srcXor
    case 3: return black ? bg : d;                                         // srcBic
    case 4: return white ? fg : black ? bg : d;                            // notSrcCopy
    case 5: return white ? fg : d;                                         // notSrcOr
    case 6: return each([](int a, int b, int) { return b ^ a; });          // notSrcXor
    case 7: return white ? bg : d;                                         // notSrcBic
    case 32: return each([](int a, int b, int w) { return ((256 - w) * b >> 8) + (a * w >> 8); });  // blend
    case 33: return each([](int a, int b, int w) { return std::min(a + b, w); });                   // addPin
    case 34: return each([](int a, int b, int) { return (a + b) & 255; });                          // addOver
    case 35: return each([](int a, int b, int w) { return b - a < w ? w : b - a; });                // subPin
    case 36: return s == bg ? d : s;                                                                // transparent
    case 37: return each([](int a, int b, int) { return std::max(a, b); });                         // addMax
    case 38: return each([](int a, int b, int) { return (b - a) & 255; });                          // subOver
    case 39: return each([](int a, int b, int) { return std::min(a, b); });                         // adMin
    default: return black ? fg : bg;                                                                // srcCopy
  }
}

RGB TransferTimes(int mode, RGB s, RGB d, RGB fg, RGB bg, RGB op, uint64_t times) {
  auto each = [&](auto f) { return RGB{UBYTE(f(s.r, d.r, op.r)), UBYTE(f(s.g, d.g, op.g)), UBYTE(f(s.b, d.b, op.b))}; };
  const int64_t k = int64_t(times);  // at most the length of a run
  switch (mode) {
    case 2: case 6: return times & 1 ? Transfer(mode, s, d, fg, bg, op) : d;  // the xors undo each other
    case 33: return each([&](int64_t a, int64_t b, int64_t w) { return std::min(b + k * a, w); });
    case 34: return each([&](int64_t a, int64_t b, int64_t) { return (b + (k & 255) * a) & 255; });
    case 35: return each([&](int64_t a, int64_t b, int64_t w) { return std::max(b - k * a, w); });
    case 38: return each([&](int64_t a, int64_t b, int64_t) { return (b - (k & 255) * a) & 255; });
    case kBlendMode:
      // Each channel moves one way only and settles within 256 blends.
      for (int64_t n = 0; n < k; ++n) {
        const RGB next = Transfer(mode, s, d, fg, bg, op);
        if (next == d) break;
        d = next;
      }
      return d;
    default: return times ? Transfer(mode, s, d, fg, bg, op) : d;  // once is as often
  }
}

// A pixel map's or bitmap's rows and where they go.
struct Player::Copy {
  Rect bounds, source, dest;
  ULONG rowBytes = 0, pixelSize = 1, components = 1;
  int mode = 0;
  const RGB *table = nullptr;
};

Player::Player(const UBYTE *data, size_t size, ULONG position, int version, const Rect &frame)
    : data_(data), size_(size), position_(position), version_(version), frame_(frame) {
  frameWidth_ = frame.Width();
  frameHeight_ = frame.Height();
  for (auto &plane : planes_) plane.assign(size_t(frameWidth_) * size_t(frameHeight_), 255);
  workLimit_ = std::max(kWorkPerPixel * planes_[0].size(), kLeastWork);
  std::memset(penPattern_, 1, sizeof penPattern_);
}

// ---- reading -------------------------------------------------------------------

bool Player::Need(size_t n) {
  if (n <= size_ - at_) return true;
  outcome_ = Outcome::Truncated;
  running_ = false;
  return false;
}

bool Player::Skip(size_t n) {
  if (!Need(n)) return false;
  at_ += n;
  return true;
}

bool Player::U8(ULONG *v) {
  if (!Need(1)) return false;
  *v = data_[at_++];
  return true;
}

bool Player::U16(ULONG *v) {
  if (!Need(2)) return false;
  *v = ULONG(data_[at_]) << 8 | data_[at_ + 1];
  at_ += 2;
  return true;
}

bool Player::S16(LONG *v) {
  ULONG u;
  if (!U16(&u)) return false;
  *v = LONG(WORD(UWORD(u)));
  return true;
}

bool Player::U32(ULONG *v) {
  ULONG hi, lo;
  if (!U16(&hi) || !U16(&lo)) return false;
  *v = hi << 16 | lo;
  return true;
}

bool Player::ReadRect(Rect *r) { return S16(&r->top) && S16(&r->left) && S16(&r->bottom) && S16(&r->right); }

bool Player::ReadPoint(LONG *h, LONG *v) { return S16(v) && S16(h); }

bool Player::ReadColour(RGB *c) {
  ULONG r, g, b;
  if (!U16(&r) || !U16(&g) || !U16(&b)) return false;
  *c = {UBYTE(r >> 8), UBYTE(g >> 8), UBYTE(b >> 8)};
  return true;
}

bool Player::ReadPattern(UBYTE *cells) {
  if (!Need(8)) return false;
  for (int row = 0; row < 8; ++row)
    for (int bit = 0; bit < 8; ++bit) cells[row * 8 + bit] = (data_[at_ + row] >> (7 - bit)) & 1;
  at_ += 8;
  return true;
}

bool Player::SkipSized16() {
  ULONG size;
  return U16(&size) && Skip(size >= 2 ? size - 2 : 0);
}

bool Player::SkipLength16() {
  ULONG n;
  return U16(&n) && Skip(n);
}

bool Player::SkipLength32() {
  ULONG n;
  return U32(&n) && Skip(n);
}

// ---- the opcode loop ---------------------------------------------------------

Outcome Player::Play() {
  while (running_) {
    ULONG op;
    if (version_ == 2) {
      if ((position_ + at_) & 1 && !Skip(1)) break;
      if (!U16(&op)) break;
      if (op == 0x00FF) break;
    } else {
      if (!U8(&op)) break;
      if (op == 0xFF) break;
    }
    if (!Opcode(op)) break;
  }
  return outcome_;
}

bool Player::Opcode(ULONG op) {
  if (op < 0xA2) return TableOpcode(op);
  if (op == 0x0C00) return Skip(24);  // HeaderOp
  if (op <= 0xAF) return SkipLength16();
  if (op <= 0xCF) return true;
  if (op <= 0xFE) return SkipLength32();
  if (op <= 0x7FFF) return Skip(2 * (op >> 8));
  if (op <= 0x80FF) return true;
  return SkipLength32();
}

bool Player::TableOpcode(ULONG op) {
  ULONG u;
  LONG h, v;
  Rect r;
  switch (op) {
    case 0x00: case 0x17: case 0x18: case 0x19: case 0x1C: case 0x1E: return true;
    case 0x01: {  // Clip: a plain rectangular region sets the clip rectangle
      ULONG size;
      if (!U16(&size)) return false;
      if (size == 10) return ReadRect(&clip_);
      return Skip(size >= 2 ? size - 2 : 0);
    }
    case 0x02: case 0x0A: return Skip(8);  // background and fill patterns: not drawn with
    case 0x03: case 0x05: case 0x0D: case 0x15: case 0x16: case 0xA0: return Skip(2);
    case 0x04: case 0x11: return Skip(1);
    case 0x06: case 0x0B: case 0x0C: case 0x0E: case 0x0F: case 0x68: case 0x69: case 0x6A: case 0x6B:
    case 0x6C: case 0x6D: case 0x6E: case 0x6F: return Skip(4);
    case 0x07: return S16(&penHeight_) && S16(&penWidth_);
    case 0x08:
      if (!U16(&u)) return false;
      penMode_ = PenMode(u);
      return true;
    case 0x09: return ReadPattern(penPattern_);
    case 0x10: return Skip(8);
    case 0x12: case 0x13: case 0x14: return PixelPattern();
    case 0x1A: return ReadColour(&foreground_);
    case 0x1B: return ReadColour(&background_);
    case 0x1D: return Skip(6);
    case 0x1F: return ReadColour(&opColour_);
    case 0x20: {
      LONG h2, v2;
      if (!ReadPoint(&h, &v) || !ReadPoint(&h2, &v2)) return false;
      penH_ = h2, penV_ = v2;
      PenLine(h, v, h2, v2);
      return true;
    }
    case 0x21:
      if (!ReadPoint(&h, &v)) return false;
      PenLine(penH_, penV_, h, v);
      penH_ = h, penV_ = v;
      return true;
    case 0x22:
    case 0x23: {
      if (op == 0x22 && !ReadPoint(&penH_, &penV_)) return false;
      if (!Need(2)) return false;
      const LONG dh = LONG(BYTE(data_[at_])), dv = LONG(BYTE(data_[at_ + 1]));
      at_ += 2;
      PenLine(penH_, penV_, penH_ + dh, penV_ + dv);
      penH_ += dh, penV_ += dv;
      return true;
    }
    case 0x28: case 0x29: case 0x2A: case 0x2B: return Text(op);
    case 0x30: case 0x31:
      if (!ReadRect(&r)) return false;
      lastRect_ = r;
      if (op == 0x30) PenFrame(r);
      else Paint(r);
      return true;
    case 0x38: PenFrame(lastRect_); return true;
    case 0x39: Paint(lastRect_); return true;
    case 0x71: return Polygon();
    case 0x90: case 0x98: return BitCopy(false);
    case 0x91: case 0x99: return BitCopy(true);
    case 0x9A: return DirectCopy();
    case 0xA1: return Skip(2) && SkipLength16();
    default: break;
  }
  // The remaining groups: fixed lengths, sized records and length words.
  if ((op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F) || (op >= 0x92 && op <= 0x97) || op >= 0x9B)
    return SkipLength16();
  if ((op >= 0x32 && op <= 0x37) || (op >= 0x40 && op <= 0x47) || (op >= 0x50 && op <= 0x57)) return Skip(8);
  if (op >= 0x60 && op <= 0x67) return Skip(12);
  if ((op >= 0x70 && op <= 0x77) || (op >= 0x80 && op <= 0x87)) return SkipSized16();
  return true;  // the "same" shapes, which carry no data
}

// Text is read over; only the pen moves by the DH/DV steps.
bool Player::Text(ULONG op) {
  ULONG dh = 0, dv = 0, count;
  if (op == 0x28 && !Skip(4)) return false;
  if ((op == 0x29 || op == 0x2B) && !U8(&dh)) return false;
  if ((op == 0x2A || op == 0x2B) && !U8(&dv)) return false;
  if (!U8(&count) || !Skip(count)) return false;
  penH_ += LONG(dh);
  penV_ += LONG(dv);
  return true;
}

bool Player::PixelPattern() {
  ULONG type;
  if (!U16(&type)) return false;
  if (type == 2) return Skip(8 + 5);
  if (type != 1) return true;
  ULONG rowBytes;
  Copy copy;
  RGB table[256];
  if (!Skip(8) || !U16(&rowBytes)) return false;
  if (!PixelMapHead(&copy.bounds, &copy.pixelSize, &copy.components, false) || !ColourTable(table)) return false;
  copy.rowBytes = rowBytes & 0x7FFF;
  copy.mode = -1;  // read and thrown away
  return Rows(copy);
}

// Bounds and the rest of a pixel map head; with check set, a map that is not
// indexed with one component of pixel-size bits is unsupported (the copy
// still completes).
bool Player::PixelMapHead(Rect *bounds, ULONG *pixelSize, ULONG *components, bool check) {
  ULONG pixelType, componentSize;
  if (!ReadRect(bounds) || !Skip(2 + 2 + 4 + 4 + 4) || !U16(&pixelType) || !U16(pixelSize) || !U16(components) ||
      !U16(&componentSize) || !Skip(12))
    return false;
  if (check && (pixelType != 0 || *components != 1 || *pixelSize != componentSize)) outcome_ = Outcome::Unsupported;
  return true;
}

bool Player::ColourTable(RGB *table) {
  ULONG flags, n;
  if (!Skip(4) || !U16(&flags) || !U16(&n)) return false;
  for (ULONG i = 0; i <= n; ++i) {
    ULONG value;
    RGB c;
    if (!U16(&value) || !ReadColour(&c)) return false;
    const ULONG index = flags & 0x8000 ? i : value;
    if (index <= n && index < 256) table[index] = c;
  }
  return true;
}

bool Player::BitCopy(bool withRegion) {
  ULONG rowBytes, mode;
  Copy copy;
  RGB table[256] = {};
  if (!U16(&rowBytes)) return false;
  if (rowBytes & 0x8000) {
    if (!PixelMapHead(&copy.bounds, &copy.pixelSize, &copy.components, true) || !ColourTable(table)) return false;
  } else {
    table[0] = kWhite;
    table[1] = kBlack;
    if (!ReadRect(&copy.bounds)) return false;
    copy.pixelSize = 1;
  }
  if (!ReadRect(&copy.source) || !ReadRect(&copy.dest) || !U16(&mode)) return false;
  if (withRegion && !SkipSized16()) return false;
  copy.rowBytes = rowBytes & 0x7FFF;
  copy.mode = int(mode);
  copy.table = table;
  if (copy.pixelSize > 8) copy.mode = -1;  // not an indexed map: read over
  copy.components = 1;
  return Rows(copy);
}

bool Player::DirectCopy() {
  ULONG rowBytes, mode;
  Copy copy;
  if (!Skip(4) || !U16(&rowBytes)) return false;
  if (!PixelMapHead(&copy.bounds, &copy.pixelSize, &copy.components, false)) return false;
  if (!ReadRect(&copy.source) || !ReadRect(&copy.dest) || !U16(&mode)) return false;
  copy.rowBytes = rowBytes & 0x7FFF;
  copy.mode = int(mode);
  if (copy.pixelSize != 16 && copy.pixelSize != 32) copy.mode = -1;
  // 32-bit maps hold three colour runs a row, or four with an alpha run first.
  copy.components = copy.pixelSize == 32 && copy.components == 4 ? 4 : 3;
  return Rows(copy);
}

// Reads the rows of a copy (PackBits-packed unless the row is shorter than 8
// bytes) and draws each as it comes.
bool Player::Rows(const Copy &copy) {
  const ULONG size = copy.pixelSize;
  const ULONG unit = size == 16 ? 2 : 1;
  const LONG width = std::max<LONG>(copy.bounds.Width(), 0), height = std::max<LONG>(copy.bounds.Height(), 0);
  ULONG lineBytes = ULONG(width) * (size == 16 ? 2 : size == 32 ? copy.components : 1);
  ULONG rowBytes = copy.rowBytes ? copy.rowBytes : lineBytes;
  if (size <= 8 && rowBytes < 8) lineBytes = std::max(lineBytes, rowBytes * 8);
  const ULONG perByte = size == 1 ? 8 : size == 2 ? 4 : size == 4 ? 2 : 1;
  std::vector<UBYTE> row;
  try {
    row.assign(lineBytes + 16, 0);
  } catch (const std::bad_alloc &) {
    outcome_ = Outcome::NoMemory;
    return false;
  }
  // Stores one unit of packed data, expanded, while the row has room.
  size_t out = 0;
  auto store = [&](const UBYTE *u) {
    for (ULONG b = 0; b < unit; ++b) {
      if (perByte == 1) {
        if (out < lineBytes) row[out] = u[b];
        ++out;
        continue;
      }
      for (ULONG i = 0; i < perByte; ++i, ++out)
        if (out < lineBytes) row[out] = UBYTE((u[b] >> (8 - size * (i + 1))) & ((1u << size) - 1));
    }
  };
  for (LONG y = 0; y < height; ++y) {
    if (!Charge(1 + lineBytes / kRowBytesPerUnit)) return false;
    out = 0;
    std::fill(row.begin(), row.end(), 0);
    if (rowBytes < 8) {
      if (!Need(rowBytes)) return false;
      for (ULONG i = 0; i + unit <= rowBytes; i += unit) store(data_ + at_ + i);
      at_ += rowBytes;
    } else {
      ULONG count;
      if (!(rowBytes > 250 ? U16(&count) : U8(&count))) return false;
      if (!Need(count)) return false;
      const size_t end = at_ + count;
      while (at_ < end) {
        const ULONG flag = data_[at_++];
        const ULONG copies = flag & 0x80 ? 257 - flag : 1, units = flag & 0x80 ? 1 : flag + 1;
        if (end - at_ < units * unit) break;
        for (ULONG c = 0; c < copies && out < lineBytes; ++c)  // what overflows the row is dropped
          for (ULONG i = 0; i < units && out < lineBytes; ++i) store(data_ + at_ + i * unit);
        if (flag & 0x80) at_ += unit;
        else at_ += units * unit;
      }
      at_ = end;
    }
    if (copy.mode >= 0) CopyRow(copy, copy.bounds.top + y, row.data());
    if (!running_) return false;
  }
  return true;
}

// Draws one row of the source (picture row y) where the copy puts it.
void Player::CopyRow(const Copy &copy, LONG y, const UBYTE *row) {
  const Rect src = Intersect(copy.source, copy.bounds), dst = Intersect(copy.dest, frame_);
  if (src.Width() != dst.Width() || src.Height() != dst.Height()) return;  // scaled copies are not drawn
  if (y < src.top || y >= src.bottom) return;
  if (!Charge(ULONG(src.Width()))) return;
  const LONG dy = dst.top + (y - src.top) - frame_.top;
  const ULONG run = ULONG(copy.bounds.Width());
  const bool plain = (copy.mode & ~64) == 0;
  for (LONG x = src.left; x < src.right; ++x) {
    const size_t i = size_t(x - copy.bounds.left);
    RGB c;
    if (copy.pixelSize == 16) {
      const UBYTE b0 = row[2 * i], b1 = row[2 * i + 1];
      c = {UBYTE((b0 & 0x7C) << 1), UBYTE(((b0 & 3) << 6) | ((b1 >> 2) & 0x38)), UBYTE((b1 & 0x1F) << 3)};
    } else if (copy.pixelSize == 32) {
      const size_t first = copy.components == 4 ? run : 0;
      c = {row[first + i], row[first + run + i], row[first + 2 * run + i]};
    } else {
      c = copy.table[row[i]];
    }
    const size_t index = size_t(dy) * size_t(frameWidth_) + size_t(dst.left + (x - src.left) - frame_.left);
    Put(index, plain ? c : Transfer(copy.mode & ~64, c, PixelAt(index), foreground_, background_, opColour_));
  }
}

// ---- drawing -----------------------------------------------------------------

// Counts work done or about to be done; past the limit the play stops and the
// picture is refused.
bool Player::Charge(uint64_t units) {
  work_ += units;
  if (work_ <= workLimit_) return true;
  outcome_ = Outcome::TooMuchWork;
  running_ = false;
  return false;
}

RGB Player::PixelAt(size_t i) const { return {planes_[0][i], planes_[1][i], planes_[2][i]}; }

void Player::Put(size_t i, RGB c) {
  planes_[0][i] = c.r;
  planes_[1][i] = c.g;
  planes_[2][i] = c.b;
}

// What the pen's transfer does to a pixel with a source colour: with most
// modes and colours it sets one colour whatever the pixel holds, or leaves
// every pixel as it is; only the rest is worked out pixel by pixel.
Player::Effect Player::PenEffect(RGB source) const {
  auto to = [&](RGB d) { return Transfer(penMode_, source, d, foreground_, background_, opColour_); };
  const RGB grey{1, 128, 254};
  // Every transfer is monotone in each channel, or an xor: what it does to
  // black, white and one more colour tells a fixed or an unchanging result.
  if (to(kBlack) == to(kWhite)) return {Effect::Sets, to(kBlack)};
  if (to(kBlack) == kBlack && to(kWhite) == kWhite && to(grey) == grey) return {Effect::Leaves, {}};
  if (penMode_ == 2 || penMode_ == 6) return {Effect::Flips, {}};  // the xors of black or white invert
  return {Effect::Varies, {}};
}

// Pattern-fills `count` rectangles of width x height, the first at (h, v),
// each next one a unit to the right (or, with down set, below): a run of pen
// dots, or one rectangle. Each pixel takes the transfer as often as the
// rectangles cover it, as it would dot by dot, but only the part inside the
// clip rectangle and the frame is visited.
void Player::Stamp(LONG h, LONG v, LONG width, LONG height, LONG count, bool down) {
  if (!running_ || width <= 0 || height <= 0 || count <= 0) return;
  const int64_t along = count - 1;
  const Rect area{LONG(v), LONG(h), LONG(std::min<int64_t>(int64_t(v) + height + (down ? along : 0), 0x7FFFFFFF)),
                  LONG(std::min<int64_t>(int64_t(h) + width + (down ? 0 : along), 0x7FFFFFFF))};
  const Rect r = Intersect(Intersect(area, clip_), frame_);
  const Effect effects[2] = {PenEffect(kWhite), PenEffect(kBlack)};  // by pattern cell
  // A pixel worked out costs a few set ones; blending has no short form and
  // is applied as often as the pixel is covered.
  const uint64_t deepest = std::min<uint64_t>(uint64_t(count), uint64_t(down ? height : width));
  uint64_t perPixel = 1;
  if (effects[0].kind == Effect::Varies || effects[1].kind == Effect::Varies)
    perPixel = kWorkedPixelCost * (penMode_ == kBlendMode ? std::min<uint64_t>(deepest, 256) : 1);
  if (!Charge(1 + uint64_t(r.Width()) * uint64_t(r.Height()) * perPixel)) return;
  // How many rectangles cover position c along the run.
  const int64_t first = down ? v : h, last = first + along, extent = down ? height : width;
  auto cover = [&](int64_t c) { return uint64_t(std::min(last, c) - std::max(first, c - extent + 1) + 1); };
  for (LONG y = r.top; y < r.bottom; ++y) {
    const UBYTE *cells = penPattern_ + (y & 7) * 8;
    const size_t row = size_t(y - frame_.top) * size_t(frameWidth_) + size_t(r.left - frame_.left);
    const Effect &whole = effects[cells[0]];
    if (std::all_of(cells, cells + 8, [&](UBYTE cell) { return cell == cells[0]; }) &&
        (whole.kind == Effect::Sets || whole.kind == Effect::Leaves)) {
      if (whole.kind == Effect::Leaves) continue;
      std::fill_n(planes_[0].begin() + ptrdiff_t(row), r.Width(), whole.colour.r);  // one colour the row over
      std::fill_n(planes_[1].begin() + ptrdiff_t(row), r.Width(), whole.colour.g);
      std::fill_n(planes_[2].begin() + ptrdiff_t(row), r.Width(), whole.colour.b);
      continue;
    }
    for (LONG x = r.left; x < r.right; ++x) {
      const UBYTE cell = cells[x & 7];
      const Effect &effect = effects[cell];
      const size_t i = row + size_t(x - r.left);
      if (effect.kind == Effect::Sets) Put(i, effect.colour);
      else if (effect.kind == Effect::Flips && cover(down ? y : x) & 1) Put(i, Inverse(PixelAt(i)));
      else if (effect.kind == Effect::Varies)
        Put(i, TransferTimes(penMode_, cell ? kBlack : kWhite, PixelAt(i), foreground_, background_, opColour_,
                             cover(down ? y : x)));
    }
  }
}

// Bresenham's walk, a pen dot on every step. Only the steps whose dot can
// reach the clip rectangle and the frame along the major axis are walked,
// from the first of them, found in closed form; the dots between two moves
// along the minor axis go as one run.
void Player::PenLine(LONG h0, LONG v0, LONG h1, LONG v1) {
  if (penWidth_ <= 0 || penHeight_ <= 0) return;  // every dot is empty
  const int64_t dx = int64_t(h1) - h0, dy = int64_t(v1) - v0;
  const bool hMajor = std::abs(dx) > std::abs(dy);
  // a runs along the major axis, b along the minor one.
  const int64_t a0 = hMajor ? h0 : v0, b0 = hMajor ? v0 : h0;
  const int64_t major = std::abs(hMajor ? dx : dy), minor = std::abs(hMajor ? dy : dx);
  const int64_t sa = Sign(hMajor ? dx : dy), sb = Sign(hMajor ? dy : dx);
  // Moving right or down, the walk stops once it has passed the frame's size.
  int64_t last = major;
  if (sa > 0) last = std::min(last, std::max<int64_t>(0, (hMajor ? frameWidth_ : frameHeight_) - a0));
  // The major coordinates whose dot reaches the drawn area.
  const Rect reach = Intersect(clip_, frame_);
  const int64_t lo = hMajor ? int64_t(reach.left) - penWidth_ + 1 : int64_t(reach.top) - penHeight_ + 1;
  const int64_t hi = (hMajor ? reach.right : reach.bottom) - 1;
  int64_t i = 0, to = last;
  if (sa > 0) i = std::max<int64_t>(0, lo - a0), to = std::min(to, hi - a0);
  if (sa < 0) i = std::max<int64_t>(0, a0 - hi), to = std::min(to, a0 - lo);
  if (sa == 0 && (a0 < lo || a0 > hi)) return;
  // Dot i lies n minor steps on, and e is the error before the step from it.
  int64_t n = major ? (2 * minor * i + major) / (2 * major) : 0;
  int64_t e = 2 * minor * (i + 1) - major - 2 * major * n;
  while (i <= to && running_) {
    // Dots i to j share the minor coordinate: the error stays negative before j.
    int64_t j = to;
    if (e >= 0) j = i;
    else if (minor > 0) j = std::min(to, i + (-e + 2 * minor - 1) / (2 * minor));
    const LONG low = LONG(sa < 0 ? a0 - j : a0 + i), b = LONG(b0 + sb * n), count = LONG(j - i + 1);
    if (hMajor) PenRun(low, b, count, false);
    else PenRun(b, low, count, true);
    e += 2 * minor * (j - i + 1) - 2 * major;
    ++n;
    i = j + 1;
  }
}

// The dots along each side, a pen's size apart, tile the side: one rectangle.
void Player::PenFrame(const Rect &r) {
  if (penWidth_ <= 0 || penHeight_ <= 0) return;
  const LONG across = LONG(std::max<int64_t>(0, (int64_t(r.right) - r.left) / penWidth_));
  const LONG down = LONG(std::max<int64_t>(0, (int64_t(r.bottom) - r.top) / penHeight_));
  Stamp(r.left, r.top, across * penWidth_, penHeight_, 1, false);
  Stamp(r.left, r.bottom - penHeight_, across * penWidth_, penHeight_, 1, false);
  Stamp(r.left, r.top, penWidth_, down * penHeight_, 1, false);
  Stamp(r.right - penWidth_, r.top, penWidth_, down * penHeight_, 1, false);
}

// Where the outline of a polygon crosses its rows.
struct Player::Crossings {
  std::vector<Point> points;
  int direction = 0;      // the vertical direction of the crossings so far
  int edgeDirection = 0;  // the edge's being traced

  // False when the list is full. An edge turning back replaces the last one.
  bool Record(LONG h, LONG v) {
    if (edgeDirection != direction && !points.empty()) {
      direction = edgeDirection;
      points.back() = {h, v};
      return true;
    }
    direction = edgeDirection;
    if (points.size() + 1 >= kMaxCrossings) return false;
    points.push_back({h, v});
    return true;
  }
};

// Traces an edge with the pen, recording its crossings; false when the
// polygon stops. A crossing is recorded at each row the edge moves to.
bool Player::TraceEdge(LONG h0, LONG v0, LONG h1, LONG v1, Crossings *crossings) {
  const int64_t ax = std::abs(int64_t(h1) - h0), ay = std::abs(int64_t(v1) - v0);
  const int sh = Sign(int64_t(h1) - h0), sv = Sign(int64_t(v1) - v0);
  crossings->edgeDirection = sv;
  auto cross = [&](int64_t h, int64_t v) { return Charge(1) && crossings->Record(LONG(h), LONG(v)); };
  // Too many crossings: the polygon, and with it the picture, stops.
  auto tooComplex = [&] {
    if (running_) outcome_ = Outcome::Unsupported;
    running_ = false;
    return false;
  };
  int64_t error = 0, v = v0;
  if (ax > ay) {
    // Step t puts its dot at h0 + t; the dots up to the next row go as a run.
    for (int64_t t = 1; t <= ax && running_;) {
      if (error + ay >= ax) {
        error += ay - ax;
        v += sv;
        if (!cross(h0 + sh * t, v)) return tooComplex();
      } else {
        error += ay;
      }
      const int64_t u = ay ? std::min(ax, t + (ax - 1 - error) / ay) : ax;
      error += (u - t) * ay;
      PenRun(LONG(sh > 0 ? h0 + t : h0 - u), LONG(v), LONG(u - t + 1), false);
      t = u + 1;
    }
    return running_;
  }
  // Every step records; the dots of one column go as a run.
  int64_t h = h0, runStart = v0, runCount = 0;
  auto flush = [&] {
    if (runCount) PenRun(LONG(h), LONG(sv > 0 ? runStart : runStart - runCount + 1), LONG(runCount), true);
    runCount = 0;
  };
  bool full = false;
  for (int64_t step = 0; step < ay && running_ && !full; ++step) {
    error += ax;
    if (error >= ay) {
      error -= ay;
      flush();
      h += sh;
    }
    v += sv;
    if (!runCount) runStart = v;
    ++runCount;
    full = !cross(h, v);  // the dot is drawn all the same
  }
  flush();
  return full ? tooComplex() : running_;
}

// Fills the row spans between pairs of sorted crossings: a pair on one row
// is filled unless the pair before it was.
void Player::FillSpans(Crossings *crossings) {
  std::vector<Point> &points = crossings->points;
  std::sort(points.begin(), points.end(), [](const Point &a, const Point &b) { return a.v != b.v ? a.v < b.v : a.h < b.h; });
  bool previousFilled = false;
  for (size_t i = 0; i + 1 < points.size() && running_; ++i) {
    const Point a = points[i], b = points[i + 1];
    previousFilled = a.v == b.v && !previousFilled;
    if (previousFilled) PenRun(a.h, a.v, LONG(int64_t(b.h) - a.h + 1), false);
  }
}

// paintPoly: the outline is traced with the pen while its crossings of each
// row are recorded, then the row spans between pairs of crossings are filled.
bool Player::Polygon() {
  ULONG size;
  Rect bounds;
  if (!U16(&size)) return false;
  if (size < 10) return Skip(size >= 2 ? size - 2 : 0);
  if (!Need(size - 2)) return false;
  const size_t count = (size - 10) / 4;
  const size_t end = at_ + (size - 2);
  if (!ReadRect(&bounds)) return false;
  if (count < 2 || count > kMaxPolygonPoints) {  // nothing to fill, or more points than the tracer keeps
    at_ = end;
    return true;
  }
  std::vector<Point> points(count + 1);
  for (size_t i = 0; i < count; ++i) ReadPoint(&points[i].h, &points[i].v);
  at_ = end;
  points[count] = points[0];
  Crossings crossings;
  const int firstDirection = Sign(int64_t(points[1].v) - points[0].v);
  crossings.direction = firstDirection;
  if (firstDirection == 0) crossings.points.push_back(points[0]);
  for (size_t i = 0; i < count; ++i)
    if (!TraceEdge(points[i].h, points[i].v, points[i + 1].h, points[i + 1].v, &crossings)) return true;
  std::vector<Point> &found = crossings.points;
  if (!found.empty()) found.pop_back();
  if (crossings.edgeDirection + firstDirection == 0 && !found.empty()) found.pop_back();
  FillSpans(&crossings);
  return true;
}

}  // namespace qvio::pict
