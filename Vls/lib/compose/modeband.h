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
  IPTR unused2, unused3;       // 2, 3
  UBYTE **out_r, **out_g, **out_b;  // 4-6: 8-bit colour output rows
  UBYTE **out_single;          // 7: 8-bit single-channel output rows
  IPTR unused8[4];             // 8-11
  float **fout_r, **fout_g, **fout_b;  // 12-14: float colour output rows
  float **fout_single;         // 15: float single-channel output rows
};
static_assert(sizeof(Qv_ModeBandMsg) == 16 * sizeof(IPTR),
              "the message doubles as the method's argument words");

// The message as the argument words of Qv_ProcessModeBand, and back.
inline IPTR *Qv_ModeBandWords(Qv_ModeBandMsg *msg) { return reinterpret_cast<IPTR *>(msg); }
inline Qv_ModeBandMsg *Qv_ModeBandFromWords(IPTR *words) {
  return reinterpret_cast<Qv_ModeBandMsg *>(words);
}

// Rub-through operator a mode hands to the rub-through lines: called once
// per pixel with the three sampled values and the three values below, it
// replaces the sampled values in place. For 8-bit destinations the sampled
// values are LONG (0..255) and the below values UBYTE; for float ones both
// are float (the below values as their 32-bit patterns). The return value is
// not used.
typedef LONG (*Qv_RubThruOp)(void *r, void *g, void *b, const void *below_r,
                             const void *below_g, const void *below_b);
