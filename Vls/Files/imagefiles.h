// Opening and saving image files, and building an HDR image from a series
// of exposures: the image side's road through the I/O library.
//
// The image classes below reach these through Qv_ImageHooks (LoadImage,
// FillImage, SaveImage), which Qv_InstallImageFileHooks sets at start-up.
//
// Threads: every call runs on its caller's thread (the root image's thread
// for the open and save commands, a worker for thumbnails and the HDR
// dialog). The I/O library keeps process-wide state; no lock is added here
// around it. A new image is not in the image list until it is filled, so no
// other thread reaches it meanwhile.
#pragma once

#include <string>

#include "host/exec/tags.h"
#include "host/exec/types.h"
#include "Qv/main.h"  // qv::TagsFromWords

struct Qv_Image;
struct QVIO_ImageBuffer;

// Load flags this side reads (the I/O library reads its own bits of the
// same word: QVIO_LOAD_QUIET 4, QVIO_LOAD_PREVIEW 0x80, QVIO_LOAD_LINEAR 0x1000).
enum : ULONG {
  Qv_LoadBare = 0x10,      // fill and return the record: not listed, no layer, no view
  Qv_LoadNoView = 0x200,   // listed with its first layer, no view, not made active
  Qv_LoadNoUndo = 0x400,   // the record has no undo planes
  Qv_LoadSequence = 0x800, // look for further frames of a numbered sequence
};

// Save flags this side reads (QVIO_LOAD_QUIET 4 is the library's).
enum : ULONG {
  Qv_SaveCopy = 0x20,      // the image keeps its path, format name and change count
  Qv_SaveNoBackup = 0x40,  // no backup file, whatever the preference says
};

// Opens image files as new images. path 0 asks the user (several files may
// be chosen: the result is the last one's). name is not read. loader is an
// I/O object or 0. The image is listed, has a first paint layer and a view
// and is the active image, unless the flags say otherwise. 0 on failure or
// cancel; the library has said why unless quiet.
Qv_Image *Qv__LoadImageA(CONST_STRPTR path, CONST_STRPTR name, ULONG loader, ULONG flags,
                         const TagItem *tags);
// The same with the tags as trailing (tag, value) words; the closing
// QvTAG_Done is optional.
template <class... Args>
inline Qv_Image *Qv__LoadImage(CONST_STRPTR path, CONST_STRPTR name, ULONG loader, ULONG flags,
                               Args... tagsAndValues) {
  auto tags = qv::TagsFromWords(tagsAndValues...);
  return Qv__LoadImageA(path, name, loader, flags, tags.data());
}

// Fills image, a constructed record with its kind set but not allocated,
// from a file: pixels, layers, alpha and secondary images, layer settings,
// IPTC caption, file gamma. 1, or 0 with the record unallocated.
ULONG Qv___LoadImageA(Qv_Image *image, CONST_STRPTR path, CONST_STRPTR name, ULONG loader,
                      ULONG flags, const TagItem *tags);

// Copies a layer buffer's single plane into a paint layer and restores the
// layer's colour, mode, placements and opacities from its descriptor.
void Qv__RestoreLayerFromBuffer(Qv_Image *layer, QVIO_ImageBuffer *buffer);

// Writes the image through the I/O library. path 0 asks the user for a name
// and a format (path is written in place when the format changes its
// extension, so it must hold QvMAX_PATH bytes). format is a saver's label;
// saver an I/O object with its options, or 0. The file is written beside
// and renamed over, so a failed or cancelled save leaves it as it was.
// 1 after a save to the clipboard, 0 otherwise: success shows as the
// image's new path and change count.
ULONG Qv__SaveImageA(Qv_Image *image, STRPTR path, CONST_STRPTR format, ULONG saver, ULONG flags,
                     const TagItem *tags);
// The same with the tags as trailing (tag, value) words, as Qv__LoadImage.
template <class... Args>
inline ULONG Qv__SaveImage(Qv_Image *image, STRPTR path, CONST_STRPTR format, ULONG saver, ULONG flags,
                           Args... tagsAndValues) {
  auto tags = qv::TagsFromWords(tagsAndValues...);
  return Qv__SaveImageA(image, path, format, saver, flags, tags.data());
}

// The question before a save replaces an existing file, naming the file.
std::string Qv_ReplaceQuestion(const char *path);

// The folder the save requester starts in: the image's own folder, else the
// folder of the last save through the requester, else the home folder
// (else "/"); never empty. Into out (size bytes).
void Qv__SaveStartFolder(const char *imagePath, const char *lastFolder, const char *home, char *out, size_t size);

// Fills a zeroed save buffer around the image's own planes (no copy). 1.
ULONG Qv__FillSaveBuffer(QVIO_ImageBuffer *buffer, Qv_Image *image);

// destination = source with the default extension of the format's class
// ("%sQVIO"); the two may be the same buffer (QvMAX_PATH bytes). 1, or 0
// when the class or its extension is unknown (destination then holds source).
ULONG Qv_AutoChangeFileExtension(CONST_STRPTR source, STRPTR destination, CONST_STRPTR format);

// Merges the exposures into one float image: names[0] is the reference,
// exposures[i] proportional to 1 / exposure time of names[i]. threshold is
// the lower end of the usable range (a fraction); upper is not used. A
// further file of another size than the reference is left out with a
// message naming it. The reference image, listed, shown and active, or 0
// when it cannot be opened or the user stopped the assembly in its
// progress window (the half-made image is then closed).
Qv_Image *Qv_CreateHDRImageFromSequence(char **names, const double *exposures, ULONG count,
                                        float threshold, float upper);

// Sets (and clears) the image hooks above and the file requester's
// thumbnail codec.
void Qv_InstallImageFileHooks();
void Qv_RemoveImageFileHooks();
