// The calls the image library makes into the parts of the program above it
// (or not written yet): one typed table, set at start-up by the layer that
// answers each call. An unset entry means the part is absent and the caller
// goes on without it, as each entry's comment says.
//
//   entry               set by                       without it
//   FullRedrawImage     the image views              nothing is redrawn
//   ObtainCachedFrame   the history's frame cache    the current frame serves
//   ReleaseCachedFrame  the history's frame cache    -
//   PlayFrameSequence   the history's frame cache    a sequence does not play
//   FreeIPTC            the I/O library (its base    the block is freed with free()
//                       class's registration)
//   OutOfMemory         the shell's start-up         the failure is silent
//   Begin/Set/EndProgressDisplay
//                       the progress window          no window and no cancel
//   AddImageAction      the history                  the step is done, not recorded
//   LoadImage, FillImage, SaveImage
//                       the image files' start-up    nothing is opened or saved
//                       (Vls/Files)
//   RefreshSaveFormats  the shell's save options     Save As shows the list as
//                       panel                        it was
//   PanelWindowPlaces   the shell's start-up         views open below the
//                                                    toolbar, panels or not
//
// Lock order: the table's lock is a leaf; it is held only to copy the table,
// never while an entry runs.
#pragma once

#include "host/exec/hooktable.h"
#include "host/exec/types.h"

struct Qv_Image;
struct Qv_FrameCache;
struct Qv_ProgressDisplay;
struct IPTCInfo;

struct Qv_ImageHooks {
  // Redraws the whole image in its current view.
  void (*FullRedrawImage)(Qv_Image *image);
  // A sequence frame from the cache, loaded when it is not cached, with one
  // more use counted; null when it cannot be loaded.
  Qv_Image *(*ObtainCachedFrame)(Qv_FrameCache *cache, const char *path);
  // Gives back one use of a frame from ObtainCachedFrame.
  void (*ReleaseCachedFrame)(Qv_FrameCache *cache, Qv_Image *frame);
  // Plays the image's sequence from its current frame to its last, on the
  // calling thread (the image's own); returns when done or when a newer
  // call waits on the image's port.
  void (*PlayFrameSequence)(Qv_FrameCache *cache, Qv_Image *image);
  // Frees an IPTC record that the I/O library allocated.
  void (*FreeIPTC)(IPTCInfo *info);
  // Tells the user that memory ran out (the standard text when text is
  // null); answers the message box's button.
  ULONG (*OutOfMemory)(CONST_STRPTR text);
  // The progress window: opens one (screen word, title, bar label), null on
  // failure; updates it, 0 when the user cancelled; closes and frees it.
  Qv_ProgressDisplay *(*BeginProgressDisplay)(ULONG screen, CONST_STRPTR title, CONST_STRPTR label);
  LONG (*SetProgressDisplay)(Qv_ProgressDisplay *display, LONG done, LONG total, CONST_STRPTR label);
  void (*EndProgressDisplay)(Qv_ProgressDisplay *display);
  // Records a performed action (an object) at the head of the image's
  // history; 1, or 0 when the image lock could not be had.
  ULONG (*AddImageAction)(Qv_Image *image, ULONG action);
  // Opens image files as new images (Qv__LoadImageA, Vls/Files/imagefiles.h:
  // path 0 asks the user; loader an I/O object or 0; flags the load flags).
  Qv_Image *(*LoadImage)(CONST_STRPTR path, CONST_STRPTR name, ULONG loader, ULONG flags,
                         const struct TagItem *tags);
  // Fills a constructed, unallocated record from a file (Qv___LoadImageA); 1 or 0.
  ULONG (*FillImage)(Qv_Image *image, CONST_STRPTR path, CONST_STRPTR name, ULONG loader,
                     ULONG flags, const struct TagItem *tags);
  // Writes an image through the I/O library (Qv__SaveImageA; path 0 asks).
  ULONG (*SaveImage)(Qv_Image *image, STRPTR path, CONST_STRPTR format, ULONG saver, ULONG flags,
                     const struct TagItem *tags);
  // Refills the "File Format" list of the shell's save options panel with
  // the savers of the I/O library and selects the format (Save As calls it
  // before it asks).
  void (*RefreshSaveFormats)(CONST_STRPTR format);
  // The panel windows' places on the screen (x, y, width and height of the
  // whole window, four words each) into rects, at most max of them; the
  // number written. View windows open beside them.
  ULONG (*PanelWindowPlaces)(LONG *rects, ULONG max);
};

// Replaces the whole table (null clears it). A part that answers only some
// entries reads the table, fills its entries and sets it back.
void Qv_SetImageHooks(const Qv_ImageHooks *hooks);
// A copy of the table as it stands.
Qv_ImageHooks Qv_GetImageHooks();

// Puts a part's functions in their entries (put) or takes them out again,
// each only while it still holds that function (host/exec/hooktable.h).
template <class... F>
void Qv_PutImageHooks(bool put, const QvHook<Qv_ImageHooks, F> &...hooks) {
  Qv_PutHooks(Qv_GetImageHooks, Qv_SetImageHooks, put, hooks...);
}

// Sets one entry (the rest of the table stays), and clears it again only
// while it still holds the function that part set.
template <class F>
void Qv_SetImageHook(F Qv_ImageHooks::*entry, F function) {
  Qv_PutImageHooks(true, QvHook{entry, function});
}
template <class F>
void Qv_ClearImageHook(F Qv_ImageHooks::*entry, F function) {
  Qv_PutImageHooks(false, QvHook{entry, function});
}

// The class whose instances are image records ("Image", registered by
// Vls/Image.cpp, which names it here when it is added and clears it when it
// is removed). Qv__IsImageObject compares an instance's class with it.
struct Qv_Class;
struct Qv_Object;
void Qv__SetImageClass(const Qv_Class *imageClass);
bool Qv__IsImageObject(const Qv_Object *object);
