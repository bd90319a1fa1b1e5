// The contract between the compositing pipeline and the mode objects.
//
// A layer's mode object produces the layer's colour for one band of rows
// when sent Qv_ProcessModeBand with a Qv_ModeBandMsg as its argument words
// (Qv_DoMethodA(mode, Qv_ProcessModeBand, Qv_ModeBandWords(&msg))). The band
// lock (word 0) describes the band: image, layer, frame, the rectangle and
// the input rows of the image's depth, indexed by absolute row and column.
// The spare lock (word 1) has image, layer and frame preset for the mode's
// own Qv_GetImageDataBelowLayer requests. The mode writes its result for
// every pixel x1..x2 of rows y1..y2 into the output row arrays of the
// image's depth: entry y - y1, element x - x1.
//
// The message is sixteen words, one per argument word, so the same block is
// both the record and the method's argument array.
#pragma once

#include "host/exec/types.h"
#include "Vls/lib/record/imagelock.h"

struct Qv_Image;

// Methods of the base mode class RootMode (class word 0x12).
enum : ULONG {
  Qv_ProcessModeBand = 0x12000A,  // (Qv_ModeBandMsg words) -> 1; answered by every mode class
  Qv_GetModeFlags = 0x120014,     // () -> flag word
  Qv_GetModeBandCall = 0x120016,  // (Qv_ModePass *) -> 1 when the mode filled in its band call
  Qv_SetModeImage = 0x12001E,     // (Qv_Image *) -> 0: binds the mode to a layer or image
};

// Bits of Qv_GetModeFlags.
enum : ULONG {
  QvModeFlag_ReadsSecondary = 0x1,  // the mode reads the layer's secondary image
  // Qv_ProcessModeBand may be called for different bands of one composite
  // on several threads at once: the mode keeps what one call needs in the
  // message and its locks (each thread has its own) and reads only its
  // band's rows of the band lock. Without it the composites of layers
  // using the mode run on one thread.
  QvModeFlag_Parallel = 0x2,
  // The mode's pixels may come from anywhere in the picture below it (a
  // warp): a change of a layer below recomposites the whole image.
  QvModeFlag_ReadsWholePicture = 0x100,
};

// The clone painting mode and the offset getters the view reads.
enum : ULONG {
  QvClassID_CloneMode = 0x1B5A0000,
  Qv_GetCloneXOffset = 0x1B5A0014,  // () -> signed 32-bit x offset
  Qv_GetCloneYOffset = 0x1B5A0028,
};

struct Qv_ModeBandMsg {
  Qv_ImageLock *band;          // 0: the band and its input rows
  Qv_ImageLock *below;         // 1: spare lock for neighbourhood requests
  const struct Qv_ModePass *pass;  // 2: the pass the band belongs to, or 0
  IPTR unused3;                // 3
  UBYTE **out_r, **out_g, **out_b;  // 4-6: 8-bit colour output rows
  UBYTE **out_single;          // 7: 8-bit single-channel output rows
  IPTR unused8[4];             // 8-11
  float **fout_r, **fout_g, **fout_b;  // 12-14: float colour output rows
  float **fout_single;         // 15: float single-channel output rows
};
static_assert(sizeof(Qv_ModeBandMsg) == 16 * sizeof(IPTR),
              "the message doubles as the method's argument words");

// One pass of a compositor (or of whole-image application) over a layer
// that calls its mode. Before the bands are shared out the caller fills the
// first part and sends the mode Qv_GetModeBandCall once, on its own thread;
// a mode class that answers prepares what the whole pass reads (tables, one
// copy of the rows around the pass that it will look at, in `rows`) and
// names the function the bands then call directly, with the instance of the
// class part that answered. Every band's message points at the pass. The
// caller keeps the mode object from going away for the pass
// (Qv_LockObjectInstance) and ends it with Qv_EndModePass. A mode that does
// not answer is sent Qv_ProcessModeBand for every band.
struct Qv_ModeBandMsg;
typedef IPTR (*Qv_ModeBandFunc)(struct Qv_Object *part, Qv_ModeBandMsg *msg);

// Byte tables a mode may give an 8-bit pass: its result in each channel as
// a function of one byte of the pixel below, for every value of that byte.
// With them the compositor maps the pixels of an opaque layer in place by
// its coverage, the way its Paint line fills them (uncovered blocks left,
// covered ones mapped, only partial coverage mixed), instead of having the
// band function write a line that is mixed in afterwards. The band function
// still serves every other case and must give what the tables give.
enum : ULONG {
  QvModeTables_None = 0,
  QvModeTables_OwnChannel = 1,  // channel c's result from channel c's value below
  QvModeTables_Brightest = 2,   // every channel's result from the pixel's largest value below
};
struct Qv_ModeTables {
  ULONG key;  // QvModeTables_*
  UBYTE map[3][256];
};

// A mode's own end of a pass (Qv_ModePass.end).
typedef void (*Qv_ModePassEnd)(struct Qv_ModePass *pass);

struct Qv_ModePass {
  Qv_Image *image;            // the image composited
  Qv_Image *layer;            // the mode's layer (whole image: the current layer)
  ULONG frame;
  LONG x1, y1, x2, y2;        // the pass's rectangle, inclusive, image coordinates
  IPTR whole_image;           // non-zero: the input rows are the image's undo planes
  Qv_ModeBandFunc func;       // filled by the mode
  struct Qv_Object *part;     // filled by the mode: the instance func is given
  Qv_ImageLock rows;          // the mode's wider rows for the whole pass
  IPTR words[8];              // the mode's own: settings as the pass began
  Qv_ModeTables tables;       // filled by the mode, or key None
  // Set by a mode whose bands pass their input through (a depth it does
  // not handle): over an opaque layer the compositor leaves the pixels as
  // they are without calling it.
  IPTR unchanged;
  // Filled by a mode that lends the pass memory it keeps from pass to pass:
  // called as the pass ends, while the caller still holds the mode object,
  // before the rows are freed; it may take back what the rows hold. A caller
  // that does not hold the object clears it.
  Qv_ModePassEnd end;
};

// The mode's end of the pass, then frees what the pass's rows hold.
inline void Qv_EndModePass(Qv_ModePass *pass) {
  if (!pass) return;
  if (pass->end) pass->end(pass);
  pass->end = nullptr;
  Qv_CleanupImageLock(&pass->rows);
}

// The message as the argument words of Qv_ProcessModeBand, and back.
inline IPTR *Qv_ModeBandWords(Qv_ModeBandMsg *msg) { return reinterpret_cast<IPTR *>(msg); }
inline Qv_ModeBandMsg *Qv_ModeBandFromWords(IPTR *words) {
  return reinterpret_cast<Qv_ModeBandMsg *>(words);
}

// The band of a message as the rows of one channel type: the input rows of
// the band lock by absolute row (each from column 0), the output rows by the
// band's own row (each from column x1). The accessors take absolute rows
// and columns, so no pointer is formed before the start of an array.
template <class T>
struct Qv_BandView {
  Qv_Image *image = nullptr, *layer = nullptr;
  LONG x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  T **in[3] = {}, **in_single = nullptr;
  T **out[3] = {}, **out_single = nullptr;

  LONG Count() const { return x2 - x1 + 1; }
  // Input row y (absolute), element x is column x.
  const T *InRow(int c, LONG y) const { return in[c][y]; }
  const T *InSingle(LONG y) const { return in_single[y]; }
  // Output row y (absolute), element x - x1 is column x.
  T *OutRow(int c, LONG y) const { return out[c][y - y1]; }
  T *OutSingle(LONG y) const { return out_single[y - y1]; }
  bool HasColour() const {
    return in[0] && in[1] && in[2] && out[0] && out[1] && out[2];
  }
  bool HasSingle() const { return in_single && out_single; }
};

template <class T>
Qv_BandView<T> Qv_ViewOfBand(const Qv_ModeBandMsg &msg) {
  Qv_BandView<T> v;
  const Qv_ImageLock *b = msg.band;
  if (!b) return v;
  v.image = b->image, v.layer = b->layer;
  v.x1 = b->x1, v.y1 = b->y1, v.x2 = b->x2, v.y2 = b->y2;
  if constexpr (sizeof(T) == 1) {
    v.in[0] = b->rows_r, v.in[1] = b->rows_g, v.in[2] = b->rows_b, v.in_single = b->rows_single;
    v.out[0] = msg.out_r, v.out[1] = msg.out_g, v.out[2] = msg.out_b, v.out_single = msg.out_single;
  } else {
    v.in[0] = b->frows_r, v.in[1] = b->frows_g, v.in[2] = b->frows_b;
    v.in_single = b->frows_single;
    v.out[0] = msg.fout_r, v.out[1] = msg.fout_g, v.out[2] = msg.fout_b;
    v.out_single = msg.fout_single;
  }
  return v;
}

// Rub-through operator a mode hands to the rub-through lines: called once
// per pixel with the three sampled values and the three values below, it
// replaces the sampled values in place. For 8-bit destinations the sampled
// values are LONG (0..255) and the below values UBYTE; for float ones both
// are float (the below values as their 32-bit patterns). The return value is
// not used.
typedef LONG (*Qv_RubThruOp)(void *r, void *g, void *b, const void *below_r,
                             const void *below_g, const void *below_b);
