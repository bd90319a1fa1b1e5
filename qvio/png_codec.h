// libpng behind small C-style frames: every call that can end in libpng's
// error jump runs in a function whose frame holds no C++ object, and
// answers false instead of jumping further. libpng prints nothing; its
// errors become the caller's result codes.
#pragma once

#include <cstddef>
#include <cstdio>

#include "host/exec/types.h"

namespace qvio::png {

struct Header {
  ULONG width = 0, height = 0;
  int bit_depth = 0, colour_type = 0, interlace = 0;
  bool has_trns = false;
};

struct Reader;
// A reader over an open file positioned at its start; null without memory.
Reader *NewReader(FILE *file);
void FreeReader(Reader *r);
// png_read_info and the header fields.
bool ReadHeader(Reader *r, Header *out);
// Every image arrives as 8-bit RGB or RGBA: passes and channels of the rows.
bool SetRGBTransforms(Reader *r, int *passes, int *channels, size_t *row_bytes);
bool ReadRow(Reader *r, UBYTE *row);
bool ReadEnd(Reader *r);

struct WriteSettings {
  ULONG width = 0, height = 0;
  bool alpha = false, interlaced = false;
  int level = 6;
};
struct Writer;
Writer *NewWriter(FILE *file);
void FreeWriter(Writer *w);
// Header and info written; *passes the passes the rows are sent in.
bool WriteHeader(Writer *w, const WriteSettings &settings, int *passes);
bool WriteRow(Writer *w, const UBYTE *row);
bool WriteEnd(Writer *w);

}  // namespace qvio::png
