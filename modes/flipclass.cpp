// The flips' class part (flipclass.h).
#include "modes/flipclass.h"

#include "modes/modekit.h"
#include "modes/warpbands.h"
#include "modes/warpclass.h"

namespace qv::modes {

// Fetches the mirrored rectangle a flip reads before its bands run, then hands those rows to each
// band to copy back reversed. The fetch is given `kept`, which lives in the mode object, so the
// bands have to be finished before ReleaseFlip cleans it up.
bool PrepareFlip(Qv_Object *obj, Qv_ModePass &pass, bool vertical) {
  if (!pass.image || pass.image->width == 0 || pass.image->height == 0) return false;
  // The pass mirrored is the one rectangle its bands read.
  Qv_ModePass mirrored = pass;
  FlipSource(pass, vertical, &mirrored.x1, &mirrored.y1, &mirrored.x2, &mirrored.y2);
  if (!FetchFilterRows(mirrored, Reach{}, &SelfOf<FlipModeObject>(obj)->kept)) {
    // The rows go back on failure too, so the pass reflects this fetch.
    pass.rows = mirrored.rows;
    return false;
  }
  pass.rows = mirrored.rows;
  return true;
}

IPTR FlipBandCall(Qv_ModeBandMsg *msg, bool vertical) {
  const Qv_ModePass *pass = PassOf(*msg);
  if (!pass) return FinishBand(*msg, BandResult::Failed);
  return FinishBand(*msg, FlipBand(*msg, pass->rows, vertical));
}

bool SetUpFlip(Qv_Object *obj, struct TagItem *) {
  ReadsWholePicture(obj);
  return true;
}

void ReleaseFlip(Qv_Object *obj) { Qv_CleanupImageLock(&SelfOf<FlipModeObject>(obj)->kept); }

}  // namespace qv::modes
