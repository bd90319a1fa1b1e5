// libjpeg frames (qvio/jpeg_codec.h). Each setjmp below sits in a function
// whose locals are plain values, so the jump skips no destructor.
#include "qvio/jpeg_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

namespace qvio::jpeg {
namespace {

// Memory the library may take for one picture (a progressive file keeps
// all its coefficients); more ends the decoding with an error.
constexpr long kMaxLibraryMemory = 1024L << 20;
// A progressive file may carry any number of scans; real ones have a dozen.
constexpr int kMaxScans = 500;
constexpr int kRestart0 = 0xD0, kRestart7 = 0xD7;  // RST0..RST7
// CMYK rows decoded per call into the decoder's own band.
constexpr ULONG kInkRows = 8;

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  bool input_ended;  // the data ran out: the library makes up the rest
  bool damaged;      // the library warned of corrupt or missing data
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<ErrorManager *>(cinfo->err)->jump, 1);
}
void Silent(j_common_ptr) {}
// The warnings that say the picture's data is corrupt or missing (others,
// such as an unknown JFIF revision or a bad ICC marker, leave the pixels
// whole).
bool SaysDataIsDamaged(int code) {
  switch (code) {
    case JWRN_JPEG_EOF: case JWRN_HIT_MARKER: case JWRN_HUFF_BAD_CODE: case JWRN_ARITH_BAD_CODE:
    case JWRN_EXTRANEOUS_DATA: case JWRN_MUST_RESYNC: case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

// Warnings are not shown. Those that say the data is corrupt are noted, and
// those that say the scan's data ran out: the end of the file, or a marker
// other than a restart inside the data.
void NoteWarning(j_common_ptr cinfo, int level) {
  if (level >= 0 || !cinfo->is_decompressor) return;
  const int marker = reinterpret_cast<j_decompress_ptr>(cinfo)->unread_marker;
  const int code = cinfo->err->msg_code;
  if (SaysDataIsDamaged(code)) reinterpret_cast<ErrorManager *>(cinfo->err)->damaged = true;
  if (code == JWRN_JPEG_EOF || (code == JWRN_HIT_MARKER && !(marker >= kRestart0 && marker <= kRestart7)))
    reinterpret_cast<ErrorManager *>(cinfo->err)->input_ended = true;
}


void SetErrors(ErrorManager *err) {
  jpeg_std_error(&err->pub);
  err->pub.error_exit = JumpOnError;
  err->pub.output_message = Silent;
  err->pub.emit_message = NoteWarning;
}

void LimitScans(j_common_ptr cinfo) {
  auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) JumpOnError(cinfo);
}

}  // namespace

struct Decoder {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  jpeg_progress_mgr progress;
  bool created, started;
  // Four-component data: the library's CMYK rows land here and are made
  // RGB into the caller's rows (kInkRows of them at a time).
  UBYTE *ink_band;
  bool inverted_inks;  // stored as 255 - ink (an Adobe APP14 marker)
};

struct Encoder {
  jpeg_compress_struct cinfo;
  ErrorManager err;
  bool created, started;
};

namespace {

// Creates the decompressor; false when the library failed.
bool CreateDecoder(Decoder *d) {
  SetErrors(&d->err);
  d->cinfo.err = &d->err.pub;
  if (setjmp(d->err.jump)) return false;
  jpeg_create_decompress(&d->cinfo);
  d->created = true;
  d->cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
  d->progress.progress_monitor = LimitScans;
  d->cinfo.progress = &d->progress;
  return true;
}

Decoder *MakeDecoder() {
  auto *d = static_cast<Decoder *>(std::calloc(1, sizeof(Decoder)));
  if (d && !CreateDecoder(d)) {
    FreeDecoder(d);
    return nullptr;
  }
  return d;
}

}  // namespace

Decoder *NewFileDecoder(FILE *file) {
  Decoder *d = MakeDecoder();
  if (d) jpeg_stdio_src(&d->cinfo, file);
  return d;
}

Decoder *NewMemoryDecoder(const UBYTE *data, size_t size) {
  Decoder *d = MakeDecoder();
  if (d) jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
  return d;
}

void FreeDecoder(Decoder *d) {
  if (!d) return;
  if (d->created) jpeg_destroy_decompress(&d->cinfo);
  std::free(d->ink_band);
  std::free(d);
}

FileDecoder::FileDecoder(const char *name) {
  file = name ? std::fopen(name, "rb") : nullptr;
  decoder = file ? NewFileDecoder(file) : nullptr;
}

FileDecoder::~FileDecoder() {
  FreeDecoder(decoder);
  if (file) std::fclose(file);
}

bool ReadHeader(Decoder *d, bool keep_app13, HeaderInfo *out) {
  if (setjmp(d->err.jump)) return false;
  if (keep_app13) jpeg_save_markers(&d->cinfo, JPEG_APP0 + 13, 0xFFFF);
  if (jpeg_read_header(&d->cinfo, TRUE) != JPEG_HEADER_OK) return false;
  out->width = d->cinfo.image_width;
  out->height = d->cinfo.image_height;
  out->components = d->cinfo.num_components;
  out->cmyk = d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK ||
              d->cinfo.num_components == 4;
  return true;
}

UnreadKind UnreadKindOf(Decoder *d, int *precision) {
  const jpeg_error_mgr &err = d->err.pub;
  if (err.msg_code == JERR_BAD_PRECISION) {
    *precision = err.msg_parm.i[0];
    return UnreadKind::Precision;
  }
  if (err.msg_code != JERR_SOF_UNSUPPORTED) return UnreadKind::None;
  // The frame markers C3, C7, CB and CF start lossless frames, C5, C6, CD
  // and CE differential (hierarchical) ones.
  switch (err.msg_parm.i[0]) {
    case 0xC3: case 0xC7: case 0xCB: case 0xCF: return UnreadKind::Lossless;
    case 0xC5: case 0xC6: case 0xCD: case 0xCE: return UnreadKind::Hierarchical;
    default: return UnreadKind::None;
  }
}

bool OutputSize(Decoder *d, unsigned denominator, ULONG *width, ULONG *height) {
  if (setjmp(d->err.jump)) return false;
  d->cinfo.scale_num = 1;
  d->cinfo.scale_denom = denominator;
  jpeg_calc_output_dimensions(&d->cinfo);
  *width = d->cinfo.output_width;
  *height = d->cinfo.output_height;
  return true;
}

namespace {

bool HasInks(const jpeg_decompress_struct &c) {
  return c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
}

// The colour space asked of the library: grey, RGB, or CMYK (YCCK data is
// made CMYK by the library) which ReadRows makes RGB.
J_COLOR_SPACE OutputSpace(const jpeg_decompress_struct &c) {
  if (c.num_components == 1) return JCS_GRAYSCALE;
  return HasInks(c) ? JCS_CMYK : JCS_RGB;
}

bool StartLibrary(Decoder *d, unsigned denominator) {
  if (setjmp(d->err.jump)) return false;
  d->cinfo.scale_num = 1;
  d->cinfo.scale_denom = denominator;
  d->cinfo.out_color_space = OutputSpace(d->cinfo);
  if (!jpeg_start_decompress(&d->cinfo)) return false;
  d->started = true;
  return true;
}

// One ink (0..255, 255 full) as the light it lets through, times another:
// (255 - a) * (255 - b) / 255, rounded.
UBYTE LightThrough(unsigned a, unsigned b) {
  const unsigned light = (255 - a) * (255 - b);
  return UBYTE((light + 127) / 255);
}

// CMYK rows as RGB: each colour is the light its ink and the black let
// through. Inverted rows hold 255 - ink.
void InksToRGB(const UBYTE *inks, UBYTE *rgb, ULONG width, bool inverted) {
  const unsigned flip = inverted ? 255 : 0;
  for (ULONG x = 0; x < width; ++x, inks += 4, rgb += 3) {
    const unsigned k = inks[3] ^ flip;
    for (int c = 0; c < 3; ++c) rgb[c] = LightThrough(inks[c] ^ flip, k);
  }
}

}  // namespace

bool Start(Decoder *d, unsigned denominator, int *components) {
  if (!StartLibrary(d, denominator)) return false;
  if (d->cinfo.out_color_space == JCS_CMYK) {
    d->inverted_inks = d->cinfo.saw_Adobe_marker;
    std::free(d->ink_band);
    d->ink_band = static_cast<UBYTE *>(std::malloc(size_t(d->cinfo.output_width) * 4 * kInkRows));
    if (!d->ink_band) return false;
    *components = 3;
    return true;
  }
  *components = d->cinfo.output_components;
  return true;
}

bool StartAtSize(Decoder *d, unsigned denominator, ULONG width, ULONG height, int *components) {
  ULONG output_width = 0, output_height = 0;
  return OutputSize(d, denominator, &output_width, &output_height) && output_width == width &&
         output_height == height && Start(d, denominator, components);
}

namespace {

LONG ReadLibraryRows(Decoder *d, UBYTE **rows, ULONG count) {
  if (setjmp(d->err.jump)) return -1;
  ULONG done = 0;
  while (done < count && d->cinfo.output_scanline < d->cinfo.output_height) {
    const JDIMENSION n = jpeg_read_scanlines(&d->cinfo, rows + done, count - done);
    if (n == 0) return -1;  // a suspending source never suspends here
    done += n;
  }
  return LONG(done);
}

// Decodes CMYK rows through the ink band and makes them RGB.
LONG ReadInkRows(Decoder *d, UBYTE **rows, ULONG count) {
  const ULONG width = d->cinfo.output_width;
  UBYTE *band[kInkRows];
  for (ULONG i = 0; i < kInkRows; ++i) band[i] = d->ink_band + size_t(width) * 4 * i;
  ULONG done = 0;
  while (done < count) {
    const LONG n = ReadLibraryRows(d, band, std::min(kInkRows, count - done));
    if (n < 0) return -1;
    if (n == 0) break;
    for (LONG i = 0; i < n; ++i) InksToRGB(band[i], rows[done + ULONG(i)], width, d->inverted_inks);
    done += ULONG(n);
  }
  return LONG(done);
}

}  // namespace

LONG ReadRows(Decoder *d, UBYTE **rows, ULONG count) {
  return d->ink_band ? ReadInkRows(d, rows, count) : ReadLibraryRows(d, rows, count);
}

bool Finish(Decoder *d) {
  if (setjmp(d->err.jump)) return false;
  if (d->started) jpeg_finish_decompress(&d->cinfo);
  return true;
}

bool CanDecodeInBands(Decoder *d) {
  jpeg_decompress_struct &c = d->cinfo;
  if (!d->started || jpeg_has_multiple_scans(&c) || c.scale_denom != c.scale_num) return false;
  if (c.num_components == 1) return true;
  if (c.num_components != 3) return false;
  const jpeg_component_info *comp = c.comp_info;
  const int h = comp[0].h_samp_factor, v = comp[0].v_samp_factor;
  const bool luma = (h == 1 && v == 1) || (h == 2 && v == 1) || (h == 2 && v == 2);
  return luma && comp[1].h_samp_factor == 1 && comp[1].v_samp_factor == 1 && comp[2].h_samp_factor == 1 &&
         comp[2].v_samp_factor == 1;
}

ULONG RowsPerBlockRow(Decoder *d) {
  return ULONG(d->cinfo.max_v_samp_factor) * ULONG(d->cinfo.min_DCT_scaled_size);
}

bool SkipRows(Decoder *d, ULONG count) {
  if (setjmp(d->err.jump)) return false;
  ULONG done = 0;
  while (done < count) {
    const JDIMENSION n = jpeg_skip_scanlines(&d->cinfo, count - done);
    if (n == 0) return false;
    done += n;
  }
  return true;
}

bool DataExhausted(Decoder *d) { return d->err.input_ended && !jpeg_has_multiple_scans(&d->cinfo); }

bool Damaged(Decoder *d) { return d->err.damaged; }

const UBYTE *FirstApp13(Decoder *d, ULONG *length) {
  for (jpeg_saved_marker_ptr m = d->cinfo.marker_list; m; m = m->next) {
    if (m->marker != JPEG_APP0 + 13 || !m->data) continue;
    *length = m->data_length;
    return m->data;
  }
  return nullptr;
}

namespace {

bool CreateEncoder(Encoder *e) {
  SetErrors(&e->err);
  e->cinfo.err = &e->err.pub;
  if (setjmp(e->err.jump)) return false;
  jpeg_create_compress(&e->cinfo);
  e->created = true;
  return true;
}

}  // namespace

Encoder *NewEncoder(FILE *file) {
  auto *e = static_cast<Encoder *>(std::calloc(1, sizeof(Encoder)));
  if (!e) return nullptr;
  if (!CreateEncoder(e)) {
    FreeEncoder(e);
    return nullptr;
  }
  jpeg_stdio_dest(&e->cinfo, file);
  return e;
}

void FreeEncoder(Encoder *e) {
  if (!e) return;
  if (e->created) jpeg_destroy_compress(&e->cinfo);
  std::free(e);
}

bool StartEncoder(Encoder *e, ULONG width, ULONG height, int quality, bool progressive) {
  if (setjmp(e->err.jump)) return false;
  e->cinfo.image_width = width;
  e->cinfo.image_height = height;
  e->cinfo.input_components = 3;
  e->cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&e->cinfo);
  jpeg_set_quality(&e->cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&e->cinfo);
  jpeg_start_compress(&e->cinfo, TRUE);
  e->started = true;
  return true;
}

bool WriteMarker(Encoder *e, int marker, const UBYTE *data, ULONG length) {
  if (setjmp(e->err.jump)) return false;
  jpeg_write_marker(&e->cinfo, marker, data, length);
  return true;
}

bool WriteRows(Encoder *e, UBYTE **rows, ULONG count) {
  if (setjmp(e->err.jump)) return false;
  ULONG done = 0;
  while (done < count) {
    const JDIMENSION n = jpeg_write_scanlines(&e->cinfo, rows + done, count - done);
    if (n == 0) return false;
    done += n;
  }
  return true;
}

bool FinishEncoder(Encoder *e) {
  if (setjmp(e->err.jump)) return false;
  if (e->started) jpeg_finish_compress(&e->cinfo);
  return true;
}

}  // namespace qvio::jpeg
