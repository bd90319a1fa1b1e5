// The QuickDraw picture player of PICTQVIO: plays the opcodes of a version 1
// or 2 picture into three 8-bit planes that cover the picture frame. It keeps
// a small drawing state (pen, patterns, colours, clip rectangle, transfer
// mode), draws lines, rectangles and polygons with the pen, and copies
// bitmaps, indexed pixel maps and direct pixel maps (PackBits-packed or
// not). Text, ovals, round rectangles, arcs, regions and comments are read
// over and leave no mark.
//
// The player works on the picture's bytes in memory and checks every
// opcode's length against what is left before it reads it. All its scratch
// state belongs to one player, so loads may run at once.
//
// A picture names coordinates anywhere in a 16-bit plane but shows only its
// frame: every drawing is clipped to the frame before it touches a pixel,
// and pen dots that follow each other along a row or a column are drawn as
// one run, so a picture's work grows with its frame's area and its opcodes,
// not with the coordinates they name. The work is counted (a unit is about a
// pixel drawn); a picture that would take more than kWorkPerPixel units a
// pixel of its frame is refused as damaged before it takes seconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/exec/types.h"

namespace qvio::pict {

struct Rect {
  LONG top = 0, left = 0, bottom = 0, right = 0;
  LONG Width() const { return right - left; }
  LONG Height() const { return bottom - top; }
};

struct RGB {
  UBYTE r = 0, g = 0, b = 0;
  bool operator==(const RGB &o) const { return r == o.r && g == o.g && b == o.b; }
};

// What a play ends with.
enum class Outcome {
  End,         // the end opcode was reached
  NoMemory,    // a row or table could not be had
  Unsupported, // a pixel map of a kind not drawn, or a polygon too complex
  Truncated,   // the data ended before the end opcode
  TooMuchWork, // the opcodes would take far more work than the frame can show
};

// The work a picture may take: this many units for each pixel of its frame,
// and never less than kLeastWork (a tiny frame still plays a few hundred
// opcodes).
constexpr uint64_t kWorkPerPixel = 64;
constexpr uint64_t kLeastWork = uint64_t(1) << 18;

// Transfer mode number to the pixel it leaves: source combined with the
// current pixel (dst), by QuickDraw's modes (0 srcCopy .. 7 notSrcBic, 32
// blend .. 39 adMin; any other acts as srcCopy).
RGB Transfer(int mode, RGB source, RGB dst, RGB foreground, RGB background, RGB opColour);
// The pixel that `times` transfers of the same source leave, one after the
// other, without applying them one by one.
RGB TransferTimes(int mode, RGB source, RGB dst, RGB foreground, RGB background, RGB opColour, uint64_t times);

class Player {
 public:
  // data: the picture's bytes from the first opcode on; position: their
  // offset in the file (the parity of version 2 opcodes counts from it).
  Player(const UBYTE *data, size_t size, ULONG position, int version, const Rect &frame);

  Outcome Play();
  // Hands over a plane (frame width x frame height, row after row; white
  // where nothing was drawn).
  std::vector<UBYTE> TakePlane(int channel) { return std::move(planes_[channel]); }
  // The units of work the play took.
  uint64_t Work() const { return work_; }

 private:
  struct Copy;
  struct Crossings;
  struct Effect {
    enum Kind { Sets, Leaves, Flips, Varies } kind;
    RGB colour;  // what Sets sets
  };

  // Reading.
  bool Need(size_t n);
  bool Skip(size_t n);
  bool U8(ULONG *v);
  bool U16(ULONG *v);
  bool S16(LONG *v);
  bool U32(ULONG *v);
  bool ReadRect(Rect *r);
  bool ReadPoint(LONG *h, LONG *v);
  bool ReadColour(RGB *c);
  bool ReadPattern(UBYTE *cells);
  bool SkipSized16();  // a 16-bit size counting itself, then the rest
  bool SkipLength16();
  bool SkipLength32();

  bool Opcode(ULONG op);
  bool TableOpcode(ULONG op);
  bool Text(ULONG op);
  bool PixelPattern();
  bool Polygon();
  bool BitCopy(bool withRegion);
  bool DirectCopy();
  bool PixelMapHead(Rect *bounds, ULONG *pixelSize, ULONG *components, bool check);
  bool ColourTable(RGB *table);
  bool Rows(const Copy &copy);
  void CopyRow(const Copy &copy, LONG y, const UBYTE *row);

  // Drawing.
  bool Charge(uint64_t units);
  RGB PixelAt(size_t index) const;
  void Put(size_t index, RGB c);
  Effect PenEffect(RGB source) const;
  void Stamp(LONG h, LONG v, LONG width, LONG height, LONG count, bool down);
  void PenDot(LONG h, LONG v) { PenRun(h, v, 1, false); }
  void PenRun(LONG h, LONG v, LONG count, bool down) { Stamp(h, v, penWidth_, penHeight_, count, down); }
  void PenLine(LONG h0, LONG v0, LONG h1, LONG v1);
  void PenFrame(const Rect &r);
  void Paint(const Rect &r) { Stamp(r.left, r.top, r.Width(), r.Height(), 1, false); }
  bool TraceEdge(LONG h0, LONG v0, LONG h1, LONG v1, Crossings *crossings);
  void FillSpans(Crossings *crossings);

  const UBYTE *data_;
  size_t size_, at_ = 0;
  ULONG position_;
  int version_;
  Rect frame_;
  LONG frameWidth_, frameHeight_;
  std::vector<UBYTE> planes_[3];
  Outcome outcome_ = Outcome::End;
  bool running_ = true;
  uint64_t work_ = 0, workLimit_;

  UBYTE penPattern_[64];
  RGB foreground_{0, 0, 0}, background_{255, 255, 255}, opColour_{0, 0, 0};
  Rect clip_, lastRect_;
  LONG penH_ = 0, penV_ = 0, penWidth_ = 1, penHeight_ = 1;
  int penMode_ = 0;
};

}  // namespace qvio::pict
