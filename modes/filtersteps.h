// The fixed-point steps of the directional filters: a step of about one
// pixel along an angle, in units of 1/1024 pixel, for the motion blurs and
// the multiple-vision copies (direction step) and for the reliefs (light
// step).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "host/exec/types.h"

namespace qv::modes {

// One step of a line at `angle` degrees (0 points down the image, 90 to
// the left): (floor(1025 cos t), floor(1025 sin t)) with t = angle + 90
// degrees, worked out in extended precision. The floor keeps the quirk that
// a cosine a hair below zero steps one pixel across the line.
struct Step {
  LONG dx, dy;
};

inline Step DirectionStep(LONG angle) {
  const long double t = (long double)(angle + 90) * 0.017453292519943295L;
  return {LONG(int16_t(std::floor(1025.0L * std::cos(t)))),
          LONG(int16_t(std::floor(1025.0L * std::sin(t))))};
}

// The same from a double angle in radians (the vision copies turn by a
// further 45 degrees in radians).
inline Step DirectionStepOfRadians(double t) {
  return {LONG(std::floor(1025.0 * std::cos(t))), LONG(std::floor(1025.0 * std::sin(t)))};
}

// The light step of the reliefs: 1025 cos and sin of angle + 90 degrees
// rounded up (`ceiling`) or down, and a component strictly between 512 and
// 1024 made 1024, so a diagonal light samples whole pixels.
inline Step LightStep(LONG angle, bool ceiling) {
  const double t = double(angle + 90) * 0.017453292519943295;
  auto round = [ceiling](double v) {
    LONG c = LONG(ceiling ? std::ceil(v) : std::floor(v));
    return c > 512 && c < 1024 ? 1024 : c;
  };
  return {round(std::cos(t) * 1025.0), round(std::sin(t) * 1025.0)};
}

// Offset k of a step: (k x component) >> 10, rounding toward minus infinity.
inline LONG StepOffset(LONG k, LONG component) { return LONG((int64_t(k) * component) >> 10); }

// The reach of n steps: (|n x component| >> 10) + 1.
inline LONG StepReach(LONG n, LONG component) {
  return LONG(std::llabs(int64_t(n) * component) >> 10) + 1;
}

}  // namespace qv::modes
