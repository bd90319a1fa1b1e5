// XBMQVIO (record id 7610, superclass RootQVIO): X bitmaps, monochrome
// images kept as C source - two #define lines for the size and an array of
// hexadecimal bytes. Capabilities 15; class flags 3 (a file format that
// opens its own files); extension "xbm".
//
// | id   | name             | answer                                              |
// |------|------------------|-----------------------------------------------------|
// | 7051 | Qv_QVIOIdentify  | 1 with the size, depth 8, the grey type; 8 if not   |
// | 7061 | Qv_QVIOLoad      | 1, 2, 9 cancelled, 10 cannot open                   |
// | 7071 | Qv_QVIOSave      | 1, 2, 4 not written, 12 depth not 24, 9, 10          |
//
// Pixels: within a byte the least significant bit is the leftmost pixel;
// every row starts on a new byte. A set bit is black (0), a clear one white.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qvio/classes.h"
#include "qvio/classutil.h"
#include "qvio/formatsupport.h"
#include "qvio/textformat.h"

namespace {

constexpr ULONG kXBMClassID = 7610;
constexpr ULONG kMaxSide = 10000;

struct XBMObject {
  Qv_Object header;
  ULONG data_offset;    // just after the first "0x" of the file
  ULONG bytes_per_row;  // (width + 7) / 8
};

int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#define <name> <value>": the name's part after its last '_' and the value.
bool ParseDefine(const char *line, char *word, size_t size, long *value) {
  char name[512];
  if (std::sscanf(line, "#define %511s %ld", name, value) != 2) return false;
  const char *last = std::strrchr(name, '_');
  std::snprintf(word, size, "%s", last ? last + 1 : name);
  return true;
}

ULONG Identify(XBMObject *self, QVIO_Header *header) {
  char text[512];
  std::memcpy(text, header->peek, sizeof text - 1);
  text[sizeof text - 1] = 0;
  long width = 0, height = 0;
  char line[512];
  for (const char *p = text; (width == 0 || height == 0) && qvio::text::NextLine(line, sizeof line, &p);) {
    char word[512];
    long value;
    if (!ParseDefine(line, word, sizeof word, &value)) continue;
    if (!std::strcmp(word, "width")) width = value;
    else if (!std::strcmp(word, "height")) height = value;
  }
  if (width < 1 || width > long(kMaxSide) || height < 1 || height > long(kMaxSide)) return QVIO_UNKNOWNFORMAT;
  const char *data = std::strstr(text, "0x");
  if (!data) return QVIO_UNKNOWNFORMAT;
  self->data_offset = ULONG(data - text + 2);
  self->bytes_per_row = ULONG(width + 7) / 8;
  qvio::SetIdentified(header, ULONG(width), ULONG(height), 8, header->pref_grey_type);
  return QVIO_OK;
}

// Reads on until just after the next "0x" (or the end of the file).
void SkipToNextValue(std::FILE *f) {
  for (int previous = 0, c; (c = std::fgetc(f)) != EOF; previous = c) {
    if (previous == '0' && c == 'x') return;
  }
}

// count values, each read just after its "0x"; false when the file ends first.
bool ReadValues(std::FILE *f, UBYTE *out, ULONG count) {
  for (ULONG i = 0; i < count; ++i) {
    const int first = std::fgetc(f);
    const int second = first == EOF ? EOF : std::fgetc(f);
    if (second == EOF) return false;
    const int high = HexDigit(first) < 0 ? 255 : HexDigit(first);
    if (HexDigit(second) >= 0) out[i] = UBYTE(high * 16 + HexDigit(second));
    else out[i] = UBYTE(HexDigit(first) < 0 ? 0 : HexDigit(first));
    SkipToNextValue(f);
  }
  return true;
}

ULONG Load(XBMObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  std::vector<UBYTE> packed(self->bytes_per_row), grey(b->width);
  std::FILE *f = header->file_name ? std::fopen(header->file_name, "rb") : nullptr;
  if (!f) return QVIO_CANTOPEN;
  ULONG rc = QVIO_OK;
  std::fseek(f, long(self->data_offset), SEEK_SET);
  for (ULONG y = 0; y < b->height && rc == QVIO_OK; ++y) {
    if (!ReadValues(f, packed.data(), self->bytes_per_row)) {
      rc = y > 0 ? QVIO_DAMAGED : QVIO_READERROR;  // a short file keeps what it has
      break;
    }
    for (ULONG x = 0; x < b->width; ++x) grey[x] = (packed[x / 8] >> (x % 8)) & 1 ? 0 : 255;
    QVIO_SetBufferData(b, 0, LONG(y), LONG(b->width), 1, b->width, QVIO_PIX_GREY8, grey.data());
    if (!qvio::StepProgress(header, y, b->height)) rc = QVIO_CANCELLED;
  }
  std::fclose(f);
  return rc;
}

ULONG Save(XBMObject *, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->depth != 24) return QVIO_NOSAVER;
  const ULONG bytesPerRow = (b->width + 7) / 8;
  std::vector<UBYTE> packed(bytesPerRow), rgb(size_t(b->width) * 3);
  qvio::ReplacementFile file(header->file_name);
  if (!file.Stream()) return QVIO_CANTOPEN;
  std::FILE *f = file.Stream();
  const std::string name = qvio::text::BaseName(header->file_name);
  std::fprintf(f, "#define %s_width %lu\n#define %s_height %lu\n", name.c_str(), (unsigned long)b->width,
               name.c_str(), (unsigned long)b->height);
  std::fprintf(f, "static char %s_bits[] = {\n ", name.c_str());
  ULONG rc = QVIO_OK;
  for (ULONG y = 0; y < b->height && rc == QVIO_OK; ++y) {
    QVIO_GetBufferData(b, 0, LONG(y), LONG(b->width), 1, b->width * 3, QVIO_PIX_RGB24, rgb.data());
    std::fill(packed.begin(), packed.end(), 0);
    for (ULONG x = 0; x < b->width; ++x) {
      const UBYTE *p = &rgb[3 * x];
      if ((p[0] + p[1] + p[2]) / 3 < 128) packed[x / 8] |= UBYTE(1 << (x % 8));
    }
    for (UBYTE v : packed) std::fprintf(f, "0x%02x, ", v);
    std::fputc('\n', f);
    if (!qvio::StepProgress(header, y, b->height)) rc = QVIO_CANCELLED;
  }
  std::fputs("};\n", f);
  return file.Finish(rc);
}


ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT | QVIO_FLAG_OWNFILE, "xbm", QVIO_SAVES_RGB8);
}

constexpr qv::ClassInfo kXBMInfo{.Name = "XBMQVIO",
                                 .Super = "RootQVIO",
                                 .ClassID = kXBMClassID,
                                 .InstanceSize = sizeof(XBMObject),
                                 .Do = qvio::DispatchFormat<XBMObject, Identify, Load, Save>,
                                 .MakeSuper = MakeSuper};
using XBMClass = qv::ClassOf<kXBMInfo>;

}  // namespace

ULONG Qv_InitXBMQVIOClass(Qv_GlobalData *gd) { return XBMClass::Init(gd); }
void Qv_CleanupXBMQVIOClass() { XBMClass::Cleanup(); }
