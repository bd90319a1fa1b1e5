// libcups's call table, loaded on first use (see cupscalls.h).
#include "Vls/Qv/cupscalls.h"

#include <mutex>

#include "host/dos/librarycalls.h"

namespace {

template <typename Call>
bool Find(void *library, const char *symbol, Call *call, std::string *error) {
  return Qv_FindLibraryCall(library, "libcups", symbol, call, error);
}

bool LoadCupsCalls(QvCupsCalls *calls, std::string *error) {
  void *handle = Qv_LoadCallLibrary(Qv_CupsLibraryName, "libcups", "libcups2", error);
  if (!handle) return false;
  QvCupsCalls found{};
  const bool ok = Find(handle, "cupsGetDests2", &found.get_dests2, error) &&
                  Find(handle, "cupsGetDest", &found.get_dest, error) &&
                  Find(handle, "cupsFreeDests", &found.free_dests, error) &&
                  Find(handle, "cupsCopyDestInfo", &found.copy_dest_info, error) &&
                  Find(handle, "cupsFreeDestInfo", &found.free_dest_info, error) &&
                  Find(handle, "cupsGetDestMediaDefault", &found.get_dest_media_default, error) &&
                  Find(handle, "cupsCreateDestJob", &found.create_dest_job, error) &&
                  Find(handle, "cupsStartDestDocument", &found.start_dest_document, error) &&
                  Find(handle, "cupsWriteRequestData", &found.write_request_data, error) &&
                  Find(handle, "cupsFinishDestDocument", &found.finish_dest_document, error) &&
                  Find(handle, "cupsCancelDestJob", &found.cancel_dest_job, error) &&
                  Find(handle, "cupsLastErrorString", &found.last_error_string, error);
  if (!ok) {
    dlclose(handle);
    return false;
  }
  *calls = found;
  return true;
}

struct LoadedCups {
  QvCupsCalls calls{};
  bool ok = false;
  std::string error;
};

}  // namespace

const QvCupsCalls *Qv_CupsCalls(std::string *error) {
  static std::once_flag loaded;
  static LoadedCups cups;
  std::call_once(loaded, [] { cups.ok = LoadCupsCalls(&cups.calls, &cups.error); });
  if (!cups.ok && error) *error = cups.error;
  return cups.ok ? &cups.calls : nullptr;
}
