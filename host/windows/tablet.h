// Pen-tablet input: pressure from a pen's pressure axis (XInput2 valuator
// "Abs Pressure"), scaled to 0..255 and posted as tablet samples:
// QvIDCMP_MouseMove messages with a QvTabletData whose tag list carries
// QvTABLETA_Pressure (pressure << 24). Without a pressure device input is
// mouse only.
#pragma once

#include "host/windows/idcmp.h"
#include "host/exec/types.h"

struct Window;

// The tablet flag: 1 when a pen with a pressure axis was found when the
// screen opened.
ULONG Qv_TabletPresent();
void Qv_SetTabletPresent(BOOL present);

// A raw axis value scaled to 0..255 over [minimum, maximum], clamped; an
// empty or inverted range gives 0.
LONG tablet_scale_pressure(double value, double minimum, double maximum);

// Posts a tablet sample for the window at (x, y) (window coordinates) with
// the scaled pressure and the device number, replacing a mouse move still
// queued; a sample whose position and pressure equal the last one posted
// to the window is dropped. Returns TRUE when a message was posted.
BOOL tablet_post_sample(Window *window, UWORD qualifier, WORD x, WORD y, LONG pressure, ULONG cursor);
