// The I/O object of a format label, and a file name's extension: what the
// save driver, the save-format chooser and Qv_AutoChangeFileExtension share.
#pragma once

#include "host/exec/types.h"

struct QVIO_ImageBuffer;

// Creates the format class "<label>QVIO", handing it the buffer to save
// when one is given. A label that is not a plain name ([A-Za-z0-9_], at
// most 127 characters) makes nothing, so a label from a file or a caller
// never names another class library. The object, or 0.
ULONG Qv__CreateFormatObject(CONST_STRPTR label, QVIO_ImageBuffer *buffer);

// destination (QvMAX_PATH bytes, may be source) = source with its extension
// replaced by extension (no dot), or extended by '.' and extension when its
// file part has none. Only the file part is looked at, and a leading dot
// (a hidden file's) does not start an extension. 1, or 0 when extension is
// empty or the result would not fit (destination then holds source).
ULONG Qv__ReplaceFileExtension(CONST_STRPTR source, STRPTR destination, CONST_STRPTR extension);

// Where the extension's dot of the path's file part is (the last '.' of
// the file part that is not its first character), or null.
CONST_STRPTR Qv__FindExtensionDot(CONST_STRPTR path);
