// FTP profiles: the named sets of "Send via FTP" settings kept as files in
// the prefs folder's "FTP" folder, one file per profile, named after it.
//
// A profile file is 648 bytes, fields in this order, strings zero-padded to
// their full width, 32-bit values little-endian:
//
// | offset | size | field                                   |
// |--------|------|-----------------------------------------|
// | 0      | 256  | server name                             |
// | 256    | 64   | user name                               |
// | 320    | 64   | password: always zeros (never stored)   |
// | 384    | 256  | remote directory                        |
// | 640    | 4    | show listing                            |
// | 644    | 4    | passive                                 |
//
// The password is never written: it lives in memory for the run and is
// asked for once each time the program runs. Its 64 bytes are kept in the
// layout so that files stay the size other copies of the program expect.
#pragma once

#include <array>
#include <cstddef>

#include "host/dos/dos.h"
#include "host/exec/types.h"

struct FTPProfileRecord {
  char ProfileName[QvMAX_PATH];  // the file's name; not stored inside
  char ServerName[256];
  char UserName[64];
  char Password[64];             // never written, never read from a file
  char RemoteDirectory[256];
  char RemoteFileName[256];      // not stored
  ULONG ShowListing;
  ULONG Passive;
};

constexpr std::size_t QvFTPProfileFileSize = 648;
using Qv_FTPProfileBytes = std::array<UBYTE, QvFTPProfileFileSize>;

// The file's bytes for the record (the password field zeros).
Qv_FTPProfileBytes Qv__EncodeFTPProfile(const FTPProfileRecord &record);
// Fills the stored fields from a file's bytes; every string is terminated
// within its field. A length other than 648 is refused (0) and the record
// is left as it was. The profile name and password are not touched.
ULONG Qv__DecodeFTPProfile(FTPProfileRecord *record, const UBYTE *bytes, std::size_t length);

// 1 when `name` may name a profile file: not empty, no '/', no "..", no
// leading '.', no control character.
ULONG Qv__ValidFTPProfileName(CONST_STRPTR name);

// Writes the profile to `path`: a new file renamed over the old one, so a
// failed save leaves the old profile whole. 1, or 0 when the file's name is
// not a valid profile name or it cannot be written.
ULONG Qv__SaveFTPProfile(const FTPProfileRecord *record, CONST_STRPTR path);
// Reads the profile at `path` (a regular file of exactly 648 bytes); the
// profile name becomes the path's file part. 1, or 0 with the record as it
// was.
ULONG Qv__LoadFTPProfile(FTPProfileRecord *record, CONST_STRPTR path);

// Removes one trailing blank, when the text ends with one.
void Qv__TrimOneTrailingBlank(char *text);
