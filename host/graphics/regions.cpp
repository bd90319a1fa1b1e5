// One-rectangle regions and clipping a window's drawing to them.
#include <cstdlib>

#include "host/graphics/rastport.h"
#include "host/graphics/rastport_internal.h"

Region *NewRegion() { return static_cast<Region *>(std::calloc(1, sizeof(Region))); }

void ClearRegion(Region *region) {
  if (region) region->bounds = Rectangle{0, 0, 32767, 32767};
}

LONG OrRectRegion(Region *region, const Rectangle *rect) {
  if (!region || !rect) return 0;
  Rectangle &b = region->bounds;
  b.MinX = std::max(b.MinX, rect->MinX);
  b.MinY = std::max(b.MinY, rect->MinY);
  b.MaxX = std::min(b.MaxX, rect->MaxX);
  b.MaxY = std::min(b.MaxY, rect->MaxY);
  return 1;
}

void DisposeRegion(Region *region) {
  if (!region) return;
  for (RegionRectangle *r = region->RegionRectangle; r;) {
    RegionRectangle *next = r->Next;
    std::free(r);
    r = next;
  }
  std::free(region);
}

void Qv_SetClipRect(RastPort *rp, LONG minX, LONG minY, LONG maxX, LONG maxY) {
  rp->ClipMinX = minX;
  rp->ClipMinY = minY;
  rp->ClipMaxX = maxX;
  rp->ClipMaxY = maxY;
  rp->Clipped = 1;
}

void Qv_ClearClipRect(RastPort *rp) { rp->Clipped = 0; }

void Qv_SetRefreshRectangle(Layer *layer, const Rectangle *rect) {
  if (layer && rect) layer->RefreshRect = *rect;
}

void Qv_BeginLayerRefresh(Layer *layer) {
  if (layer) layer->Refreshing = 1;
}

void Qv_EndLayerRefresh(Layer *layer) {
  if (!layer) return;
  layer->Refreshing = 0;
  layer->RefreshRect = Rectangle{32767, 32767, 0, 0};
}

// A region's bounds clip from MinX, MinY up to but not including MaxX, MaxY,
// and a given region narrows the clip already in force; without a region
// the clip is removed, or is the refresh rectangle while refreshing.
// Always returns NULL: nothing needs to be put back by the caller.
Region *InstallClipRegion(Layer *layer, Region *region) {
  RastPort *rp = layer ? layer->rp : nullptr;
  if (!rp) return nullptr;
  const Rectangle &refresh = layer->RefreshRect;
  if (!region) {
    if (layer->Refreshing) {
      Qv_SetClipRect(rp, refresh.MinX, refresh.MinY, refresh.MaxX, refresh.MaxY);
    } else {
      Qv_ClearClipRect(rp);
    }
    return nullptr;
  }
  LONG minX = region->bounds.MinX, minY = region->bounds.MinY;
  LONG maxX = region->bounds.MaxX, maxY = region->bounds.MaxY;
  if (layer->Refreshing) {
    minX = std::max<LONG>(minX, refresh.MinX);
    minY = std::max<LONG>(minY, refresh.MinY);
    maxX = std::min<LONG>(maxX, refresh.MaxX);
    maxY = std::min<LONG>(maxY, refresh.MaxY);
  }
  if (rp->Clipped) {
    minX = std::max(minX, rp->ClipMinX);
    minY = std::max(minY, rp->ClipMinY);
    maxX = std::min(maxX, rp->ClipMaxX);
    maxY = std::min(maxY, rp->ClipMaxY);
  }
  Qv_SetClipRect(rp, minX, minY, maxX, maxY);
  return nullptr;
}
