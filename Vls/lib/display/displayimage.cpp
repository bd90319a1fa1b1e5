// Display lines straight from an image record's image data planes, which
// hold the composite of its layers. The view redraw and printing read the
// composited rows this way; the makers themselves take plain rows.
#include <cstdint>

#include "Vls/lib/display/display.h"
#include "Vls/lib/record/image.h"

BOOL Qv_MakeImageDisplayLine(const Qv_Image *image, UBYTE *out, ULONG x1, ULONG x2, ULONG y,
                             ULONG zoomedWidth, ULONG zoomedHeight, BOOL smooth) {
  if (!image || !out || !image->width || !image->height || !zoomedWidth || !zoomedHeight)
    return 0;
  if (x1 > x2 || x2 >= zoomedWidth || y >= zoomedHeight) return 0;
  const ULONG width = image->width, height = image->height;
  const bool oneToOne = zoomedWidth == width && zoomedHeight == height;
  const ULONG row = static_cast<ULONG>(uint64_t(y) * height / zoomedHeight);
  const ULONG step = Qv_DisplayZoomStep(width, zoomedWidth);
  const ULONG n = x2 - x1 + 1;

  switch (image->depth) {
    case 8: {
      if (!image->data_single) return 0;
      const UBYTE *g = image->data_single[row];
      if (oneToOne)
        Qv_MakeRGBLine(g + x1, g + x1, g + x1, out, n);
      else
        Qv_MakeScaledGreyLine(out, g, x1, x2, step);
      return 1;
    }
    case 24: {
      if (!image->data_r || !image->data_g || !image->data_b) return 0;
      if (!oneToOne && smooth) {
        Qv_MakeSmoothScaledRGBLine(image->data_r, image->data_g, image->data_b, 0, out, x1, x2, y,
                                   width, height, zoomedWidth, zoomedHeight);
        return 1;
      }
      const UBYTE *r = image->data_r[row], *g = image->data_g[row], *b = image->data_b[row];
      if (oneToOne)
        Qv_MakeRGBLine(r + x1, g + x1, b + x1, out, n);
      else
        Qv_MakeScaledRGBLine(r, g, b, out, x1, x2, step);
      return 1;
    }
    case 32:
    case 96: {
      const bool grey = image->depth == 32;
      float **pr = grey ? image->fdata_single : image->fdata_r;
      float **pg = grey ? image->fdata_single : image->fdata_g;
      float **pb = grey ? image->fdata_single : image->fdata_b;
      if (!pr || !pg || !pb) return 0;
      // A grey float image goes through the colour makers, so that it gets
      // exposure and gamma.
      const float *r = pr[row], *g = pg[row], *b = pb[row];
      if (oneToOne)
        Qv_MakeRGBLine32f(r + x1, g + x1, b + x1, out, n, image->inv_gamma, image->exposure);
      else
        Qv_MakeScaledRGBLine32f(r, g, b, out, x1, x2, step, image->inv_gamma, image->exposure);
      return 1;
    }
    default:
      return 0;
  }
}
