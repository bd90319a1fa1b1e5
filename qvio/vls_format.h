// The native layered format's reading and writing, called by its class
// (qvio/VellichromeQVIO.cpp). Each takes the operation's header and answers
// a result code.
#pragma once

#include "host/exec/types.h"
#include "qvio/qvio_buffer.h"

namespace qvio::vls {

ULONG Identify(QVIO_Header *header);
ULONG Load(QVIO_Header *header);
ULONG IdentifyPreview(QVIO_Header *header);
ULONG LoadPreview(QVIO_Header *header);
// compression: the save option's index (0 none, 1 PackBits, 2 Deflate).
ULONG Save(QVIO_Header *header, ULONG compression);

// The preview's size: the image fitted into thumbW x thumbH keeping its
// aspect; a side below 2 becomes 1.
void PreviewSize(ULONG width, ULONG height, ULONG thumbW, ULONG thumbH, ULONG *outW, ULONG *outH);

}  // namespace qvio::vls
