// HDR assembly: merging one exposure of a scene into the running float
// result (the reference image), pixel by pixel and channel by channel.
//
// With v the exposure's linear value (1.0 the top of the 8-bit range) and a
// the reference's value:
//   w = 0.7278967263847732 x exp(-11.082527089448334 x (0.5 - v)^2)
//   w = w x v / threshold            when v < threshold (threshold > 0)
//   a = (1 - w) x a + w x (v x ratio)   stored as float
// where ratio = this exposure's value / the reference's (the values are
// proportional to the reciprocal of the exposure times), which brings v to
// the reference's exposure. Well exposed values (near 0.5) weigh 0.728,
// values at 0 or 1 weigh 0.0456, and values below the threshold fall
// linearly to a weight of 0 at black. Each exposure pulls the running value
// towards its own, so later exposures count more than earlier ones of the
// same weight.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

constexpr double QV_HDR_WEIGHT_PEAK = 0.7278967263847732;   // 1 / sqrt(1.887384862763418)
constexpr double QV_HDR_WEIGHT_WIDTH = 11.082527089448334;  // 2 x 5.541263544724167
constexpr double QV_HDR_WEIGHT_CENTRE = 0.5;

// The weight of a value (formula above); a negative value weighs 0.
double Qv__HDRWeight(double v, float threshold);

// Merges count float values into the accumulator row: eight at a time with
// AVX-512 or four with AVX2 where the processor has them, then two with
// SSE2, then one by one, all with the same bits.
void Qv__MergeHDRLine32f(float *acc, const float *values, ULONG count, double ratio,
                         float threshold);
// Chooses the widest form of the float line: 8, 4 or 2 values at a time,
// or 1 (the plain loop); a width the processor cannot run, or 0, gives its
// widest. Returns the width in force (tests compare the forms).
ULONG Qv__SetHDRMergeWidth(ULONG width);

// Merges count bytes, read through lut (256 floats: the exposure's
// 8-bit-to-float table), into the accumulator row. Weights are worked out
// once per byte value, not per pixel.
void Qv__MergeHDRLine8(float *acc, const UBYTE *values, ULONG count, double ratio,
                       float threshold, const float *lut);

// Merges the exposure (depth 24 or 96) into the reference (depth 96) over
// their common top-left area, in bands of rows on the worker pool: an 8-bit exposure through its 8-bit-to-float
// table, a float one directly. ratio = exposures[i] / exposures[0]. 1 when
// merged; 0 for a null record or another pair of depths.
BOOL Qv__MergeHDRExposure(Qv_Image *reference, Qv_Image *exposure, double ratio,
                          float threshold);

// The AVX2 blocks of the float line (hdr_avx2.cpp): threshold and inverse
// as the line works them out; returns the values done from the start.
ULONG Qv__MergeHDRBlocksAvx2(float *acc, const float *values, ULONG count, double ratio,
                             double threshold, double inverse);
// The same eight at a time with AVX-512 (hdr_avx512.cpp).
ULONG Qv__MergeHDRBlocksAvx512(float *acc, const float *values, ULONG count, double ratio,
                               double threshold, double inverse);
