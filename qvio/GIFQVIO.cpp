// GIFQVIO: GIF files with the library's own LZW coder (qvio/GIFQVIO.h).
#include "qvio/GIFQVIO.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/ValueProtocol.h"
#include "Qv/main.h"
#include "qvio/RootQVIO.h"
#include "qvio/classes.h"
#include "qvio/formatio.h"
#include "qvio/formatsupport.h"
#include "qvio/gif_lzw.h"
#include "qvio/palette.h"
#include "qvio/qvio.h"

namespace {

// Decodes the first image of a GIF into an RGB buffer, and encodes an RGB buffer as a GIF of one
// image with a palette of at most 256 colours. Loading goes from Load through the blocks to
// ReadImage, whose LZW decoder feeds indices to a RowSink that stores whole rows. Saving builds
// the palette first, because the header carries it, then dithers and encodes row by row. RowOrder
// gives both directions the same row sequence. Save settings live in each object and start from
// class-wide values; DoGIFMethod routes the calls.
struct GIFObject {
  Qv_Object header;
  ULONG colours, dither, interlaced;  // this object's save settings
};

// The class-wide settings that SetupGIF copies into each new object. They are atomic because all
// objects share them.
std::atomic<ULONG> gColours{256}, gDither{70}, gInterlaced{0};

constexpr ULONG kScreenHeadSize = 13;  // signature, screen size, packed byte, background, aspect
constexpr UBYTE kImageSeparator = ',', kExtension = '!', kTrailer = ';';

GIFObject *Self(Qv_Object *obj) { return reinterpret_cast<GIFObject *>(obj); }

// The rows of an image in file order: plain, or the four interlace passes.
struct RowOrder {
  ULONG height;
  bool interlaced;
  int pass = 0;
  ULONG y = 0;
  // Passes begin at rows 0, 4, 2 and 1 and step by 8, 8, 4 and 2. For a height of 5 the file order
  // is 0, 4, 2, 1, 3.
  static constexpr ULONG kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};

  // Settling at once makes an interlaced image of height 0 done from the start.
  RowOrder(ULONG h, bool i) : height(h), interlaced(i) { Settle(); }
  // An interlaced order ends by its pass, not by y, which keeps a stale value once pass reaches 4.
  bool Done() const { return pass >= 4 || (!interlaced && y >= height); }
  void Next() {
    y += interlaced ? kStep[pass] : 1;
    Settle();
  }

 private:
  void Settle() {
    // This loops because a short image can leave whole passes empty: with height 1, row 0 is
    // followed by passes starting at 4, 2 and 1, all outside the image, so pass runs on to 4.
    // kStart isn't read once pass is 4.
    while (interlaced && pass < 4 && y >= height)
      if (++pass < 4) y = kStart[pass];
  }
};

// ---- loading -------------------------------------------------------------

ULONG Identify(QVIO_Header *h) {
  // Only the three letters are compared, so the version that follows them doesn't matter. The size
  // test ensures that the file is long enough for the screen head.
  if (!h || !h->buffer || !h->peek || h->file_size < kScreenHeadSize || std::memcmp(h->peek, "GIF", 3) != 0)
    return QVIO_UNKNOWNFORMAT;
  // The buffer gets the size of the logical screen; ReadImage later insists that the image has the
  // same size.
  h->buffer->width = qvio::GetLE16(h->peek + 6);
  h->buffer->height = qvio::GetLE16(h->peek + 8);
  h->buffer->depth = 24;
  h->buffer->type = qvio::PreferredRGB(h);
  return QVIO_OK;
}

// A short read counts as failure, and a request for no bytes succeeds without touching the file.
bool ReadBytes(QVIO_Header *h, void *to, ULONG n) { return n == 0 || QVIO_ReadData(to, 1, n, h) == n; }

// Entries are packed with red in the lowest byte: 255, 128, 0 becomes 0x000080FF. At most 256
// entries fit; callers pass 2 << (0 to 7), thus 2 to 256. Entries past the count keep their old
// values.
bool ReadTable(QVIO_Header *h, ULONG entries, ULONG palette[256]) {
  UBYTE rgb[256 * 3];
  if (!ReadBytes(h, rgb, entries * 3)) return false;
  for (ULONG i = 0; i < entries; ++i)
    palette[i] = ULONG(rgb[3 * i]) | ULONG(rgb[3 * i + 1]) << 8 | ULONG(rgb[3 * i + 2]) << 16;
  return true;
}

// Steps over an extension's sub-blocks up to its terminating zero byte.
bool SkipSubBlocks(QVIO_Header *h) {
  // A count is one byte, so 255 bytes hold the longest sub-block.
  UBYTE count = 0, data[255];
  for (;;) {
    if (!ReadBytes(h, &count, 1)) return false;
    if (count == 0) return true;
    if (!ReadBytes(h, data, count)) return false;
  }
}

// Collects indices into rows and stores each completed row through the palette.
struct RowSink {
  QVIO_Header *h;
  QVIO_ImageBuffer *b;
  RowOrder order;
  std::vector<UBYTE> indices, rgb;
  ULONG x = 0;
  qvio::RowProgress progress;
  bool cancelled = false;

  RowSink(QVIO_Header *header, bool interlaced)
      : h(header), b(header->buffer), order(header->buffer->height, interlaced), indices(header->buffer->width),
        rgb(size_t(header->buffer->width) * 3), progress{header, header->buffer->height} {}

  void Put(UBYTE index) {
    if (order.Done()) return;  // pixels beyond the image are dropped
    // Indices gather across calls, as a row may span several sub-blocks and one sub-block may hold
    // several rows. Nothing reaches the buffer until x gets to the width, so an unfinished last
    // row is not stored.
    indices[x++] = index;
    if (x < b->width) return;
    for (ULONG i = 0; i < b->width; ++i) {
      const ULONG c = b->palette[indices[i]];
      rgb[3 * i] = UBYTE(c), rgb[3 * i + 1] = UBYTE(c >> 8), rgb[3 * i + 2] = UBYTE(c >> 16);
    }
    QVIO_SetBufferData(b, 0, LONG(order.y), LONG(b->width), 1, b->width * 3, QVIO_PIX_RGB24, rgb.data());
    x = 0;
    order.Next();
    // Put has no return value to stop the decoder with, so a cancel is only noted here and
    // ReadImage acts on it after the current sub-block.
    if (!progress.Step()) cancelled = true;
  }
};

ULONG ReadImage(QVIO_Header *h) {
  QVIO_ImageBuffer *b = h->buffer;
  UBYTE d[9];
  if (!ReadBytes(h, d, sizeof d)) return QVIO_BADDATA;
  // The first four bytes, the image's position, are not used. An image smaller or larger than the
  // screen is refused, since RowSink places rows by the buffer's own size.
  if (qvio::GetLE16(d + 4) != b->width || qvio::GetLE16(d + 6) != b->height) return QVIO_UNKNOWNFORMAT;
  // Bit 7 announces a local colour table, sized by the low three bits: 7 gives 2 << 7 = 256
  // entries. It is read over the global one in the buffer's palette, and must be read before the
  // code size because it comes first in the file.
  if ((d[8] & 0x80) && !ReadTable(h, 2u << (d[8] & 7), b->palette)) return QVIO_BADDATA;
  UBYTE minCodeSize = 0;
  if (!ReadBytes(h, &minCodeSize, 1)) return QVIO_BADDATA;
  auto decoder = std::make_unique<qvio::gif::LzwDecoder>();
  if (!decoder->Start(minCodeSize)) return QVIO_BADDATA;
  // Bit 6 marks the rows as interlaced.
  RowSink sink(h, (d[8] & 0x40) != 0);
  UBYTE count = 0, data[255];
  for (;;) {
    if (!ReadBytes(h, &count, 1)) return QVIO_DAMAGED;  // data cut short: the rows read stay
    if (count == 0) return QVIO_OK;
    if (!ReadBytes(h, data, count)) return QVIO_BADDATA;
    const auto status = decoder->Feed(data, count, [&sink](UBYTE index) { sink.Put(index); });
    // Tested before the decoder's status, so a cancel isn't reported as bad data or as a finished
    // image.
    if (sink.cancelled) return QVIO_CANCELLED;
    if (status == qvio::gif::LzwDecoder::Status::Bad) return QVIO_BADDATA;
    if (status == qvio::gif::LzwDecoder::Status::End) return QVIO_OK;
  }
}

ULONG Load(QVIO_Header *h) {
  if (!h || !h->buffer || !h->stream) return QVIO_BADDATA;
  UBYTE head[kScreenHeadSize];
  // Reading starts again from the first byte, wherever the stream stood before.
  if (QVIO_Seek(h, 0, 0) != 0 || !ReadBytes(h, head, sizeof head)) return QVIO_BADDATA;
  if ((head[10] & 0x80) && !ReadTable(h, 2u << (head[10] & 7), h->buffer->palette)) return QVIO_BADDATA;
  UBYTE block = 0;
  while (ReadBytes(h, &block, 1)) {
    switch (block) {
      // The first image ends the load, so later frames are not read.
      case kImageSeparator: return ReadImage(h);
      case kExtension: {
        UBYTE label = 0;
        // Extensions are passed over whole, whatever their label; the label must be read first
        // because the sub-block counts follow it.
        if (!ReadBytes(h, &label, 1) || !SkipSubBlocks(h)) return QVIO_BADDATA;  // cut short inside it
        break;
      }
      case kTrailer: return QVIO_OK;  // no image: an empty picture
      default: break;                 // a stray byte is stepped over
    }
  }
  // The file ended before its image and its trailer: it was cut short, and
  // a blank picture would pass for what it held.
  return QVIO_BADDATA;
}

// ---- saving --------------------------------------------------------------

bool WriteHead(QVIO_Header *h, const QVIO_ImageBuffer *b, ULONG bits, bool interlaced, const ULONG palette[256]) {
  std::vector<UBYTE> out = {'G', 'I', 'F', '8', '9', 'a'};
  auto word = [&out](ULONG v) { out.push_back(UBYTE(v)), out.push_back(UBYTE(v >> 8)); };
  word(b->width);
  word(b->height);
  // The packed byte flags a global table and holds bits - 1 twice, as colour resolution and as
  // table size. With 8 bits it is 0x80 + 0x70 + 7 = 0xF7.
  out.push_back(UBYTE(0x80 + (bits - 1) * 16 + (bits - 1)));
  out.push_back(0);  // background
  out.push_back(0);  // aspect
  // The table always has a full power of two of entries. With 5 colours, bits is 3 and 8 entries
  // are written, the last three being zeros from Save's cleared palette.
  for (ULONG i = 0; i < (1u << bits); ++i) {
    out.push_back(UBYTE(palette[i])), out.push_back(UBYTE(palette[i] >> 8)), out.push_back(UBYTE(palette[i] >> 16));
  }
  out.push_back(kImageSeparator);
  word(0);
  word(0);
  word(b->width);
  word(b->height);
  // The 0x80 bit stays clear, as the image uses the global table written above.
  out.push_back(interlaced ? 0x40 : 0);
  // GIF wants a minimum code size of at least 2, even for two colours. Save starts the encoder
  // with the same value, and the two must agree or the data can't be decoded.
  out.push_back(UBYTE(std::max<ULONG>(bits, 2)));
  return qvio::WriteAll(h, out.data(), out.size());
}

ULONG Save(QVIO_Header *h, const GIFObject *self) {
  if (!h || !h->buffer || !h->stream) return QVIO_BADDATA;
  QVIO_ImageBuffer *b = h->buffer;
  if (b->depth != 24) return QVIO_NOSAVER;
  // Sizes are stored in 16-bit words, so 65535 is the largest side; WriteHead would cut off
  // anything above it.
  if (!b->width || !b->height || b->width > 65535 || b->height > 65535) return QVIO_BADDATA;
  auto tree = std::make_unique<qvio::ColourTree>();
  ULONG palette[256] = {};
  // The whole picture is sampled before a byte is written; the count returned may be below the
  // number of colours asked for and sets bits.
  const ULONG entries = tree->Build(b, self->colours, palette);
  if (!entries) return QVIO_BADDATA;
  ULONG bits = 1;
  while ((1u << bits) < entries) ++bits;
  const bool interlaced = self->interlaced != 0;
  if (!WriteHead(h, b, bits, interlaced, palette)) return QVIO_WRITEERROR;
  auto encoder = std::make_unique<qvio::gif::LzwEncoder>(int(std::max<ULONG>(bits, 2)));
  qvio::Diffusion diffusion;
  std::vector<UBYTE> rgb(size_t(b->width) * 3), indices(b->width);
  qvio::RowProgress progress{h, b->height};
  // Rows are fetched in file order, so an interlaced file needs no second copy of the image.
  for (RowOrder order(b->height, interlaced); !order.Done(); order.Next()) {
    if (!progress.Step()) return QVIO_CANCELLED;
    if (!QVIO_GetBufferData(b, 0, LONG(order.y), LONG(b->width), 1, ULONG(rgb.size()), QVIO_PIX_RGB24, rgb.data()))
      return QVIO_BADDATA;
    diffusion.MapRow(*tree, palette, rgb.data(), b->width, self->dither, indices.data());
    for (UBYTE index : indices) encoder->Put(index);
    if (!qvio::WriteAll(h, encoder->Blocks().data(), encoder->Blocks().size())) return QVIO_WRITEERROR;
    // Emptied after each write so that finished blocks are neither written twice nor piled up for
    // the whole image.
    encoder->Blocks().clear();
  }
  // Finish comes before the last write, as it may add the codes still held back. The zero byte in
  // the tail then closes the sub-blocks, and the trailer closes the file.
  encoder->Finish();
  const UBYTE tail[2] = {0, kTrailer};
  if (!qvio::WriteAll(h, encoder->Blocks().data(), encoder->Blocks().size()) || !qvio::WriteAll(h, tail, sizeof tail))
    return QVIO_WRITEERROR;
  return QVIO_OK;
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT, "gif", QVIO_SAVES_RGB8);
}

// The object's save settings start as the class-wide ones.
bool SetupGIF(Qv_Object *obj, struct TagItem *) {
  GIFObject *self = Self(obj);
  self->colours = gColours.load();
  self->dither = gDither.load();
  self->interlaced = gInterlaced.load();
  return true;
}

// The save-options panel (colours, dithering and interlacing), made when
// first asked for (qvio/RootQVIO.h).
IPTR MakeOptions(Qv_Object *obj) {
  GIFObject *self = Self(obj);
  ULONG colours = 0, dither = 0, interlaced = 0;
  // The handles are written into the three locals while the panel is built, and the setup calls
  // below use them. The sliders begin at this object's settings, and each control is tied to the
  // object's handle and the matching setter.
  const ULONG panel = Qv_CreateObjects(
      0, Qv_TokenVGroup, Qv_TokenLabel, "Number of Colours", Qv_TokenChild, "Slider", Qv_TokenStoreHandle, &colours,
      Qv_TokenEnd, Qv_TokenLabel, "Dithering", Qv_TokenChild, "Slider", Qv_TokenStoreHandle, &dither, Qv_TokenEnd,
      Qv_SpaceVGap, 2, Qv_TokenChild, "CheckBox", Qv_SetLabel, "Interlaced", Qv_TokenStoreHandle, &interlaced,
      Qv_TokenEnd, Qv_TokenEnd);
  qvio::SetupSlider(colours, 2, 256, LONG(self->colours), "%ld", obj->Handle, Qv_SetGIFQVIOColours);
  qvio::SetupSlider(dither, 0, 100, LONG(self->dither), "%ld%%", obj->Handle, Qv_SetGIFQVIODither);
  qvio::SetupCheckBox(interlaced, self->interlaced, obj->Handle, Qv_SetGIFQVIOInterlaced);
  // The panel is handed to the superclass part, which keeps the save options.
  if (panel) Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOSaveOptions, panel);
  return 0;
}

IPTR DoGIFMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  GIFObject *self = Self(obj);
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    // Values are limited before they are stored: 0 becomes 2 and 1000 becomes 256, so Save can
    // rely on the range when it fills its 256-entry palette.
    case Qv_SetGIFQVIOColours: return qvio::StoreSetting(self->colours, gColours, std::clamp<ULONG>(ULONG(args[0]), 2, 256));
    case Qv_GetGIFQVIOColours: return self->colours;
    // Only the low 16 bits count, and the result stops at 100: 150 becomes 100, while 65541
    // becomes 5.
    case Qv_SetGIFQVIODither: return qvio::StoreSetting(self->dither, gDither, std::min<ULONG>(UWORD(args[0]), 100));
    case Qv_GetGIFQVIODither: return self->dither;
    // Only the low byte decides, and it is stored as 0 or 1: 2 turns interlacing on, 0x100 leaves
    // it off.
    case Qv_SetGIFQVIOInterlaced: return qvio::StoreSetting(self->interlaced, gInterlaced, ULONG(args[0]) & 0xFF ? 1 : 0);
    case Qv_GetGIFQVIOInterlaced: return self->interlaced;
    case Qv_QVIOMakeOptions: return MakeOptions(obj);
    case Qv_QVIOIdentify: return Identify(header);
    case Qv_QVIOLoad: return Load(header);
    case Qv_QVIOSave: return Save(header, self);
    // Whatever isn't handled here goes to the part that MakeSuper built, with its arguments
    // unchanged.
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kGIFInfo{.Name = "GIFQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = Qv_GIFQVIOClassID,
                                 .InstanceSize = sizeof(GIFObject),
                                 .Do = DoGIFMethod,
                                 .Setup = SetupGIF,
                                 .MakeSuper = MakeSuper};
using GIFClass = qv::ClassOf<kGIFInfo>;

}  // namespace

ULONG Qv_InitGIFQVIOClass(Qv_GlobalData *gd) { return GIFClass::Init(gd); }
void Qv_CleanupGIFQVIOClass() { GIFClass::Cleanup(); }
