// XWDQVIO (record id 7630, superclass RootQVIO): X window dumps of the X10
// (file version 6) and X11 (file version 7) kinds in either byte order, with
// monochrome, grey, palette and true-colour visuals; saves X11 dumps of
// 24-bit images as 32-bit true-colour pixels. Capabilities 15; class flags 1;
// no extension and no options.
//
// | id   | name             | answer                                                  |
// |------|------------------|---------------------------------------------------------|
// | 7051 | Qv_QVIOIdentify  | 1 with size, depth and type; 8 for any field refused    |
// | 7061 | Qv_QVIOLoad      | 1, 2, 3 short file, 8 buffer depth not 8 or 24, 9       |
// | 7071 | Qv_QVIOSave      | 1, 2, 4 not written, 12 depth not 24, 9                  |
//
// Every count of the header is checked before it is used: the colour map
// and every row must lie inside the file, a row is never read past its bytes
// per line, and channel masks wider than 8 bits keep their top 8 bits.
#include <cstring>
#include <vector>

#include "qvio/classes.h"
#include "qvio/classutil.h"

namespace {

constexpr ULONG kXWDClassID = 7630;

enum Visual : ULONG { kMono = 0, kGrey = 1, kPalette = 3, kTrueColour = 4 };

// Identify fills these fields and Load uses them without checking the dump's header again.
// Identify must therefore have accepted the file on the same object first, and whatever Load or
// DecodeRow relies on has to be checked there.
struct XWDObject {
  Qv_Object header;
  ULONG x_version;          // 10 or 11
  ULONG bits_per_item;      // 8, 16 or 32
  ULONG bits_per_pixel;
  ULONG byte_order;         // 1: most significant byte first
  ULONG bit_order;          // 1: most significant bit first
  ULONG visual;
  ULONG colours;            // colour map entries
  ULONG colour_map_offset;  // the header size
  ULONG entry_size;         // 12 (X11) or 8 (X10)
  ULONG bytes_per_line;
  ULONG masks[3];
};

// Each byte is widened before the shift; as a plain int, a byte of 128 or more shifted by 24 would
// run into the sign bit.
ULONG Word(const UBYTE *p, bool big) {
  return big ? ULONG(p[0]) << 24 | ULONG(p[1]) << 16 | ULONG(p[2]) << 8 | p[3]
             : ULONG(p[3]) << 24 | ULONG(p[2]) << 16 | ULONG(p[1]) << 8 | p[0];
}
UWORD Half(const UBYTE *p, bool big) { return big ? UWORD(p[0] << 8 | p[1]) : UWORD(p[1] << 8 | p[0]); }

// Whether the colour map and height rows of bytes_per_line lie in the file.
bool FitsFile(const XWDObject *self, ULONG height, ULONG fileSize) {
  // The sum is made in 64 bits, so large counts from the file cannot wrap round to a small end. A
  // 10 by 10 dump written by Save ends at 101 + 0 + 10 * 40 = 501.
  const uint64_t end = uint64_t(self->colour_map_offset) + uint64_t(self->colours) * self->entry_size +
                       uint64_t(height) * self->bytes_per_line;
  return self->bytes_per_line > 0 && end <= fileSize;
}

// Fields are stored as they are read, so a refusal can leave the object partly filled; its values
// count only after QVIO_OK.
ULONG IdentifyX11(XWDObject *self, const UBYTE *peek, bool big, QVIO_Header *header) {
  ULONG w[25];
  for (int i = 0; i < 25; ++i) w[i] = Word(peek + 4 * i, big);
  const ULONG depth = w[3], width = w[4], height = w[5], visualClass = w[13], bitsPerRGB = w[17];
  // Pictures deeper than one bit must have format 2, with the bits of a pixel stored together,
  // which is the layout that PixelReader and DecodeRow take apart.
  if (w[2] != 2 && depth != 1) return QVIO_UNKNOWNFORMAT;
  if (depth < 1 || depth > 24 || bitsPerRGB > 24) return QVIO_UNKNOWNFORMAT;
  if (w[8] != 8 && w[8] != 16 && w[8] != 32) return QVIO_UNKNOWNFORMAT;
  self->x_version = 11;
  self->colour_map_offset = w[0];
  self->byte_order = w[7] ? 1 : 0;
  self->bits_per_item = w[8];
  self->bit_order = w[9] ? 1 : 0;
  self->bits_per_pixel = w[11];
  self->bytes_per_line = w[12];
  self->colours = w[19];
  self->entry_size = 12;
  const ULONG bpp = self->bits_per_pixel;
  switch (visualClass) {
    // Several classes share one decoding: 1 to 3 give palette indices, 4 and 5 give masked
    // channels, and class 0 is split by whether a pixel has one bit or more.
    case 0: self->visual = bpp == 1 ? kMono : kGrey; break;
    case 1: case 2: case 3: self->visual = kPalette; break;
    case 4: case 5: self->visual = kTrueColour; break;
    default: return QVIO_UNKNOWNFORMAT;
  }
  if (self->visual == kTrueColour) {
    if (bpp != 16 && bpp != 24 && bpp != 32) return QVIO_UNKNOWNFORMAT;
    // DecodeRow fetches 16-bit pixels through PixelReader, which takes a pixel from a single item.
    // Pixels of 24 and 32 bits are put together from bytes, so the item size does not matter for
    // them.
    if (bpp == 16 && self->bits_per_item < 16) return QVIO_UNKNOWNFORMAT;
    self->masks[0] = w[14], self->masks[1] = w[15], self->masks[2] = w[16];
  } else if ((bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) || bpp > self->bits_per_item) {
    // An indexed pixel must also fit into one item. The sizes 1, 2, 4 and 8 divide items of 8, 16
    // and 32 bits without a remainder, so no pixel straddles two items.
    return QVIO_UNKNOWNFORMAT;
  }
  // The row must hold all its pixels: width 10 at 4 bits needs 40 bits, so at least 5 bytes a
  // line. DecodeRow relies on this when it reads 24-bit and 32-bit pixels without a bounds test.
  if (uint64_t(self->bytes_per_line) * 8 < uint64_t(width) * bpp) return QVIO_UNKNOWNFORMAT;
  // The 25 words read above take 100 bytes, so a smaller header size would place the colour map
  // inside them.
  if (w[0] < 100 || width == 0 || height == 0 || !FitsFile(self, height, header->file_size))
    return QVIO_UNKNOWNFORMAT;
  const ULONG type = self->visual == kTrueColour ? header->pref_rgb_type
                     : self->visual == kPalette  ? header->pref_clut_type
                                                 : header->pref_grey_type;
  qvio::SetIdentified(header, width, height, self->visual == kTrueColour ? 24 : 8, type);
  return QVIO_OK;
}

ULONG IdentifyX10(XWDObject *self, const UBYTE *peek, bool big, QVIO_Header *header) {
  const ULONG planes = Word(peek + 12, big), zFormat = Word(peek + 16, big) == 1;
  const ULONG width = Word(peek + 20, big), height = Word(peek + 24, big);
  const ULONG colours = Half(peek + 38, big);
  if (colours > 256 || planes < 1 || width == 0 || height == 0) return QVIO_UNKNOWNFORMAT;
  self->x_version = 10;
  self->colour_map_offset = Word(peek, big);
  self->colours = colours;
  self->entry_size = 8;
  self->byte_order = 1;
  self->bit_order = 0;
  if (planes == 1 || (zFormat && colours == 0)) {
    self->visual = planes == 1 ? kMono : kGrey;
    self->bits_per_item = 16;
    self->bits_per_pixel = 1;
    // This row length is computed, not read from the file: one bit a pixel, rounded up to 16-bit
    // words. Width 17 takes two words, which is 4 bytes.
    self->bytes_per_line = (width + 15) / 16 * 2;
  } else if (zFormat) {
    self->visual = kPalette;
    self->bits_per_item = 8;
    self->bits_per_pixel = 8;
    // One byte a pixel, rounded up to an even count: width 7 takes 8 bytes.
    self->bytes_per_line = (width + 1) / 2 * 2;
  } else {
    return QVIO_UNKNOWNFORMAT;
  }
  // The last field read above ends at byte 40, so the colour map cannot start before that.
  if (self->colour_map_offset < 40 || !FitsFile(self, height, header->file_size)) return QVIO_UNKNOWNFORMAT;
  qvio::SetIdentified(header, width, height, 8,
                      self->visual == kPalette ? header->pref_clut_type : header->pref_grey_type);
  return QVIO_OK;
}

ULONG Identify(XWDObject *self, QVIO_Header *header) {
  const UBYTE *peek = header->peek;
  // The version word tells the byte order of the header. Read the wrong way round, 7 becomes
  // 0x07000000, so one file cannot match in both orders.
  for (bool big : {false, true}) {
    const ULONG version = Word(peek + 4, big);
    if (version == 7) return IdentifyX11(self, peek, big, header);
    if (version == 6) return IdentifyX10(self, peek, big, header);
  }
  return QVIO_UNKNOWNFORMAT;
}

// Unpacks the pixels of one row: items of the dump's size and byte order,
// pixels taken from the top or the bottom of each item by the bit order.
class PixelReader {
 public:
  // used_ starts as a full item, so the first call of Next loads one.
  PixelReader(const XWDObject *self, const UBYTE *row, ULONG length)
      : self_(self), row_(row), length_(length), used_(self->bits_per_item) {}
  ULONG Next() {
    const ULONG bpi = self_->bits_per_item, bpp = self_->bits_per_pixel;
    // The byte 0xA5 with 8-bit items and 4-bit pixels gives 0xA and then 5 when the top bits come
    // first, and 5 and then 0xA otherwise.
    if (used_ >= bpi) {
      item_ = 0;
      const ULONG bytes = bpi / 8;
      for (ULONG i = 0; i < bytes; ++i) {
        const ULONG at = offset_ + i;
        // A line need not be a whole number of items. With 16-bit items and 3 bytes a line, the
        // missing byte of the second item counts as 0 and is not read from behind the row.
        const ULONG byte = at < length_ ? row_[at] : 0;
        item_ |= self_->byte_order ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
      }
      offset_ += bytes;
      used_ = 0;
      shift_ = self_->bit_order ? LONG(bpi - bpp) : 0;
    }
    // A 32-bit pixel gets its own mask, because shifting a 32-bit value by 32 is undefined.
    const ULONG mask = bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
    const ULONG pixel = (item_ >> shift_) & mask;
    // Taking pixels from the top, the shift goes negative after the last pixel of an item. It is
    // not used then, because used_ has reached the item size and the next call sets the shift
    // anew.
    shift_ += self_->bit_order ? -LONG(bpp) : LONG(bpp);
    used_ += bpp;
    return pixel;
  }

 private:
  const XWDObject *self_;
  const UBYTE *row_;
  ULONG length_, offset_ = 0, used_, item_ = 0;
  LONG shift_ = 0;
};

// One channel of a masked pixel, brought to 8 bits.
struct Channel {
  ULONG mask = 0;
  int shift = 0, width = 0;
  // Finds the lowest set bit and the length of the run above it: 0xF800 gives shift 11 and width
  // 5. A zero mask must return early, since the search for a set bit would not end.
  explicit Channel(ULONG m) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + width < 32 && ((m >> (shift + width)) & 1)) ++width;
  }
  UBYTE Of(ULONG pixel) const {
    if (!mask) return 0;
    // Narrow channels are moved up with zeros below, so a full 5-bit channel gives 31 << 3 = 248,
    // not 255. A 10-bit channel drops its two lowest bits: 1023 gives 255.
    const ULONG v = (pixel & mask) >> shift;
    return width >= 8 ? UBYTE(v >> (width - 8)) : UBYTE((v & 0xFF) << (8 - width));
  }
};

void ReadPalette(XWDObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  // Cleared first, so entries that the colour map does not supply stay black.
  std::memset(b->palette, 0, sizeof b->palette);
  const bool big = self->byte_order == 1;
  UBYTE e[12];
  for (ULONG i = 0; i < self->colours; ++i) {
    if (QVIO_ReadData(e, self->entry_size, 1, header) != 1) return;
    if (i >= 256) continue;
    // The channels start behind 4 bytes in an X11 entry and behind 2 in an X10 entry. They are 16
    // bits wide and keep their high byte, so 0xFF00 becomes 0xFF.
    const ULONG at = self->x_version == 11 ? 4 : 2;
    const UBYTE r = UBYTE(Half(e + at, big) >> 8), g = UBYTE(Half(e + at + 2, big) >> 8),
                bl = UBYTE(Half(e + at + 4, big) >> 8);
    // Palette entries hold red in the lowest byte, then green, then blue.
    b->palette[i] = ULONG(r) | ULONG(g) << 8 | ULONG(bl) << 16;
  }
}

// Writes one byte a pixel for mono, grey and palette dumps and three for true colour, so out needs
// width * 3 bytes to take either.
void DecodeRow(const XWDObject *self, const ULONG *palette, const UBYTE *row, ULONG width, UBYTE *out) {
  PixelReader reader(self, row, self->bytes_per_line);
  if (self->visual != kTrueColour) {
    // An indexed pixel has at most 8 bits, so p stays below 256 and within the palette. Where a
    // grey or mono pixel has a colour map entry, the green byte of that entry is its grey.
    for (ULONG x = 0; x < width; ++x) {
      const ULONG p = reader.Next();
      if (self->visual == kPalette) out[x] = UBYTE(p);
      else if (self->colours > p) out[x] = UBYTE(palette[p] >> 8);  // the grey of its colour map entry
      else out[x] = self->visual == kMono ? (p ? 255 : 0) : UBYTE(p);
    }
    return;
  }
  const Channel channels[3] = {Channel(self->masks[0]), Channel(self->masks[1]), Channel(self->masks[2])};
  const ULONG bytes = self->bits_per_pixel / 8;
  for (ULONG x = 0; x < width; ++x) {
    ULONG p = 0;
    if (bytes == 2) {
      p = reader.Next();
    } else {
      // Pixels of 3 or 4 bytes are joined by the dump's byte order: with the low byte first, the
      // bytes 3, 2, 1, 0 give 0x00010203.
      const UBYTE *px = row + size_t(x) * bytes;
      for (ULONG i = 0; i < bytes; ++i) p |= self->byte_order ? ULONG(px[i]) << (8 * (bytes - 1 - i)) : ULONG(px[i]) << (8 * i);
    }
    for (int c = 0; c < 3; ++c) out[3 * x + c] = channels[c].Of(p);
  }
}

ULONG Load(XWDObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->depth != 8 && b->depth != 24) return QVIO_UNKNOWNFORMAT;
  QVIO_Seek(header, LONG(self->colour_map_offset), 0);
  ReadPalette(self, header);
  // The rows start right behind the colour map. Seeking there again makes the position independent
  // of how far ReadPalette got, and the limit keeps the offset within the signed LONG that the
  // seek takes.
  const uint64_t pixels = uint64_t(self->colour_map_offset) + uint64_t(self->colours) * self->entry_size;
  if (pixels > 0x7FFFFFFF || QVIO_Seek(header, LONG(pixels), 0) != 0) return QVIO_READERROR;
  // One row of the file and one decoded row are reused for the whole picture.
  std::vector<UBYTE> row(self->bytes_per_line), out(size_t(b->width) * 3);
  const ULONG format = b->depth == 24 ? QVIO_PIX_RGB24 : self->visual == kPalette ? QVIO_PIX_CLUT8 : QVIO_PIX_GREY8;
  for (ULONG y = 0; y < b->height; ++y) {
    if (QVIO_ReadData(row.data(), self->bytes_per_line, 1, header) != 1) return QVIO_READERROR;
    DecodeRow(self, b->palette, row.data(), b->width, out.data());
    QVIO_SetBufferData(b, 0, LONG(y), LONG(b->width), 1, ULONG(out.size()), format, out.data());
    if (!qvio::StepProgress(header, y, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

ULONG Save(XWDObject *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->depth != 24) return QVIO_NOSAVER;
  const ULONG w = b->width, h = b->height;
  // The 25 words take 100 bytes and the single zero byte after them makes the 101 given as header
  // size. There are no colour map entries, so the pixels follow directly.
  const ULONG words[25] = {101, 7, 2, 24, w, h, 0, 0, 32, 0, 32, 32, 4 * w, 4, 0x00FF0000, 0x0000FF00, 0x000000FF,
                           8, 0, 0, w, h, 0, 0, 0};
  // Must be set before the first word is written, so that the header goes out high byte first. The
  // rows are written as bytes in the low-byte-first order that the header's zero byte-order word
  // announces.
  header->big_endian = 1;
  for (ULONG v : words) QVIO_WriteULONG(v, header);
  QVIO_WriteUBYTE(0, header);
  std::vector<UBYTE> rgb(size_t(w) * 3), out(size_t(w) * 4);
  for (ULONG y = 0; y < h; ++y) {
    QVIO_GetBufferData(b, 0, LONG(y), LONG(w), 1, w * 3, QVIO_PIX_RGB24, rgb.data());
    // Red 1, green 2, blue 3 is stored as 3, 2, 1, 0, which reads low byte first as 0x00010203 and
    // so matches the masks in the header.
    for (ULONG x = 0; x < w; ++x) {
      out[4 * x] = rgb[3 * x + 2];
      out[4 * x + 1] = rgb[3 * x + 1];
      out[4 * x + 2] = rgb[3 * x];
      out[4 * x + 3] = 0;
    }
    QVIO_WriteData(out.data(), ULONG(out.size()), 1, header);
    if (!qvio::StepProgress(header, y, h)) return QVIO_CANCELLED;
  }
  return qvio::FinishStreamSave(header, QVIO_OK);
}


ULONG MakeSuper(struct TagItem *) { return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT, nullptr, QVIO_SAVES_RGB8); }

// The instance has room for XWDObject, because the fields must last from Identify to Load.
constexpr qv::ClassInfo kXWDInfo{.Name = "XWDQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kXWDClassID,
                                 .InstanceSize = sizeof(XWDObject),
                                 .Do = qvio::DispatchFormat<XWDObject, Identify, Load, Save>,
                                 .MakeSuper = MakeSuper};
using XWDClass = qv::ClassOf<kXWDInfo>;

}  // namespace

ULONG Qv_InitXWDQVIOClass(Qv_GlobalData *gd) { return XWDClass::Init(gd); }
void Qv_CleanupXWDQVIOClass() { XWDClass::Cleanup(); }
