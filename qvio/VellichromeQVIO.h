// VellichromeQVIO (record id 7003, superclass RootQVIO): the native layered
// format, "vls". A multi-directory TIFF in which every directory carries the
// layer record (qvio/vls_record.h) in tag 50256: the base image first, then
// the preview, then each layer with its masks, nested paint layer, alpha
// and secondary images. Capabilities 15; class flags 259 (a file format
// that opens its own file and offers a preview).
//
// | id   | name                       | argument      | answer                                   |
// |------|----------------------------|---------------|------------------------------------------|
// | 7023 | Qv_SetQVIOFlags            | index 0..2    | the compression: stores it for this      |
// |      |                            |               | object and as the class-wide choice      |
// |      |                            |               | later objects start with (the save       |
// |      |                            |               | panel's notification; the class flags    |
// |      |                            |               | go to the RootQVIO part at creation)     |
// | 7051, 7052, 7061, 7071, 7072: the format-class contract (qvio/RootQVIO.h).
//
// Saving reads the buffer's source image (its base planes, layers and their
// settings) and writes beside the target, renaming over it when complete.
// Loading fills the base buffer and adds layer buffers with their layer
// descriptors; a layer's mode text becomes an object of a registered mode
// class only.
#pragma once

#include "host/exec/types.h"
#include "qvio/RootQVIO.h"

struct Qv_GlobalData;

constexpr ULONG Qv_VellichromeQVIOClassID = 7003;

// Compression indexes of the save option.
enum : ULONG {
  QVIO_VLS_COMPRESS_NONE = 0,
  QVIO_VLS_COMPRESS_PACKBITS = 1,
  QVIO_VLS_COMPRESS_DEFLATE = 2,
};

ULONG Qv_InitVellichromeQVIOClass(Qv_GlobalData *gd);
void Qv_CleanupVellichromeQVIOClass();
