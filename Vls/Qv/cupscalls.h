// The CUPS calls of printing, loaded when the program first asks for its
// printers rather than at start: libcups and the twenty libraries it needs
// (TLS, Kerberos, Avahi, D-Bus...) took as long to map and relocate as the
// rest of the program does (host/dos/librarycalls.h).
//
// The table is filled once, by the first caller, under std::call_once;
// after that it is read without a lock.
#pragma once

#include <cups/cups.h>

#include <string>

struct QvCupsCalls {
  decltype(&cupsGetDests2) get_dests2;
  decltype(&cupsGetDest) get_dest;
  decltype(&cupsFreeDests) free_dests;
  decltype(&cupsCopyDestInfo) copy_dest_info;
  decltype(&cupsFreeDestInfo) free_dest_info;
  decltype(&cupsGetDestMediaDefault) get_dest_media_default;
  decltype(&cupsCreateDestJob) create_dest_job;
  decltype(&cupsStartDestDocument) start_dest_document;
  decltype(&cupsWriteRequestData) write_request_data;
  decltype(&cupsFinishDestDocument) finish_dest_document;
  decltype(&cupsCancelDestJob) cancel_dest_job;
  decltype(&cupsLastErrorString) last_error_string;
};

// The library's soname, as Debian's libcups2 package installs it.
inline constexpr const char *Qv_CupsLibraryName = "libcups.so.2";

// The calls of libcups (loaded on the first call), or null when it cannot
// be loaded; *error (may be null) then says why.
const QvCupsCalls *Qv_CupsCalls(std::string *error);
