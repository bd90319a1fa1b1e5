// Rast ports: the drawing context of a host window, and everything that
// draws through it: pens and draw modes, lines, rectangles, ellipses,
// hatched fills, pixel-array transfers, bitmaps, clip regions and text.
//
// All drawing is done in software into 32-bit frame buffers. A frame buffer
// is a `BitMap` of depth 32 whose pixels are 0x00RRGGBB words (the X11
// TrueColor order on a little-endian machine), rows `Modulo` bytes apart.
// Colours handed between widgets are 0x00BBGGRR words; they become frame
// buffer pixels only through Qv_ColorToPixel / Qv_PixelToColor.
//
// Pens: a pen with bit 25 set (QvPEN_Direct) is a direct colour whose low
// 24 bits are 0x00BBGGRR; any other pen is an index into the colour table
// of the rast port (the screen's table, Qv_HostColorTable() by default).
//
// Coordinates are window coordinates (frame included). Every drawing call
// is clipped to the frame buffer and to the clip rectangle installed with
// InstallClipRegion, and adds what it touched to the rast port's damage
// rectangle, which the windowing layer takes with Qv_TakeDamage and puts on
// the screen.
//
// A rast port is used by one thread at a time (the toolkit serialises
// drawing per window); fonts and the colour-matching transform may be
// shared between threads.
#pragma once

#include "host/exec/types.h"

struct Window;
struct Screen;
struct ColorMap;
struct TagItem;
struct TextExtent;
struct RastPort;
struct Qv_Font;

typedef UBYTE *PLANEPTR;

// ---------------------------------------------------------------------------
// Rectangles and regions

// Both corners inclusive.
struct Rectangle {
  WORD MinX, MinY, MaxX, MaxY;
};

struct RegionRectangle {
  RegionRectangle *Next, *Prev;
  Rectangle bounds;
};

// A region here is one clip rectangle: ClearRegion opens it to the whole
// coordinate range and every OrRectRegion narrows it.
struct Region {
  Rectangle bounds;
  struct RegionRectangle *RegionRectangle;  // only ever freed
};

// One per host window; InstallClipRegion receives it. The window's refresh
// state lives here: the toolkit sets the refresh rectangle before
// BeginRefresh (Qv_SetRefreshRectangle).
struct Layer {
  struct Window *Window;
  RastPort *rp;
  ULONG Refreshing;
  Rectangle RefreshRect;
};

// ---------------------------------------------------------------------------
// Bitmaps and frame buffers

struct BitMap {
  UWORD BytesPerRow;  // 4 x ceil(width / 32): bytes of one bit-plane row
  UWORD Rows;
  UBYTE Flags;
  UBYTE Depth;
  UWORD pad;
  PLANEPTR Planes[8];
  // Host additions: the width in pixels and, for chunky depths (16 and
  // more), the bytes between two rows of plane 0.
  ULONG Width;
  ULONG Modulo;
  // A window's frame buffer is read by its GUI thread while the window's
  // task draws into it: this std::recursive_mutex, when set, is held by
  // every drawing call while it writes pixels and by the GUI thread while it
  // puts them on the screen. NULL for plain bitmaps.
  void *PixelLock;
};

enum : ULONG {
  BMF_CLEAR = 1,  // AllocBitMap: zero the pixel memory
};
// Private flag of Qv_InitFrameBuffer: the pixel memory belongs to the caller.
enum : UBYTE { QvBMF_Foreign = 0x80 };

enum : ULONG {
  QvBMA_Height = 0,
  QvBMA_Depth = 4,
  QvBMA_Width = 8,
  QvBMA_Flags = 12,
};

BitMap *AllocBitMap(ULONG width, ULONG height, ULONG depth, ULONG flags, BitMap *friendBitMap);
void FreeBitMap(BitMap *bm);
ULONG GetBitMapAttr(const BitMap *bm, ULONG id);

// A 32-bit frame buffer of width x height (pixel memory zeroed), freed with
// FreeBitMap. NULL when the size is 0, too large (65535 at most each way)
// or memory fails. Drawing reaches its first 32768 columns and rows (rast
// port coordinates are 16-bit).
BitMap *Qv_AllocFrameBuffer(ULONG width, ULONG height);
// Makes `bm` a 32-bit frame buffer over pixel memory the caller owns (for
// example a shared-memory image). FreeBitMap must not be called on it.
void Qv_InitFrameBuffer(BitMap *bm, void *pixels, ULONG width, ULONG height, ULONG modulo);
// The first pixel of row y of a 32-bit frame buffer.
inline ULONG *Qv_FrameBufferRow(const BitMap *bm, LONG y) {
  return reinterpret_cast<ULONG *>(bm->Planes[0] + static_cast<size_t>(y) * bm->Modulo);
}

// The bitmap-information header of a device-independent bitmap and its 256
// colour slots (blue, green, red, 0 each: a 0x00RRGGBB word).
struct QvBitMapInfoHeader {
  ULONG biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows stored top row first
  UWORD biPlanes;
  UWORD biBitCount;
  ULONG biCompression;
  ULONG biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  ULONG biClrUsed;
  ULONG biClrImportant;
};
struct QvBitMapInfo {
  QvBitMapInfoHeader bmiHeader;
  ULONG bmiColors[256];
};
QvBitMapInfo *alloc_bitmapinfo(const BitMap *bm);
void free_bitmapinfo(QvBitMapInfo *info);

// Bit planes to one byte per pixel, bit k of each byte from plane k.
void planar_to_chunky(const UBYTE *planes, UBYTE *chunky, ULONG bytesPerRow, ULONG rows, ULONG depth,
                      ULONG planeBytesPerRow, ULONG chunkyBytesPerRow);

// Copies width x height pixels at (srcX, srcY) of a bitmap to (x, y) of the
// rast port. Depths 1 to 8 go through `palette` (256 0x00BBGGRR colours;
// NULL: the rast port's colour table); depth 24 is blue, green, red bytes;
// depth 32 is 0x00RRGGBB words. Returns the number of pixels written.
ULONG Qv_BltBitMapRastPort(const BitMap *src, LONG srcX, LONG srcY, RastPort *rp, LONG x, LONG y,
                           LONG width, LONG height, const ULONG *palette);

// ---------------------------------------------------------------------------
// The rast port

enum : ULONG {
  JAM1 = 0,        // text without background
  JAM2 = 1,        // text on the background pen
  COMPLEMENT = 2,  // invert
};

enum : ULONG { QvPEN_Direct = 0x02000000 };

// Called by Qv_FlushRastPort when the rast port has damage to put on the
// screen; installed by the windowing layer.
typedef void (*Qv_FlushHook)(RastPort *rp);

struct RastPort {
  struct Layer *Layer;
  ULONG FgPen;
  ULONG BgPen;
  UBYTE DrawMode;
  WORD cp_x, cp_y;  // pen position
  UWORD TxHeight;   // height of one space in the text font
  struct Window *Window;  // owning window
  // In place of the device context: the frame buffer drawn into.
  struct BitMap *BitMap;
  Qv_Font *Font;      // the 90-degree font; NULL: Qv_DefaultRotatedFont()
  Qv_Font *TextFont;  // font of the text calls; NULL: Qv_DefaultFont()
  const ULONG *ColorTable;  // 256 0x00BBGGRR colours; NULL: Qv_HostColorTable()
  // Clip rectangle of the frame buffer, exclusive maxima; only when Clipped.
  LONG ClipMinX, ClipMinY, ClipMaxX, ClipMaxY;
  UBYTE Clipped;
  UBYTE Damaged;
  Rectangle Damage;  // union of everything drawn since the last take
  Qv_FlushHook Flush;
  void *UserData;  // free for the windowing layer
};

// Draw mode 1, pens 0 (foreground) and 0 (background), everything else zero.
void InitRastPort(RastPort *rp);

void SetAPen(RastPort *rp, ULONG pen);
void SetBPen(RastPort *rp, ULONG pen);
void SetDrMd(RastPort *rp, ULONG mode);
void SetABPenDrMd(RastPort *rp, ULONG aPen, ULONG bPen, ULONG mode);
ULONG GetDrMd(const RastPort *rp);
void Move(RastPort *rp, WORD x, WORD y);

LONG ObtainBestPenA(ColorMap *cm, ULONG red, ULONG green, ULONG blue, const TagItem *tags);
template <class... Tags>
LONG ObtainBestPen(ColorMap *cm, ULONG red, ULONG green, ULONG blue, Tags... tags) {
  auto words = Qv_Words(tags...);
  (void)words;  // the tags are not read
  return ObtainBestPenA(cm, red, green, blue, nullptr);
}
void ReleasePen(ColorMap *cm, ULONG pen);
// Red, green and blue of one pen of the screen's colour table, each in the
// top byte of a 32-bit word.
void GetRGB32(ColorMap *cm, ULONG pen, ULONG count, ULONG *table);

// The process-wide colour table (256 0x00BBGGRR colours): pen 0 the button
// face, 1 black, 2 white, 3 0x643C3C, the rest 0. The screen fills in its
// own colours here.
ULONG *Qv_HostColorTable();

// The one place where colours become frame-buffer pixels and back.
constexpr ULONG Qv_ColorToPixel(ULONG bbggrr) {
  return ((bbggrr & 0xFF) << 16) | (bbggrr & 0xFF00) | ((bbggrr >> 16) & 0xFF);
}
constexpr ULONG Qv_PixelToColor(ULONG rrggbb) { return Qv_ColorToPixel(rrggbb); }
// The 0x00BBGGRR colour of a pen on this rast port.
ULONG Qv_PenColor(const RastPort *rp, ULONG pen);

// The union of everything drawn since the last take; FALSE when nothing was.
BOOL Qv_TakeDamage(RastPort *rp, Rectangle *damage);
// Hands pending damage to the rast port's flush hook.
void Qv_FlushRastPort(RastPort *rp);

// ---------------------------------------------------------------------------
// Filling and pixels

// Corners in any order, both included; the complement mode inverts.
void RectFill(RastPort *rp, WORD x1, WORD y1, WORD x2, WORD y2);
ULONG FillPixelArray(RastPort *rp, WORD x, WORD y, WORD width, WORD height, ULONG colour);
void Qv_FillHatchedRectangle(RastPort *rp, WORD x1, WORD y1, WORD x2, WORD y2);
void WritePixel(RastPort *rp, WORD x, WORD y);
ULONG ReadRGBPixel(RastPort *rp, WORD x, WORD y);

enum : ULONG {
  QvPIXFMT_BGR24 = 0,
  QvPIXFMT_BGRX32 = 1,
  QvPIXFMT_BGRA32 = 2,
  QvPIXFMT_LUT8 = 3,
};
// Rows are srcBytesPerRow apart in every format and stored top row first.
// ScalePixelArray scales by nearest neighbour.
void WritePixelArray(const void *pixels, WORD srcX, WORD srcY, UWORD srcBytesPerRow, RastPort *rp, WORD x,
                     WORD y, WORD width, WORD height, ULONG format);
void ScalePixelArray(const void *pixels, WORD srcWidth, WORD srcHeight, UWORD srcBytesPerRow, RastPort *rp,
                     WORD x, WORD y, WORD width, WORD height, ULONG format);

// Packed blue, green, red pixels (3 bytes each) as frame-buffer pixels,
// passed through the display transform as WritePixelArray passes them:
// the row form of a BGR24 pixel-array write, for code that writes image
// rows into a frame buffer it holds with Qv_LockDirectPixels. Safe to call
// from several threads at once.
void Qv_ImageRowToPixels(const UBYTE *bgr, ULONG *out, ULONG count);

// Direct writing of image pixels into a rast port's 32-bit frame buffer,
// for a caller that makes the rows itself (on several threads) instead of
// handing a finished buffer to WritePixelArray. Qv_LockDirectPixels takes
// the frame buffer's pixel lock and clips the box x, y, width x height to
// the rast port; pixel (px, py) of the clipped box, x0 <= px < x1 and
// y0 <= py < y1, is the word at base + py x modulo + 4 px. 0 (nothing
// held) when the rast port has no 32-bit frame buffer or nothing of the box
// is left. Qv_UnlockDirectPixels adds the clipped box to the damage and
// releases the lock. Only the thread that locked unlocks; while the lock
// is held, helpers of that thread (the worker pool) may write rows of the
// box, and the caller's thread waits for them before it unlocks.
struct Qv_DirectPixels {
  UBYTE *base = nullptr;
  size_t modulo = 0;
  LONG x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  RastPort *rp = nullptr;
  void *held = nullptr;  // the pixel lock while held
};
BOOL Qv_LockDirectPixels(RastPort *rp, LONG x, LONG y, LONG width, LONG height, Qv_DirectPixels *direct);
void Qv_UnlockDirectPixels(Qv_DirectPixels *direct);

// ---------------------------------------------------------------------------
// Lines and ellipses

// A horizontal or vertical line includes both end points (it is a RectFill
// in the pen, which becomes the foreground pen, so the complement mode
// inverts it); a diagonal line stops before its end point and, in the
// complement mode, is combined with the screen as NOT (pen XOR pixel).
// Draw runs from the pen position in the foreground pen and moves the pen.
void Draw(RastPort *rp, WORD x, WORD y);
void DrawLine(RastPort *rp, WORD x1, WORD y1, WORD x2, WORD y2, ULONG pen);
// Four quarters of segments; the left half lies one pixel lower than the
// right half. Radii are taken as absolute values.
void DrawEllipse(RastPort *rp, WORD cx, WORD cy, WORD rx, WORD ry);
// Filled ellipse in the foreground pen, outline included (the outline is
// drawn in the foreground pen as well).
void Qv_FillEllipseRP(RastPort *rp, WORD cx, WORD cy, WORD rx, WORD ry);

// ---------------------------------------------------------------------------
// Regions and clipping

Region *NewRegion();
void ClearRegion(Region *region);
LONG OrRectRegion(Region *region, const Rectangle *rect);
void DisposeRegion(Region *region);
// Clips the layer's rast port: a region's bounds clip from MinX, MinY up to
// but not including MaxX, MaxY, narrowed to the refresh rectangle while the
// window refreshes and intersected with the clip already in force; NULL
// removes the clip (or makes it the refresh rectangle while refreshing).
// Always returns NULL.
Region *InstallClipRegion(Layer *layer, Region *region);
// Sets the refresh rectangle used while the layer's window refreshes.
void Qv_SetRefreshRectangle(Layer *layer, const Rectangle *rect);
void Qv_BeginLayerRefresh(Layer *layer);
void Qv_EndLayerRefresh(Layer *layer);
// Clips a rast port directly to [minX, maxX) x [minY, maxY), or not at all.
void Qv_SetClipRect(RastPort *rp, LONG minX, LONG minY, LONG maxX, LONG maxY);
void Qv_ClearClipRect(RastPort *rp);

// ---------------------------------------------------------------------------
// Text

// A FreeType face at one pixel size, horizontal or turned by 90 degrees
// (running upwards). Shared between threads; its glyph cache is locked.
Qv_Font *Qv_OpenFontFile(const char *path, ULONG pixelSize, BOOL rotated);
// The font fontconfig matches for the family name ("DejaVu Sans" when NULL).
Qv_Font *Qv_OpenFontFamily(const char *family, ULONG pixelSize, BOOL rotated);
void Qv_CloseFont(Qv_Font *font);
// The file fontconfig matches for the family name ("DejaVu Sans" when
// NULL), copied to `out`; FALSE when there is none or it does not fit.
BOOL Qv_FindFontFile(const char *family, char *out, ULONG size);
// The default font's file as a previous run found it: taken instead of
// asking fontconfig (whose set-up reads dozens of files) when it is called
// before the default fonts are first used and the file opens as a font.
void Qv_SetKnownDefaultFontFile(const char *path);
// The default GUI font, DejaVu Sans at 12 pixels, opened on first use and
// kept for the life of the program; NULL when no font can be found.
Qv_Font *Qv_DefaultFont();
// The default font turned by 90 degrees.
Qv_Font *Qv_DefaultRotatedFont();

struct Qv_FontMetrics {
  LONG Ascent;   // pixels above the baseline
  LONG Descent;  // pixels below the baseline
  LONG Height;   // Ascent + Descent: the height of a text cell
};
void Qv_GetFontMetrics(const Qv_Font *font, Qv_FontMetrics *metrics);
BOOL Qv_IsFontRotated(const Qv_Font *font);
// Decodes the character at text[i] (i < length) and steps i past it. A
// byte that starts no valid UTF-8 sequence (or a cut one) stands for the
// Latin-1 character of its value, so no text is ever refused.
ULONG Qv_NextCodepoint(const char *text, size_t length, size_t &i);
// Width of the text in the font (texts are UTF-8).
LONG Qv_FontTextLength(Qv_Font *font, const char *text, ULONG length);

// The pen position is the top-left corner of the text cell (a cell is the
// font's height high and the text's width wide). Draw mode 1 fills the cell
// with the background pen first; every mode then blends the glyphs in the
// foreground pen. Nothing is drawn outside the cell. Afterwards the pen
// position has moved along the text by its width (upwards for a turned
// font, whose cell is the transposed one, above the pen position).
void Text(RastPort *rp, const char *text, UWORD length);
WORD TextLength(RastPort *rp, const char *text, UWORD length);
ULONG TextFit(RastPort *rp, const char *text, UWORD length, TextExtent *extent, TextExtent *constraint,
              WORD direction, UWORD width, UWORD height);
void SetFont(RastPort *rp, void *font);
// Makes `font` the rast port's text font and sets the text height from it.
void Qv_SetRastPortFont(RastPort *rp, Qv_Font *font);

// ---------------------------------------------------------------------------
// Colour matching of image pixels put on the screen

// Image pixels written by WritePixelArray and ScalePixelArray pass through
// the display transform: from sRGB to the display profile when one is set,
// untouched otherwise. The application shell hands its set-up over with
// Qv_ApplyColourSetup; Qv_SetColorMatching(FALSE) switches matching off.
BOOL Qv_SetDisplayProfile(const void *icc, ULONG size);
BOOL Qv_SetDisplayProfileFile(const char *path);
void Qv_ClearDisplayProfile();
void Qv_SetColorMatching(BOOL enabled);
BOOL Qv_ColorMatchingActive();
// Transforms `count` 0x00RRGGBB pixels in place to the display.
void Qv_ColorMatchPixels(ULONG *pixels, ULONG count);

// The user's colour-management set-up: the flags word (bit 0 matching off,
// bit 1 proofing on) and the monitor, printer and proofing-target profile
// files, each empty for none. An empty monitor profile means an sRGB
// monitor; proofing without a target profile is no proofing.
enum : ULONG { QvICM_Off = 1, QvICM_Proofing = 2 };
struct Qv_ColourSetup {
  ULONG flags = 0;
  const char *monitor = "";
  const char *printer = "";
  const char *target = "";
};
// Builds the display transform (sRGB to the monitor, soft-proofed through
// the target when proofing is on) and the printer transform (sRGB to the
// printer) and puts them in place together, matching switched on or off by
// the flags. A profile that cannot be opened, or a monitor or printer
// profile that is not RGB, leaves everything as it was: FALSE, and
// `reason` (when given) says which file and why in a sentence for the user.
BOOL Qv_ApplyColourSetup(const Qv_ColourSetup &setup, char *reason, ULONG reasonSize);
// TRUE while page pixels are converted to a printer profile.
BOOL Qv_PrinterMatchingActive();
// Converts `count` packed R, G, B pixels in place from sRGB to the printer
// profile; untouched without one or with matching off.
void Qv_ColorMatchToPrinter(UBYTE *rgb, ULONG count);
