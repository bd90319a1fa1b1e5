// Small helpers of the picture format classes: the dispatcher, the end of a
// save through the header's stream, the identified size; the superclass part
// and the progress step are formatio.h's.
#pragma once

#include <cstdio>

#include "Qv/main.h"
#include "qvio/formatio.h"  // StepProgress
#include "qvio/qvio.h"

namespace qvio {

// The answer of a save through the header's stream: a write that failed on
// the way turns success into QVIO_WRITEERROR.
inline ULONG FinishStreamSave(QVIO_Header *header, ULONG result) {
  if (result == QVIO_OK && (!header->stream || std::fflush(header->stream) != 0 || std::ferror(header->stream)))
    return QVIO_WRITEERROR;
  return result;
}

// The dispatcher of a format class that answers identify, load and save
// with functions of its instance and the operation's header; every other id
// goes to the RootQVIO part.
template <class Object, ULONG (*Identify)(Object *, QVIO_Header *), ULONG (*Load)(Object *, QVIO_Header *),
          ULONG (*Save)(Object *, QVIO_Header *)>
IPTR DispatchFormat(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *self = reinterpret_cast<Object *>(obj);
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_QVIOIdentify: return Identify(self, header);
    case Qv_QVIOLoad: return Load(self, header);
    case Qv_QVIOSave: return Save(self, header);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// The same for a class whose operations need only the header.
template <ULONG (*Identify)(QVIO_Header *), ULONG (*Load)(QVIO_Header *), ULONG (*Save)(QVIO_Header *)>
IPTR DispatchFormat(Qv_Object *obj, ULONG id, IPTR *args) {
  auto *header = Qv_WordToPtr<QVIO_Header>(args[0]);
  switch (id) {
    case Qv_QVIOIdentify: return Identify(header);
    case Qv_QVIOLoad: return Load(header);
    case Qv_QVIOSave: return Save(header);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

// Sets the identified size, depth and type.
inline void SetIdentified(QVIO_Header *header, ULONG width, ULONG height, ULONG depth, ULONG type) {
  QVIO_ImageBuffer *b = header->buffer;
  b->width = width;
  b->height = height;
  b->depth = depth;
  b->type = type;
}

}  // namespace qvio
