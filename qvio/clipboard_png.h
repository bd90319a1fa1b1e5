// PNG in memory for the clipboard (the form desktop programs exchange
// images in), through libpng's simplified interface.
#pragma once

#include <string>

#include "host/exec/types.h"
#include "qvio/qvio_buffer.h"

namespace qvio::clippng {

// The picture's size; false when the bytes are not a PNG libpng reads.
bool ReadSize(const std::string &png, ULONG *width, ULONG *height);
// Decodes into the header's buffer (allocated for the size ReadSize gave)
// as 8-bit RGB, transparent pixels over white. QVIO_OK, QVIO_BADDATA,
// QVIO_NOMEMORY.
ULONG Decode(const std::string &png, QVIO_Header *header);
// The header's buffer as an 8-bit RGB PNG. QVIO_OK, QVIO_BADDATA (a buffer
// that gives no 8-bit rows), QVIO_NOMEMORY.
ULONG Encode(QVIO_Header *header, std::string *png);

}  // namespace qvio::clippng
