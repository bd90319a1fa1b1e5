// libcups's call table, loaded on first use (see cupscalls.h).
#include "Vls/Qv/cupscalls.h"

#include "host/dos/librarycalls.h"

namespace {

// Fills a table of CUPS function pointers by symbol name when printing first asks for it.
// Qv_CupsCalls gives LoadCupsCalls to a static holder; LoadCupsCalls passes the library's names
// and a callback to Qv_LoadCallTable, and the callback puts each symbol through Find into its
// field. One error string travels the whole way down.
template <typename Call>
bool Find(void *library, const char *symbol, Call *call, std::string *error) {
  return Qv_FindLibraryCall(library, "libcups", symbol, call, error);
}

bool LoadCupsCalls(QvCupsCalls *calls, std::string *error) {
  return Qv_LoadCallTable(Qv_CupsLibraryName, "libcups", "libcups2", calls, error,
                          [error](void *handle, QvCupsCalls *found) {
                            // The chain stops at the first symbol that is not found, so no later
                            // lookup runs that could overwrite its message. A field added to
                            // QvCupsCalls needs a line here too, or its pointer is never looked
                            // up.
                            return Find(handle, "cupsGetDests2", &found->get_dests2, error) &&
                                   Find(handle, "cupsGetDest", &found->get_dest, error) &&
                                   Find(handle, "cupsFreeDests", &found->free_dests, error) &&
                                   Find(handle, "cupsCopyDestInfo", &found->copy_dest_info, error) &&
                                   Find(handle, "cupsFreeDestInfo", &found->free_dest_info, error) &&
                                   Find(handle, "cupsGetDestMediaDefault", &found->get_dest_media_default, error) &&
                                   Find(handle, "cupsCreateDestJob", &found->create_dest_job, error) &&
                                   Find(handle, "cupsStartDestDocument", &found->start_dest_document, error) &&
                                   Find(handle, "cupsWriteRequestData", &found->write_request_data, error) &&
                                   Find(handle, "cupsFinishDestDocument", &found->finish_dest_document, error) &&
                                   Find(handle, "cupsCancelDestJob", &found->cancel_dest_job, error) &&
                                   Find(handle, "cupsLastErrorString", &found->last_error_string, error);
                          });
}

}  // namespace

const QvCupsCalls *Qv_CupsCalls(std::string *error) {
  // One holder for the whole process, constructed on the first call.
  static Qv_LoadedCalls<QvCupsCalls> cups;
  return cups.Get(LoadCupsCalls, error);
}
