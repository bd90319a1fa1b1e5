// BMPQVIO: Windows and OS/2 bitmap files. Reads 1, 4, 8, 16, 24 and 32
// bits a pixel (4 and 8 bits also run-length packed, 16 and 32 bits with
// bit fields) through the shared bitmap reader (qvio/dib.h); palette images
// load into a palette buffer (1-bit ones into one bitplane), the others into
// an RGB buffer. Writes uncompressed 24-bit files. No options.
#include <algorithm>
#include <vector>

#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/dib.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kBMPClassID = 7004;
// The info header, bit fields and a full colour table never need more.
constexpr size_t kMostTableBytes = 124 + 16 + 256 * 4;

struct BMPObject {
  Qv_Object header;
  qvio::dib::Info info;
  ULONG pixelOffset;
};

ULONG Le32(const UBYTE *p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }

// Reads the info header and colour table from the file (the peek holds the
// header but not always the whole table).
ULONG Identify(BMPObject *self, QVIO_Header *header) {
  const UBYTE *p = header->peek;
  if (p[0] != 'B' || p[1] != 'M' || header->file_size < qvio::dib::kFileHeaderBytes + 12)
    return QVIO_UNKNOWNFORMAT;
  const size_t available = header->file_size - qvio::dib::kFileHeaderBytes;
  std::vector<UBYTE> table(std::min(available, kMostTableBytes));
  if (QVIO_Seek(header, LONG(qvio::dib::kFileHeaderBytes), 0) != 0 ||
      QVIO_ReadData(table.data(), 1, ULONG(table.size()), header) != table.size())
    return QVIO_READERROR;
  const ULONG rc = qvio::dib::ParseInfo(table.data(), table.size(), &self->info);
  if (rc != QVIO_OK) return rc;
  // The stored offset is believed when it lies behind the colour table;
  // some writers leave it 0.
  const ULONG tableEnd = ULONG(qvio::dib::kFileHeaderBytes) + self->info.tableBytes;
  const ULONG stored = Le32(p + 10);
  self->pixelOffset = stored >= tableEnd ? stored : tableEnd;
  if (self->pixelOffset >= header->file_size ||
      !qvio::dib::FitsData(self->info, header->file_size - self->pixelOffset))
    return QVIO_BADDATA;
  qvio::dib::Describe(self->info, header);
  return QVIO_OK;
}

ULONG Load(BMPObject *self, QVIO_Header *header) {
  if (QVIO_Seek(header, LONG(self->pixelOffset), 0) != 0) return QVIO_READERROR;
  qvio::ByteReader in(header);
  return qvio::dib::LoadPixels(self->info, in, header);
}

ULONG Save(BMPObject *, QVIO_Header *header) {
  return qvio::dib::WriteBmp(header, [header](const void *data, size_t n) {
    return QVIO_WriteData(data, 1, ULONG(n), header) == n;
  });
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT, "bmp");
}

constexpr qv::ClassInfo kBMPInfo{.Name = "BMPQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kBMPClassID,
                                 .InstanceSize = sizeof(BMPObject),
                                 .Do = qvio::DispatchFormat<BMPObject, Identify, Load, Save>,
                                 .MakeSuper = MakeSuper};
using BMPClass = qv::ClassOf<kBMPInfo>;

}  // namespace

ULONG Qv_InitBMPQVIOClass(Qv_GlobalData *gd) { return BMPClass::Init(gd); }
void Qv_CleanupBMPQVIOClass() { BMPClass::Cleanup(); }
