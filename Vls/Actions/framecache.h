// The cache of loaded sequence frames, going to a frame, and playing a
// sequence.
//
// One cache serves the whole program: the FrameAction class makes it when
// it is registered, keeps it in the image base (FrameCache) and sets the
// image hooks ObtainCachedFrame, ReleaseCachedFrame and PlayFrameSequence.
// Entries are frame images loaded bare from their files, newest first, each
// with a use count; the cache holds them up to its limit (in MB) and drops
// the oldest unused ones when a new frame must be loaded.
//
// Lock: the cache's own semaphore guards the entries, their counts and
// sizes. It is a leaf: files are loaded and saved, images disposed and
// image locks taken only while it is not held (a cached frame's pixels are
// written under it, and that frame is never locked by anyone else).
#pragma once

#include <atomic>
#include <list>

#include "host/exec/exec.h"
#include "host/exec/types.h"

struct Qv_Image;

struct Qv_FrameCacheEntry {
  Qv_Image *frame;   // owned; keyed by its path
  ULONG uses;
  ULONG size_kb;     // width x height x 3 / 1024, four times that for float RGB
};

struct Qv_FrameCache {
  struct SignalSemaphore lock;
  std::list<Qv_FrameCacheEntry> entries;  // newest first
  ULONG total_kb = 0;
  std::atomic<ULONG> limit_mb{0};         // the frame cache size preference
};

// Makes and frees the process-wide cache (the FrameAction class's Init and
// Cleanup); Free disposes every cached frame.
Qv_FrameCache *Qv__NewFrameCache();
void Qv__FreeFrameCache(Qv_FrameCache *cache);
// The limit in MB (the frame cache size preference).
void Qv__SetFrameCacheLimit(Qv_FrameCache *cache, ULONG mb);

// The frame image of the file from the cache, loaded (bare, quietly) when it
// is not cached, with one more use counted; null when it cannot be loaded.
Qv_Image *Qv__ObtainCachedFrame(Qv_FrameCache *cache, CONST_STRPTR path);
// One use less of the entry holding the frame image.
void Qv__ReleaseCachedFrame(Qv_FrameCache *cache, Qv_Image *frame);
// Writes the image to its own file in its own format, then copies its
// pixels into the cached frame of that file, when there is one.
void Qv__StoreFrameToCache(Qv_FrameCache *cache, Qv_Image *image);

// Shows frame n: (flag QvFrame_WriteChanges) writes the frame being left,
// (QvFrame_FixEachFrame) commits and clears every layer, loads frame n's
// file into the image's base planes, moves following secondary and alpha
// images along, tells the image and the root image (Qv_SetImageFrame) and
// recomposites. A frame whose file cannot be had leaves the image on its
// frame (its path already names frame n). 1 when the frame was shown.
ULONG Qv__GoToFrame(Qv_Image *image, LONG n, ULONG flags);

// How many frames playback loads ahead, the current one first: as many
// frames of the image's size as fit in the limit beside the frames in use,
// at least the current one, never past the last frame. Counted in 64 bits,
// so a large limit or frame number never wraps.
ULONG Qv__FramesToBuffer(Qv_FrameCache *cache, const Qv_Image *image);

// Buffers frames ahead (Qv__FramesToBuffer), then shows them in turn at
// the image's frame rate until the last frame; from the first frame when
// the last one is shown. Stops as soon as a newer call waits on the
// image's port. Runs on the image's thread (its Qv_PlaySequence).
void Qv__PlayFrameSequence(Qv_FrameCache *cache, Qv_Image *image);
