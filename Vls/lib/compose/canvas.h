// Canvas geometry of a record: a new canvas (crop or added space), rotation
// by any angle and whole-pixel shear. Each works inside one size change of
// the record (Qv_BeginNewImageSize ... Qv_EndNewImageSize, which holds the
// record's exclusive lock meanwhile) and reads the committed pixels the size
// change keeps in the undo slots; 8-bit and float records, grey and colour,
// take the same path (one algorithm over the channel type).
//
// Failure: when the new size cannot be begun or committed, the size change
// is abandoned (Qv_AbortNewImageSize), so the record keeps its old size and
// pixels and composites as before, and the call answers 0.
//
// Locks: the record's own exclusive lock during its size change. A crop
// handles the layers one after another afterwards, each under its own; a
// turn turns them while its owner's size change still holds the owner's
// lock (owner before layers), and ends them all together. The caller holds
// no lock of the record.
#pragma once

#include "host/exec/types.h"

struct Qv_Image;

// Gives the record a canvas of width x height whose top-left corner is
// (x, y) in the old canvas (negative values add space on the left and top).
// A non-zero colour (0x00BBGGRR) fills the added borders. Paint layers of
// an image get the same canvas (without colour); other layers keep their
// pixels and move by (-x, -y). 1 on success, 0 on failure.
ULONG Qv__CropImage(Qv_Image *image, LONG x, LONG y, LONG width, LONG height, ULONG colour);

// Flags of Qv__RotateImage.
enum : ULONG {
  QvRotate_Smooth = 1,       // 4 x 4 supersampling; the canvas grows by 2 pixels each way
  QvRotate_Layers = 4,       // every layer of the image turns by the same angle
  QvRotate_NoProgress = 16,  // no progress window
};

// Turns the record by angle (hundredths of a degree; positive turns the
// picture counter-clockwise as shown) on a canvas enlarged to hold the
// turned rectangle. Quarter and half turns move pixels exactly; other
// angles sample the nearest pixel or, smooth, average 16 samples. An image
// layer's inner image turns with it. With QvRotate_Layers the layers turn
// too, all of them or none: a stop in a progress window, or a lack of
// memory anywhere, leaves every record as it was. 1 on success; 0 on a
// stop (said nothing of) or a failure (told to the user, unless
// QvRotate_NoProgress).
ULONG Qv__RotateImage(Qv_Image *image, LONG angle, ULONG flags);

// Shears the record by whole pixels: the canvas becomes
// (width + |dx|) x (height + |dy|); rows shift sideways by up to dx and
// columns vertically by up to dy. Every depth keeps its pixels. 1 on
// success (also for dx = dy = 0), 0 when the size change fails.
ULONG Qv__ShearImage(Qv_Image *image, LONG dx, LONG dy);

// The canvas of a rotation: size and origin in the turned frame, and the
// fixed-point turn (10 fraction bits) that maps destination pixels to
// source pixels. Exposed for the tests and the transform tools' outlines.
struct Qv_RotationGeometry {
  LONG p = 1024, q = 0;     // cos and sin of the angle, x 1024
  LONG cx = 0, cy = 0;      // centre of the source
  LONG origin_x = 0, origin_y = 0;
  LONG width = 0, height = 0;
  LONG quarter = -1;        // 0: angle 0, 1: 90, 2: 180, 3: -90 (exact moves); -1 other
};
Qv_RotationGeometry Qv_RotationGeometryOf(LONG width, LONG height, LONG angle, bool smooth);
