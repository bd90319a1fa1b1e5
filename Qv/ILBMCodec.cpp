// The IFF ILBM reader and writer (see ILBMCodec.h).
#include "Qv/ILBMCodec.h"

#include <algorithm>
#include <cstring>

#include "Qv/IFFChunks.h"

namespace qv::ilbm {
namespace {

using iff::Get16;
using iff::Put16;
using iff::Put32;

// Turns an ILBM file in memory into separate bit planes and a palette, and builds such a file from
// one-byte pixels. Read walks the chunks, takes the sizes from the header and hands the body to
// DecodeBody, which fills one plane row at a time. Write goes the other way: it cuts each pixel
// row into plane rows and appends them, coded or plain, to one growing buffer. The size fields of
// that buffer are filled in once the length of what follows them is known.
bool Fail(std::string *error, const char *reason) {
  if (error) *error = reason;
  return false;
}

// One plane row (or mask row) from the BODY: plain bytes or ByteRun1.
bool ReadPlaneRow(const uint8_t **src, const uint8_t *end, uint8_t *out, size_t rowBytes, uint8_t compression) {
  if (compression == kByteRun1) return DecodeByteRun1(src, end, out, rowBytes);
  // Only kNone gets here, because DecodeBody returns early for other codes. The length is tested
  // before the copy, so a short body fails without touching the row.
  if (static_cast<size_t>(end - *src) < rowBytes) return false;
  std::memcpy(out, *src, rowBytes);
  *src += rowBytes;
  return true;
}

}  // namespace

bool DecodeBody(const uint8_t *body, size_t size, const BitMapHeader &h, uint8_t *planes, size_t rowBytes) {
  if (h.compression != kNone && h.compression != kByteRun1) return true;  // the planes stay as they are
  const uint8_t *src = body, *end = body + size;
  // One scratch row serves every mask row: a coded row has no length of its own, so it must be
  // decoded to find where the next row starts.
  std::vector<uint8_t> mask(rowBytes);
  for (size_t y = 0; y < h.height; ++y) {
    for (size_t k = 0; k < h.planes; ++k) {
      // The body holds the planes of a row together, while memory holds each plane whole. With
      // height 10 and rowBytes 4, plane 1 of row 2 goes to byte (1 * 10 + 2) * 4 = 48.
      if (!ReadPlaneRow(&src, end, planes + (k * h.height + y) * rowBytes, rowBytes, h.compression)) return false;
    }
    // The mask row of a masked picture is read past; it is not shown.
    if (h.masking == kHasMask && !ReadPlaneRow(&src, end, mask.data(), rowBytes, h.compression)) return false;
  }
  return true;
}

void ChunkyToPlaneRow(const uint8_t *values, size_t stride, unsigned width, unsigned bit, uint8_t *planeRow) {
  std::memset(planeRow, 0, RowBytes(width));
  for (unsigned x = 0; x < width; ++x) {
    // Pixel 10 is in byte 1 under mask 0x80 >> 2 = 0x20. Only set bits are written, which is why
    // the row is cleared first.
    if (values[x * stride] & (1u << bit)) planeRow[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
  }
}

BitMapHeader ParseBitMapHeader(const uint8_t *d) {
  BitMapHeader h;
  h.width = Get16(d);
  h.height = Get16(d + 2);
  // The cast restores the sign: 0xFFFF is read as -1.
  h.x = static_cast<int16_t>(Get16(d + 4));
  h.y = static_cast<int16_t>(Get16(d + 6));
  h.planes = d[8];
  h.masking = d[9];
  h.compression = d[10];
  h.transparentColour = Get16(d + 12);
  h.xAspect = d[14];
  h.yAspect = d[15];
  h.pageWidth = static_cast<int16_t>(Get16(d + 16));
  h.pageHeight = static_cast<int16_t>(Get16(d + 18));
  return h;
}

void WriteBitMapHeader(const BitMapHeader &h, uint8_t *out) {
  // Clearing first also gives the pad byte at offset 11 its zero, since no line below writes it.
  std::memset(out, 0, kBitMapHeaderSize);
  Put16(out, h.width);
  Put16(out + 2, h.height);
  Put16(out + 4, static_cast<uint16_t>(h.x));
  Put16(out + 6, static_cast<uint16_t>(h.y));
  out[8] = h.planes;
  out[9] = h.masking;
  out[10] = h.compression;
  Put16(out + 12, h.transparentColour);
  out[14] = h.xAspect;
  out[15] = h.yAspect;
  Put16(out + 16, static_cast<uint16_t>(h.pageWidth));
  Put16(out + 18, static_cast<uint16_t>(h.pageHeight));
}

bool DecodeByteRun1(const uint8_t **src, const uint8_t *end, uint8_t *out, size_t count) {
  const uint8_t *p = *src;
  size_t done = 0;
  while (done < count) {
    // Leaves the loop instead of returning, so that *src is updated on failure too.
    if (p >= end) break;
    const int n = static_cast<int8_t>(*p++);
    if (n >= 0) {
      const size_t length = static_cast<size_t>(n) + 1;
      // Both limits are tested before the copy: the room left in the row and the bytes left in the
      // data.
      if (length > count - done || length > static_cast<size_t>(end - p)) break;
      std::memcpy(out + done, p, length);
      p += length;
      done += length;
    } else if (n != -128) {
      // Control byte 0xFD is -3 and repeats the next byte 4 times. A control of -128 enters
      // neither branch, so only that byte is used up.
      const size_t length = static_cast<size_t>(1 - n);
      if (length > count - done || p >= end) break;
      std::memset(out + done, *p++, length);
      done += length;
    }
  }
  *src = p;
  return done == count;
}

// Literal runs of up to 128 bytes; a repeat of three or more equal bytes
// (two at the very start of a run as well would not save anything) becomes
// a replicate run of up to 128.
void EncodeByteRun1(const uint8_t *row, size_t count, std::vector<uint8_t> &out) {
  // The row 5 5 5 5 1 2 becomes FD 05 01 01 02: a run of four, then two literal bytes.
  size_t i = 0;
  while (i < count) {
    size_t run = 1;
    while (i + run < count && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 3) {
      // A run of 128 gives -127, so the skipped control -128 is never written.
      out.push_back(static_cast<uint8_t>(1 - static_cast<int>(run)));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // At least one byte is always taken, because three equal bytes at i were handled above;
    // literal - 1 therefore cannot wrap. A pair stays inside the literal run, and the run stops
    // just before three equal bytes.
    size_t literal = 0;
    while (i + literal < count && literal < 128) {
      const size_t at = i + literal;
      if (at + 2 < count && row[at] == row[at + 1] && row[at] == row[at + 2]) break;
      ++literal;
    }
    out.push_back(static_cast<uint8_t>(literal - 1));
    out.insert(out.end(), row + i, row + i + literal);
    i += literal;
  }
}

bool Read(const uint8_t *data, size_t size, Picture &picture, std::string *error) {
  // Nothing of an earlier picture survives, but after a failure the parts read so far may remain.
  picture = Picture{};
  if (!data || size < 12 || std::memcmp(data, "FORM", 4) != 0 || std::memcmp(data + 8, "ILBM", 4) != 0) {
    return Fail(error, "not an IFF ILBM picture");
  }
  bool haveHeader = false, haveBody = false;
  iff::MemorySource source(data, size);
  // Starts at 12, behind "FORM", the FORM size and "ILBM".
  iff::ChunkReader chunks(source, 12, size, 2);
  iff::Chunk chunk;
  while (chunks.Next(&chunk)) {
    const uint8_t *body = data + chunk.data;
    const size_t available = size_t(chunk.available);
    if (chunk.Is("BMHD")) {
      // ParseBitMapHeader reads fixed offsets and is given no length, so the bytes really present
      // count here, not the declared size.
      if (available < kBitMapHeaderSize) return Fail(error, "the picture header is cut short");
      BitMapHeader h = ParseBitMapHeader(body);
      if (h.planes > kMaxPlanes) return Fail(error, "pictures of more than eight planes are not read");
      // These limits bound the allocation made for the body: at most 8 * 16384 * 2048 bytes, which
      // is 256 MiB.
      if (h.planes == 0 || h.width == 0 || h.height == 0 || h.width > kMaxSide || h.height > kMaxSide) {
        return Fail(error, "the picture's size is not usable");
      }
      picture.header = h;
      picture.rowBytes = RowBytes(h.width);
      haveHeader = true;
    } else if (chunk.Is("CMAP")) {
      // An incomplete last colour is dropped: 770 bytes keep 768, or 256 colours.
      picture.palette.assign(body, body + available - available % 3);
      picture.hasPalette = true;
    } else if (chunk.Is("BODY")) {
      if (!haveHeader) return Fail(error, "the picture data comes before its header");
      const BitMapHeader &h = picture.header;
      picture.planes.assign(size_t{h.planes} * h.height * picture.rowBytes, 0);
      if (!DecodeBody(body, available, h, picture.planes.data(), picture.rowBytes)) {
        return Fail(error, "the picture data is damaged or cut short");
      }
      haveBody = true;
    }
  }
  if (!haveBody) return Fail(error, haveHeader ? "the picture has no pixel data" : "the picture has no header");
  return true;
}

std::vector<uint8_t> Write(unsigned width, unsigned height, unsigned planes, const uint8_t *pixels,
                           const uint8_t *palette, bool compress) {
  std::vector<uint8_t> out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'I', 'L', 'B', 'M'};
  // Grown by resize and filled in place: GCC 12 misreads vector::insert of a
  // short range here as an out-of-bounds copy in optimised builds.
  auto beginChunk = [&out](const char *id) {
    const size_t at = out.size();
    out.resize(at + 8, 0);
    std::memcpy(out.data() + at, id, 4);
    // Answers an offset and not a pointer, because later growth may move the buffer.
    return out.size();
  };
  auto endChunk = [&out](size_t start) {
    // The length is taken before the pad byte is added, so the size field does not count the
    // padding.
    const size_t length = out.size() - start;
    Put32(out.data() + start - 4, static_cast<uint32_t>(length));
    if (length & 1) out.push_back(0);
  };

  BitMapHeader h;
  h.width = static_cast<uint16_t>(width);
  h.height = static_cast<uint16_t>(height);
  h.planes = static_cast<uint8_t>(planes);
  h.compression = compress ? kByteRun1 : kNone;
  h.xAspect = h.yAspect = 1;
  h.pageWidth = static_cast<int16_t>(width);
  h.pageHeight = static_cast<int16_t>(height);
  size_t start = beginChunk("BMHD");
  out.resize(out.size() + kBitMapHeaderSize);
  WriteBitMapHeader(h, out.data() + start);
  endChunk(start);

  start = beginChunk("CMAP");
  // The palette must hold a colour for each possible value: 4 planes take 48 bytes.
  out.insert(out.end(), palette, palette + 3 * (size_t{1} << planes));
  endChunk(start);

  start = beginChunk("BODY");
  const size_t rowBytes = RowBytes(width);
  std::vector<uint8_t> planeRow(rowBytes);
  for (unsigned y = 0; y < height; ++y) {
    const uint8_t *row = pixels + size_t{y} * width;
    for (unsigned k = 0; k < planes; ++k) {
      ChunkyToPlaneRow(row, 1, width, k, planeRow.data());
      // Each plane row is coded by itself, since the decoder refuses a run that passes the end of
      // its row.
      if (compress) EncodeByteRun1(planeRow.data(), rowBytes, out);
      else out.insert(out.end(), planeRow.begin(), planeRow.end());
    }
  }
  endChunk(start);
  // The FORM size leaves out its own first 8 bytes but counts the pad bytes of the chunks.
  Put32(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

}  // namespace qv::ilbm
