// Fuzz target: the update description the update check downloads,
// Qv__ParseUpdateDescription. An accepted description of a newer release
// holds what its parser promises: a server, an object path starting with
// '/' and a size above 0, each within its limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/UpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 64 * 1024) return 0;  // the check downloads no more
  const std::string text(reinterpret_cast<const char *>(data), size);
  Qv_UpdateDescription description;
  if (!Qv__ParseUpdateDescription(text, &description)) return 0;
  if (description.release <= Qv_ProgramRelease) return 0;
  if (description.server.empty() || description.server.size() > Qv_UpdateMaxHost ||
      description.object.empty() || description.object[0] != '/' || description.object.size() > Qv_UpdateMaxPath ||
      description.objectSize <= 0)
    std::abort();
  return 0;
}
