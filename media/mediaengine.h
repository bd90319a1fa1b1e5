// The inside of the paint medium (RootMedia.h): its instance record and
// the engine's steps, shared by the class file and the engine's files
// (mediabrush.cpp: the brush; mediadab.cpp: one dab; mediastroke.cpp:
// segments, curves and stroke state). The media classes of this folder
// reach a RootMedia part through Qv_LockMediaPart.
#pragma once

#include <vector>

#include "media/RootMedia.h"

constexpr ULONG QvMediaNameLength = 260;
constexpr ULONG QvMediaStrokeSlots = 16;
constexpr LONG QvMediaMaxSize = 4096;  // pixels: the largest brush side asked for

// Inner draw flag: the dab belongs to a segment whose dabs are collected in
// the medium's `collecting` batch and painted together.
constexpr ULONG QvMediaDraw_Batch = 0x100;

// What one stroke remembers, keyed by the layer it paints.
struct Qv_MediaStroke {
  ULONG layer;        // handle of the target layer; 0 = free slot
  LONG button;
  LONG last_x, last_y;
  ULONG used;         // clock of the last element (the oldest slot is reused)
};

struct Qv_RootMediaObject {
  Qv_Object header;
  LONG size;
  LONG width, height;        // brush size asked for (before turning and softening)
  UWORD pressure;
  ULONG blur_mode;           // GaussianBlurMode softening the brush; 0 until needed
  Qv_Image *brush;           // depth 8 (24 in image mode)
  Qv_Image *master;
  Qv_Image *alpha_image;
  Qv_Image *alpha_brush;     // depth 24
  Qv_Image *fbrush;          // depth 32 (96 in image mode): the brush of float layers
  char master_name[QvMediaNameLength];
  char alpha_name[QvMediaNameLength];
  char mode_name[QvMediaNameLength];
  ULONG freehand;
  ULONG smear_mode;
  ULONG image_mode;
  LONG jitter, squash, angle, softness;
  ULONG flags;
  ULONG brush_given;         // the brush came from Qv_SetMediaBrushImage: not ours to free
  ULONG master_loaded, alpha_loaded;  // loaded from their names: ours to free
  Qv_MediaStroke strokes[QvMediaStrokeSlots];
  // The batch of the segment being drawn: set only while a segment sends its
  // dabs, under the semaphore, by the thread that holds it.
  struct Qv_MediaDabBatch *collecting;
  ULONG stroke_clock;
  SignalSemaphore semaphore;
};

// Holds the medium's semaphore for a scope.
class Qv_MediaHold {
 public:
  explicit Qv_MediaHold(Qv_RootMediaObject *self) : sem_(&self->semaphore) { ObtainSemaphore(sem_); }
  ~Qv_MediaHold() { ReleaseSemaphore(sem_); }
  Qv_MediaHold(const Qv_MediaHold &) = delete;
  Qv_MediaHold &operator=(const Qv_MediaHold &) = delete;

 private:
  SignalSemaphore *sem_;
};

// The RootMedia part of a medium object (the object itself, or its super
// parts), pinned; release with Qv_UnlockObjectInstance on its header. 0 when
// the object has no RootMedia part.
Qv_RootMediaObject *Qv_LockMediaPart(ULONG object);

// ---- the brush (mediabrush.cpp) -------------------------------------------
// Rebuilds every brush buffer for a size (steps: size and aspect, free,
// allocate, render, turn, soften); 1 when a brush exists afterwards.
IPTR Qv__MediaSetSize(Qv_RootMediaObject *self, LONG size);
IPTR Qv__MediaAllocBrush(Qv_RootMediaObject *self);
void Qv__MediaFreeBrush(Qv_RootMediaObject *self);
IPTR Qv__MediaRenderBrush(Qv_RootMediaObject *self);
// Replaces the brush with the caller's; the brush it replaces is freed when
// the medium made it.
void Qv__MediaGiveBrush(Qv_RootMediaObject *self, Qv_Image *brush);
// Disposes an image the medium made (null is ignored).
void Qv__MediaDisposeImage(Qv_Image *&image);

// ---- one dab (mediadab.cpp) -----------------------------------------------
// A dab placed on its target: the brush rectangle's unclipped top-left and
// the strength, after scatter and jitter.
struct Qv_MediaDabPlace {
  LONG left, top;
  ULONG strength;
};
// The dabs of one segment, collected to be painted together.
struct Qv_MediaDabBatch {
  Qv_Image *image = nullptr, *layer = nullptr;
  LONG button = 0;
  std::vector<Qv_MediaDabPlace> dabs;
};
// A painting dab (not smear mode) from a dab message: painted at once, or
// added to the batch of the segment being drawn.
void Qv__MediaStampDab(Qv_RootMediaObject *self, const Qv_MediaDrawMsg &msg);
// Paints a batch of dabs; rows in bands on the worker pool when the dabs
// cover many rows. The changed rectangle is not marked.
void Qv__MediaPaintBatch(Qv_RootMediaObject *self, const Qv_MediaDabBatch &batch);
// A smear dab (smear modes 1 and 2): the image's pixels under the dab
// before (last_x, last_y, the stroke's previous dab) are pushed to the dab.
void Qv__MediaSmearDab(Qv_RootMediaObject *self, const Qv_MediaDrawMsg &msg, LONG last_x, LONG last_y);

// ---- strokes (mediastroke.cpp) ---------------------------------------------
// One stroke element (Qv_DrawMedia).
IPTR Qv__MediaDraw(Qv_RootMediaObject *self, const Qv_MediaDrawMsg &msg);
