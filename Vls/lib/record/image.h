// Qv_Image: the one record behind every picture the editor holds - a whole
// image (kind 0), a paint layer (kind 1), an image layer (kind 2) and the
// selection mask of an image. It is the instance of the toolkit class
// "Image" (Vls/Image.h, which names its class to the record code through
// Qv__SetImageClass in imagehooks.h), so every record is also an object with a handle.
//
// Pixel planes. A plane is one block from Qv_AllocImageData: an array of row
// pointers followed by the rows. Each row holds one channel of one row of
// pixels, starts on a 64-byte boundary and is a multiple of 64 bytes long, so
// per-row loops may use aligned wide loads and may read (never write) up to
// the end of the stride. Colour images are planar: red, green and blue
// planes. The depth word names the plane set:
//
//   depth  planes                       element
//   8      data_single                  UBYTE  (coverage, selection, grey)
//   24     data_r, data_g, data_b       UBYTE
//   32     fdata_single                 float  (one float channel)
//   96     fdata_r, fdata_g, fdata_b    float
//
// Every record has image data planes (what views show and painting writes)
// and, unless allocated without, undo data planes (the committed pixels
// beneath all layers, from which the pipeline recomposites the image data).
// Pixel (x, y) of a channel is element x of row y.
//
// Row counts. Image data planes carry spare rows below the image that serve
// as scratch lines: the red and the single plane height + 4, green and blue
// height + 2. Undo colour planes have height rows; the single undo plane
// height + 1 at allocation, height + 2 after a size change.
//
// Threads. A record is addressed across threads by its object handle
// (Qv_GetImageHandle, Qv_ImageFromHandle, Qv_LockImageHandle): the handle's
// number and generation are checked, where a stale address might name a new
// record. Every access to planes or the layer list is bracketed by the image
// lock (Qv_LockImageA / Qv_UnlockImageA): modes 1 and 2 shared, 4 exclusive.
//
// Lock order: an image lock is never awaited while ListLock of the image base
// is held; a layer-list change holds the exclusive lock of the owning image;
// `processing` is taken inside the image lock.
#pragma once

#include <atomic>

#include "host/exec/types.h"
#include "host/dos/dos.h"            // QvMAX_PATH
#include "host/exec/exec.h"          // Node, List, MsgPort, SignalSemaphore
#include "Qv/main.h"            // Qv_Object, Qv_Semaphore
#include "Vls/lib/record/imageids.h"    // the Image class's methods
#include "Vls/lib/record/imagepos.h"   // Qv_ImagePos
#include "Vls/lib/record/imagelock.h"  // Qv_ImageLock
#include "Vls/lib/record/imageplanes.h"  // planes and size checks

struct Qv_ImageBaseData;
struct Qv_ImageView;
struct Qv_ObjectBox;
struct Qv_DrawInfo;
struct IPTCInfo;
struct TagItem;

// Kinds of record.
enum : ULONG {
  QvImageKind_Image = 0,
  QvImageKind_PaintLayer = 1,
  QvImageKind_ImageLayer = 2,
};

// Bits of Qv_Image::flags (and of the flags argument of Qv_AllocImage).
enum : ULONG {
  QvImageFlag_Allocated = 0x1,    // sized by Qv_AllocImage
  QvImageFlag_NoUndo = 0x2,       // no undo planes
  QvImageFlag_Spans = 0x4,        // per-row dirty spans wanted although an image
  QvImageFlag_OwnData = 0x8,      // the caller supplies the image data planes
  QvImageFlag_Disposing = 0x80000000u,  // set (as all ones) when disposal begins
};

// Lock modes of Qv_LockImageA.
enum : ULONG {
  QvImageLock_Shared = 1,
  QvImageLock_SharedInner = 2,
  QvImageLock_Exclusive = 4,
};

// Slots of Qv_Image::opacity (256 = opaque, 0 = fully transparent).
enum : ULONG {
  QvOpacity_Overall = 0,
  QvOpacity_Red,
  QvOpacity_Green,
  QvOpacity_Blue,
  QvOpacity_Hue,
  QvOpacity_Saturation,
  QvOpacity_Value,
  QvOpacity_Highlight,
  QvOpacity_Midtone,
  QvOpacity_Shadow,
  QvOpacity_Count
};

typedef void (*Qv_ImageThreadEntryFunc)(Qv_Image *image);

struct Qv_Image {
  Qv_Object object;           // handle, super-object, class, lock count ...

  struct Node node;           // layer list of the owner, or Images of the base
  struct Node live_node;      // LiveImages of the base
  std::atomic<struct MsgPort *> port;  // the image thread's port (kind 0; 0 until made)
  ULONG kind;                 // QvImageKind_...
  ULONG width, height;
  ULONG depth;                // 8, 24, 32 or 96
  float dpi;

  UBYTE **data_r, **data_g, **data_b;     // 8-bit image data
  UBYTE **undo_r, **undo_g, **undo_b;     // 8-bit undo data (previous planes during a size change)
  UBYTE **data_single, **undo_single;
  float **fdata_r, **fdata_g, **fdata_b;  // float image data
  float **fundo_r, **fundo_g, **fundo_b;
  float **fdata_single, **fundo_single;

  // Scratch lines in the spare rows of the image data planes
  // (Qv__InitImageTempLines).
  UBYTE *line_a_r, *line_a_g, *line_a_b, *line_a_single;
  UBYTE *rgb_line;            // separate line of 3 x width + 16 bytes (colour depths)
  UBYTE *line_d, *line_c, *line_b_r, *line_b_g, *line_b_b;
  float *fline_a_r, *fline_a_g, *fline_a_b, *fline_a_single;
  float *fline_d, *fline_c, *fline_b_r, *fline_b_g, *fline_b_b;

  struct List layers;         // bottom first, composited in list order
  Qv_Image *current_layer;    // the layer commands address
  Qv_Image *paint_layer;      // the layer painting goes to
  Qv_Image *owner;            // image a layer belongs to (0 for an image)
  Qv_Image *root;             // top-level image a layer belongs to (0 in a top-level image)
  Qv_Image *alpha_image, *secondary_image;
  Qv_Image *inner_layer;      // paint layer owned by an image layer
  // The view last activated: its window's thread sets it when the window
  // is activated, other threads read it to reach a view, so it is atomic.
  // The views list is changed under the image's exclusive lock.
  std::atomic<Qv_ImageView *> current_view;
  struct List views;          // ImageView records of an image (node ln_Name: the view record)
  Qv_ObjectBox *box;
  Qv_DrawInfo *draw_info;
  char path[QvMAX_PATH];      // file path, empty when never saved

  // The pending colours are written under the layer's own exclusive lock
  // (a single component may be set on another thread than the image's).
  UBYTE colour[3], pending_colour[3];
  float fcolour[3], pending_fcolour[3];
  char mode_name[128], pending_mode_name[128];
  char media_name[128];
  ULONG app;                  // App object
  ULONG media;                // paint media object
  ULONG mode, pending_mode;   // mode objects (in force, pending)

  Qv_ImagePos pos;            // placement of a layer in its owner
  Qv_ImagePos secondary_pos, alpha_pos;
  Qv_ImagePos secondary_pos_composed, alpha_pos_composed;
  LONG *span_first, *span_last;  // dirty span per row; empty when first > last

  ULONG edited_action;        // history action edited on screen, 0 none; atomic
  ULONG history, history2;    // ListTree objects of the editing history

  ULONG visible;
  ULONG composite_enable;     // compositing allowed while positive
  ULONG preview_rows;
  std::atomic<LONG> notify_hold;  // data-changed notices held while positive
  ULONG abort_check;
  ULONG needs_fixing;
  ULONG mode_chosen;          // a mode chosen for the layer waits on its image's thread; atomic
  ULONG restore_pending;
  ULONG replaying;
  std::atomic<ULONG> busy;    // a view renders the record
  ULONG flags;                // QvImageFlag_...
  std::atomic<ULONG> lock_depth;  // image locks granted and not released

  UWORD opacity[QvOpacity_Count];
  UWORD tone_flag;
  UBYTE *tone_buffer;         // 768 bytes, made by the 8-bit blend
  ULONG vignette_mode, vignette_size, vignette_softness, vignette_invert;
  char loaded_format_name[128];
  char format_name[128];

  struct SignalSemaphore processing;  // held while the record is composited
  IPTR alpha_notify, secondary_notify;
  Qv_Semaphore *image_lock;   // reader/writer lock behind Qv_LockImageA
  Qv_ImageBaseData *base;
  ULONG thread;               // Thread object of the image thread (kind 0)
  Qv_ImageThreadEntryFunc thread_entry;
  LONG pointer_x, pointer_y;
  IPTCInfo *iptc;
  ULONG change_count;
  char *texture_name;
  Qv_Image *texture_image;
  ULONG ants_counter;  // the marching ants' phase: every view's thread steps it, atomically
  ULONG preserve_transparency;
  float exposure;
  float inv_gamma;
  Qv_Image *selection;
  ULONG frame, first_frame, last_frame;
  float fps;
  Qv_Image *snapshot;
  APTR depth_lut, depth_lut2;
  Qv_ImagePos selection_pos;
  IPTR selection_notify;
  UBYTE **outline;            // 1-bit outline of a selection

  // Further words other subsystems keep in the record.
  // Counters the history changes while other threads may read them.
  std::atomic<ULONG> redraw_enable;  // views redraw while at least 1 (1 at construction)
  std::atomic<ULONG> record_hold;    // media changes are not recorded while positive
  ULONG direct_edit;          // raised by the smear dab when it edits the owner's pixels
  std::atomic<ULONG> replay_needed;  // raised by the undo of a stroke: the undo replays the current layer
  ULONG inner_takes_coverage; // an image layer's inner image takes its paint layer's coverage
  ULONG extra_image_bits;     // ORed in by the load glue from the loader's header
  float gamma;                // gamma of depth conversion (float exponent is 1 / gamma)
  ULONG lock_secondary_frame, lock_alpha_frame;
  LONG secondary_frame_offset, alpha_frame_offset;
  uint64_t undo_budget;       // bytes

  // Bookkeeping of the record's own code; nobody else touches these.
  std::atomic<ULONG> dispose_state;  // 1 once the destructor has begun
  std::atomic<ULONG> lock_waiters;   // lockers past the live check, not yet granted
  ULONG resize_state;         // 0 none, 1 begun (lock held), 2 End failed (lock released)
  ULONG resize_moved;         // Begin moved the old data planes into the undo slots
  APTR thread_state;          // the image thread's join record
};

// ---- the record (imagealloc.cpp) ------------------------------------------

// Sizes a record whose kind is set and allocates its planes; the record, or
// 0 on failure. Flags: QvImageFlag_NoUndo, _Spans, _OwnData (no image data
// planes; with NoUndo already set on the record this adds undo planes only).
Qv_Image *Qv_AllocImageA(Qv_Image *image, ULONG width, ULONG height, ULONG depth, ULONG flags,
                         const struct TagItem *tags);
inline Qv_Image *Qv_AllocImage(Qv_Image *image, ULONG width, ULONG height, ULONG depth,
                               ULONG flags, const struct TagItem *tags = nullptr) {
  return Qv_AllocImageA(image, width, height, depth, flags, tags);
}
// Points the scratch lines at the spare rows of the current image data.
void Qv__InitImageTempLines(Qv_Image *image);
// Frees everything the record owns; the record stays, with flags 0.
void Qv_DeallocImage(Qv_Image *image);
// Frees the eight undo planes.
void Qv_DeallocUndoData(Qv_Image *image);
// `to` lets its image data planes go and holds `from`'s instead (counted
// shares: each plane goes with its last holder), so both show the same
// pixels until one of them is sized anew. Both of one size and depth;
// FALSE (nothing changed) otherwise.
BOOL Qv_ShareImageDataPlanes(Qv_Image *to, Qv_Image *from);

// The size-change protocol: Begin (exclusive lock held on success), write
// the new pixels reading the previous ones from the undo slots, then End; on
// a failure of End, or instead of it, Abort. Each releases the lock.
BOOL Qv_BeginNewImageSize(Qv_Image *image, ULONG width, ULONG height);
BOOL Qv_EndNewImageSize(Qv_Image *image, ULONG width, ULONG height);
BOOL Qv_AbortNewImageSize(Qv_Image *image);

// Deep copy. Flags: 1 quick (no undo planes, committed pixels copied raw),
// 2 without layers, 4 (images only) size fields only.
enum : ULONG { QvCopy_Quick = 1, QvCopy_NoLayers = 2, QvCopy_SizeOnly = 4 };
Qv_Image *Qv__CopyImage(Qv_Image *image, ULONG flags);

// Placements of a record: reset to its own size (offset and matrices kept),
// and move to an offset (matrices rebuilt from the moved corners).
void Qv_ResetImagePos(const Qv_Image *image, Qv_ImagePos *pos);
void Qv_MoveImagePos(const Qv_Image *image, Qv_ImagePos *pos, LONG x, LONG y);

// ---- locks, lists, handles (imagelocks.cpp, imagelists.cpp) ---------------

// 1 when granted; 0 for a null, dead or disposing record or a bad mode.
BOOL Qv_LockImageA(Qv_Image *image, ULONG mode, const struct TagItem *tags);
inline BOOL Qv_LockImage(Qv_Image *image, ULONG mode) { return Qv_LockImageA(image, mode, nullptr); }
// Releases a lock taken with the same mode; 0 for a null record.
BOOL Qv_UnlockImageA(Qv_Image *image, ULONG mode, const struct TagItem *tags);
inline BOOL Qv_UnlockImage(Qv_Image *image, ULONG mode) {
  return Qv_UnlockImageA(image, mode, nullptr);
}
// Whether the calling thread holds the record's lock exclusively: it must
// not then wait for a thread that takes the lock (a view's window thread
// rendering or fitting it).
BOOL Qv_HoldsImageExclusively(const Qv_Image *image);
// Locks the active image and returns it, or 0.
Qv_Image *Qv_LockActiveImageA(ULONG mode, const struct TagItem *tags);

// The object handle of a record (its first word); 0 for null. Also serves
// view records.
ULONG Qv_GetImageHandle(const void *record);
ULONG Qv_GetImageViewHandle(const void *record);
// Disposes an image object through its record; null is ignored.
void Qv_DisposeImageObject(Qv_Image *image);
// Asks a layer's owner image to recomposite its current paint layer
// (Qv_RefixLayer to the owner); nothing for null or a record without owner.
void Qv_RedoLayerChanges(Qv_Image *layer);
// Holds an image lock for a scope; released when the scope ends. Test it
// before use: a refused lock leaves it unheld. The adopting form takes over
// a lock the caller already holds (one kept by an earlier call).
class Qv_ImageLockGuard {
 public:
  struct Adopt {};
  Qv_ImageLockGuard(Qv_Image *image, ULONG mode) : image_(image), mode_(mode) {
    held_ = Qv_LockImageA(image, mode, nullptr) != 0;
  }
  Qv_ImageLockGuard(Qv_Image *image, ULONG mode, Adopt) : image_(image), mode_(mode), held_(image != nullptr) {}
  ~Qv_ImageLockGuard() { Release(); }
  Qv_ImageLockGuard(const Qv_ImageLockGuard &) = delete;
  Qv_ImageLockGuard &operator=(const Qv_ImageLockGuard &) = delete;
  explicit operator bool() const { return held_; }
  // Leaves the lock held past the scope: a later call releases it.
  void Keep() { held_ = false; }
  // Releases early; the destructor then does nothing.
  void Release() {
    if (held_) Qv_UnlockImageA(image_, mode_, nullptr);
    held_ = false;
  }

 private:
  Qv_Image *image_;
  ULONG mode_;
  bool held_;
};

// A pinned reference to a live record: while it lives, the record cannot be
// freed (a disposal on another thread waits for it). Empty when the handle
// is stale, of another class, or its record is being disposed.
class Qv_ImageRef {
 public:
  Qv_ImageRef() = default;
  explicit Qv_ImageRef(Qv_Image *pinned) : image_(pinned) {}
  Qv_ImageRef(Qv_ImageRef &&other) noexcept : image_(other.image_) { other.image_ = nullptr; }
  Qv_ImageRef &operator=(Qv_ImageRef &&other) noexcept {
    if (this != &other) {
      Reset();
      image_ = other.image_;
      other.image_ = nullptr;
    }
    return *this;
  }
  ~Qv_ImageRef() { Reset(); }
  Qv_Image *get() const { return image_; }
  Qv_Image *operator->() const { return image_; }
  explicit operator bool() const { return image_ != nullptr; }
  friend bool operator==(const Qv_ImageRef &ref, const Qv_Image *image) { return ref.image_ == image; }
  void Reset();

 private:
  Qv_Image *image_ = nullptr;
};

// The live record behind a handle, pinned. The cross-thread way to name an
// image.
Qv_ImageRef Qv_ImageFromHandle(ULONG handle);
// Qv_ImageFromHandle and Qv_LockImageA in one: the locked record or 0.
Qv_Image *Qv_LockImageHandle(ULONG handle, ULONG mode);

// The mode a layer paints with from its next step on: the one chosen and
// not yet committed by a recomposite, else the one in force. Read under the
// owner's lock where another thread may commit it.
inline const char *Qv_NewestModeName(const Qv_Image *layer) {
  return layer->pending_mode_name[0] ? layer->pending_mode_name : layer->mode_name;
}

// The mode selector's choice reaches a layer as Qv_SetLayerMode with no
// name, queued to its image's thread. It is marked first, so that a step
// the user records meanwhile on a window's thread takes the mode before
// the step (Qv_AddLayerAction), and the queued call then finds it in force;
// Qv_SetLayerMode with no name takes the mark.
inline void Qv_MarkModeChosen(Qv_Image *layer) { std::atomic_ref<ULONG>(layer->mode_chosen).store(1); }
inline bool Qv_ModeChosen(Qv_Image *layer) { return std::atomic_ref<ULONG>(layer->mode_chosen).load() != 0; }
inline void Qv_TakeModeChosen(Qv_Image *layer) { std::atomic_ref<ULONG>(layer->mode_chosen).store(0); }

// Layer walkers (a layer list is bottom first) and image-list walkers; each
// gives 0 at the ends, for null and for a record that is not linked.
Qv_Image *first_layer(const Qv_Image *image);
Qv_Image *last_layer(const Qv_Image *image);
Qv_Image *next_layer(const Qv_Image *layer);
Qv_Image *prev_layer(const Qv_Image *layer);
Qv_Image *first_image(Qv_ImageBaseData *base);
Qv_Image *last_image(Qv_ImageBaseData *base);
Qv_Image *next_image(const Qv_Image *image);
Qv_Image *prev_image(const Qv_Image *image);

// Membership of the image base's lists (under ListLock).
BOOL Qv__AddLiveImage(Qv_Image *image);
void Qv__RemoveLiveImage(Qv_Image *image);
BOOL Qv__IsLiveImage(const Qv_Image *image);
BOOL Qv_AddImageToList(Qv_Image *image);
BOOL Qv_RemoveImageFromList(Qv_Image *image);
// Sets ActiveImage under ListLock (no notification).
void Qv__SetActiveImage(Qv_Image *image);
Qv_Image *Qv__GetActiveImage();
// The active image, pinned: it cannot be freed while the reference lives.
Qv_ImageRef Qv_PinActiveImage();

// ---- undo planes and notices (imageundo.cpp, imagenotices.cpp) -----------

// Copy the undo rectangle (x1..x2, y1..y2) into the image data at (dx, dy),
// and the other way round. Coordinates are clamped to the image first.
void Qv_CopyUndoToImageData(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, LONG dx, LONG dy);
void Qv_CopyImageToUndoData(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2, LONG dx, LONG dy);

// Notification fired on an image's object when its pixels change: eight
// words kind, record, x1, y1, x2, y2, 0, 0.
// (Qv_ImageDataModified is declared with the class's methods.)
enum : ULONG {
  QvModified_Rect = 0,
  QvModified_All = 1,
  QvModified_Format = 2,   // size or depth
  // A layer's pixels are as they were, but what its mode makes of the
  // picture below changed over the box (a setting, the secondary image it
  // reads): its owner recomposites there; a listener to the pixels alone
  // (a view of the layer, a layer following it) has nothing to do.
  QvModified_Mode = 3,
  QvModified_Saved = 4,    // saved under a new name or format
  QvModified_Disposing = 0x1002D0,
};
// Widens a layer's spans over the (clamped) rectangle; no notification.
void Qv_ModifiedLayer(Qv_Image *layer, LONG x1, LONG y1, LONG x2, LONG y2);
void Qv_ModifiedImageData(Qv_Image *image, LONG x1, LONG y1, LONG x2, LONG y2);
void Qv_ModifiedAllImageData(Qv_Image *image);
void Qv_ModifiedImageFormat(Qv_Image *image);
// Fires Qv_ImageDataModified with the six words on the record's object.
void Qv__FireImageDataModified(Qv_Image *image, ULONG kind, LONG x1, LONG y1, LONG x2, LONG y2);
// Fires Qv_ImageDataModified kind QvModified_All over the whole image for a
// change of how it is shown (its exposure or display gamma), its pixels as
// they were: while the notice is delivered on this thread,
// Qv_ImageShownOnlyChanged answers true for the image, so that a listener
// keeps what it made of the pixels (a view's reduced copies).
void Qv__FireImageShownChanged(Qv_Image *image);
// Whether the notice of the image being delivered on this thread tells of a
// change of how it is shown only (Qv__FireImageShownChanged); false within
// any notice fired while it is delivered (a follower's, a pixel change's).
BOOL Qv_ImageShownOnlyChanged(const Qv_Image *image);
// From now on every pixel change `followed` tells of (a rectangle or the
// whole) is told of `follower` as well; the notification's handle (it goes
// with `followed`; one whose follower went does nothing).
IPTR Qv_FollowImageChanges(Qv_Image *follower, Qv_Image *followed);

// Brush lines into coverage: t = min(255, t + ((m x strength) >> 8)) with
// strength 0..256; float: t = t + m x strength.
void Qv__AddMediaLineToTransparency(UBYTE *t, const UBYTE *m, ULONG strength, ULONG count);
void Qv__AddMediaLineToTransparencyintrin(UBYTE *t, const UBYTE *m, ULONG strength, ULONG count);
void Qv__AddMediaLineToTransparency32f(float *t, const float *m, float strength, ULONG count);

// ---- image thread (imagethread.cpp) ---------------------------------------

// Entry of every image thread: serves the image's port until stopped.
void ImageThreadEntry(Qv_Image *image);
// Starts the thread of a top-level image and waits until it has made its
// port; 0 when it could not (Qv_AllocImage calls it).
BOOL Qv__StartImageThread(Qv_Image *image);
// Stops the thread and waits for it (the destructor calls it).
void Qv__StopImageThread(Qv_Image *image);
// Asks the thread to stop without waiting: a modal dialog it shows (a
// message box of a failed open) ends unanswered, the call running returns
// and the calls queued behind it are not run. For the end of the program,
// before the image is disposed (which waits for the call to return).
void Qv__InterruptImageThread(Qv_Image *image);
// Whether a message waits on the image's port (the abort test of long
// operations on the image thread).
BOOL Qv_CheckImageMsgPort(Qv_Image *image);
// A refix of the layer (0: the current paint layer, all its rows) gave way
// to a waiting call: the image thread runs it once its port is empty.
// Owed for two layers, the current paint layer's whole refix is owed.
void Qv__OweImageRefix(Qv_Image *image, Qv_Image *layer);
// A refix of the layer ran to its end: an owed refix it covers is no
// longer owed (a whole one covers every layer's).
void Qv__ImageRefixDone(Qv_Image *image, Qv_Image *layer);
// The thumbnail preview composite the image thread runs before the last of
// several queued Qv_RefixLayer calls: the pipeline's
// Qv_ProcessImageForPreview when it is linked in.
extern void (*Qv__ImagePreviewHook)(Qv_Image *image);
