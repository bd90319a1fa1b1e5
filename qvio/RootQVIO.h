// RootQVIO (record id 7001, superclass Root): the base of every format
// class - each file format, and each source or target without a file
// (clipboard, screen grab, camera). The load and save drivers know nothing
// of formats: they create a class by name, set its load flags, send it
// identify and then load or save, always with the operation's QVIO_Header
// as the first argument word. qvio/README.md tells how to write a class.
//
// | id   | name                       | argument        | RootQVIO answer                       |
// |------|----------------------------|-----------------|---------------------------------------|
// | 7011 | Qv_GetQVIOCapabilities     | -               | capabilities                          |
// | 7021 | Qv_SetQVIOCapabilities     | value           | stores, returns it                    |
// | 7022 | Qv_GetQVIOFlags            | -               | class flags                           |
// | 7023 | Qv_SetQVIOFlags            | value           | stores, returns it                    |
// | 7031 | Qv_GetQVIOReserved         | -               | the reserved word                     |
// | 7041 | Qv_SetQVIOReserved         | value           | stores, returns it                    |
// | 7051 | Qv_QVIOIdentify            | QVIO_Header *   | QVIO_NOLOADER                         |
// | 7052 | Qv_QVIOIdentifyPreview     | QVIO_Header *   | 7051 sent to the outermost object     |
// | 7061 | Qv_QVIOLoad                | QVIO_Header *   | QVIO_NOLOADER                         |
// | 7071 | Qv_QVIOSave                | QVIO_Header *   | QVIO_NOSAVER                          |
// | 7072 | Qv_QVIOLoadPreview         | QVIO_Header *   | 7061 sent to the outermost object     |
// | 7121 | Qv_SetQVIOLoadOptions      | panel object    | stores (disposed with the object)     |
// | 7131 | Qv_GetQVIOLoadOptions      | -               | the load-options panel or 0           |
// | 7141 | Qv_SetQVIOSaveOptions      | panel object    | stores (disposed with the object)     |
// | 7151 | Qv_GetQVIOSaveOptions      | -               | the save-options panel or 0           |
// | 7181 | Qv_QVIOMakeOptions         | -               | 0 (a class makes its panels here)     |
// | 7161 | Qv_GetQVIOExtension        | -               | the extension text (no dot) or 0      |
// | 7171 | Qv_SetQVIOExtension        | text            | stores the pointer (not copied)       |
// | 7221 | Qv_SetQVIOBuffer           | QVIO_ImageBuffer *| the buffer to save                  |
// | 7231 | Qv_GetQVIOBuffer           | -               | the buffer to save                    |
// | 7241 | Qv_SetQVIOQuality          | value           | stores (100 when created)             |
// | 7251 | Qv_GetQVIOQuality          | -               | the quality word                      |
// | 7271 | Qv_GetQVIOLoadFlags        | -               | the load flags of the current load    |
// | 7281 | Qv_SetQVIOLoadFlags        | value           | stores                                |
// | 7291 | Qv_GetQVIOSaveDepths       | -               | the depths saved (QVIO_SAVES_*)       |
// | 7292 | Qv_SetQVIOSaveDepths       | value           | stores (0 when created: any depth)    |
// | 7293 | Qv_GetQVIOKeepsFloat       | -               | 1 when the class flags hold           |
// |      |                            |                 | QVIO_FLAG_FLOATRANGE, else 0          |
// | 7301 | Qv_SetQVIOOptionsTitle     | text            | the options window's title, naming    |
// |      |                            |                 | what it sets (pointer kept, not copied)|
// | 7302 | Qv_GetQVIOOptionsTitle     | -               | that title, or 0 for the plain one    |
//
// Options panels are made when first asked for: the first 7131 or 7151 of an
// object without a panel sends 7181 to the outermost object, whose class
// makes its panels there (with 7121 and 7141). The load driver makes an
// object of every class to find a file's format, and most never show a
// panel.
//
// Every id is also the tag of its attribute in a creation list; the class
// word is 0 for all of them, so a format class may answer one of them with a
// meaning of its own (the JPEG quality on 7013/7023, an options panel's
// notification on 7023). No attribute is stored: format classes write
// nothing to stored-object text.
#pragma once

#include "Qv/main.h"
#include "host/exec/types.h"

struct Qv_GlobalData;

constexpr ULONG Qv_RootQVIOClassID = 7001;
// The class word of every format-class id.
constexpr ULONG Qv_QVIOMethodWord = 0;

// Object handles and pointers travel as words; no attribute is stored.
#define QVIO_ROOT_METHODS(M, A)                                                                          \
  A(Qv_GetQVIOCapabilities, 7011, Qv_MethodGetter, Qv_SetQVIOCapabilities, Qv_FormatHex, QV_ANY)         \
  A(Qv_SetQVIOCapabilities, 7021, Qv_MethodSetter, Qv_GetQVIOCapabilities, Qv_FormatHex, QV_ANY)         \
  A(Qv_GetQVIOFlags, 7022, Qv_MethodGetter, Qv_SetQVIOFlags, Qv_FormatHex, QV_ANY)                       \
  A(Qv_SetQVIOFlags, 7023, Qv_MethodSetter, Qv_GetQVIOFlags, Qv_FormatHex, QV_ANY)                       \
  A(Qv_GetQVIOReserved, 7031, Qv_MethodGetter, Qv_SetQVIOReserved, Qv_FormatHex, QV_ANY)                 \
  A(Qv_SetQVIOReserved, 7041, Qv_MethodSetter, Qv_GetQVIOReserved, Qv_FormatHex, QV_ANY)                 \
  M(Qv_QVIOIdentify, 7051)                                                                               \
  M(Qv_QVIOIdentifyPreview, 7052)                                                                        \
  M(Qv_QVIOLoad, 7061)                                                                                   \
  M(Qv_QVIOSave, 7071)                                                                                   \
  M(Qv_QVIOLoadPreview, 7072)                                                                            \
  A(Qv_SetQVIOLoadOptions, 7121, Qv_MethodSetter, Qv_GetQVIOLoadOptions, Qv_FormatHex, QV_ANY)           \
  A(Qv_GetQVIOLoadOptions, 7131, Qv_MethodGetter, Qv_SetQVIOLoadOptions, Qv_FormatHex, QV_ANY)           \
  A(Qv_SetQVIOSaveOptions, 7141, Qv_MethodSetter, Qv_GetQVIOSaveOptions, Qv_FormatHex, QV_ANY)           \
  A(Qv_GetQVIOSaveOptions, 7151, Qv_MethodGetter, Qv_SetQVIOSaveOptions, Qv_FormatHex, QV_ANY)           \
  M(Qv_QVIOMakeOptions, 7181)                                                                            \
  A(Qv_GetQVIOExtension, 7161, Qv_MethodGetter, Qv_SetQVIOExtension, Qv_FormatString, QV_ANY)            \
  A(Qv_SetQVIOExtension, 7171, Qv_MethodSetter, Qv_GetQVIOExtension, Qv_FormatString, QV_ANY)            \
  A(Qv_SetQVIOBuffer, 7221, Qv_MethodSetter, Qv_GetQVIOBuffer, Qv_FormatNone, QV_ANY)                    \
  A(Qv_GetQVIOBuffer, 7231, Qv_MethodGetter, Qv_SetQVIOBuffer, Qv_FormatNone, QV_ANY)                    \
  A(Qv_SetQVIOQuality, 7241, Qv_MethodSetter, Qv_GetQVIOQuality, Qv_FormatHex, QV_ANY)                   \
  A(Qv_GetQVIOQuality, 7251, Qv_MethodGetter, Qv_SetQVIOQuality, Qv_FormatHex, QV_ANY)                   \
  A(Qv_GetQVIOLoadFlags, 7271, Qv_MethodGetter, Qv_SetQVIOLoadFlags, Qv_FormatHex, QV_ANY)               \
  A(Qv_SetQVIOLoadFlags, 7281, Qv_MethodSetter, Qv_GetQVIOLoadFlags, Qv_FormatHex, QV_ANY)               \
  A(Qv_GetQVIOSaveDepths, 7291, Qv_MethodGetter, Qv_SetQVIOSaveDepths, Qv_FormatHex, QV_ANY)             \
  A(Qv_SetQVIOSaveDepths, 7292, Qv_MethodSetter, Qv_GetQVIOSaveDepths, Qv_FormatHex, QV_ANY)             \
  M(Qv_GetQVIOKeepsFloat, 7293)                                                                          \
  A(Qv_SetQVIOOptionsTitle, 7301, Qv_MethodSetter, Qv_GetQVIOOptionsTitle, Qv_FormatString, QV_ANY)      \
  A(Qv_GetQVIOOptionsTitle, 7302, Qv_MethodGetter, Qv_SetQVIOOptionsTitle, Qv_FormatString, QV_ANY)

QV_DECLARE_METHODS(QVIO_ROOT_METHODS);
QV_METHOD_TABLE(Qv_RootQVIOMethods, Qv_QVIOMethodWord, QVIO_ROOT_METHODS);

// Capabilities (Qv_SetQVIOCapabilities).
enum : ULONG {
  QVIO_CAP_LOAD = 0x1,         // loads files
  QVIO_CAP_SAVE = 0x2,         // saves files
  QVIO_CAP_LOADFILES = 0x4,    // shown as a loader of files
  QVIO_CAP_SAVEFILES = 0x8,    // shown as a saver of files
  QVIO_CAP_SOURCE = 0x200,     // a source without a file (screen grab, camera)
  QVIO_CAP_CLIPBOARD = 0x400,  // the clipboard, loaded and saved without a file
  QVIO_CAPS_LOADSAVE = 15,
  QVIO_CAPS_LOADONLY = 5,
  QVIO_CAPS_SAVEONLY = 10,
};

// The buffer depths a class saves (Qv_SetQVIOSaveDepths); 0 is every
// depth. The save driver refuses any other buffer before a file is touched.
enum : ULONG {
  QVIO_SAVES_GREY8 = 0x1,  // depth 8
  QVIO_SAVES_RGB8 = 0x2,   // depth 24
  QVIO_SAVES_FLOAT = 0x4,  // depth 96
};

// Class flags (Qv_SetQVIOFlags on the RootQVIO part).
enum : ULONG {
  QVIO_FLAG_FILEFORMAT = 0x1,  // a file format
  QVIO_FLAG_OWNFILE = 0x2,     // opens, writes and closes its file itself: the save driver opens no stream
  QVIO_FLAG_NOPROGRESS = 0x4,  // no progress display
  // Saves a float buffer with its values above 1.0 (brighter than white)
  // kept. A class whose options decide it answers Qv_GetQVIOKeepsFloat
  // itself.
  QVIO_FLAG_FLOATRANGE = 0x8,
  QVIO_FLAG_PREVIEW = 0x100,   // answers 7052 and 7072 with a reduced preview
};

ULONG Qv_InitRootQVIOClass(Qv_GlobalData *gd);
void Qv_CleanupRootQVIOClass();
