// Image scaling: plane scalers (nearest pixel and smooth, 8-bit and float),
// resizing an image record in place, and scaling one record into another.
//
// Plane scalers take row-pointer arrays (a plane of Qv_AllocImageData, or
// any rows) of the destination (dw x dh) and the source (sw x sh), the flags
// word and a progress display (may be null). They return 1, or 0 when the
// progress display asked to stop or their work tables could not be made.
//
// Smooth 8-bit scaling picks its method per axis:
//   wider or same, taller or same  interpolation in both axes (1/256 steps,
//                                  the nearer neighbour of each axis and the
//                                  diagonal one, each term shifted apart)
//   narrower,      taller or same  column averaging, row interpolation
//   wider or same, shorter         column interpolation, row averaging
//   narrower,      shorter         box averaging
// Averaging puts source column k into destination column k x dw / sw (rows
// the same way), so every source pixel, the last row and column included,
// counts towards exactly one destination pixel, whose value is the integer
// mean of its box. Float planes are always interpolated bilinearly (a float
// plane scaled to half size samples every second pixel).
#pragma once

#include "host/exec/types.h"

struct Qv_Image;
struct Qv_ProgressDisplay;

// Flags of Qv__ScaleImage and the scale requester.
enum : ULONG {
  QvScale_Smooth = 1,       // else nearest pixel
  QvScale_NotSmooth = 2,    // set by the requester when smooth is off
  QvScale_Layers = 4,       // scale the layers too
  QvScale_HideLayers = 8,   // requester only: hide the layers check box
  QvScale_Quiet = 16,       // no progress window, no out-of-memory message
  QvScale_Record = 32,      // record the step as a history action
};

// ---- planes ----------------------------------------------------------------

BOOL Qv__ScalePlane(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh, ULONG sw,
                    ULONG sh, ULONG flags, Qv_ProgressDisplay *progress);
BOOL Qv__ScalePlane32f(float *const *dest, float *const *source, ULONG dw, ULONG dh, ULONG sw,
                       ULONG sh, ULONG flags, Qv_ProgressDisplay *progress);
BOOL Qv__SmoothScalePlane(UBYTE *const *dest, UBYTE *const *source, ULONG dw, ULONG dh, ULONG sw,
                          ULONG sh, ULONG flags, Qv_ProgressDisplay *progress);
BOOL Qv__SmoothScaleRGB(UBYTE *const *destR, UBYTE *const *destG, UBYTE *const *destB,
                        UBYTE *const *sourceR, UBYTE *const *sourceG, UBYTE *const *sourceB,
                        ULONG dw, ULONG dh, ULONG sw, ULONG sh, ULONG flags,
                        Qv_ProgressDisplay *progress);
BOOL Qv__SmoothScalePlane32f(float *const *dest, float *const *source, ULONG dw, ULONG dh,
                             ULONG sw, ULONG sh, ULONG flags, Qv_ProgressDisplay *progress);
BOOL Qv__SmoothScaleRGB32f(float *const *destR, float *const *destG, float *const *destB,
                           float *const *sourceR, float *const *sourceG, float *const *sourceB,
                           ULONG dw, ULONG dh, ULONG sw, ULONG sh, ULONG flags,
                           Qv_ProgressDisplay *progress);

// ---- records ---------------------------------------------------------------

// Resizes the image to width x height (sizes below 1 become 1) through the
// size-change protocol of the record, smooth with QvScale_Smooth, its layers
// too with QvScale_Layers (each to its size times the image's ratio), then
// its inner layer. The layer's placement offset is scaled by the same ratio.
// 1 on success; 0 on failure, the image keeping its old size: a lack of
// memory is told to the user (unless quiet), a stop asked in a progress
// window (or by a break signal) is not.
BOOL Qv__ScaleImage(Qv_Image *image, ULONG width, ULONG height, ULONG flags);
// Scales source into destination (already allocated at its size) by depth:
// 8->8, 8->24 (grey into each plane), 24->8 (the green plane), 24->24, and
// 24->32 (smooth only: the green plane through the source's 8-bit-to-float
// table, then bilinear). No progress display. 1 on success; 0 for a null
// record or another pair.
BOOL Qv__ScaleImageToImage(Qv_Image *dest, Qv_Image *source, ULONG flags);
