// Numbered image sequences: the frame number in a file name, the name of
// another frame, and the question that turns a loaded numbered file into a
// sequence.
//
// A frame number is the run of at least three decimal digits that ends
// right before the last '.' of the file's own name (the end of the name
// when it has no '.'): "shot0042.tif" is frame 42, "frame00007" frame 7,
// "shot42.tif" none. A run of more than 30 digits is refused: such a name
// has no frame number, and no other frame's name is made from it. Only the last part of a path is looked at, so a '.' or
// digits in a folder name never count.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

// The frame number of the name, or -1 (no run of three digits, or a number
// beyond 0x7FFFFFFF).
LONG Qv_GetFrameNumberFromFileName(CONST_STRPTR name);

// Writes into out (size bytes) the name with its digit run replaced by the
// frame, zero-padded to the run's length; a frame with more digits than the
// run is written whole, so the name grows. out may be name itself. A name
// without a digit run (or with a refused one) is copied unchanged. Returns
// the number of digits written, 0 when the name has no run, the run is
// refused, the frame is negative or out is too small (out then holds the
// unchanged name, cut to fit).
ULONG Qv_ChangeFileNameFrameNumber(CONST_STRPTR name, STRPTR out, ULONG size, LONG frame);

// Called by the loader after a file carrying a frame number was loaded
// (image->frame holds it): finds the first and last existing frames around
// it and asks whether to open the single image or the sequence; for the
// sequence, stores the chosen first_frame, last_frame and fps in the image.
// Nothing changes when the user cancels or keeps the single image.
void Qv__ImageSequenceRequester(Qv_Image *image);

// The first and last existing frames of the sequence around frame n of the
// image's file name (both n when no neighbour exists).
void Qv__FindSequenceRange(CONST_STRPTR path, LONG n, LONG *first, LONG *last);
