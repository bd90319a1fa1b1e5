// PCDQVIO (record id 7633, superclass RootQVIO): Kodak Photo CD image packs,
// loaded at one of five resolutions, from 192 x 128 to 3072 x 2048, as
// stored or turned a quarter turn clockwise. The three smallest are stored
// plainly; the two largest are built from the 768 x 512 image by
// interpolation and Huffman-coded corrections. Load only (capabilities 5);
// class flags 0x101 (a file format with a preview, the 192 x 128 image).
//
// | id   | name                   | answer                                              |
// |------|------------------------|-----------------------------------------------------|
// | 7051 | Qv_QVIOIdentify        | 1 with the chosen size, depth 24; 8 without the     |
// |      |                        | "PCD_IPI" signature at 2048                         |
// | 7052 | Qv_QVIOIdentifyPreview | the resolution becomes 192 x 128, then as 7051      |
// | 7061 | Qv_QVIOLoad            | 1, 2, 3 short file, 8 damaged corrections, 9        |
// | 7071 | Qv_QVIOSave            | 12 (no saver)                                       |
//
// The load-options panel chooses the resolution (catalog 41) and the
// orientation (catalog 383: 384 as stored, 385 turned); each choice comes
// back as Qv_SetPCDQVIOResolution or Qv_SetPCDQVIOOrientation
// (qvio/PCDQVIO.h).
#include "qvio/PCDQVIO.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/MutualExclude.h"
#include "qvio/classes.h"
#include "qvio/classutil.h"

namespace {

constexpr ULONG kSector = 2048;

struct Resolution {
  ULONG width, height, sector;
};
constexpr Resolution kResolutions[5] = {
    {192, 128, 4}, {384, 256, 23}, {768, 512, 96}, {1536, 1024, 96}, {3072, 2048, 96}};

struct PCDObject {
  Qv_Object header;
  ULONG resolution;   // 0..4, default 2
  ULONG orientation;  // 0 as stored, 1 turned
};

PCDObject *Self(Qv_Object *obj) { return reinterpret_cast<PCDObject *>(obj); }

// One of the three planes: luma, chroma 1, chroma 2. The stride is the
// final width; width and height are what the plane holds now.
struct Plane {
  ULONG stride = 0, width = 0, height = 0;
  std::vector<UBYTE> data;
  UBYTE *Row(ULONG y) { return &data[size_t(y) * stride]; }
};

// Doubles a plane's width and height: even pixels and rows are the old
// ones, the others the rounded means of their neighbours.
void Interpolate(Plane &p) {
  const ULONG w = p.width, h = p.height;
  if (w == 0 || h == 0 || 2 * w > p.stride || size_t(2 * h) * p.stride > p.data.size()) return;
  std::vector<UBYTE> old(size_t(w) * h);
  for (ULONG y = 0; y < h; ++y) std::memcpy(&old[size_t(y) * w], p.Row(y), w);
  for (ULONG r = 0; r < h; ++r) {
    const UBYTE *o = &old[size_t(r) * w];
    UBYTE *n = p.Row(2 * r);
    for (ULONG i = 0; i + 1 < w; ++i) {
      n[2 * i] = o[i];
      n[2 * i + 1] = UBYTE((o[i] + o[i + 1] + 1) >> 1);
    }
    n[2 * w - 2] = n[2 * w - 1] = o[w - 1];
  }
  for (ULONG r = 0; r + 1 < h; ++r) {
    const UBYTE *a = p.Row(2 * r), *b = p.Row(2 * r + 2);
    UBYTE *n = p.Row(2 * r + 1);
    for (ULONG x = 0; x + 2 < 2 * w; x += 2) {
      n[x] = UBYTE((a[x] + b[x] + 1) >> 1);
      n[x + 1] = UBYTE((a[x] + a[x + 2] + b[x] + b[x + 2] + 2) >> 2);
    }
    n[2 * w - 2] = n[2 * w - 1] = UBYTE((a[2 * w - 2] + b[2 * w - 2] + 1) >> 1);
  }
  std::memcpy(p.Row(2 * h - 1), p.Row(2 * h - 2), 2 * w);
  p.width = 2 * w;
  p.height = 2 * h;
}

struct HuffmanEntry {
  ULONG code, mask, length;
  BYTE value;
};
using HuffmanTable = std::vector<HuffmanEntry>;

// Reads the stream MSB first through a 32-bit register, sector by sector.
class BitReader {
 public:
  explicit BitReader(QVIO_Header *header) : header_(header) {}
  bool Fill() {
    while (bits_ <= 24) {
      if (at_ == kSector) {
        if (QVIO_ReadData(sector_, kSector, 1, header_) != 1) return bits_ > 0;
        at_ = 0;
      }
      reg_ |= ULONG(sector_[at_++]) << (24 - bits_);
      bits_ += 8;
    }
    return true;
  }
  ULONG Peek() const { return reg_; }
  ULONG Bits() const { return bits_; }
  void Drop(ULONG n) {
    reg_ = n >= 32 ? 0 : reg_ << n;
    bits_ = n > bits_ ? 0 : bits_ - n;
  }

 private:
  QVIO_Header *header_;
  UBYTE sector_[kSector];
  ULONG at_ = kSector, reg_ = 0, bits_ = 0;
};

class Decoder {
 public:
  Decoder(QVIO_Header *header, Plane *planes) : header_(header), planes_(planes) {}

  // A sector holding count tables; false when one is damaged.
  bool ReadTables(int count) {
    UBYTE s[kSector];
    if (QVIO_ReadData(s, kSector, 1, header_) != 1) return false;
    size_t at = 0;
    for (int t = 0; t < count; ++t) {
      const size_t n = size_t(s[at]) + 1;
      if (at + 1 + 4 * n > kSector) return false;
      tables_[t].clear();
      for (size_t i = 0; i < n; ++i) {
        const UBYTE *e = s + at + 1 + 4 * i;
        const ULONG length = ULONG(e[0]) + 1;
        if (length > 16) return false;
        const ULONG mask = ~0u << (32 - length);
        tables_[t].push_back({(ULONG(e[1]) << 24 | ULONG(e[2]) << 16) & mask, mask, length, BYTE(e[3])});
      }
      at += 1 + 4 * n;
    }
    return true;
  }

  // Applies a correction stream to the planes present (luma only, or all
  // three) of a picture height rows high. QVIO_OK or QVIO_UNKNOWNFORMAT.
  ULONG Correct(ULONG height, int planesPresent) {
    BitReader bits(header_);
    Plane *target = nullptr;
    const HuffmanTable *table = nullptr;
    UBYTE *row = nullptr;
    ULONG done = 0;
    for (;;) {
      if (!bits.Fill()) return QVIO_UNKNOWNFORMAT;
      if (bits.Bits() >= 24 && (bits.Peek() >> 8) == 0xFFFFFE) {
        bits.Drop(24);
        if (!bits.Fill() || bits.Bits() < 16) return QVIO_UNKNOWNFORMAT;
        const ULONG head = bits.Peek() >> 16;
        bits.Drop(16);
        if (target && done != target->width) return QVIO_UNKNOWNFORMAT;
        const ULONG plane = head >> 14, rowNumber = (head >> 1) & 0x1FFF;
        if (rowNumber == height) return QVIO_OK;
        const int index = plane == 0 ? 0 : plane == 2 ? 1 : plane == 3 ? 2 : -1;
        if (rowNumber > height || index < 0 || index >= planesPresent) return QVIO_UNKNOWNFORMAT;
        target = &planes_[index];
        const ULONG y = index ? rowNumber / 2 : rowNumber;
        if (y >= target->height) return QVIO_UNKNOWNFORMAT;
        row = target->Row(y);
        table = &tables_[index];
        done = 0;
        continue;
      }
      if (!target) return QVIO_UNKNOWNFORMAT;
      const HuffmanEntry *match = nullptr;
      for (const HuffmanEntry &e : *table)
        if ((bits.Peek() & e.mask) == e.code && e.length <= bits.Bits()) {
          match = &e;
          break;
        }
      if (!match || done >= target->width) return QVIO_UNKNOWNFORMAT;
      row[done] = UBYTE(std::clamp(int(row[done]) + match->value, 0, 255));
      ++done;
      bits.Drop(match->length);
    }
  }

 private:
  QVIO_Header *header_;
  Plane *planes_;
  HuffmanTable tables_[3];
};

ULONG Identify(PCDObject *self, QVIO_Header *header) {
  char signature[7];
  if (QVIO_Seek(header, kSector, 0) != 0 || QVIO_ReadData(signature, 7, 1, header) != 1 ||
      std::memcmp(signature, "PCD_IPI", 7) != 0)
    return QVIO_UNKNOWNFORMAT;
  const Resolution &r = kResolutions[std::min<ULONG>(self->resolution, 4)];
  const bool turned = self->orientation != 0;
  // The plainly stored image read first must be in the file.
  const uint64_t plain = r.width <= 768 ? uint64_t(r.width) * r.height * 3 / 2 : 768ull * 512 * 3 / 2;
  if (uint64_t(r.sector) * kSector + plain > header->file_size) return QVIO_BADDATA;
  qvio::SetIdentified(header, turned ? r.height : r.width, turned ? r.width : r.height, 24, header->pref_rgb_type);
  return QVIO_OK;
}

// The plainly stored image of w x h: pairs of luma rows, each pair followed
// by a row of each chroma at half width.
bool ReadPlain(QVIO_Header *header, Plane *planes, ULONG w, ULONG h) {
  std::vector<UBYTE> pair(size_t(w) * 3);
  for (ULONG k = 0; k < h / 2; ++k) {
    if (QVIO_ReadData(pair.data(), ULONG(pair.size()), 1, header) != 1) return false;
    std::memcpy(planes[0].Row(2 * k), pair.data(), w);
    std::memcpy(planes[0].Row(2 * k + 1), pair.data() + w, w);
    std::memcpy(planes[1].Row(k), pair.data() + 2 * w, w / 2);
    std::memcpy(planes[2].Row(k), pair.data() + 2 * w + w / 2, w / 2);
  }
  planes[0].width = w, planes[0].height = h;
  for (int c = 1; c < 3; ++c) planes[c].width = w / 2, planes[c].height = h / 2;
  return true;
}

// Photo CD YCC to RGB in fixed point, the terms in tables.
struct YCCTables {
  LONG luma[256], red2[256], green1[256], green2[256], blue1[256];
  YCCTables() {
    for (LONG i = 0; i < 256; ++i) {
      luma[i] = 5564 * i + 2048;
      red2[i] = 7461 * i - 1022138;
      green1[i] = -1762 * i + 274934;
      green2[i] = -3798 * i + 520268;
      blue1[i] = 9085 * i - 1417185;
    }
  }
  static UBYTE Clamp(LONG v) { return UBYTE(std::clamp<LONG>(v >> 12, 0, 255)); }
};

void ToRGB(Plane *planes, ULONG w, ULONG h) {
  static const YCCTables t;
  for (ULONG y = 0; y < h; ++y) {
    UBYTE *l = planes[0].Row(y), *c1 = planes[1].Row(y), *c2 = planes[2].Row(y);
    for (ULONG x = 0; x < w; ++x) {
      const LONG Y = t.luma[l[x]];
      const UBYTE r = YCCTables::Clamp(Y + t.red2[c2[x]]);
      const UBYTE g = YCCTables::Clamp(Y + t.green1[c1[x]] + t.green2[c2[x]]);
      const UBYTE b = YCCTables::Clamp(Y + t.blue1[c1[x]]);
      l[x] = r, c1[x] = g, c2[x] = b;
    }
  }
}

// Everything up to the three planes at the chosen resolution, in YCC.
ULONG Decode(PCDObject *self, QVIO_Header *header, Plane *planes) {
  const ULONG index = std::min<ULONG>(self->resolution, 4);
  const Resolution &r = kResolutions[index];
  if (QVIO_Seek(header, LONG(r.sector * kSector), 0) != 0) return QVIO_READERROR;
  const ULONG plainW = index <= 2 ? r.width : 768, plainH = index <= 2 ? r.height : 512;
  if (!ReadPlain(header, planes, plainW, plainH)) return QVIO_READERROR;
  if (index <= 2) {
    Interpolate(planes[1]);
    Interpolate(planes[2]);
    return QVIO_OK;
  }
  Interpolate(planes[0]);
  for (int c = 1; c < 3; ++c) {
    Interpolate(planes[c]);
    Interpolate(planes[c]);
  }
  Decoder decoder(header, planes);
  if (QVIO_Seek(header, 8192, 1) != 0 || !decoder.ReadTables(1)) return QVIO_UNKNOWNFORMAT;
  ULONG rc = decoder.Correct(1024, 1);
  if (rc != QVIO_OK || index == 3) return rc;
  Interpolate(planes[0]);
  if (QVIO_Seek(header, 24576, 1) != 0 || !decoder.ReadTables(3) || QVIO_Seek(header, 2048, 1) != 0)
    return QVIO_UNKNOWNFORMAT;
  rc = decoder.Correct(2048, 3);
  if (rc != QVIO_OK) return rc;
  Interpolate(planes[1]);
  Interpolate(planes[2]);
  return QVIO_OK;
}

ULONG Load(PCDObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  const Resolution &r = kResolutions[std::min<ULONG>(self->resolution, 4)];
  const bool turned = self->orientation != 0;
  if (b->width != (turned ? r.height : r.width) || b->height != (turned ? r.width : r.height))
    return QVIO_UNKNOWNFORMAT;
  Plane planes[3];
  std::vector<UBYTE> row;
  try {
    for (Plane &p : planes) {
      p.stride = r.width;
      p.data.assign(size_t(r.width) * r.height, 0);
    }
    row.resize(size_t(b->width) * 3);
  } catch (const std::bad_alloc &) {
    return QVIO_NOMEMORY;
  }
  const ULONG rc = Decode(self, header, planes);
  if (rc != QVIO_OK) return rc;
  ToRGB(planes, r.width, r.height);
  for (ULONG y = 0; y < b->height; ++y) {
    for (ULONG x = 0; x < b->width; ++x) {
      const ULONG px = turned ? y : x, py = turned ? r.height - 1 - x : y;
      for (int c = 0; c < 3; ++c) row[3 * x + c] = planes[c].Row(py)[px];
    }
    QVIO_SetBufferData(b, 0, LONG(y), LONG(b->width), 1, b->width * 3, QVIO_PIX_RGB24, row.data());
    if (!qvio::StepProgress(header, y, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

// The object's settings start at the middle size, as stored.
bool SetupPCD(Qv_Object *obj, struct TagItem *) {
  PCDObject *self = Self(obj);
  self->resolution = 2;
  self->orientation = 0;
  return true;
}

// The load-options panel (the resolution and the orientation), made when
// first asked for (qvio/RootQVIO.h).
IPTR MakeOptions(Qv_Object *obj) {
  PCDObject *self = Self(obj);
  ULONG sizes = 0, turns = 0;
  const ULONG panel = Qv_CreateObjects(
      0, Qv_TokenVGroup, Qv_TokenLabel, Qv_GetCatalogString(kTextSize), Qv_TokenChild, "MutualExclude",
      Qv_TokenStoreHandle, &sizes, Qv_TokenLabel, "192x128", Qv_TokenLabel, "384x256", Qv_TokenLabel, "768x512",
      Qv_TokenLabel, "1536x1024", Qv_TokenLabel, "3072x2048", Qv_TokenEnd, Qv_TokenLabel,
      Qv_GetCatalogString(kTextOrientation), Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &turns,
      Qv_TokenLabel, Qv_GetCatalogString(kTextAsStored), Qv_TokenLabel, Qv_GetCatalogString(kTextRotated),
      Qv_TokenEnd, Qv_TokenEnd);
  if (sizes) {
    Qv_DoMethod(sizes, Qv_SetMutualExcludeActive, self->resolution);
    Qv_AddNotify(sizes, Qv_SetMutualExcludeActive, Qv_EveryValue, obj->Handle, 2, Qv_SetPCDQVIOResolution,
                 Qv_TriggerValue);
  }
  if (turns)
    Qv_AddNotify(turns, Qv_SetMutualExcludeActive, Qv_EveryValue, obj->Handle, 2, Qv_SetPCDQVIOOrientation,
                 Qv_TriggerValue);
  if (panel) Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOLoadOptions, panel);
  return 0;
}

IPTR DoPCD(Qv_Object *obj, ULONG id, IPTR *args) {
  PCDObject *self = Self(obj);
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_QVIOMakeOptions: return MakeOptions(obj);
    case Qv_QVIOIdentify: return Identify(self, header);
    case Qv_QVIOIdentifyPreview:
      self->resolution = 0;
      return Identify(self, header);
    case Qv_QVIOLoad: return Load(self, header);
    case Qv_QVIOSave: return QVIO_NOSAVER;
    case Qv_SetPCDQVIOResolution: return self->resolution = std::min<ULONG>(ULONG(args[0]), 4);
    case Qv_SetPCDQVIOOrientation: return self->orientation = ULONG(args[0]) == 1 ? 1 : 0;
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADONLY, QVIO_FLAG_FILEFORMAT | QVIO_FLAG_PREVIEW, nullptr);
}

constexpr qv::ClassInfo kPCDInfo{.Name = "PCDQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = Qv_PCDQVIOClassID,
                                 .InstanceSize = sizeof(PCDObject),
                                 .Do = DoPCD,
                                 .Setup = SetupPCD,
                                 .MakeSuper = MakeSuper};
using PCDClass = qv::ClassOf<kPCDInfo>;

}  // namespace

ULONG Qv_InitPCDQVIOClass(Qv_GlobalData *gd) { return PCDClass::Init(gd); }
void Qv_CleanupPCDQVIOClass() { PCDClass::Cleanup(); }
