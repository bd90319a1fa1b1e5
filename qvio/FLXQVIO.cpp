// FLXQVIO: still images in the FLX container (qvio/flx_codec.h). Loads the
// first frame and saves a file of one frame: red, green and blue in layer
// slots 1, 2 and 3 and, on load, an optional grey plane in slot 0. 8-bit
// RGB images are stored as bytes, float RGB images as 32-bit floats. The
// codec opens the files itself; no options.
#include <cstring>
#include <memory>
#include <vector>

#include "Qv/main.h"
#include "qvio/classes.h"
#include "qvio/flx_codec.h"
#include "qvio/classutil.h"
#include "qvio/formatio.h"
#include "qvio/qvio.h"

namespace {

// Reads and writes a picture as separate colour planes through codec objects that open files by
// name, so no method here touches the header's stream. Identify settles the buffer's type and
// size, then Load opens the file again and fills that buffer plane by plane. Save has WriteFile
// build the whole file under a temporary name and only then commits it over the target. The object
// holds nothing beyond its base header, so everything passes between the calls in the QVIO_Header.
constexpr ULONG kFLXClassID = 7004;
// The first index is 0 for bytes and 1 for floats, the second is the channel; channel c belongs to
// layer slot c + 1.
constexpr ULONG kPixelFormats[2][3] = {{QVIO_PIX_RED8, QVIO_PIX_GREEN8, QVIO_PIX_BLUE8},
                                       {QVIO_PIX_REDFLOAT, QVIO_PIX_GREENFLOAT, QVIO_PIX_BLUEFLOAT}};

struct FLXObject {
  Qv_Object header;
};

// The reader is closed through its own function pointer. Holding it in a ReaderPtr closes it on
// every early return, and unique_ptr skips the call when opening gave null.
struct ReaderCloser {
  void operator()(FlxReader *r) const { r->Close(r); }
};
using ReaderPtr = std::unique_ptr<FlxReader, ReaderCloser>;

ULONG Identify(QVIO_Header *header) {
  const UBYTE *p = header->peek;
  // The signature test reads peek up to byte 15 and ignores bytes 4 to 7. It comes first so that
  // files of other kinds are turned away without being opened.
  if (std::memcmp(p, "FORM", 4) != 0 || std::memcmp(p + 8, "FPBM", 4) != 0 || std::memcmp(p + 12, "FPHD", 4) != 0)
    return QVIO_UNKNOWNFORMAT;
  ReaderPtr reader(FlxOpenReader(header->file_name));
  if (!reader) return QVIO_UNKNOWNFORMAT;
  const FlxHeader &h = reader->header;
  QVIO_ImageBuffer *b = header->buffer;
  switch (h.bytesPerSample) {
    case 1: b->type = header->pref_rgb_type; break;
    case 2:
    // 16-bit samples also ask for a float buffer, because Load converts them to floats. Without a
    // preferred float type the plain float RGB type is used.
    case 4: b->type = header->pref_float_type ? header->pref_float_type : QVIO_BUF_RGBFLOAT; break;
    default: return QVIO_UNKNOWNFORMAT;
  }
  b->width = h.width;
  b->height = h.height;
  return QVIO_OK;
}

// Float samples (most significant byte first in the plane) as the
// machine's floats; 16-bit samples become 0..1.
std::vector<float> ToFloats(const UBYTE *plane, uint64_t samples, ULONG bytesPerSample) {
  std::vector<float> out(samples);
  for (uint64_t i = 0; i < samples; ++i) {
    const UBYTE *s = plane + i * bytesPerSample;
    if (bytesPerSample == 2) {
      // Dividing by 65535 maps the largest sample to exactly 1: bytes FF FF give 1.0, and 80 00
      // gives 32768 / 65535, about 0.500008.
      out[i] = float(s[0] << 8 | s[1]) / 65535.0f;
    } else {
      // The value is put together by shifts, so the result doesn't depend on the machine's byte
      // order: 3F 80 00 00 becomes 0x3F800000, which is 1.0f. memcpy then moves the bits without
      // converting the number.
      const ULONG bits = ULONG(s[0]) << 24 | ULONG(s[1]) << 16 | ULONG(s[2]) << 8 | s[3];
      std::memcpy(&out[i], &bits, 4);
    }
  }
  return out;
}

ULONG Load(QVIO_Header *header) {
  ReaderPtr reader(FlxOpenReader(header->file_name));
  if (!reader) return QVIO_UNKNOWNFORMAT;
  UBYTE *planes[kFlxSlots] = {};
  if (!reader->ReadFrame(reader.get(), planes, 0)) return QVIO_UNKNOWNFORMAT;
  const FlxHeader &h = reader->header;
  QVIO_ImageBuffer *b = header->buffer;
  // The file was opened anew since Identify, so its size is compared again before planes of
  // h.width by h.height go into the buffer.
  if (b->width != h.width || b->height != h.height) return QVIO_BADDATA;
  // Colour counts only when all three slots are filled; a partial set is treated as no colour.
  const bool colour = planes[1] && planes[2] && planes[3];
  if (h.bytesPerSample == 1) {
    for (int c = 0; c < 3; ++c) {
      // A grey plane goes into red, green and blue alike. Colour planes are stored after it and so
      // win when the file has both.
      if (planes[0]) QVIO_SetBufferData(b, 0, 0, LONG(h.width), LONG(h.height), h.width, kPixelFormats[0][c], planes[0]);
      if (colour)
        QVIO_SetBufferData(b, 0, 0, LONG(h.width), LONG(h.height), h.width, kPixelFormats[0][c], planes[c + 1]);
    }
    return QVIO_OK;
  }
  if (h.bytesPerSample != 2 && h.bytesPerSample != 4) return QVIO_UNKNOWNFORMAT;
  // The grey slot is used for byte samples only, so a 16-bit or float file without all three
  // colour planes is refused.
  if (!colour) return QVIO_UNKNOWNFORMAT;
  // Widened before multiplying, since 70000 x 70000 is 4,900,000,000 and would wrap in 32 bits.
  const uint64_t samples = uint64_t(h.width) * h.height;
  try {
    for (int c = 0; c < 3; ++c) {
      // One channel is converted at a time, so only one float copy of a plane exists at once. A
      // failed allocation ends in the catch below.
      const std::vector<float> values = ToFloats(planes[c + 1], samples, h.bytesPerSample);
      QVIO_SetBufferData(b, 0, 0, LONG(h.width), LONG(h.height), h.width * 4, kPixelFormats[1][c], values.data());
    }
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  return QVIO_OK;
}

ULONG WriteFile(QVIO_Header *header, const char *fileName) {
  QVIO_ImageBuffer *b = header->buffer;
  const bool isFloat = b->type == QVIO_BUF_RGBFLOAT;
  FlxHeader h{};
  h.width = b->width;
  h.height = b->height;
  h.referenceDistance = 2;
  h.keyInterval = 10;
  h.sampleFormat = isFloat ? 1 : 0;
  h.bytesPerSample = isFloat ? 4 : 1;
  h.extra1 = 0x3F800000;
  h.extra3 = 0x41F00000;
  FlxWriter *writer = FlxOpenWriter(fileName, &h);
  if (!writer) return QVIO_WRITEERROR;
  const size_t rowBytes = isFloat ? b->bytes_per_row / 4 * 4 : b->bytes_per_row;
  const UBYTE *channels[3] = {isFloat ? reinterpret_cast<UBYTE *>(b->fred) : b->red,
                              isFloat ? reinterpret_cast<UBYTE *>(b->fgreen) : b->green,
                              isFloat ? reinterpret_cast<UBYTE *>(b->fblue) : b->blue};
  for (ULONG y = 0; y < b->height; ++y) {
    // Each call hands over one row per slot; the null in slot 0 means that no grey plane is
    // supplied.
    const UBYTE *rows[kFlxSlots] = {nullptr, channels[0] + y * rowBytes, channels[1] + y * rowBytes,
                                    channels[2] + y * rowBytes};
    if (!writer->WriteFrame(writer, rows)) {
      writer->Close(writer);
      return QVIO_WRITEERROR;
    }
  }
  // Close reports success too, so a failure at this last step still makes the save fail. The
  // writer is closed on both ways out, which means the file is finished before Save commits it.
  return writer->Close(writer) ? QVIO_OK : QVIO_WRITEERROR;
}

ULONG Save(QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  // Only planar 8-bit and float RGB can be written, as WriteFile takes its rows straight from the
  // separate channel pointers.
  if (!b || (b->type != QVIO_BUF_RGB8PLANAR && b->type != QVIO_BUF_RGBFLOAT) || !header->file_name) return QVIO_NOSAVER;
  if (b->type == QVIO_BUF_RGB8PLANAR ? !b->red : !b->fred) return QVIO_BADDATA;
  // A new file beside the target replaces it only when it is complete.
  char temp[4096];
  if (!QVIO_MakeReplacementName(header->file_name, temp, sizeof temp)) return QVIO_WRITEERROR;
  const ULONG rc = WriteFile(header, temp);
  // The commit call is made after a failed write as well, with false as its last argument. Its own
  // failure is reported only if the writing succeeded, so the first error is the one returned.
  if (!QVIO_CommitReplacement(temp, header->file_name, rc == QVIO_OK) && rc == QVIO_OK) return QVIO_WRITEERROR;
  return rc;
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE | QVIO_FLAG_FLOATRANGE,
                               "flx", QVIO_SAVES_RGB8 | QVIO_SAVES_FLOAT);
}

constexpr qv::ClassInfo kFLXInfo{.Name = "FLXQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kFLXClassID,
                                 .InstanceSize = sizeof(FLXObject),
                                 .Do = qvio::DispatchFormat<Identify, Load, Save>,
                                 .MakeSuper = MakeSuper};
using FLXClass = qv::ClassOf<kFLXInfo>;

}  // namespace

ULONG Qv_InitFLXQVIOClass(Qv_GlobalData *gd) { return FLXClass::Init(gd); }
void Qv_CleanupFLXQVIOClass() { FLXClass::Cleanup(); }
