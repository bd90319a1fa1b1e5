// The FLX container and codec (qvio/flx_codec.h).
#include "qvio/flx_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Packs the four letters with the first in the highest byte, as Be32 reads them from the file, so
// both can be compared directly: "FORM" gives 0x464F524D. The array size of 5 counts the
// terminating zero.
constexpr ULONG Id(const char (&s)[5]) {
  return ULONG(UBYTE(s[0])) << 24 | ULONG(UBYTE(s[1])) << 16 | ULONG(UBYTE(s[2])) << 8 | UBYTE(s[3]);
}
constexpr ULONG kForm = Id("FORM"), kFpbm = Id("FPBM"), kFphd = Id("FPHD"), kFlex = Id("FLEX"),
                kLyhd = Id("LYHD"), kLayr = Id("LAYR");
// The bytes EncodeHeader fills: 12 for FORM, its size and FPBM, 8 for the FPHD chunk head and 32
// for its body.
constexpr ULONG kFileHeaderBytes = 52;
constexpr ULONG kMethods = 5;
// The planes a reader or writer keeps for all its slots together.
constexpr uint64_t kMostPlaneBytes = uint64_t(3) << 30;
// The most plane bytes one packed byte can become: a run packet of two
// bytes repeats its byte 129 times. A plane larger than 65 times the file
// cannot be filled from it, nor a plane from a layer 65 times smaller.
constexpr uint64_t kMostUnpackedPerByte = 65;

ULONG Be32(const UBYTE *p) { return ULONG(p[0]) << 24 | ULONG(p[1]) << 16 | ULONG(p[2]) << 8 | p[3]; }
UWORD Be16(const UBYTE *p) { return UWORD(p[0] << 8 | p[1]); }
void Put32(UBYTE *p, ULONG v) { p[0] = UBYTE(v >> 24), p[1] = UBYTE(v >> 16), p[2] = UBYTE(v >> 8), p[3] = UBYTE(v); }
void Put16(UBYTE *p, ULONG v) { p[0] = UBYTE(v >> 8), p[1] = UBYTE(v); }

}  // namespace

// ---- rings of planes ------------------------------------------------------

struct FlxRingNode {
  FlxRingNode *allocatedNext;  // the node allocated before it
  FlxRingNode *ring;           // the next node in the ring
  // Owned by the node and freed by FlxFreeRing. Null until FlxPlaneOf makes it when the ring was
  // allocated without planes.
  UBYTE *plane;
};

namespace {

// A ring of n zeroed planes; null without memory. The nodes join the
// owner's allocation list. Without `withPlanes` the nodes come without
// planes, made by FlxPlaneOf when first used (a reader allocates only
// what the file fills).
FlxRingNode *FlxAllocRing(FlxRingNode **allocated, ULONG n, uint64_t layerBytes, bool withPlanes) {
  FlxRingNode *first = nullptr, *last = nullptr;
  for (ULONG i = 0; i < n; ++i) {
    auto *node = static_cast<FlxRingNode *>(std::calloc(1, sizeof(FlxRingNode)));
    // The nodes made so far are already on the allocation list, so returning here leaks nothing:
    // FlxFreeRing frees them when the reader or writer is closed.
    if (!node) return nullptr;
    node->allocatedNext = *allocated;
    *allocated = node;
    if (withPlanes) {
      // A request for zero bytes may return null, which would look like lack of memory, so at
      // least one byte is asked for.
      node->plane = static_cast<UBYTE *>(std::calloc(1, layerBytes ? layerBytes : 1));
      if (!node->plane) return nullptr;
    }
    if (!first) first = node;
    if (last) last->ring = node;
    last = node;
  }
  // Closes the ring. A single node then points to itself, and n = 0 gives null, the same answer as
  // for lack of memory.
  if (last) last->ring = first;
  return first;
}

// The node's plane, made zeroed on first use; null without memory.
UBYTE *FlxPlaneOf(FlxRingNode *node, uint64_t layerBytes) {
  if (!node->plane) node->plane = static_cast<UBYTE *>(std::calloc(1, layerBytes ? layerBytes : 1));
  return node->plane;
}

// Follows the allocation list, not the ring links, so it also frees rings that were left half
// built and nodes of several slots in one pass.
void FlxFreeRing(FlxRingNode **allocated) {
  while (FlxRingNode *node = *allocated) {
    *allocated = node->allocatedNext;
    std::free(node->plane);
    std::free(node);
  }
}

// ---- line and plane coders -----------------------------------------------

ULONG FlxCountRun(const UBYTE *p, size_t stride, size_t most) {
  // Starts at 1, so with most = 1 nothing beyond the first byte is looked at.
  ULONG n = 1;
  while (n < most && p[n * stride] == p[0]) ++n;
  return n;
}

// Bytes before the first place where three equal bytes in a row begin,
// looking within limit; the whole limit when there is none.
size_t FlxCountLiteral(const UBYTE *p, size_t stride, size_t limit) {
  if (limit < 2) return limit;
  for (size_t i = 0; i + 2 < limit; ++i) {
    // FlxEncodeLine calls this after it has ruled out a run of three at the start, so i is above 0
    // there. The 1 makes sure that a caller moves forward in any case.
    if (p[i * stride] == p[(i + 1) * stride] && p[i * stride] == p[(i + 2) * stride]) return i ? i : 1;
  }
  return limit;
}

}  // namespace

// Packs one line into run and literal packets and returns the packed size. With out null it only
// counts, so the size passes and the writing passes agree by construction. Example: 7 7 7 7 1 2
// becomes FD 07 (run of 4, since 1 - 4 = -3) and 01 01 02 (literal of 2): five bytes.
size_t FlxEncodeLine(UBYTE *out, const UBYTE *line, size_t length, size_t stride) {
  size_t at = 0, written = 0;
  while (at < length) {
    // 129 is the longest run, because its head byte 1 - 129 = -128 is the lowest signed byte.
    const size_t m = std::min<size_t>(length - at, 129);
    const ULONG run = m == 1 ? 1 : FlxCountRun(line + at * stride, stride, m);
    // A run of two stays in the literal: 1 2 2 3 takes 5 bytes as one literal, but 6 when split
    // around a run packet.
    if (run >= 3) {
      if (out) out[written] = UBYTE(1 - LONG(run)), out[written + 1] = line[at * stride];
      written += 2;
      at += run;
      continue;
    }
    // A literal holds at most 128 bytes: its head byte is count - 1, and 127 is the highest value
    // that the decoder still reads as not negative.
    const size_t count = FlxCountLiteral(line + at * stride, stride, std::min<size_t>(m, 128));
    if (out) {
      out[written] = UBYTE(count - 1);
      for (size_t i = 0; i < count; ++i) out[written + 1 + i] = line[(at + i) * stride];
    }
    written += count + 1;
    at += count;
  }
  return written;
}

// Fills exactly one line and returns the packed bytes it used, or 0 when the input ends early or a
// packet reaches past the line's end. On failure the line may already be partly changed. With
// delta the values are added to what the line holds, modulo 256.
size_t FlxDecodeLine(const UBYTE *in, size_t size, UBYTE *line, size_t length, size_t stride, bool delta) {
  size_t read = 0;
  size_t remaining = length;
  UBYTE *to = line;
  while (remaining > 0) {
    if (read >= size) return 0;
    const LONG n = LONG(static_cast<signed char>(in[read++]));
    if (n < 0) {
      // Reverses the encoder's head byte: FD is -3 and gives a count of 4, and -128 gives 129. The
      // count is checked against the line before anything is written.
      const size_t count = size_t(1 - n);
      if (count > remaining || read >= size) return 0;
      const UBYTE value = in[read++];
      remaining -= count;
      for (size_t i = 0; i < count; ++i, to += stride) {
        if (delta) {
          if (value) *to = UBYTE(*to + value);
        } else {
          *to = value;
        }
      }
    } else {
      const size_t count = size_t(n) + 1;
      if (count > remaining || size - read < count) return 0;
      remaining -= count;
      for (size_t i = 0; i < count; ++i, to += stride) *to = delta ? UBYTE(*to + in[read + i]) : in[read + i];
      read += count;
    }
  }
  return read;
}

namespace {

struct PlaneShape {
  ULONG rowBytes, height;
  // Widened before multiplying, since a plane may have more bytes than 32 bits can count.
  uint64_t Bytes() const { return uint64_t(rowBytes) * height; }
};

// Rows: height lines of rowBytes with stride 1. Columns: rowBytes lines of
// height bytes with stride rowBytes.
bool FlxDecodeRows(const UBYTE *in, size_t size, UBYTE *plane, const PlaneShape &s, bool delta) {
  // Lines are packed one after another without a length of their own, so each starts where the one
  // before ended. Bytes left over after the last line are ignored.
  size_t at = 0;
  for (ULONG y = 0; y < s.height; ++y) {
    const size_t used = FlxDecodeLine(in + at, size - at, plane + size_t(y) * s.rowBytes, s.rowBytes, 1, delta);
    // A line with any bytes in it uses at least two packed bytes, so 0 clearly means failure. A
    // line of zero length also returns 0 and is refused.
    if (!used) return false;
    at += used;
  }
  return true;
}

bool FlxDecodeColumns(const UBYTE *in, size_t size, UBYTE *plane, const PlaneShape &s, bool delta) {
  size_t at = 0;
  // A column is one byte wide, not one sample wide: 100 samples of 4 bytes make 400 columns, each
  // packed on its own.
  for (ULONG x = 0; x < s.rowBytes; ++x) {
    const size_t used = FlxDecodeLine(in + at, size - at, plane + x, s.height, s.rowBytes, delta);
    if (!used) return false;
    at += used;
  }
  return true;
}

// Input shorter than the plane leaves the rest of the plane as it was, and longer input is cut at
// the plane's end.
bool FlxCopyRaw(const UBYTE *in, size_t size, UBYTE *plane, const PlaneShape &s, bool) {
  std::memcpy(plane, in, size_t(std::min<uint64_t>(size, s.Bytes())));
  return true;
}

// Methods 2 and 4 add to the plane in place, so the plane must still hold the reference frame when
// they run. FlxReadFrame arranges this by the position of the slot's current node.
bool FlxDecodeLayer(ULONG method, const UBYTE *in, size_t size, UBYTE *plane, const PlaneShape &s) {
  switch (method) {
    case 0: return FlxCopyRaw(in, size, plane, s, false);
    case 1: return FlxDecodeRows(in, size, plane, s, false);
    case 2: return FlxDecodeRows(in, size, plane, s, true);
    case 3: return FlxDecodeColumns(in, size, plane, s, false);
    case 4: return FlxDecodeColumns(in, size, plane, s, true);
    default: return false;
  }
}

size_t FlxPackedSizeRows(const UBYTE *plane, const PlaneShape &s) {
  size_t n = 0;
  for (ULONG y = 0; y < s.height; ++y) n += FlxEncodeLine(nullptr, plane + size_t(y) * s.rowBytes, s.rowBytes, 1);
  return n;
}

size_t FlxPackedSizeColumns(const UBYTE *plane, const PlaneShape &s) {
  size_t n = 0;
  for (ULONG x = 0; x < s.rowBytes; ++x) n += FlxEncodeLine(nullptr, plane + x, s.height, s.rowBytes);
  return n;
}

// Does no bounds check: out must have the size that FlxPackedSizeRows gave for the same input.
void FlxEncodeRows(UBYTE *out, const UBYTE *plane, const PlaneShape &s) {
  for (ULONG y = 0; y < s.height; ++y) out += FlxEncodeLine(out, plane + size_t(y) * s.rowBytes, s.rowBytes, 1);
}

void FlxEncodeColumns(UBYTE *out, const UBYTE *plane, const PlaneShape &s) {
  for (ULONG x = 0; x < s.rowBytes; ++x) out += FlxEncodeLine(out, plane + x, s.height, s.rowBytes);
}

struct Packed {
  std::vector<UBYTE> data;
  ULONG method = 0;
};

// The cheapest of the five methods (equal sizes keep the lower number).
bool FlxPackLayer(const UBYTE *plane, const UBYTE *reference, const PlaneShape &s, Packed *out) {
  std::vector<UBYTE> difference;
  try {
    if (reference) {
      difference.resize(s.Bytes());
      // The difference wraps modulo 256 and the decoder's addition wraps back: 3 - 250 is stored
      // as 9, and 250 + 9 gives 3 again.
      for (size_t i = 0; i < difference.size(); ++i) difference[i] = UBYTE(plane[i] - reference[i]);
    }
    // Starts from the raw size, so a layer is never stored larger than its plane.
    size_t best = s.Bytes();
    out->method = 0;
    for (ULONG method = 1; method < kMethods; ++method) {
      const bool differs = method == 2 || method == 4;
      // Without a reference, as in a key frame, the two difference methods are not open to choice.
      if (differs && !reference) continue;
      const UBYTE *input = differs ? difference.data() : plane;
      const size_t size = method <= 2 ? FlxPackedSizeRows(input, s) : FlxPackedSizeColumns(input, s);
      if (size < best) best = size, out->method = method;
    }
    out->data.resize(best);
    const UBYTE *input = out->method == 2 || out->method == 4 ? difference.data() : plane;
    switch (out->method) {
      case 0: std::memcpy(out->data.data(), plane, best); break;
      case 1:
      case 2: FlxEncodeRows(out->data.data(), input, s); break;
      default: FlxEncodeColumns(out->data.data(), input, s); break;
    }
  } catch (...) {
    return false;
  }
  return true;
}

// ---- reading ----------------------------------------------------------------

bool ReadBytes(FlxReader *r, UBYTE *to, size_t n) { return std::fread(to, 1, n, r->stream) == n; }

// Reads from the start of the stream and leaves it just behind the FPHD chunk. From here on
// unconsumed is the number of bytes left in the FORM, and each read or skip of a chunk must be
// taken off it. FlxReadFrame also calls this to start again from frame 0.
bool FlxReadHeader(FlxReader *r) {
  UBYTE b[32];
  if (!ReadBytes(r, b, 12) || Be32(b) != kForm || Be32(b + 8) != kFpbm || Be32(b + 4) < 4) return false;
  // The FORM size counts for no more than the file holds.
  r->unconsumed = std::min<uint64_t>(Be32(b + 4) - 4, r->fileSize > 12 ? r->fileSize - 12 : 0);
  if (r->unconsumed < 8 || !ReadBytes(r, b, 8) || Be32(b) != kFphd) return false;
  r->unconsumed -= 8;
  const ULONG size = Be32(b + 4);
  // The two sizes differ only in width and height, which are 16 bits each in the 28-byte form and
  // 32 bits each in the 32-byte form. The other 24 bytes are laid out alike.
  if ((size != 28 && size != 32) || size > r->unconsumed || !ReadBytes(r, b, size)) return false;
  r->unconsumed -= size;
  FlxHeader &h = r->header;
  const UBYTE *p = b;
  if (size == 32) {
    h.width = Be32(p), h.height = Be32(p + 4);
    p += 8;
  } else {
    h.width = Be16(p), h.height = Be16(p + 2);
    p += 4;
  }
  h.layerCount = Be16(p), h.frameCount = Be16(p + 2), h.referenceDistance = Be16(p + 4);
  h.sampleFormat = Be16(p + 6), h.bytesPerSample = Be16(p + 8), h.keyInterval = Be16(p + 10);
  h.extra1 = Be32(p + 12), h.extra2 = Be32(p + 16), h.extra3 = Be32(p + 20);
  const uint64_t rowBytes = uint64_t(h.bytesPerSample) * h.width;
  if (rowBytes > 0xFFFFFFFFull) return false;
  r->rowBytes = ULONG(rowBytes);
  r->layerBytes = rowBytes * h.height;
  // Refuses a header whose planes the file could not fill, before any plane is allocated.
  if (r->layerBytes > r->fileSize * kMostUnpackedPerByte) return false;
  r->lastDecoded = -1;
  return true;
}

bool FlxSkipChunk(FlxReader *r, ULONG size) {
  // These two sizes skip nothing: the next chunk head is read directly behind this one.
  // FlxFindFlex still ends, since each head takes 8 bytes off unconsumed.
  if (size == 0 || size == 0xFFFFFFFF) return true;
  // Chunks are padded to an even length that their size field does not count: a size of 5 takes 6
  // bytes.
  const uint64_t even = (uint64_t(size) + 1) & ~uint64_t(1);
  if (even > r->unconsumed) return false;
  r->unconsumed -= even;
  return std::fseek(r->stream, long(even), SEEK_CUR) == 0;
}

// The next frame's layer-record count, passing over other chunks.
bool FlxFindFlex(FlxReader *r, ULONG *records) {
  UBYTE b[8];
  while (r->unconsumed >= 8) {
    if (!ReadBytes(r, b, 8)) return false;
    r->unconsumed -= 8;
    // On success the stream stands at the frame's first layer record. Layer records of a frame
    // that is being passed over are skipped here like unknown chunks.
    if (Be32(b) == kFlex && Be32(b + 4) == 2) {
      if (r->unconsumed < 2 || !ReadBytes(r, b, 2)) return false;
      r->unconsumed -= 2;
      *records = Be16(b);
      return true;
    }
    if (!FlxSkipChunk(r, Be32(b + 4))) return false;
  }
  return false;
}

bool FlxReadLayerHeader(FlxReader *r, ULONG *slot, ULONG *method) {
  UBYTE b[20];
  if (r->unconsumed < 8 || !ReadBytes(r, b, 8) || Be32(b) != kLyhd || Be32(b + 4) != 20) return false;
  r->unconsumed -= 8;
  if (r->unconsumed < 20 || !ReadBytes(r, b, 20)) return false;
  r->unconsumed -= 20;
  *slot = Be16(b + 2);
  *method = Be16(b + 6);
  return true;
}

// Reads one layer record into its slot's current plane.
bool FlxReadLayer(FlxReader *r) {
  ULONG slot, method;
  if (!FlxReadLayerHeader(r, &slot, &method) || slot >= kFlxSlots || method >= kMethods) return false;
  UBYTE b[8];
  if (r->unconsumed < 8 || !ReadBytes(r, b, 8) || Be32(b) != kLayr) return false;
  r->unconsumed -= 8;
  const uint64_t size = Be32(b + 4), even = (size + 1) & ~uint64_t(1);
  if (even > r->unconsumed) return false;
  r->unconsumed -= even;
  std::vector<UBYTE> data;
  try {
    // The size was checked against unconsumed, so this buffer cannot grow larger than the file.
    data.resize(even);
  } catch (...) {
    return false;
  }
  if (even && !ReadBytes(r, data.data(), even)) return false;
  if (!r->rings[slot]) {
    const ULONG n = r->header.referenceDistance;
    if (n == 0) return false;
    uint64_t used = 0;
    // Counts rings at their full size although their planes are made later, so the limit also
    // holds once all of them are in use.
    for (FlxRingNode *node : r->rings) used += node ? uint64_t(n) * r->layerBytes : 0;
    if (used + uint64_t(n) * r->layerBytes > kMostPlaneBytes) return false;
    r->rings[slot] = r->current[slot] = FlxAllocRing(&r->allocated, n, r->layerBytes, false);
    if (!r->rings[slot]) return false;
  }
  // An empty layer leaves the plane as it is, and must be let through before the next check, which
  // would refuse it.
  if (size == 0) return true;
  if (size * kMostUnpackedPerByte < r->layerBytes) return false;
  UBYTE *plane = FlxPlaneOf(r->current[slot], r->layerBytes);
  if (!plane) return false;
  const PlaneShape shape{r->rowBytes, r->header.height};
  return FlxDecodeLayer(method, data.data(), size_t(size), plane, shape);
}

// Gives the planes of one frame, with the number held to the valid range. Asking for the same
// frame again reads nothing. The pointers in out belong to the reader: a later call may overwrite
// the planes, and closing frees them. A slot the file has not used so far gets null.
int FlxReadFrame(FlxReader *r, UBYTE *out[kFlxSlots], LONG frame) {
  const FlxHeader &h = r->header;
  LONG f = frame < 0 ? 0 : frame;
  if (h.frameCount > 0 && f > LONG(h.frameCount) - 1) f = LONG(h.frameCount) - 1;
  // Planes are updated in place, so an earlier frame can only be reached by decoding again from
  // the start of the file.
  if (r->lastDecoded > f) {
    if (std::fseek(r->stream, 0, SEEK_SET) != 0 || !FlxReadHeader(r)) return 0;
  }
  // The first frame of the key group that f belongs to: with keyInterval 10, frame 37 gives 30.
  // Frames up to 29 are then only counted, not decoded, because the group does not refer back to
  // them.
  const LONG group = h.keyInterval > 1 ? f / h.keyInterval * h.keyInterval : f;
  ULONG records;
  while (r->lastDecoded < group - 1) {
    if (!FlxFindFlex(r, &records)) return 0;
    ++r->lastDecoded;
  }
  while (r->lastDecoded < f) {
    if (!FlxFindFlex(r, &records)) return 0;
    for (ULONG i = 0; i < records; ++i)
      if (!FlxReadLayer(r)) return 0;
    // Moves all slots on, also those without a record in this frame. Their plane keeps the picture
    // from referenceDistance frames ago, which is how an unchanged layer is read.
    for (int slot = 0; slot < kFlxSlots; ++slot)
      if (r->current[slot]) r->current[slot] = r->current[slot]->ring;
    ++r->lastDecoded;
  }
  for (int slot = 0; slot < kFlxSlots; ++slot) {
    FlxRingNode *node = r->current[slot];
    if (!node) {
      out[slot] = nullptr;
      continue;
    }
    // current already points at the plane for the next frame. In a ring of referenceDistance
    // nodes, that number less one steps lead to the node just decoded: with a distance of 1 it is
    // the same node.
    for (ULONG i = 1; i < h.referenceDistance; ++i) node = node->ring;
    out[slot] = FlxPlaneOf(node, r->layerBytes);
    if (!out[slot]) return 0;
  }
  return 1;
}

int FlxCloseReader(FlxReader *r) {
  if (!r) return 1;
  FlxFreeRing(&r->allocated);
  // A missing stream counts as closed, so FlxOpenReader can use this for a reader it could not
  // finish.
  const bool closed = !r->stream || std::fclose(r->stream) == 0;
  std::free(r);
  return closed ? 1 : 0;
}

// ---- writing ----------------------------------------------------------------

bool WriteBytes(FlxWriter *w, const void *data, size_t n) { return std::fwrite(data, 1, n, w->stream) == n; }

// Adds a zero byte after data of odd size without counting it in the size field, which is what the
// reader's rounding expects.
bool FlxWriteChunk(FlxWriter *w, ULONG id, const void *data, size_t size) {
  UBYTE head[8];
  Put32(head, id);
  Put32(head + 4, ULONG(size));
  static const UBYTE kPad = 0;
  return WriteBytes(w, head, 8) && (size == 0 || WriteBytes(w, data, size)) && (!(size & 1) || WriteBytes(w, &kPad, 1));
}

void EncodeHeader(const FlxHeader &h, UBYTE *b) {
  std::memcpy(b, "FORM", 4);
  // The size stays 0 until FlxCloseWriter patches it. FlxReadHeader refuses a FORM size below 4,
  // so a file that was not finished does not open.
  Put32(b + 4, 0);
  std::memcpy(b + 8, "FPBM", 4);
  std::memcpy(b + 12, "FPHD", 4);
  Put32(b + 16, 32);
  UBYTE *p = b + 20;
  Put32(p, h.width), Put32(p + 4, h.height);
  Put16(p + 8, h.layerCount), Put16(p + 10, h.frameCount), Put16(p + 12, h.referenceDistance);
  Put16(p + 14, h.sampleFormat), Put16(p + 16, h.bytesPerSample), Put16(p + 18, h.keyInterval);
  Put32(p + 20, h.extra1), Put32(p + 24, h.extra2), Put32(p + 28, h.extra3);
}

// Samples wider than a byte are stored most significant byte first.
void FlxStoreRow(FlxWriter *w, UBYTE *plane, const UBYTE *row) {
  UBYTE *to = plane + size_t(w->nextRow) * w->rowBytes;
  const ULONG bps = w->header.bytesPerSample;
  if (bps == 1) {
    std::memcpy(to, row, w->rowBytes);
    return;
  }
  // Reverses the bytes within each sample: with 4 bytes per sample, bytes 8 to 11 of the plane row
  // come from bytes 11 down to 8 of the caller's row.
  for (ULONG x = 0; x < w->header.width; ++x)
    for (ULONG i = 0; i < bps; ++i) to[size_t(x) * bps + i] = row[size_t(x) * bps + bps - 1 - i];
}

bool KeyFrame(const FlxWriter *w, ULONG frame) {
  const ULONG k = w->header.keyInterval ? w->header.keyInterval : 1;
  // Each group opens with as many key frames as the reference distance: with k = 10 and a distance
  // of 2, frames 0, 1, 10 and 11 are keys. If 11 were not, it would refer to frame 9 of the group
  // before, which a reader may have skipped.
  return frame % k < w->header.referenceDistance;
}

bool FlxLayerUnchanged(const FlxWriter *w, int slot, ULONG frame) {
  if (KeyFrame(w, frame)) return false;
  // The writer's ring has one node more than the distance, so the node after current is the
  // oldest, the frame exactly referenceDistance back.
  return std::memcmp(w->current[slot]->plane, w->current[slot]->ring->plane, size_t(w->layerBytes)) == 0;
}

bool FlxWriteLayer(FlxWriter *w, int slot, ULONG frame) {
  const UBYTE *reference = KeyFrame(w, frame) ? nullptr : w->current[slot]->ring->plane;
  Packed packed;
  if (!FlxPackLayer(w->current[slot]->plane, reference, PlaneShape{w->rowBytes, w->header.height}, &packed))
    return false;
  // Of these fields FlxReadLayerHeader takes back the slot at byte 2 and the method at byte 6.
  UBYTE lyhd[20] = {};
  Put16(lyhd, w->header.sampleFormat);
  Put16(lyhd + 2, ULONG(slot));
  Put16(lyhd + 4, w->header.bytesPerSample);
  Put16(lyhd + 6, packed.method);
  Put32(lyhd + 12, 0x3F800000);
  Put32(lyhd + 16, 0x3F800000);
  return FlxWriteChunk(w, kLyhd, lyhd, sizeof lyhd) && FlxWriteChunk(w, kLayr, packed.data.data(), packed.data.size());
}

// Takes one row for each slot per call, from the top down. Nothing goes to the file until the last
// row of a frame is in, and then the whole frame is written. Once a write has failed, later calls
// return 0.
int FlxWriteFrame(FlxWriter *w, const UBYTE *rows[kFlxSlots]) {
  if (w->failed || w->nextRow >= w->header.height) return 0;
  // One plane more than the reader keeps: the writer needs the new picture and its reference side
  // by side, while the reader adds onto the reference in place.
  const ULONG n = w->header.referenceDistance + 1u;
  ULONG slots = 0;
  for (int slot = 0; slot < kFlxSlots; ++slot) {
    // A slot gets its ring with the first row given for it, and keeps it until the writer is
    // closed.
    if (rows[slot] && !w->rings[slot]) {
      uint64_t used = 0;
      for (FlxRingNode *node : w->rings) used += node ? uint64_t(n) * w->layerBytes : 0;
      if (used + uint64_t(n) * w->layerBytes > kMostPlaneBytes) return 0;
      w->rings[slot] = w->current[slot] = FlxAllocRing(&w->allocated, n, w->layerBytes, true);
      if (!w->rings[slot]) return 0;
    }
    if (w->rings[slot]) ++slots;
  }
  if (slots > w->header.layerCount) w->header.layerCount = UWORD(slots);
  for (int slot = 0; slot < kFlxSlots; ++slot)
    if (rows[slot] && w->rings[slot]) FlxStoreRow(w, w->current[slot]->plane, rows[slot]);
  if (++w->nextRow < w->header.height) return 1;

  // The frame is complete.
  const ULONG frame = w->header.frameCount;
  bool changed[kFlxSlots] = {};
  UBYTE count[2] = {0, 0};
  ULONG changes = 0;
  // The changed layers are counted before any is written, because the count stands in the FLEX
  // chunk ahead of the layer records.
  for (int slot = 0; slot < kFlxSlots; ++slot)
    if (w->rings[slot] && !FlxLayerUnchanged(w, slot, frame)) changed[slot] = true, ++changes;
  Put16(count, changes);
  if (!FlxWriteChunk(w, kFlex, count, 2)) return w->failed = true, 0;
  for (int slot = 0; slot < kFlxSlots; ++slot) {
    if (!w->rings[slot]) continue;
    if (changed[slot] && !FlxWriteLayer(w, slot, frame)) return w->failed = true, 0;
    // Unchanged slots move on too, so that each ring stays in step with the frame number.
    w->current[slot] = w->current[slot]->ring;
  }
  ++w->header.frameCount;
  w->nextRow = 0;
  return 1;
}

// Frees the rings, closes the file, then patches the FORM size and the
// layer and frame counts into its header.
int FlxCloseWriter(FlxWriter *w) {
  if (!w) return 0;
  FlxFreeRing(&w->allocated);
  bool ok = !w->failed;
  // Closing writes out what is still buffered, so a full disk may show only here.
  if (w->stream && std::fclose(w->stream) != 0) ok = false;
  w->stream = nullptr;
  if (ok) {
    // Opened for update, which keeps the contents. The final counts are known only now, and the
    // first stream was opened for writing alone.
    FILE *f = std::fopen(w->fileName, "r+b");
    UBYTE head[kFileHeaderBytes];
    ok = f && std::fread(head, 1, sizeof head, f) == sizeof head && std::fseek(f, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(f) : -1;
    ok = ok && length >= long(kFileHeaderBytes) && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
      // The FORM size leaves out the 8 bytes of its own id and size field.
      Put32(head + 4, ULONG(length - 8));
      Put16(head + 28, w->header.layerCount);
      Put16(head + 30, w->header.frameCount);
      ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
    }
    if (f && std::fclose(f) != 0) ok = false;
  }
  std::free(w);
  return ok ? 1 : 0;
}

}  // namespace

// Returns null when the file cannot be opened or its header is refused. Otherwise the caller owns
// the reader and ends it through its Close, which also frees the planes.
FlxReader *FlxOpenReader(const char *fileName) {
  if (!fileName) return nullptr;
  auto *r = static_cast<FlxReader *>(std::calloc(1, sizeof(FlxReader)));
  if (!r) return nullptr;
  r->Close = FlxCloseReader;
  r->ReadFrame = FlxReadFrame;
  r->stream = std::fopen(fileName, "rb");
  bool ok = r->stream && std::fseek(r->stream, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(r->stream) : -1;
  ok = ok && size >= 0 && std::fseek(r->stream, 0, SEEK_SET) == 0;
  if (ok) {
    r->fileSize = uint64_t(size);
    ok = FlxReadHeader(r);
  }
  if (!ok) {
    FlxCloseReader(r);
    return nullptr;
  }
  return r;
}

FlxWriter *FlxOpenWriter(const char *fileName, const FlxHeader *header) {
  // The name is kept for FlxCloseWriter, which opens the file again, so it must fit together with
  // its terminating zero.
  if (!fileName || !header || std::strlen(fileName) >= sizeof(FlxWriter::fileName)) return nullptr;
  // With a distance of 0 the ring would have a single node, and each plane would be its own
  // reference.
  if (header->bytesPerSample == 0 || header->referenceDistance == 0) return nullptr;
  auto *w = static_cast<FlxWriter *>(std::calloc(1, sizeof(FlxWriter)));
  if (!w) return nullptr;
  w->Close = FlxCloseWriter;
  w->WriteFrame = FlxWriteFrame;
  w->header = *header;
  // The caller's counts are not used: both start at 0, grow in FlxWriteFrame and reach the file at
  // closing.
  w->header.layerCount = 0;
  w->header.frameCount = 0;
  w->rowBytes = ULONG(uint64_t(header->bytesPerSample) * header->width);
  w->layerBytes = uint64_t(w->rowBytes) * header->height;
  std::strcpy(w->fileName, fileName);
  UBYTE head[kFileHeaderBytes];
  EncodeHeader(w->header, head);
  w->stream = std::fopen(fileName, "wb");
  if (!w->stream || !WriteBytes(w, head, sizeof head)) {
    if (w->stream) std::fclose(w->stream);
    std::free(w);
    return nullptr;
  }
  return w;
}
