// InspectionPlugin (class id 0x3E80013, superclass RootPlugin): what lies
// under the pointer in the active image - the pixel's colour in a colour
// box and its values on three pages (RGB, HSV, HTML). For a float image a
// group edits the image's display gamma and exposure. While open the panel
// is the image base's inspection panel, so the colour picker tool can
// bring it forward.
//
// | id       | name                    | arguments | effect; result                         |
// |----------|-------------------------|-----------|----------------------------------------|
// | 0x130064 | Qv_ImageCursorPosition  | x, y      | reads the pixel (clamped into the      |
// |          |                         |           | active image) out; 0                   |
// | 0x130078 | Qv_ToolDragging         | state     | kept; reads the last position again;   |
// |          |                         |           | the state                              |
// | 0x130082 | Qv_GetInspectionDragging| -         | the last dragging state                |
// | 0x13001E | Qv_SetActiveImage       | image     | the magnifier shows it at 600 %; shows |
// |          |                         |           | or hides the float group               |
// | 0x44001E | Qv_SetImageViewZoom     | percent   | the magnifier at 600 % while the image |
// |          |                         |           | is shown below 300 %, else at 100 %    |
// | 0x13008C | Qv_LayerEdited          | -         | the pixels changed: reads the last     |
// |          |                         |           | reported position again, draws; 0      |
// | 0x10154  | Qv_StoreChildObjects    | -         | 1: nothing is stored                   |
//
// Pointer reports come from the views' threads through the root image; the
// panel takes them on its own window's thread. The readout holds the
// image's shared lock while it reads the pixel.
//
// The magnifier is the panel's own ImageView in a scrolled group (no
// window of its own, so its zoom is told to nobody), scrolled so that the
// inspected pixel sits in its middle. The marker is an overlay drawn over
// the view's pixels after they are drawn: a black outline on the pixel's
// cell with a white one around it (at 100 %: black lines through the
// pixel's row and column, stopping short of it); a move first redraws the
// pixels under the old marker. Nothing is drawn inverted. When the float
// group shows and the window, grown down to hold it, would pass the
// screen's foot, the magnifier gives up that height instead (the window
// would otherwise be moved up over the panel above it).
#pragma once

#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/lib/record/image.h"
#include "host/exec/types.h"

constexpr ULONG Qv_InspectionPluginClassID = 0x3E80013;
constexpr ULONG Qv_GetInspectionDragging = 0x130082;

struct Qv_ImageView;

// The side of the magnifier's visible square, in pixels (its height while
// the float group shows may be less).
constexpr LONG Qv_InspectionMagnifierSide = 120;

// The magnifier's scrolled group and its view (for tests); 0 / null for
// another object.
ULONG Qv_GetInspectionMagnifierGroup(ULONG panel);
Qv_ImageView *Qv_GetInspectionMagnifierView(ULONG panel);

// What a pixel reads out as. Components outside 0..255 (float pixels out
// of 0..1) are clamped before the HSV readout and the colour box.
struct Qv_PixelReadout {
  char red[128], green[128], blue[128];
  char html[16];       // "#RRGGBB" for colour images; unchanged for others
  bool hasHtml;
  LONG r, g, b;        // 0..255
  LONG hue, saturation, value;
  ULONG colourBox;     // 0x00BBGGRR
};

// Reads pixel (x, y), clamped into the image, of an image the caller holds
// locked. Depths 8, 24 and 96; false (the readout untouched) for others.
bool Qv__ReadPixel(const Qv_Image *image, LONG x, LONG y, Qv_PixelReadout *out);
// Hue (0..359), saturation and value (0..255) of an 8-bit colour.
void Qv__HSVOfRGB(LONG r, LONG g, LONG b, LONG *hue, LONG *saturation, LONG *value);
// The exposure edit's value for an image exposure, and back.
float Qv__ExposureToEdit(float exposure);
float Qv__EditToExposure(float edit);
// The display gamma typed as text; 0 when it is unreadable or not above 0
// (such a gamma is refused).
float Qv__GammaFromText(const char *text);

// The panel's notifications (user data: the panel's handle).
void Qv__InspectionCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
