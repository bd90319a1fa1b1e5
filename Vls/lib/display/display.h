// Display lines: one row of an image's channel planes turned into one row of
// 24-bit display pixels, 3 bytes per pixel in the order blue, green, red,
// packed with no padding (the row form of a 24-bit device-independent
// bitmap). The view redraw hands these rows to the host layer's pixel-array
// write; printing builds its bitmap rows from them. The caller's output
// buffer holds at least 3 bytes per output pixel.
//
// 8-bit sources are rows of one plane each (0 black, 255 full); an RGB image
// passes its red, green and blue planes, a grey image its single plane three
// times. Float sources are rows of float planes, 0.0 black and 1.0 white;
// values outside 0 ... 1 (and NaN) are clamped on display.
//
// Float pixels reach the screen through the image's exposure factor and the
// process-wide display tables Qv_DisplayTables, three byte tables of 4097
// entries (index i = linear value i / 4096) keyed by the inverse display
// gamma they were built for. A float maker rebuilds them when the image
// base's DisplayLUTDirty is set or its inverse gamma differs from the key;
// the exposure is applied per pixel and never causes a rebuild. A gamma table
// file (a display calibration curve) may fill the tables instead
// (Qv__LoadGammaLUT).
//
// Zoom step: 16.16 fixed point, source pixels per output pixel; output pixel
// x reads source pixel (x * step) >> 16. Qv_DisplayZoomStep computes it.
//
// Locking: the tables are global and unlocked. Every float line is made by
// the view redraw, which holds the image base's redraw semaphore for the
// whole rectangle, so two rebuilds never overlap.
#pragma once

#include <vector>

#include "host/exec/types.h"

// Entries of one display table: indices 0 ... 4096 inclusive.
constexpr ULONG QV_DISPLAY_LUT_ENTRIES = 4097;

struct Qv_DisplayLUT {
  UBYTE red[QV_DISPLAY_LUT_ENTRIES];
  UBYTE green[QV_DISPLAY_LUT_ENTRIES];
  UBYTE blue[QV_DISPLAY_LUT_ENTRIES];
  float inv_gamma;  // the key the tables were last built for
};

// The process-wide tables shared by every view; zeroed at start (the rebuild
// flag of the image base is set then, so the first float line builds them).
extern Qv_DisplayLUT Qv_DisplayTables;

// ---- 8-bit makers ----------------------------------------------------------

// n pixels at 1:1; the rows are already offset to the first pixel.
void Qv_MakeRGBLine(const UBYTE *red, const UBYTE *green, const UBYTE *blue, UBYTE *out, ULONG n);
// Nearest-pixel zoom of output pixels x1 ... x2 (inclusive); the rows start at
// source pixel 0, out at output pixel x1. Nothing is written when x1 > x2.
void Qv_MakeScaledRGBLine(const UBYTE *red, const UBYTE *green, const UBYTE *blue, UBYTE *out,
                          ULONG x1, ULONG x2, ULONG step);
// Nearest-pixel zoom of a grey plane, the byte written three times.
void Qv_MakeScaledGreyLine(UBYTE *out, const UBYTE *grey, ULONG x1, ULONG x2, ULONG step);
// Bilinear zoom of 8-bit RGB planes (row-pointer arrays) for output row y and
// output pixels x1 ... x2 of a zoomed width x height view of an image of
// width x height. bytesPerRow is accepted for the exported form and unused.
// Reads never go beyond the last source row and column.
void Qv_MakeSmoothScaledRGBLine(UBYTE *const *red, UBYTE *const *green, UBYTE *const *blue,
                                ULONG bytesPerRow, UBYTE *out, ULONG x1, ULONG x2, ULONG y,
                                ULONG width, ULONG height, ULONG zoomedWidth,
                                ULONG zoomedHeight);

// ---- float makers ----------------------------------------------------------

// n float pixels at 1:1 through exposure and the display tables.
void Qv_MakeRGBLine32f(const float *red, const float *green, const float *blue, UBYTE *out,
                       ULONG n, float invGamma, float exposure);
// Nearest-pixel zoom of float RGB, output pixels x1 ... x2.
void Qv_MakeScaledRGBLine32f(const float *red, const float *green, const float *blue, UBYTE *out,
                             ULONG x1, ULONG x2, ULONG step, float invGamma, float exposure);
// Nearest-pixel zoom of a float grey plane without exposure, gamma or table:
// byte = value x 255 truncated, clamped to 0 ... 255.
void Qv_MakeScaledGreyLine32f(UBYTE *out, const float *grey, ULONG x1, ULONG x2, ULONG step);

// Whether the AVX2 forms of the float lines are used: set from the
// processor's features on first use; tests switch them off to compare
// (switching on is refused where the processor lacks AVX2).
BOOL Qv__DisplayWidePaths();
void Qv__SetDisplayWidePaths(BOOL wide);

// Lines through a column map (the view renderer works the map out once per
// rectangle): output pixel k takes source pixel map[k] of each row, which
// must come from Qv_AllocImageData (the wide forms read up to 16 bytes, or
// 16 floats, from a mapped value on: within the block's spare tail at the
// last row). The float form uses the tables and their curve as they stand
// (the caller has brought them up to date, Qv__CheckDisplayLUT) and scale =
// exposure x 4096. Each gives the bytes of the nearest-pixel makers for the
// same source pixels (float: within one level where the wide form computes
// the tables' curve).
//
// Out is the output form: UBYTE for a display line (packed blue, green,
// red), ULONG for 0x00RRGGBB words (a frame buffer's pixels: word k holds
// the three bytes of pixel k, blue lowest). Both are built.
template <class Out>
void Qv__MapRGBLine(const UBYTE *red, const UBYTE *green, const UBYTE *blue, Out *out,
                    const LONG *map, ULONG n);
template <class Out>
void Qv__MapRGBLine32f(const float *red, const float *green, const float *blue, Out *out,
                       const LONG *map, ULONG n, float scale);
// A column map made ready once for the word lines of every row of a
// rectangle (Qv__MapRGBWordsPrepared, Qv__MapRGBWords32fPrepared). For
// each run of sixteen output pixels, and the shorter one at the map's end,
// whose sources lie within 32 of the run's first (a zoom reading its copy
// at under two source pixels a pixel): that first and the byte picks that
// put each plane's byte of the 32 from there into its word (their low five
// bits the offset from the first, which picks a float of the 32 as well);
// a run spread wider or falling is taken through the map. Made where the
// processor has the byte permute of AVX-512 (VBMI) and the wide paths are
// on, else left empty (the words are then those of Qv__MapRGBLine and
// Qv__MapRGBLine32f).
struct Qv__PreparedMap {
  std::vector<LONG> firsts;  // per run: the source pixel its picks count from, -1 for one taken through the map
  std::vector<ULONG> picks;  // per run: sixteen words of byte picks
  ULONG length = 0;          // of the map it was made from
};
void Qv__PrepareMap(const LONG *map, ULONG n, Qv__PreparedMap *prepared);
// The words of Qv__MapRGBLine for map[0 ... n - 1] and its prepared form
// (read where it was made for n pixels).
void Qv__MapRGBWordsPrepared(const UBYTE *red, const UBYTE *green, const UBYTE *blue, ULONG *out,
                             const LONG *map, const Qv__PreparedMap &prepared, ULONG n);
// The same for float rows: the words of Qv__MapRGBLine32f.
void Qv__MapRGBWords32fPrepared(const float *red, const float *green, const float *blue, ULONG *out,
                                const LONG *map, const Qv__PreparedMap &prepared, ULONG n, float scale);
// n float pixels at 1:1 through the tables as they stand, scale = exposure x
// 4096: the bytes of Qv_MakeRGBLine32f without its table check.
template <class Out>
void Qv__RGBLine32f(const float *red, const float *green, const float *blue, Out *out, ULONG n,
                    float scale);
// The 1:1 8-bit copy (Qv_MakeRGBLine) as words.
void Qv__RGBWords(const UBYTE *red, const UBYTE *green, const UBYTE *blue, ULONG *out, ULONG n);

// ---- tables ----------------------------------------------------------------

// Fills one 4097-entry table: entry i = trunc(256 x (i / 4096) ^ invGamma),
// 255 where that is not below 255 (or not a number).
void Qv__CalcDisplayLUT(UBYTE *table, float invGamma);
// The rebuild check of the float makers: rebuilds all three tables when the
// rebuild flag is set or invGamma differs from the key, then stores the key
// and clears the flag. Returns 1 when it rebuilt.
BOOL Qv__CheckDisplayLUT(float invGamma);
// Sets the rebuild flag (display gamma changed, custom table dropped).
void Qv__InvalidateDisplayLUT();
// Brings the wide float lines' curve of the tables (displaycurve.cpp) up to date
// with the tables as they stand: refitted to their key when they differ from
// those it was fitted to. 1 when the curve stands in for the tables (it
// gives every entry of the three within one level, on a processor with
// AVX2), 0 when the wide lines read the tables. Qv__CheckDisplayLUT ends
// with it, so the lines' callers that bring the tables up to date bring
// the curve too.
BOOL Qv__CheckDisplayCurve();

// The zoom step for an image width shown at zoomedWidth, worked out in 64
// bits (the plain 32-bit shift would wrap for images 65536 pixels wide).
// zoomedWidth 0 gives 0.
ULONG Qv_DisplayZoomStep(ULONG width, ULONG zoomedWidth);

// ---- gamma table files -----------------------------------------------------
//
// Text, one line per point, three numbers red, green, blue (0.0 ... 1.0, the
// first line for input 0). Line j + 1 and line j span entries 16j ... 16j+15
// of the tables, interpolated with both ends included; at most 256 lines are
// used (entries 0 ... 4079), the entries behind the last interval are 255. A
// line whose numbers do not all parse keeps the previous line's value for
// those that do not; a last line without its newline is not used.

// Largest gamma table file read; a calibration curve is a few kilobytes, so
// anything bigger is not one.
constexpr ULONG QV_GAMMA_FILE_MAX_BYTES = 256 * 1024;

// Fills the three tables from the file and clears the rebuild flag; 1 on
// success. 0, with tables and flag untouched, when the file cannot be read,
// is not a regular file, is empty or bigger than QV_GAMMA_FILE_MAX_BYTES,
// holds a NUL byte, its first line does not hold three numbers, or no
// interval could be filled (a file truncated after its first line).
BOOL Qv__LoadGammaLUT(CONST_STRPTR path, UBYTE *red, UBYTE *green, UBYTE *blue);
// The same from text in memory (what the file form parses).
BOOL Qv__ParseGammaLUT(const char *text, ULONG length, UBYTE *red, UBYTE *green, UBYTE *blue);
// Loads a gamma table whose file name was read from data (a preference or a
// list) from inside folder: the name must be a plain file name - no '/', not
// "." or "..", not empty, shorter than 260 characters - so it cannot leave
// the folder. 0 for any other name.
BOOL Qv__LoadGammaLUTInFolder(CONST_STRPTR folder, CONST_STRPTR name, UBYTE *red, UBYTE *green,
                              UBYTE *blue);

// ---- image rows ------------------------------------------------------------

struct Qv_Image;

// One display line of an image's image data (where the pipeline leaves the
// composite): output row y of the image shown at zoomedWidth x zoomedHeight,
// output pixels x1 ... x2 (out starts at x1). Depth 8 shows its plane as
// grey, 24 its colour planes, 32 and 96 their float planes through the
// image's exposure and inv_gamma. At 1:1 the rows are copied; zoomed, the
// nearest pixel is taken, or with smooth the bilinear maker for 8-bit
// colour. 1, or 0 (nothing written) for a null image, a missing plane, a
// zero size or a row or column outside the zoomed image.
BOOL Qv_MakeImageDisplayLine(const Qv_Image *image, UBYTE *out, ULONG x1, ULONG x2, ULONG y,
                             ULONG zoomedWidth, ULONG zoomedHeight, BOOL smooth);

// ---- views: whole rectangles on every core ---------------------------------
//
// A view shows the composite; zoomed out it shows fewer pixels than the
// image holds, so it keeps reduced copies of the image data planes, two
// chains of them: the halvings (1/2, 1/4 ... 1/32 of the image each way)
// and the thirds and their halvings (1/3, 1/6, 1/12, 1/24), held as one
// list by factor, copy k (0 ... QV_REDUCED_LEVELS - 1) taking every
// Qv_ReducedLevelFactor(k)-th pixel of every such row (its pixel (i, j) is
// image pixel (f i, f j)). A view reads the smallest copy at or above the
// size it shows (Qv_ReducedFactorFor) instead of the image: at 25 % the
// quarter-size copy, at 27 % and 29 % the third-size one, at 17 % the
// quarter-size one again (never a smaller copy, which would show some of
// its pixels twice). The sizes of two copies next to each other differ by
// 1.5 or 4/3 each way, so a view below 1/2 reads at most 1.5 times its
// pixels each way, whatever the image's size (above it, the image). Memory: about half the
// image data planes more (a third for the halvings, 15 % for the thirds).
// The view keeps the copies current from the image's modification notices
// (Qv_ImageDataModified: kind and rectangle) through
// Qv_ReducedPlanesNotice. The caller holds the image lock (shared) for
// every call here.
//
// Pixels: output pixel (x, y) of the view is the pixel the image path
// takes, (x step) >> 16 across and y height / zoomedHeight down, each
// rounded down to the copy's grid (a multiple of its factor): exactly the
// image's where that pixel is in the copy (every pixel at 1/f), else its
// neighbour up to factor - 1 pixels up and to the left.

// Copies kept: the halvings 1/2 ... 1/32 and the thirds 1/3 ... 1/24.
constexpr ULONG QV_REDUCED_LEVELS = 9;

// The factor of copy k, ascending: 2, 3, 4, 6, 8, 12, 16, 24, 32 (each
// copy from the third on takes every second pixel of the copy two before).
constexpr ULONG Qv_ReducedLevelFactor(ULONG k) { return (k % 2 ? 3u : 2u) << (k / 2); }

// The factor of the copy a view of an image of width x height shown at
// zoomedWidth x zoomedHeight reads: the largest factor of a copy whose
// size, width / factor and height / factor rounded up, is at least the
// zoomed size both ways; 1 (the image itself) when none is.
ULONG Qv_ReducedFactorFor(ULONG width, ULONG height, ULONG zoomedWidth, ULONG zoomedHeight);

struct Qv_ReducedLevel {
  ULONG width = 0, height = 0;  // the image's divided by the copy's factor, rounded up
  APTR planes[3] = {};          // red, green, blue; a grey image only [0]
};

struct Qv_DisplayWords;
struct Qv_ShownCopies;

struct Qv_ReducedPlanes {
  ULONG source_width = 0, source_height = 0;  // of the image they were made from
  ULONG depth = 0;                            // the image's depth
  BOOL copies = 0;                            // whether the levels are made
  Qv_ReducedLevel levels[QV_REDUCED_LEVELS];  // both chains, largest first
  // A zoomed-out view's pixels as frame-buffer words, the whole zoomed
  // image (float at every zoom below 1:1, 8-bit where the zoom does not
  // read a copy straight): made band by band of rows by the redraws that
  // show them, kept while the zoom, and for a float image the exposure and
  // the display tables they were made with, stand, and by the notices
  // where pixels change; a redraw then copies its words
  // (Qv_MakeImageDisplayPixels). Memory: 4 bytes a pixel of the zoomed
  // image, touched as its bands are made; a float view whose exposure is
  // dragged keeps 12 more, the floats the words are made from (for a
  // zoomed image of up to a 4K screen's pixels).
  Qv_DisplayWords *words = nullptr;
  // A float image's copies as display bytes (a byte a channel, through the
  // exposure and the display tables), which a zoomed-out float view reads
  // instead of the floats: the copy a view reads is made whole on the
  // second wide redraw in a row that finds it missing at the same exposure
  // and tables, and kept in step by the notices while those stand. Memory:
  // a quarter of the float copies it is made for.
  Qv_ShownCopies *shown = nullptr;
};

// Makes (or remakes) the record for the image, with the copies made and
// filled when copies is set (a view that reads none, Qv_ReducedFactorFor
// 1, keeps only its words); 0 for a depth without planes or no memory (the
// view then reads the image itself).
BOOL Qv_InitReducedPlanes(Qv_ReducedPlanes *reduced, const Qv_Image *image, BOOL copies = TRUE);
void Qv_FreeReducedPlanes(Qv_ReducedPlanes *reduced);
// A modification notice of the image: the rectangle (image pixels,
// inclusive) is copied again; a changed format or size remakes the copies.
// A notice of a new exposure or gamma (Qv_ImageShownOnlyChanged) copies
// nothing: what the copies and the words were made with tells the redraws.
void Qv_ReducedPlanesNotice(Qv_ReducedPlanes *reduced, const Qv_Image *image, ULONG kind,
                            LONG x1, LONG y1, LONG x2, LONG y2);

// Display rows y1 ... y2 of the image shown at zoomedWidth x zoomedHeight,
// output pixels x1 ... x2 of each, into out (row y at out + (y - y1) x
// stride), in bands of rows on the worker pool. Without copies (reduced
// null or made without them) each row is what Qv_MakeImageDisplayLine
// gives; with them the copy the zoom reads is read instead of the image
// (the pixels above). 1, or 0 (nothing written) for what
// Qv_MakeImageDisplayLine refuses.
BOOL Qv_MakeImageDisplayRect(const Qv_Image *image, const Qv_ReducedPlanes *reduced, UBYTE *out,
                             ULONG stride, ULONG x1, ULONG x2, ULONG y1, ULONG y2,
                             ULONG zoomedWidth, ULONG zoomedHeight, BOOL smooth);

// A hook run on each display line of Qv_MakeImageDisplayPixels once it is
// made, before it is stored: fn(data, line, y) with the line of output row
// y (3 bytes a pixel, starting at x1). The view draws the selection's ants
// with it. It runs on pool threads, each row once, and may not take locks
// the caller holds.
struct Qv_DisplayLineHook {
  void (*fn)(void *data, UBYTE *line, ULONG y);
  void *data;
};

// The rectangle of Qv_MakeImageDisplayRect written as frame-buffer pixels
// (0x00RRGGBB words through the display transform, Qv_ImageRowToPixels):
// output pixel (x, y) is the word at out + (y - y1) x modulo + 4 (x - x1),
// the pixel Qv_MakeImageDisplayRect gives. hook may be null. A zoomed-out
// view with its words (above) copies them: the bands of rows it shows are
// made first where they are missing or stale, unless the rectangle is
// narrower than a quarter of the zoomed width (a small change is drawn from
// the planes). So reduced changes: the caller owns it as for a notice,
// under the redraw semaphore for a view.
BOOL Qv_MakeImageDisplayPixels(const Qv_Image *image, Qv_ReducedPlanes *reduced, UBYTE *out,
                               size_t modulo, ULONG x1, ULONG x2, ULONG y1, ULONG y2,
                               ULONG zoomedWidth, ULONG zoomedHeight, BOOL smooth,
                               const Qv_DisplayLineHook *hook);
