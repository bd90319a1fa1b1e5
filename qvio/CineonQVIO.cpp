// CineonQVIO: Kodak Cineon film scans, and (as the part of DPXQVIO) SMPTE
// DPX files: RGB images of 10-bit codes, three to a 32-bit word (red in
// bits 22-31, green 12-21, blue 2-11 for an RGB file; an RGBA DPX file
// packs its samples R G B A R ... three to a word, and loads its colour).
// Pixels always load into a float RGB buffer and are saved from one.
//
// Each code becomes a float through a table built from the load options:
// the codes as they are (0..1023 to 0..1), or the printing-density curve
// with a black point, a white point, a film negative gamma and a display
// gamma, one set for all channels or one per channel. Saving applies the
// inverse curve.
//
//  id    method               arguments   stored
//  7171  Qv_SetQVIOExtension  text        no: its creation tag marks a DPX part
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/NumericEdit.h"
#include "Qv/Pages.h"
#include "Qv/main.h"
#include "qvio/bytereader.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"

namespace {

constexpr ULONG kCineonClassID = 7304;
constexpr ULONG kCineonMagic = 0x802A5FD7;
constexpr ULONG kCineonHeaderBytes = 2048;
constexpr ULONG kDPXHeaderBytes = 8192;
// A sample has ten bits, so codes run from 0 to 1023 and one table of this length serves any
// sample masked with 1023.
constexpr ULONG kCodes = 1024;
constexpr ULONG kFieldBytes = 1024;  // both headers' fields that identify reads

// One parameter set of the density curve.
struct CurveSet {
  // Both are codes, not light values: the curve maps the black code to 0.0 and the white code to
  // 1.0, and neither end clips what lies beyond it on loading.
  ULONG black, white;
  float filmGamma, displayGamma;
  // The exponent step of one code: 0.002 density a code, scaled by gamma.
  double Gain() const { return 0.002 * displayGamma / (filmGamma * 1.7); }
};

struct Settings {
  // The value doubles as the choice's index and as the page number of the stacked group in
  // MakePanel, so the three orders must stay the same.
  ULONG mode;         // 0 codes as they are, 1 one curve, 2 a curve per channel
  CurveSet sets[4];   // 0 all channels; 1, 2, 3 red, green, blue
};

// The settings of the last load: a new object starts from them.
std::mutex gLastLock;  // a leaf
// Guarded by gLastLock and shared by all objects of the class, DPX parts included. SetupCineon
// copies it out and ReadPanel writes it back at every load that gets past the buffer check.
Settings gLast{1, {{95, 685, 0.6f, 1.7f}, {95, 685, 0.6f, 1.7f}, {95, 685, 0.6f, 1.7f}, {95, 685, 0.6f, 1.7f}}};

struct CineonObject {
  // Must stay the first member, because Self casts the object pointer straight to this struct.
  Qv_Object header;
  Settings settings;
  ULONG modeChoice;       // the MutualExclude
  // Zero handles mean that the set has no controls yet. ReadPanel tests only the first of each
  // four and then leaves that set's stored values alone.
  ULONG controls[4][4];   // per set: black, white, film gamma, display gamma
  ULONG dpx;              // 1: DPX checks on identify, DPX header on save
  ULONG bigEndian;        // the file being read
  ULONG channels;         // 3 or 4 samples a pixel
  // Set by Identify, which checks it against the file size; Load seeks to it again.
  ULONG dataOffset;
};

CineonObject *Self(Qv_Object *obj) { return reinterpret_cast<CineonObject *>(obj); }

// ---- reading -----------------------------------------------------------

struct Fields {
  // Not owned and without a length: the caller must keep the memory alive and the offsets inside
  // it.
  const UBYTE *p;
  bool big;
  ULONG U32(size_t at) const {
    return big ? ULONG(p[at]) << 24 | ULONG(p[at + 1]) << 16 | ULONG(p[at + 2]) << 8 | p[at + 3]
               : ULONG(p[at + 3]) << 24 | ULONG(p[at + 2]) << 16 | ULONG(p[at + 1]) << 8 | p[at];
  }
  UWORD U16(size_t at) const { return big ? UWORD(p[at] << 8 | p[at + 1]) : UWORD(p[at + 1] << 8 | p[at]); }
};

// The magic number decides the byte order of every later field: bytes 80 2A 5F D7 mean big-endian,
// D7 5F 2A 80 little-endian. Width and height are written only once all checks have passed.
ULONG IdentifyCineon(CineonObject *self, const UBYTE *p, ULONG *width, ULONG *height) {
  const ULONG be = ULONG(p[0]) << 24 | ULONG(p[1]) << 16 | ULONG(p[2]) << 8 | p[3];
  if (be != kCineonMagic && be != __builtin_bswap32(kCineonMagic)) return QVIO_UNKNOWNFORMAT;
  const Fields f{p, be == kCineonMagic};
  // These are single bytes, so they need no byte order. CineonHeader writes 3 and 10 at the first
  // two offsets and leaves byte 680 zero, which lets saved files be read again.
  if (p[193] != 3 || p[198] != 10 || p[680] != 0) return QVIO_UNKNOWNFORMAT;
  self->bigEndian = f.big;
  self->channels = 3;
  self->dataOffset = f.U32(4);
  *width = f.U32(200);
  *height = f.U32(204);
  return QVIO_OK;
}

// Works as IdentifyCineon does, with the magic text read forwards or backwards giving the byte
// order. Just one layout is taken: a single image element of 10-bit samples with packing 1 and
// encoding 0.
ULONG IdentifyDPX(CineonObject *self, const UBYTE *p, ULONG *width, ULONG *height) {
  const bool big = std::memcmp(p, "SDPX", 4) == 0;
  if (!big && std::memcmp(p, "XPDS", 4) != 0) return QVIO_UNKNOWNFORMAT;
  const Fields f{p, big};
  const UBYTE descriptor = p[800];
  if (f.U16(770) != 1 || p[803] != 10 || f.U16(804) != 1 || f.U16(806) != 0) return QVIO_UNKNOWNFORMAT;
  if (descriptor != 50 && descriptor != 51) return QVIO_UNKNOWNFORMAT;  // RGB, RGBA
  self->bigEndian = big;
  // The sample count changes both the row length in RowWords and the step from pixel to pixel in
  // Load.
  self->channels = descriptor == 51 ? 4 : 3;
  self->dataOffset = f.U32(808);
  *width = f.U32(772);
  *height = f.U32(776);
  return QVIO_OK;
}

// 32-bit words of one row.
uint64_t RowWords(ULONG width, ULONG channels) { return (uint64_t(width) * channels + 2) / 3; }

ULONG Identify(CineonObject *self, QVIO_Header *header) {
  // The fields checked lie beyond the first 512 bytes.
  UBYTE head[kFieldBytes];
  // A file too short for the fields is reported as another format, not as a read error.
  if (header->file_size < kFieldBytes) return QVIO_UNKNOWNFORMAT;
  if (QVIO_Seek(header, 0, 0) != 0 || QVIO_ReadData(head, 1, kFieldBytes, header) != kFieldBytes) return QVIO_READERROR;
  ULONG width = 0, height = 0;
  // The dpx mark alone picks the format, so a plain Cineon object refuses a DPX file and a DPX
  // part refuses a Cineon one.
  const ULONG rc = self->dpx ? IdentifyDPX(self, head, &width, &height) : IdentifyCineon(self, head, &width, &height);
  if (rc != QVIO_OK) return rc;
  if (width == 0 || height == 0) return QVIO_BADDATA;
  // Each row starts on a new word. An RGBA row of 2 pixels has 8 samples, which take (8 + 2) / 3 =
  // 3 words, or 12 bytes.
  const uint64_t bytes = RowWords(width, self->channels) * 4 * height;
  // The order matters: the offset is compared with the file size first, so that the subtraction in
  // the last test cannot go below zero.
  if (self->dataOffset < 4 || self->dataOffset > header->file_size || bytes > header->file_size - self->dataOffset)
    return QVIO_BADDATA;
  if (QVIO_Seek(header, LONG(self->dataOffset), 0) != 0) return QVIO_READERROR;
  QVIO_ImageBuffer *b = header->buffer;
  b->width = width;
  b->height = height;
  b->type = QVIO_BUF_RGBFLOAT;
  return QVIO_OK;
}

// The panel's values into the object and the last values.
void ReadPanel(CineonObject *self) {
  Settings &s = self->settings;
  // Without a panel the mode from SetupCineon stays. The limit of 2 keeps the stored mode within
  // the three known ones.
  if (self->modeChoice) s.mode = std::min<ULONG>(2, ULONG(Qv_DoMethod(self->modeChoice, Qv_GetMutualExcludeActive)));
  for (int i = 0; i < 4; ++i) {
    if (!self->controls[i][0]) continue;
    s.sets[i].black = ULONG(Qv_DoMethod(self->controls[i][0], Qv_GetNumericValue));
    s.sets[i].white = ULONG(Qv_DoMethod(self->controls[i][1], Qv_GetNumericValue));
    // The gammas come back as ULONG and need the reverse of the conversion MakeSetGroup used to
    // pass them in.
    s.sets[i].filmGamma = Qv_ULONGToFloat(ULONG(Qv_DoMethod(self->controls[i][2], Qv_GetNumericValue)));
    s.sets[i].displayGamma = Qv_ULONGToFloat(ULONG(Qv_DoMethod(self->controls[i][3], Qv_GetNumericValue)));
  }
  // Taken only for the copy, after all calls to the controls, so that no method runs while this
  // leaf lock is held.
  std::lock_guard guard(gLastLock);
  gLast = s;
}

// The set serving channel c (0 red, 1 green, 2 blue).
const CurveSet &SetFor(const Settings &s, int c) { return s.sets[s.mode == 2 ? c + 1 : 0]; }

// Fills 1024 entries for channel c. With the default set the gain is 0.002 * 1.7 / (0.6 * 1.7) =
// 0.00333, and full is 10^(590 * 0.00333) - 1, about 91.6. Code 95 then gives 0, code 685 gives 1,
// code 1023 about 13.5 and code 0 about -0.006.
void BuildTable(const Settings &s, int c, float *table) {
  const CurveSet &set = SetFor(s, c);
  const double gain = set.Gain();
  const double full = std::pow(10.0, (double(set.white) - double(set.black)) * gain) - 1;
  for (ULONG k = 0; k < kCodes; ++k) {
    // Falls back to plain codes where the curve cannot be scaled: equal black and white points
    // make full 0, and extreme settings overflow it. Black 0, white 1023, film gamma 0.01 and
    // display gamma 4 ask for about 10^481, beyond a double.
    if (s.mode == 0 || full == 0 || !std::isfinite(full)) {
      table[k] = float(k * (1.0 / 1023));
    } else {
      table[k] = float((std::pow(10.0, (double(k) - double(set.black)) * gain) - 1) / full);
    }
  }
}

// Reads row by row: bytes to words, words to samples, samples through the channel's table into the
// float planes. Identify must have run on this object first, since it sets the byte order, channel
// count and data offset.
ULONG Load(CineonObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->type != QVIO_BUF_RGBFLOAT || !b->fred) return QVIO_NOLOADER;
  // The panel is read here and not on each change, so this must come before the tables are built.
  ReadPanel(self);
  // One block holds the three tables; the table of channel c starts at c * 1024.
  std::vector<float> tables(3 * kCodes);
  for (int c = 0; c < 3; ++c) BuildTable(self->settings, c, &tables[c * kCodes]);
  const uint64_t words = RowWords(b->width, self->channels);
  std::vector<UBYTE> row;
  std::vector<UWORD> samples;
  try {
    row.resize(words * 4);
    // Room for every sample of every word, including up to two unused ones at the end of a row.
    samples.resize(words * 3);
  } catch (...) {
    return QVIO_NOMEMORY;
  }
  if (QVIO_Seek(header, LONG(self->dataOffset), 0) != 0) return QVIO_READERROR;
  qvio::ByteReader in(header);
  // Points into row's storage, so row must not be resized from here on; each Read refills the same
  // bytes.
  const Fields f{row.data(), self->bigEndian != 0};
  // bytes_per_row counts bytes, while the planes are indexed in floats of 4 bytes.
  const size_t stride = b->bytes_per_row / 4;
  for (ULONG y = 0; y < b->height; ++y) {
    if (in.Read(row.data(), row.size()) != row.size()) return QVIO_READERROR;
    for (uint64_t w = 0; w < words; ++w) {
      const ULONG word = f.U32(w * 4);
      // The masks keep each sample within its table. The word 0xFFC00004 gives 1023, 0 and 1; the
      // two lowest bits are ignored.
      samples[3 * w] = UWORD(word >> 22 & 1023), samples[3 * w + 1] = UWORD(word >> 12 & 1023);
      samples[3 * w + 2] = UWORD(word >> 2 & 1023);
    }
    float *r = b->fred + stride * y, *g = b->fgreen + stride * y, *bl = b->fblue + stride * y;
    for (ULONG x = 0; x < b->width; ++x) {
      // Pixels need not start on a word. In an RGBA row pixel 1 starts at sample 4, the middle one
      // of the second word; its fourth sample is skipped by the step.
      const UWORD *px = &samples[size_t(x) * self->channels];
      r[x] = tables[px[0]], g[x] = tables[kCodes + px[1]], bl[x] = tables[2 * kCodes + px[2]];
    }
    // Cancelling leaves the rows already converted in the buffer.
    if (!qvio::StepProgress(header, y + 1, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

// ---- writing -----------------------------------------------------------

struct HeaderBytes {
  // A header under construction. Its size is fixed by the constructor, and the setters do not
  // check offsets. Numbers are stored big-endian whatever the byte order of a file read earlier.
  std::vector<UBYTE> bytes;
  explicit HeaderBytes(size_t n, UBYTE fill = 0) : bytes(n, fill) {}
  void U32(size_t at, ULONG v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = UBYTE(v >> (24 - 8 * i));
  }
  void U16(size_t at, ULONG v) { bytes[at] = UBYTE(v >> 8), bytes[at + 1] = UBYTE(v); }
  void F32(size_t at, float v) { U32(at, Qv_FloatToULONG(v)); }
  void Text(size_t at, size_t field, const char *text) {
    // Clears the whole field first, which matters in DPXHeader, where the bytes start as 0xFF. A
    // text as long as its field, such as "SDPX" in 4 bytes, gets no closing zero.
    std::fill_n(bytes.begin() + at, field, 0);
    std::memcpy(&bytes[at], text, std::min(field, std::strlen(text)));
  }
  void Fill(size_t at, size_t n, UBYTE v) { std::fill_n(bytes.begin() + at, n, v); }
  void Words(size_t at, size_t n, ULONG v) {
    for (size_t i = 0; i < n; ++i) U32(at + 4 * i, v);
  }
};

std::vector<UBYTE> CineonHeader(ULONG width, ULONG height) {
  HeaderBytes h(kCineonHeaderBytes);
  h.U32(0, kCineonMagic);
  h.U32(4, kCineonHeaderBytes);
  // The three section lengths add up to the header size: 1024 + 1024 + 0 = 2048.
  h.U32(8, 1024), h.U32(12, 1024), h.U32(16, 0);
  // Header plus one 4-byte word a pixel: 2048 by 1556 pixels give 12,748,800 bytes.
  h.U32(20, ULONG(uint64_t(width) * height * 4 + kCineonHeaderBytes));
  h.Text(24, 8, "V4.5");
  h.Text(132, 12, "2001:01:01"), h.Text(144, 12, "00:00:00cet");
  h.bytes[193] = 3;
  for (int c = 0; c < 3; ++c) {
    // The channel blocks start at 196, 224 and 252. IdentifyCineon reads only the first: its depth
    // at 198, width at 200 and height at 204.
    const size_t at = 196 + 28 * c;
    h.bytes[at] = 0, h.bytes[at + 1] = UBYTE(c + 1), h.bytes[at + 2] = 10;
    h.U32(at + 4, width), h.U32(at + 8, height);
    // Codes 0 to 1023 are declared as 0 to 2.047, about 0.002 a code, the same step that Gain
    // uses.
    h.F32(at + 12, 0), h.F32(at + 16, 0), h.F32(at + 20, 1023.0f), h.F32(at + 24, 2.047f);
  }
  h.bytes[681] = 5;  // packing: 32-bit words, left-justified
  h.Text(820, 12, "2001:01:01"), h.Text(832, 12, "00:00:00cet");
  h.Text(844, 64, "CCD Scanner");
  h.U32(972, 0x42A6AAAA), h.U32(976, 0x42A6AAAA), h.F32(980, 1.0f);
  return h.bytes;
}

std::vector<UBYTE> DPXHeader(ULONG width, ULONG height) {
  // Bytes not written below stay 0xFF, so a field that has to be zero must be cleared explicitly.
  HeaderBytes h(kDPXHeaderBytes, 0xFF);
  h.Text(0, 4, "SDPX");
  h.U32(4, kDPXHeaderBytes);
  h.Text(8, 8, "V1.0");
  h.U32(16, ULONG(uint64_t(width) * height * 4 + kDPXHeaderBytes));
  // The last three lengths add up to the header size: 1664 + 384 + 6144 = 8192.
  h.U32(20, 0), h.U32(24, 1664), h.U32(28, 384), h.U32(32, 6144);
  h.Fill(36, 624, 0);
  h.U32(660, 0xFFFFFFFF);
  h.U16(768, 0), h.U16(770, 1);
  h.U32(772, width), h.U32(776, height);
  h.U32(780, 0), h.Words(784, 4, 0xFFFFFFFF);
  // Descriptor 50 is written even when the file loaded was RGBA, because Save packs three samples
  // a pixel. Bytes 800 and 803 must agree with what IdentifyDPX accepts.
  h.bytes[800] = 50, h.bytes[801] = 1, h.bytes[802] = 1, h.bytes[803] = 10;
  h.U16(804, 1), h.U16(806, 0);
  h.U32(808, kDPXHeaderBytes), h.U32(812, 0), h.U32(816, 0);
  h.Fill(820, 32, 0);
  h.Words(1408, 6, 0xFFFFFFFF);
  h.Fill(1432, 188, 0);
  h.Fill(1620, 8, 0);
  h.U32(1628, 0x3F800000), h.U32(1632, 0x3F800000);
  h.Fill(1664, 48, 0);
  h.Words(1712, 5, 0xFFFFFFFF);
  h.Fill(1732, 132, 0);
  h.Words(1920, 2, 0xFFFFFFFF);
  h.bytes[1931] = 0;
  h.Words(1932, 10, 0xFFFFFFFF);
  return h.bytes;
}

// A linear value to its 10-bit code under the object's settings.
ULONG ToCode(const Settings &s, int c, float value) {
  if (s.mode == 0) {
    // Truncates and does not round: 0.5 becomes 511.5 and then code 511. A value that is not
    // finite becomes 0.
    const double code = std::trunc(double(value) * 1023);
    return ULONG(std::clamp(std::isfinite(code) ? code : 0.0, 0.0, 1023.0));
  }
  const CurveSet &set = SetFor(s, c);
  const double gain = set.Gain();
  // Unlike full in BuildTable, this one has not had the 1 subtracted yet; the next line does that.
  const double full = std::pow(10.0, (double(set.white) - double(set.black)) * gain);
  // Undoes the curve: with the default set, 0 gives code 95, 1 gives 685, and 0.18 gives about
  // 17.49, whose logarithm over the gain is 372.8, so code 467.
  const double argument = (full - 1) * value + 1;
  // Written as a negated test so that NaN is caught too. The logarithm needs a positive argument,
  // and the next line divides by the gain.
  if (!(argument > 0) || gain == 0) return 0;
  const double code = double(set.black) + std::log10(argument) / gain;
  return ULONG(std::trunc(std::clamp(std::isfinite(code) ? code : 0.0, 0.0, 1023.0)));
}

// Writes header and rows one after the other without seeking. The curve is the one in the object's
// settings, from SetupCineon or the last ReadPanel; the controls are not asked here.
ULONG Save(CineonObject *self, QVIO_Header *header) {
  QVIO_ImageBuffer *b = header->buffer;
  if (b->type != QVIO_BUF_RGBFLOAT || !b->fred) return QVIO_NOSAVER;
  const std::vector<UBYTE> head = self->dpx ? DPXHeader(b->width, b->height) : CineonHeader(b->width, b->height);
  if (QVIO_WriteData(head.data(), 1, ULONG(head.size()), header) != head.size()) return QVIO_WRITEERROR;
  std::vector<UBYTE> row(size_t(b->width) * 4);
  const size_t stride = b->bytes_per_row / 4;
  for (ULONG y = 0; y < b->height; ++y) {
    const float *planes[3] = {b->fred + stride * y, b->fgreen + stride * y, b->fblue + stride * y};
    for (ULONG x = 0; x < b->width; ++x) {
      // No masks are needed, since ToCode returns at most 1023 and so no channel spills into its
      // neighbour. The two lowest bits stay zero.
      const ULONG word = (ToCode(self->settings, 0, planes[0][x]) << 22) | (ToCode(self->settings, 1, planes[1][x]) << 12) |
                         (ToCode(self->settings, 2, planes[2][x]) << 2);
      // High byte first, to match the byte order that both headers announce.
      for (int i = 0; i < 4; ++i) row[4 * x + i] = UBYTE(word >> (24 - 8 * i));
    }
    if (QVIO_WriteData(row.data(), 1, ULONG(row.size()), header) != row.size()) return QVIO_WRITEERROR;
    if (!qvio::StepProgress(header, y + 1, b->height)) return QVIO_CANCELLED;
  }
  return QVIO_OK;
}

// ---- the load-options panel --------------------------------------------

ULONG LabelledRow(ULONG group, const char *label, ULONG control) {
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenLabel, label, Qv_TokenEnd);
  // A control that could not be made leaves a row with just its label.
  if (row && control) Qv_DoMethod(row, Qv_AddTail, control);
  if (row) Qv_DoMethod(group, Qv_AddTail, row);
  return row;
}

// The four controls of one set in a vertical group.
ULONG MakeSetGroup(CineonObject *self, int index) {
  const CurveSet &set = self->settings.sets[index];
  // The handles are kept in the object so that ReadPanel can query them; the starting values are
  // the object's current settings.
  ULONG *c = self->controls[index];
  const ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenEnd);
  if (!group) return 0;
  c[0] = Qv_CreateObject("NumericEdit", Qv_SetNumericMin, 0, Qv_SetNumericMax, 1023, Qv_SetNumericFormat, "%ld",
                         Qv_SetNumericValue, set.black);
  c[1] = Qv_CreateObject("NumericEdit", Qv_SetNumericMin, 0, Qv_SetNumericMax, 1023, Qv_SetNumericFormat, "%ld",
                         Qv_SetNumericValue, set.white);
  const float gammas[2] = {set.filmGamma, set.displayGamma};
  for (int i = 0; i < 2; ++i) {
    // The lower limit of 0.01 keeps the film gamma away from zero, which Gain divides by.
    c[2 + i] = Qv_CreateObject("NumericEdit", Qv_SetNumericFlags, 2, Qv_SetNumericMin, Qv_FloatToULONG(0.01f),
                               Qv_SetNumericMax, Qv_FloatToULONG(4.0f), Qv_SetNumericFormat, "%g",
                               Qv_SetNumericNotifyAlways, 1, Qv_SetNumericValue, Qv_FloatToULONG(gammas[i]));
  }
  LabelledRow(group, "Black Point", c[0]);
  LabelledRow(group, "White Point", c[1]);
  LabelledRow(group, "Film Negative Gamma", c[2]);
  LabelledRow(group, "Display Gamma", c[3]);
  return group;
}

ULONG MakePanel(CineonObject *self) {
  ULONG stack = 0, pages = 0;
  // Builds the choice above a stacked group whose first page is an empty space, for the mode
  // without parameters. The handles of both are stored while the tree is made.
  const ULONG panel = Qv_CreateObjects(
      0, Qv_TokenVGroup, Qv_TokenChild, "MutualExclude", Qv_TokenStoreHandle, &self->modeChoice, Qv_TokenLabel,
      "Load Raw Image Data", Qv_TokenLabel, "Convert to Linear Colour Space", Qv_TokenLabel,
      "Convert to Linear, More Options", Qv_TokenEnd, Qv_TokenVGroup, Qv_SetGroupType, Qv_GroupStacked,
      Qv_TokenStoreHandle, &stack, Qv_TokenSpaceSize, 1, Qv_TokenEnd, Qv_TokenEnd);
  if (!panel || !stack) return panel;
  // Becomes page 1, behind the space, and the Pages object added next becomes page 2. Adding them
  // in another order would show the wrong controls for a mode.
  Qv_DoMethod(stack, Qv_AddTail, MakeSetGroup(self, 0));
  pages = Qv_AddObject(stack, "Pages");
  if (pages) {
    // While this is on, added children become tab labels; it is switched off before the real pages
    // follow, in the same red, green, blue order.
    Qv_DoMethod(pages, Qv_AddingPageLabelsTag, 1);
    for (const Qv_CatalogText &tab : {kTextRed, kTextGreen, kTextBlue})
      Qv_DoMethod(pages, Qv_AddTail, Qv_CreateObject("Text", Qv_SetLabel, Qv_GetCatalogString(tab)));
    Qv_DoMethod(pages, Qv_AddingPageLabelsTag, 0);
    for (int i = 1; i <= 3; ++i) Qv_DoMethod(pages, Qv_AddTail, MakeSetGroup(self, i));
    Qv_DoMethod(pages, Qv_SetActivePage, 0);
  }
  if (self->modeChoice) {
    // The choice and the visible page are both set by hand, because the notification that ties
    // them together is added only afterwards. From then on each new choice is passed to the stack
    // as its page number.
    Qv_DoMethod(self->modeChoice, Qv_SetMutualExcludeActive, self->settings.mode);
    Qv_DoMethod(stack, Qv_SetActivePage, self->settings.mode);
    Qv_AddNotify(self->modeChoice, Qv_SetMutualExcludeActive, Qv_EveryValue, stack, 2, Qv_SetActivePage,
                 Qv_TriggerValue);
  }
  return panel;
}

ULONG MakeSuper(struct TagItem *) {
  return qvio::MakeFormatSuper(QVIO_CAPS_LOADSAVE, QVIO_FLAG_FILEFORMAT, "cin", QVIO_SAVES_FLOAT);
}

bool SetupCineon(Qv_Object *obj, struct TagItem *) {
  CineonObject *self = Self(obj);
  std::lock_guard guard(gLastLock);
  // Copied under the lock, as another object's load may be writing it. MakeSetGroup later shows
  // these values.
  self->settings = gLast;
  return true;
}

// The panel, made when it is first asked for (qvio/RootQVIO.h).
IPTR MakeOptions(Qv_Object *obj) {
  // The panel is handed to the superclass part of the object. If it could not be made, nothing is
  // set and loading goes on with the stored settings.
  if (const ULONG panel = MakePanel(Self(obj))) Qv_DoMethod(obj->SuperHandle, Qv_SetQVIOLoadOptions, panel);
  return 0;
}

IPTR DoCineonMethod(Qv_Object *obj, ULONG id, IPTR *args) {
  // Converted before the method is known; only the identify, load and save cases use it as a
  // header.
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_QVIOIdentify: return Identify(Self(obj), header);
    case Qv_QVIOLoad: return Load(Self(obj), header);
    case Qv_QVIOSave: return Save(Self(obj), header);
    case Qv_QVIOMakeOptions: return MakeOptions(obj);
    // The density curve keeps values above white up to the highest code;
    // plain codes stop at white.
    case Qv_GetQVIOKeepsFloat: return Self(obj)->settings.mode != 0 ? 1 : 0;
    case Qv_SetQVIOExtension:  // the creation tag DPXQVIO gives its part
      // Has to happen before Identify runs, which otherwise looks for the Cineon magic. The method
      // is still passed on, so that the superclass gets the text as well.
      Self(obj)->dpx = 1;
      return Qv_DoMethodA(obj->SuperHandle, id, args);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

constexpr qv::ClassInfo kCineonInfo{.Name = "CineonQVIO",
                                    .Super = "RootQVIO",
                                    .ClassID = kCineonClassID,
                                    .InstanceSize = sizeof(CineonObject),
                                    .Do = DoCineonMethod,
                                    .Setup = SetupCineon,
                                    .MakeSuper = MakeSuper};
using CineonClass = qv::ClassOf<kCineonInfo>;

}  // namespace

ULONG Qv_InitCineonQVIOClass(Qv_GlobalData *gd) { return CineonClass::Init(gd); }
void Qv_CleanupCineonQVIOClass() { CineonClass::Cleanup(); }
