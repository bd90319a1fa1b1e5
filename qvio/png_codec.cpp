// libpng frames (qvio/png_codec.h). Each setjmp below sits in a function
// whose locals are plain values, so the jump skips no destructor.
#include "qvio/png_codec.h"

#include <png.h>

#include <cstdlib>

namespace qvio::png {

// NewReader hands out a Reader only with both pointers set; FreeReader also takes a half-built
// one.
struct Reader {
  png_structp png;
  png_infop info;
};

struct Writer {
  png_structp png;
  png_infop info;
};

namespace {

// libpng's errors jump back to the frame that called it; nothing is printed.
[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

constexpr png_uint_32 kMaxSide = 65536;                 // what the load driver accepts
// 8u << 20 is 8388608 bytes, the most libpng may allocate for one such chunk.
constexpr png_alloc_size_t kMaxChunk = 8u << 20;        // ancillary chunks (profiles, texts)

}  // namespace

Reader *NewReader(FILE *file) {
  // Zeroed memory keeps info null until it is created, so FreeReader can release a Reader at any
  // stage.
  auto *r = static_cast<Reader *>(std::calloc(1, sizeof(Reader)));
  if (!r) return nullptr;
  r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
  r->info = r->png ? png_create_info_struct(r->png) : nullptr;
  if (!r->info) {
    FreeReader(r);
    return nullptr;
  }
  // The stream stays the caller's: FreeReader releases libpng's structures but does not close it.
  png_init_io(r->png, file);
  png_set_user_limits(r->png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(r->png, kMaxChunk);
  return r;
}

void FreeReader(Reader *r) {
  if (!r) return;
  if (r->png) png_destroy_read_struct(&r->png, r->info ? &r->info : nullptr, nullptr);
  std::free(r);
}

bool ReadHeader(Reader *r, Header *out) {
  // Each function arms the jump anew, because a jump into a frame that has already returned is
  // undefined.
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_info(r->png, r->info);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(r->png, r->info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
  out->width = w;
  out->height = h;
  out->bit_depth = depth;
  out->colour_type = colour;
  out->interlace = interlace;
  out->has_trns = png_get_valid(r->png, r->info, PNG_INFO_tRNS) != 0;
  return true;
}

// Call once, after ReadHeader and before the first ReadRow. Expansion turns palettes into RGB and
// tRNS into alpha, so a row 100 pixels wide takes 300 or 400 bytes.
bool SetRGBTransforms(Reader *r, int *passes, int *channels, size_t *row_bytes) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_set_strip_16(r->png);
  png_set_packing(r->png);
  png_set_gray_to_rgb(r->png);
  png_set_expand(r->png);
  *passes = png_set_interlace_handling(r->png);
  // Applies the requested transforms to info; without it the channels and row size below would
  // still describe the file's own format.
  png_read_update_info(r->png, r->info);
  *channels = png_get_channels(r->png, r->info);
  *row_bytes = png_get_rowbytes(r->png, r->info);
  return true;
}

// Call for every row, top to bottom, once per pass. On interlaced images a pass fills in only its
// own pixels, so row must still hold what earlier passes left there.
bool ReadRow(Reader *r, UBYTE *row) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_row(r->png, row, nullptr);
  return true;
}

bool ReadEnd(Reader *r) {
  if (setjmp(png_jmpbuf(r->png))) return false;
  png_read_end(r->png, nullptr);
  return true;
}

Writer *NewWriter(FILE *file) {
  auto *w = static_cast<Writer *>(std::calloc(1, sizeof(Writer)));
  if (!w) return nullptr;
  w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, IgnoreWarning);
  w->info = w->png ? png_create_info_struct(w->png) : nullptr;
  if (!w->info) {
    FreeWriter(w);
    return nullptr;
  }
  png_init_io(w->png, file);
  return w;
}

void FreeWriter(Writer *w) {
  if (!w) return;
  if (w->png) png_destroy_write_struct(&w->png, w->info ? &w->info : nullptr);
  std::free(w);
}

// Must succeed before the first WriteRow. Rows are then 8-bit, 3 bytes a pixel or 4 with alpha;
// Adam7 gives 7 passes.
bool WriteHeader(Writer *w, const WriteSettings &s, int *passes) {
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_set_compression_level(w->png, s.level);
  png_set_IHDR(w->png, w->info, s.width, s.height, 8, s.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(w->png, w->info);
  *passes = s.interlaced ? png_set_interlace_handling(w->png) : 1;
  return true;
}

// When interlaced, send the whole image once per pass in full-width rows; libpng picks out each
// pass's pixels. 100 rows then take 700 calls.
bool WriteRow(Writer *w, const UBYTE *row) {
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_write_row(w->png, row);
  return true;
}

bool WriteEnd(Writer *w) {
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_write_end(w->png, nullptr);
  return true;
}

}  // namespace qvio::png
