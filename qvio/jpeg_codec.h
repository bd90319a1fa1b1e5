// libjpeg behind small C-style frames: every call that can end in the
// library's error exit runs in a function whose frame holds no C++ object,
// and answers false instead of jumping further. Nothing is printed; warnings
// (a file cut short, say) let the decoding go on and are noted.
//
// The decoder is callable on its own for a reduced decode (1/2, 1/4 or 1/8
// of the size, done inside the library), from a file or from memory.
#pragma once

#include <cstddef>
#include <cstdio>

#include "host/exec/types.h"

namespace qvio::jpeg {

struct Decoder;
// A decoder reading the open file, or the bytes (which must outlive it);
// null without memory.
Decoder *NewFileDecoder(FILE *file);
Decoder *NewMemoryDecoder(const UBYTE *data, size_t size);
void FreeDecoder(Decoder *d);
// A file opened for reading and a decoder over it, released together: file
// is null when the file cannot be opened, decoder null then or without
// memory.
struct FileDecoder {
  FILE *file = nullptr;
  Decoder *decoder = nullptr;
  explicit FileDecoder(const char *name);
  ~FileDecoder();
  FileDecoder(const FileDecoder &) = delete;
  FileDecoder &operator=(const FileDecoder &) = delete;
};

struct HeaderInfo {
  ULONG width = 0, height = 0;  // full size
  int components = 0;
  bool cmyk = false;            // four-component (CMYK or YCCK) data
};
// Reads the markers up to the first scan; keep_app13 keeps APP13 markers.
bool ReadHeader(Decoder *d, bool keep_app13, HeaderInfo *out);
// Why the library refused a well-formed header: a kind of JPEG it does not
// decode, with *precision the bits a sample for Precision. None when the
// last failure was of another kind (damaged data).
enum class UnreadKind { None, Lossless, Hierarchical, Precision };
UnreadKind UnreadKindOf(Decoder *d, int *precision);
// The output size for a scale denominator (1, 2, 4 or 8), rounded up.
bool OutputSize(Decoder *d, unsigned denominator, ULONG *width, ULONG *height);
// Starts decoding at that scale; 1 or 3 output components (grey or RGB;
// CMYK and YCCK data come out as RGB).
bool Start(Decoder *d, unsigned denominator, int *components);
// Starts decoding at that scale when the output has the size expected
// (the size a buffer was made for).
bool StartAtSize(Decoder *d, unsigned denominator, ULONG width, ULONG height, int *components);
// Decodes up to `count` rows into rows[]; the number decoded, -1 on error.
LONG ReadRows(Decoder *d, UBYTE **rows, ULONG count);
bool Finish(Decoder *d);
// Whether a started decoder may be split into bands of rows, each decoded
// by a decoder of its own that passes over the rows above it: a full-size
// decode of a single-scan file with the common sampling (grey, 4:4:4, 4:2:2,
// 4:2:0), the cases the library skips rows in exactly as it decodes them.
bool CanDecodeInBands(Decoder *d);
// The output rows the library makes from one row of blocks: band edges fall
// on multiples of it.
ULONG RowsPerBlockRow(Decoder *d);
// Passes over `count` rows (the data is read, nothing is made); false on
// error.
bool SkipRows(Decoder *d, ULONG count);
// True once the data of a sequential file ran out: every further row would
// be made up by the library (a small file declaring a huge picture would
// otherwise be decoded to its end).
bool DataExhausted(Decoder *d);
// True once the library warned that the data is corrupt or cut short: the
// picture is not whole, though the rows were decoded.
bool Damaged(Decoder *d);
// The first kept APP13 marker's data, or null.
const UBYTE *FirstApp13(Decoder *d, ULONG *length);

struct Encoder;
Encoder *NewEncoder(FILE *file);
void FreeEncoder(Encoder *e);
// Three-component RGB input at that quality (baseline tables), progressive
// or sequential.
bool StartEncoder(Encoder *e, ULONG width, ULONG height, int quality, bool progressive);
bool WriteMarker(Encoder *e, int marker, const UBYTE *data, ULONG length);
bool WriteRows(Encoder *e, UBYTE **rows, ULONG count);
bool FinishEncoder(Encoder *e);

}  // namespace qvio::jpeg
