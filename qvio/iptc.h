// IPTC captions (the news-style IIM datasets of records 1 and 2) to and
// from the fixed IPTCInfo record, and the "Photoshop 3.0" image-resource
// block that carries them in JPEG APP13 markers and in the IPTC defaults
// file.
//
// A dataset: byte 0x1C, record, dataset number, 16-bit big-endian length,
// the data. The block: "Photoshop 3.0\0", "8BIM", resource id 0x0404, an
// empty name (two zero bytes), a 32-bit big-endian size, the datasets and
// a pad byte when their length is odd.
//
// Reading never looks past the data it is given; writing never changes the
// caller's record.
#pragma once

#include "host/exec/types.h"
#include "qvio/qvio_buffer.h"

struct Qv_DynamicMemory;

#define QVIO_IPTC_EXPORT __attribute__((visibility("default")))

extern "C" {
// Fills the record from every dataset found in the raw dataset bytes; 1.
QVIO_IPTC_EXPORT ULONG Qv_ExtractIPTCInfo(IPTCInfo *info, const UBYTE *data, ULONG length);
// Fills the record from the IPTC resources (id 0x0404) of an image-resource
// block (with or without its "Photoshop 3.0" head); the bytes of every
// other resource are stepped over. 1 when an IPTC resource was found.
QVIO_IPTC_EXPORT ULONG Qv_ExtractIPTCFromResources(IPTCInfo *info, const UBYTE *data, ULONG length);
// 1 when IPTC data (an image-resource block, or else raw datasets) holds
// every byte its lengths announce; 0 when a resource or a dataset is cut
// short (a damaged file, whose readers above keep what is there).
QVIO_IPTC_EXPORT ULONG Qv__IPTCDataIsWhole(const UBYTE *data, ULONG length);
// Appends the image-resource block of the record to the buffer (which must
// write big-endian). 1 when the datasets are longer than 30 bytes, else 0.
// Today's date goes into the envelope-number and date-sent datasets; the
// record itself is not changed.
QVIO_IPTC_EXPORT ULONG Qv_DynamicWriteIPTCInfo(Qv_DynamicMemory *buffer, const IPTCInfo *info);
// One record-2 dataset per item of a CR LF list (at most fieldSize
// characters of it are read).
QVIO_IPTC_EXPORT ULONG Qv__WriteIPTCMarkerList(Qv_DynamicMemory *buffer, ULONG dataset, const char *list,
                                              ULONG fieldSize);
// Writes the record's block to the file (replacing it only when complete);
// 1 when written.
QVIO_IPTC_EXPORT ULONG Qv_WriteIPTCInfoToFile(const char *fileName, const IPTCInfo *info);
}
