// The image I/O library's public interface (libqvio.so): buffers, load and
// save drivers, start-up and class lists, stream primitives and messages.
// The records (QVIO_ImageBuffer, QVIO_Header, IPTCInfo) and codes are in
// qvio/qvio_buffer.h; the format-class contract in qvio/RootQVIO.h and
// qvio/README.md.
//
// Threads: the library has no threads of its own; every call runs on the
// caller's thread and the drivers may run on several threads at once. The
// library's start-up state (reference count, lists) is guarded by one lock;
// class-wide save settings are atomic words that each operation reads once
// when it starts.
#pragma once

#include "host/exec/types.h"
#include "qvio/qvio_buffer.h"

struct TagItem;
struct Qv_GlobalData;

#define QVIO_EXPORT __attribute__((visibility("default")))

extern "C" {
// Library version word: major in the upper 16 bits, minor in the lower.
QVIO_EXPORT ULONG QVIO_Version();

// ---- buffers (buffer.cpp, bufferconvert.cpp, bufferdata.cpp) -------------

// The size policy every buffer goes through: width and height 1 ..
// QV_IMAGE_MAX_SIDE, each plane or block within QV_IMAGE_MAX_PLANE_BYTES,
// every product worked out in 64 bits. 1 when the buffer's size, depth, type
// and bytes per row may be allocated.
QVIO_EXPORT ULONG QVIO_CheckBufferSize(ULONG width, ULONG height, ULONG depth, ULONG type,
                                       ULONG bytes_per_row);
// A zeroed buffer with those fields, an empty layer list and its pixel memory;
// null (after the NOMEMORY message) when any of it cannot be had. reserved is
// not read.
QVIO_EXPORT QVIO_ImageBuffer *QVIO_AllocBuffer(ULONG width, ULONG height, ULONG depth,
                                               ULONG bytes_per_row, ULONG type, ULONG reserved);
// Computes bytes per row when it is 0 and allocates the memory of the buffer
// type; 1 or 0 (a type outside the table, a size the policy refuses, no
// memory: nothing is kept). For the planar types (1, 13, 21, 23) bytes per
// row becomes the planes' own stride.
QVIO_EXPORT ULONG QVIO_AllocBufferMem(QVIO_ImageBuffer *buffer);
QVIO_EXPORT void QVIO_FreeBufferMem(QVIO_ImageBuffer *buffer);
// (QVIO_FreeBuffer is declared in qvio_buffer.h.)
// A child buffer appended to the parent's layer list: kind 1 a plain layer,
// kind 2 a layer with a mask buffer (type 23 for a float layer, else 9).
// Null for another kind or when memory runs out.
QVIO_EXPORT QVIO_ImageBuffer *QVIO_AddLayer(QVIO_ImageBuffer *parent, ULONG width, ULONG height,
                                            ULONG depth, ULONG type, ULONG kind, ULONG reserved);
// Copies the rectangle (x, y, width, height) between the caller's memory
// (rows bytes_per_row bytes apart) and the buffer, clipped to the buffer.
// 1 when the buffer type and pixel format go together, else 0 (nothing
// copied).
QVIO_EXPORT ULONG QVIO_SetBufferData(QVIO_ImageBuffer *buffer, LONG x, LONG y, LONG width,
                                     LONG height, ULONG bytes_per_row, ULONG format,
                                     const void *data);
QVIO_EXPORT ULONG QVIO_GetBufferData(QVIO_ImageBuffer *buffer, LONG x, LONG y, LONG width,
                                     LONG height, ULONG bytes_per_row, ULONG format, void *data);
// A grey ramp in the first `colours` palette entries; 1.
QVIO_EXPORT ULONG QVIO_ComputeBestColourmapA(QVIO_ImageBuffer *buffer, ULONG colours, ULONG dither,
                                             const ULONG *palette);
// Does nothing; 0.
QVIO_EXPORT ULONG ChunkyTo8Planes(const UBYTE *source, ULONG width, UBYTE *destination,
                                  ULONG height);

// ---- start-up (init.cpp) -------------------------------------------------

// Lists every "<Name>QVIO.so" of the folder (name longer than 7 characters,
// compared without case) as a Text item named and labelled <Name> appended
// to the list object. 0 when the folder cannot be opened, else 1.
QVIO_EXPORT ULONG Qv_ScanPluginDir(CONST_STRPTR folder, ULONG list_object);
// The library's plug-in folder (see init.cpp); 1, or 0 with out empty.
QVIO_EXPORT ULONG QVIO_GetPluginFolder(char *out, ULONG size);

// ---- drivers (driver_load.cpp, driver_save.cpp, messages.cpp) -------------

// Shows the message of a result code; nothing for QVIO_CANCELLED (1).
QVIO_EXPORT ULONG QVIO_ErrorNumberRequest(ULONG code);
// Shows why the file could not be loaded (saving 0) or saved (saving 1):
// its name, then the reason the system gave (systemError, an errno value,
// 0 when none) when it is one the user can act on - a missing file or
// folder, a folder where a file was meant, no permission, a full disk, the
// size limit - else the code's text. Nothing for the codes that are never
// shown (1 then).
QVIO_EXPORT ULONG QVIO_FileErrorRequest(ULONG code, CONST_STRPTR fileName, LONG systemError, ULONG saving);
// Shows a format object's options panel in a modal requester: 1 Ok, 0 Cancel.
QVIO_EXPORT ULONG QVIO_ShowOptionsRequester(ULONG object, ULONG panel);

// ---- streams (stream.cpp) --------------------------------------------------

// Reads and writes through the header's stream; 16- and 32-bit words are
// big-endian in the file when the header's big_endian word is 1.
QVIO_EXPORT ULONG QVIO_ReadData(void *destination, ULONG size, ULONG count, QVIO_Header *header);
QVIO_EXPORT ULONG QVIO_ReadULONG(ULONG *value, QVIO_Header *header);
QVIO_EXPORT ULONG QVIO_ReadUWORD(UWORD *value, QVIO_Header *header);
QVIO_EXPORT ULONG QVIO_ReadUBYTE(UBYTE *value, QVIO_Header *header);
QVIO_EXPORT ULONG QVIO_WriteData(const void *source, ULONG size, ULONG count, QVIO_Header *header);
QVIO_EXPORT ULONG QVIO_WriteULONG(ULONG value, QVIO_Header *header);
QVIO_EXPORT ULONG QVIO_WriteUWORD(ULONG value, QVIO_Header *header);
QVIO_EXPORT ULONG QVIO_WriteUBYTE(ULONG value, QVIO_Header *header);
// origin 0 start, 1 current, 2 end; 0 on success.
QVIO_EXPORT LONG QVIO_Seek(QVIO_Header *header, LONG offset, ULONG origin);
}

// ---- the user interface the drivers speak through (messages.cpp) ---------

// The program sets these at start-up (the toolkit's message box and modal
// requester live above the library's reach from tests and tools). Unset, a
// message goes to the log (stderr) and an options requester answers Ok
// without showing anything.
struct QVIO_UserInterface {
  // A warning box with one Ok button; returns the box's answer.
  ULONG (*MessageBox)(CONST_STRPTR title, CONST_STRPTR text);
  // A modal requester showing the panel object with Ok and Cancel: 1 or 0.
  ULONG (*ShowRequester)(CONST_STRPTR title, ULONG panel);
};
extern "C" QVIO_EXPORT void QVIO_SetUserInterface(const QVIO_UserInterface *ui);

// ---- files a class makes (files.cpp) ---------------------------------------

extern "C" {
// Makes a new empty file with a unique name in the library's temporary
// folder inside the per-user cache folder (mode 0600) and puts its name in
// the header's temp_file; a class that answers QVIO_RELOADTEMP writes the
// file to load there. extension (without the dot, may be null) ends the
// name. 1, or 0 when no file could be made.
QVIO_EXPORT ULONG QVIO_MakeTempFile(QVIO_Header *header, CONST_STRPTR extension);
// Whether name is a file QVIO_MakeTempFile made: a regular file of this
// user, not a link, directly in the temporary folder, with the name's form.
QVIO_EXPORT ULONG QVIO_IsOwnTempFile(CONST_STRPTR name);
// Saving never harms an existing file: a class (or the save driver) writes
// to a new file beside the target and renames it over the target when done.
// QVIO_MakeReplacementName makes that empty file, hidden beside the target
// (".<name>.saving-XXXXXX", locked until it is committed), and puts its
// name in out; 1 or 0. The replacement files of that target which no save
// holds any more (left by a save that was killed) are removed first.
QVIO_EXPORT ULONG QVIO_MakeReplacementName(CONST_STRPTR target, char *out, ULONG size);
// With ok set: gives the file the target's permissions (a new target's the
// user's default ones) and renames it over the target; 1 on success. Without
// ok, or when the rename fails, the new file is deleted (0). The target is
// never touched unless the rename succeeds.
QVIO_EXPORT ULONG QVIO_CommitReplacement(CONST_STRPTR replacement, CONST_STRPTR target, ULONG ok);
}
