// RollBlurMode (class id 0xA58, superclass RootMode): a rotational blur.
// Every pixel becomes the mean of the pixels on the arc of its own circle
// round the centre, the arc spanning `amount` degrees centred on it.
//
// By default the arcs are walked on rasterised circles: every circle round
// the centre, radius 3 up to the reach R (the farthest picture corner's
// distance + 3), is drawn once by the midpoint rule into a list of points
// that starts at the top and runs clockwise, and every picture pixel keeps
// the circle it lies on and its place in that list (a pixel-map cell); the
// cache is made again only when the centre or the picture's size changes.
// Cells and point lists are 16-bit while the picture and the reach allow,
// 32-bit beyond. With `direct` set the arc's points are found with sine and
// cosine instead.
//
// The arc angle is quantised so that the arc at radius R is whole pixels:
// A = trunc(R amount) / R (radians). A pixel on circle r takes half =
// trunc(r A / 2) points either side: the two ends and every step-th point
// between (step 1 at quality 100, half at quality 1); points beyond the
// picture are left out, the mean is taken over the rest and the pixel.
// Pixels nearer the centre than radius 3 (1 pixel in the direct way) keep
// their values, as does every pixel at amount 0. Every depth.
//
// When the picture is resized the centre moves with it (to the same
// relative place); the fields follow on their window's thread.
//
// | id    | name               | argument | effect                              |
// |-------|--------------------|----------|-------------------------------------|
// | 0xA8A | Qv_SetRollAmount   | 0..100   | arc angle in degrees (10)           |
// | 0xA94 | Qv_GetRollAmount   | -        |                                     |
// | 0xA9E | Qv_SetRollQuality  | 1..100   | how many of the arc's points (100)  |
// | 0xAA8 | Qv_GetRollQuality  | -        |                                     |
// | 0xAB2 | Qv_SetRollCentreX  | column   | centre (the picture's middle)       |
// | 0xABC | Qv_GetRollCentreX  | -        |                                     |
// | 0xAC6 | Qv_SetRollCentreY  | row      |                                     |
// | 0xAD0 | Qv_GetRollCentreY  | -        |                                     |
// | 0xADA | Qv_CentreRoll      | -        | centre on the bound picture         |
// | 0xAF8 | Qv_SetRollDirect   | 0, 1     | arcs by sine and cosine (0)         |
// | 0xB02 | Qv_GetRollDirect   | -        |                                     |
#pragma once

#include <cstdint>
#include <vector>

#include "Qv/CatalogTexts.h"
#include "Qv/main.h"
#include "Qv/main_class.h"
#include "Vls/lib/compose/modeband.h"
#include "Vls/lib/record/imagelock.h"
#include "host/exec/types.h"
#include "modes/centrecontrols.h"
#include "modes/filterkit.h"
#include "modes/settings.h"

namespace qv::modes {
// The roll blur draws every circle out to the farthest corner, so its
// centre stays within 65536 pixels of the picture's origin.
constexpr LONG kRollCentreLimit = 1 << 16;
}  // namespace qv::modes

#define QV_ROLLBLURMODE_METHODS(M, A)                                                          \
  QV_MODE_SETTING(A, Qv_SetRollCentreX, 0xAB2, Qv_GetRollCentreX, 0xABC, Qv_FormatLong,         \
                  -qv::modes::kRollCentreLimit, qv::modes::kRollCentreLimit, 0, QvSettingField, \
                  kTextXOrigin)                                                             \
  QV_MODE_SETTING(A, Qv_SetRollCentreY, 0xAC6, Qv_GetRollCentreY, 0xAD0, Qv_FormatLong,         \
                  -qv::modes::kRollCentreLimit, qv::modes::kRollCentreLimit, 0, QvSettingField, \
                  kTextYOrigin)                                                            \
  M(Qv_CentreRoll, 0xADA)                                                                      \
  QV_MODE_SETTING(A, Qv_SetRollAmount, 0xA8A, Qv_GetRollAmount, 0xA94, Qv_FormatLong, 0, 100,   \
                  10, QvSettingSlider, kTextAmount)                                          \
  QV_MODE_SETTING(A, Qv_SetRollQuality, 0xA9E, Qv_GetRollQuality, 0xAA8, Qv_FormatLong, 1, 100, \
                  100, QvSettingSlider, kTextQuality)                                        \
  QV_MODE_SETTING(A, Qv_SetRollDirect, 0xAF8, Qv_GetRollDirect, 0xB02, Qv_FormatLong, 0, 1, 0,  \
                  QvSettingCheck, kTextHigh)
QV_DECLARE_METHODS(QV_ROLLBLURMODE_METHODS);
QV_METHOD_TABLE(Qv_RollBlurModeMethods, 0, QV_ROLLBLURMODE_METHODS);
QV_MODE_SETTINGS(Qv_RollBlurModeSettings, QV_ROLLBLURMODE_METHODS);

namespace qv::modes {

// The reach round a centre: the farthest picture corner's distance + 3.
LONG RollReach(LONG cx, LONG cy, LONG w, LONG h);

// The circles of one centre over a w x h picture and the pixel map.
class RollCircles {
 public:
  // Draws the circles; false when the memory cannot be had (the cache is
  // then empty). `wide`: 32-bit cells and points even where 16 bits hold.
  bool Build(LONG cx, LONG cy, LONG w, LONG h, bool wide = false);
  bool BuiltFor(LONG cx, LONG cy, LONG w, LONG h) const {
    return built_ && cx == cx_ && cy == cy_ && w == w_ && h == h_;
  }
  void Clear();
  LONG Reach() const { return reach_; }
  bool Wide() const { return wide_; }
  // The number of points of circle r (0 for r < 3 and for circles that
  // cannot touch the picture).
  LONG Count(LONG r) const;
  // Point i of circle r; false when it lies beyond the picture.
  bool Point(LONG r, LONG i, LONG *x, LONG *y) const;
  // The circle of pixel (x, y) and its place on it; r = 0: none.
  void Cell(LONG x, LONG y, LONG *r, LONG *i) const;

  // Circle r's kept points for a walk along it: point i of the circle is
  // kept place (i - first) mod count, and places below `kept` hold (x, y)
  // pairs of 16 or 32 bits, all ones beyond the picture. Per kept place,
  // the pixels whose cell it is: kOwnsLeft, kOwnsPoint, kOwnsRight.
  struct Circle {
    const void *points;
    const UBYTE *owners;
    LONG count, first, kept;
  };
  static constexpr UBYTE kOwnsLeft = 1, kOwnsPoint = 2, kOwnsRight = 4;
  // Whether a place's owner bits take the pixel d (-1, 0, 1) from its point.
  static constexpr bool Owns(UBYTE owners, LONG d) { return owners & (kOwnsLeft << (d + 1)); }
  Circle CircleOf(LONG r) const;
  // The kept places of circles r0 .. r1 together.
  uint64_t Places(LONG r0, LONG r1) const;
  // The pixels on no circle, as (x, y) pairs.
  const std::vector<LONG> &Strays() const { return strays_; }

 private:
  template <class C>
  bool Draw();

  bool built_ = false, wide_ = false;
  LONG cx_ = 0, cy_ = 0, w_ = 0, h_ = 0, reach_ = 0;
  LONG first_ = 3;  // the smallest circle that can touch the picture
  // Per circle r: where its kept points begin in the lists (R + 2 entries,
  // the last the end), how many points it has, and the first point kept.
  std::vector<uint64_t> start_;
  std::vector<ULONG> count_, first_entry_;
  std::vector<UWORD> cells16_, points16_;
  std::vector<ULONG> cells32_, points32_;
  std::vector<UBYTE> owners_;
  std::vector<LONG> strays_;
};

struct RollBlur {
  const RollCircles *circles;  // null: the direct way
  LONG cx, cy, amount, quality, reach;
};
// The band; it reads the whole picture.
BandResult RollBlurBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const RollBlur &p);

}  // namespace qv::modes

ULONG Qv_InitRollBlurModeClass(Qv_GlobalData *gd);
void Qv_CleanupRollBlurModeClass();
