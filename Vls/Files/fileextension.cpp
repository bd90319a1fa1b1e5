// A format's I/O object and file extensions (formatobject.h), and
// Qv_AutoChangeFileExtension (imagefiles.h).
//
// Paths on Linux often have dots in their folders ("~/my.photos/scan") and
// hidden files start with one (".scan"); neither is an extension, so only
// the file part is searched and its first character is passed over.
#include "Vls/Files/formatobject.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "host/dos/dos.h"
#include "qvio/RootQVIO.h"

namespace {

constexpr size_t kMaxLabel = 127;

bool IsPlainLabel(CONST_STRPTR label) {
  const size_t length = label ? std::strlen(label) : 0;
  if (length == 0 || length > kMaxLabel) return false;
  for (size_t i = 0; i < length; ++i) {
    const char c = label[i];
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

ULONG Qv__CreateFormatObject(CONST_STRPTR label, QVIO_ImageBuffer *buffer) {
  if (!IsPlainLabel(label)) return 0;
  char className[kMaxLabel + 8];
  std::snprintf(className, sizeof className, "%sQVIO", label);
  if (buffer) return Qv_CreateObject(className, Qv_SetQVIOBuffer, buffer);
  return Qv_CreateObject(className);
}

CONST_STRPTR Qv__FindExtensionDot(CONST_STRPTR path) {
  if (!path) return nullptr;
  CONST_STRPTR file = FilePart(path);
  CONST_STRPTR dot = std::strrchr(file, '.');
  return dot && dot != file ? dot : nullptr;
}

ULONG Qv__ReplaceFileExtension(CONST_STRPTR source, STRPTR destination, CONST_STRPTR extension) {
  if (!source || !destination) return 0;
  std::string name = source;
  const bool usable = extension && *extension;
  if (usable) {
    if (CONST_STRPTR dot = Qv__FindExtensionDot(source)) name.resize(size_t(dot - source));
    name += '.';
    name += extension;
  }
  if (!usable || name.size() >= QvMAX_PATH) {
    if (destination != source) std::snprintf(destination, QvMAX_PATH, "%s", source);
    return 0;
  }
  std::memcpy(destination, name.c_str(), name.size() + 1);
  return 1;
}

ULONG Qv_AutoChangeFileExtension(CONST_STRPTR source, STRPTR destination, CONST_STRPTR format) {
  if (!source || !destination) return 0;
  const ULONG object = Qv__CreateFormatObject(format, nullptr);
  const char *extension = object ? Qv_WordToPtr<const char>(Qv_DoMethod(object, Qv_GetQVIOExtension)) : nullptr;
  const ULONG changed = Qv__ReplaceFileExtension(source, destination, extension);
  Qv_DisposeObject(object);
  return changed;
}
