// Fuzz target: the mode settings of a layer in a native file, with the
// program's real mode classes (the `native` target has a stand-in mode).
//
// Each input is one layer record as the native file's layer tag holds it
// (qvio/vls_record.h). It is parsed as the reader parses it, its mode text
// made into a mode object, and the settings restored onto a paint layer of
// a small picture as an opened file's layers are; the picture is then
// composited with that mode and its settings.
#include <cstdint>
#include <cstdlib>

#include "Vls/Files/imagefiles.h"
#include "Vls/lib/compose/compose.h"
#include "fuzz_app.h"
#include "qvio/vls_record.h"

namespace {
Qv_Image *gPicture = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzapp::Start();
  gPicture = fuzzapp::NewPicture(24, 16);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 64 * 1024) return 0;
  QVIO_ImageBuffer buffer{};
  NewList(&buffer.layers);
  qvio::vls::ParsedRecord parsed;
  if (!qvio::vls::ParseLayerRecord(data, size, &buffer.descriptor, &parsed)) return 0;
  if (!parsed.mode_text.empty()) buffer.descriptor.words[QVIO_LD_ModeObject] = qvio::vls::CreateModeObject(parsed.mode_text);
  Qv_Image *layer = gPicture->current_layer;
  Qv__RestoreLayerFromBuffer(layer, &buffer);
  // A mode object the layer did not take goes here.
  Qv_DisposeObject(buffer.descriptor.words[QVIO_LD_ModeObject]);
  Qv_FullProcessImage(gPicture);
  // The next input starts from the plain paint mode again.
  Qv_DoImageMethod(layer, Qv_SetLayerMode, "Paint");
  Qv_FullProcessImage(gPicture);
  return 0;
}
