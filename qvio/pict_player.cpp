// The QuickDraw picture player (qvio/pict_player.h).
#include "qvio/pict_player.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvio::pict {

namespace {

constexpr size_t kMaxCrossings = 5000;
constexpr size_t kMaxPolygonPoints = 99;
const RGB kBlack{0, 0, 0}, kWhite{255, 255, 255};

Rect Intersect(const Rect &a, const Rect &b) {
  Rect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
  if (r.bottom < r.top) r.bottom = r.top;
  if (r.right < r.left) r.right = r.left;
  return r;
}

int Sign(LONG v) { return (v > 0) - (v < 0); }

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
  budget_ = 64ull * planes_[0].size() + (16u << 20);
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
        for (ULONG c = 0; c < copies; ++c)
          for (ULONG i = 0; i < units; ++i) store(data_ + at_ + i * unit);
        if (flag & 0x80) at_ += unit;
        else at_ += units * unit;
      }
      at_ = end;
    }
    if (copy.mode >= 0) CopyRow(copy, copy.bounds.top + y, row.data());
  }
  return true;
}

// Draws one row of the source (picture row y) where the copy puts it.
void Player::CopyRow(const Copy &copy, LONG y, const UBYTE *row) {
  const Rect src = Intersect(copy.source, copy.bounds), dst = Intersect(copy.dest, frame_);
  if (src.Width() != dst.Width() || src.Height() != dst.Height()) return;  // scaled copies are not drawn
  if (y < src.top || y >= src.bottom) return;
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

RGB Player::PixelAt(size_t i) const { return {planes_[0][i], planes_[1][i], planes_[2][i]}; }

void Player::Put(size_t i, RGB c) {
  planes_[0][i] = c.r;
  planes_[1][i] = c.g;
  planes_[2][i] = c.b;
}

void Player::PatternFill(Rect r) {
  r = Intersect(Intersect(r, clip_), frame_);
  const uint64_t area = uint64_t(r.Width()) * uint64_t(r.Height());
  if (area > budget_) {
    outcome_ = Outcome::Unsupported;
    running_ = false;
    budget_ = 0;
    return;
  }
  budget_ -= area;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) {
      const RGB source = penPattern_[(y & 7) * 8 + (x & 7)] ? kBlack : kWhite;
      const size_t i = size_t(y - frame_.top) * size_t(frameWidth_) + size_t(x - frame_.left);
      Put(i, Transfer(penMode_, source, PixelAt(i), foreground_, background_, opColour_));
    }
}

void Player::PenDot(LONG h, LONG v) { PatternFill({v, h, v + penHeight_, h + penWidth_}); }

void Player::PenLine(LONG h0, LONG v0, LONG h1, LONG v1) {
  if (penWidth_ == 0 && penHeight_ == 0) return;
  const LONG dx = h1 - h0, dy = v1 - v0, ax = std::abs(dx), ay = std::abs(dy);
  const bool hMajor = ax > ay;
  const LONG major = hMajor ? ax : ay, minor = hMajor ? ay : ax;
  const int sh = Sign(dx), sv = Sign(dy);
  LONG h = h0, v = v0, error = 2 * minor - major;
  PenDot(h, v);
  for (LONG step = 0; step < major && running_; ++step) {
    if (error >= 0) {
      if (hMajor) v += sv;
      else h += sh;
      error -= 2 * major;
    }
    if (hMajor) h += sh;
    else v += sv;
    error += 2 * minor;
    if ((hMajor && sh > 0 && h > frameWidth_) || (!hMajor && sv > 0 && v > frameHeight_)) break;
    PenDot(h, v);
  }
}

void Player::PenFrame(const Rect &r) {
  if (penWidth_ <= 0 || penHeight_ <= 0) return;
  for (LONG h = r.left; h <= r.right - penWidth_ && running_; h += penWidth_) {
    PenDot(h, r.top);
    PenDot(h, r.bottom - penHeight_);
  }
  for (LONG v = r.top; v <= r.bottom - penHeight_ && running_; v += penHeight_) {
    PenDot(r.left, v);
    PenDot(r.right - penWidth_, v);
  }
}

void Player::Paint(const Rect &r) { PatternFill(r); }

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
  struct Point {
    LONG h, v;
  };
  std::vector<Point> points(count + 1);
  for (size_t i = 0; i < count; ++i) ReadPoint(&points[i].h, &points[i].v);
  at_ = end;
  points[count] = points[0];
  std::vector<Point> crossings;
  const int firstDirection = Sign(points[1].v - points[0].v);
  int direction = firstDirection;
  if (firstDirection == 0) crossings.push_back(points[0]);
  int edgeDirection = 0;
  auto record = [&](LONG h, LONG v) {
    if (edgeDirection != direction && !crossings.empty()) {
      direction = edgeDirection;
      crossings.back() = {h, v};
      return true;
    }
    direction = edgeDirection;
    if (crossings.size() + 1 >= kMaxCrossings) {
      outcome_ = Outcome::Unsupported;
      running_ = false;
      return false;
    }
    crossings.push_back({h, v});
    return true;
  };
  for (size_t i = 0; i < count && running_; ++i) {
    const Point a = points[i], b = points[i + 1];
    const LONG dx = b.h - a.h, dy = b.v - a.v, ax = std::abs(dx), ay = std::abs(dy);
    const int sh = Sign(dx), sv = Sign(dy);
    edgeDirection = sv;
    LONG h = a.h, v = a.v, error = 0;
    if (ax > ay) {
      for (LONG step = 0; step < ax && running_; ++step) {
        error += ay;
        if (error >= ax) {
          error -= ax;
          v += sv;
          if (!record(h + sh, v)) return true;
        }
        h += sh;
        PenDot(h, v);
      }
    } else {
      for (LONG step = 0; step < ay && running_; ++step) {
        error += ax;
        if (error >= ay) {
          error -= ay;
          h += sh;
        }
        v += sv;
        PenDot(h, v);
        if (!record(h, v)) return true;
      }
    }
  }
  if (!running_) return true;
  if (!crossings.empty()) crossings.pop_back();
  if (edgeDirection + firstDirection == 0 && !crossings.empty()) crossings.pop_back();
  std::sort(crossings.begin(), crossings.end(),
            [](const Point &a, const Point &b) { return a.v != b.v ? a.v < b.v : a.h < b.h; });
  bool previousFilled = false;
  for (size_t i = 0; i + 1 < crossings.size() && running_; ++i) {
    const Point a = crossings[i], b = crossings[i + 1];
    if (a.v == b.v && !previousFilled) {
      for (LONG h = a.h; h <= b.h && running_; ++h) PenDot(h, a.v);
      previousFilled = true;
    } else {
      previousFilled = false;
    }
  }
  return true;
}

}  // namespace qvio::pict
