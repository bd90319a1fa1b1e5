// FTP profile files (see ftpprofile.h).
#include "shell/ftpprofile.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/dos/dos.h"

namespace {

// Converts FTP profile records to and from a fixed-size byte image and keeps that image in one
// file per profile. Saving checks the last part of the path as a profile name, encodes the record
// and replaces the file; loading reads the file, decodes it and only then takes the profile name
// from the path. Both directions use the same offsets below, so a change to one of them alters the
// file format for reading and writing alike.
struct FieldPlace {
  std::size_t offset, size;
};
constexpr FieldPlace kServer{0, 256};
constexpr FieldPlace kUser{256, 64};
constexpr FieldPlace kRemoteDirectory{384, 256};
constexpr std::size_t kShowListingAt = 640;
constexpr std::size_t kPassiveAt = 644;

// A string goes into its field zero-padded; a text as wide as the field
// keeps its last byte free, so every stored field is terminated.
void PutText(Qv_FTPProfileBytes &bytes, FieldPlace place, const char *text) {
  // The terminator is not copied: the bytes after the text must already be zero, so the array has
  // to arrive zero-filled. A 64-character text for the 64-byte user field is cut to 63.
  const std::size_t length = strnlen(text, place.size - 1);
  std::memcpy(bytes.data() + place.offset, text, length);
}

void GetText(char *text, std::size_t capacity, const UBYTE *bytes, FieldPlace place) {
  // The smaller of field and destination sets the limit, less one byte for the terminator. A file
  // field with no zero in it therefore still gives a terminated string.
  const std::size_t length = strnlen(reinterpret_cast<const char *>(bytes) + place.offset,
                                     std::min(place.size, capacity) - 1);
  std::memcpy(text, bytes + place.offset, length);
  text[length] = 0;
}

void PutWord(Qv_FTPProfileBytes &bytes, std::size_t at, ULONG value) {
  // Shifting makes the byte order independent of the host: 0x0102 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) bytes[at + i] = UBYTE(value >> (8 * i));
}

ULONG GetWord(const UBYTE *bytes, std::size_t at) {
  ULONG value = 0;
  for (int i = 0; i < 4; ++i) value |= ULONG(bytes[at + i]) << (8 * i);
  return value;
}

// The name after the last '/' (':' is an ordinary character in a profile
// name, unlike in FilePart's volume names).
const char *BaseName(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

Qv_FTPProfileBytes Qv__EncodeFTPProfile(const FTPProfileRecord &record) {
  // The braces zero the whole array; PutText relies on this for its padding, and bytes 320 to 383
  // keep these zeros because nothing writes them.
  Qv_FTPProfileBytes bytes{};
  PutText(bytes, kServer, record.ServerName);
  PutText(bytes, kUser, record.UserName);
  PutText(bytes, kRemoteDirectory, record.RemoteDirectory);
  PutWord(bytes, kShowListingAt, record.ShowListing);
  PutWord(bytes, kPassiveAt, record.Passive);
  return bytes;
}

ULONG Qv__DecodeFTPProfile(FTPProfileRecord *record, const UBYTE *bytes, std::size_t length) {
  // All checks come before the first write, which is what leaves a refused record unchanged.
  if (!record || !bytes || length != QvFTPProfileFileSize) return 0;
  GetText(record->ServerName, sizeof record->ServerName, bytes, kServer);
  GetText(record->UserName, sizeof record->UserName, bytes, kUser);
  GetText(record->RemoteDirectory, sizeof record->RemoteDirectory, bytes, kRemoteDirectory);
  record->ShowListing = GetWord(bytes, kShowListingAt);
  record->Passive = GetWord(bytes, kPassiveAt);
  return 1;
}

ULONG Qv__ValidFTPProfileName(CONST_STRPTR name) {
  // Two dots are refused anywhere, so "a..b" fails as well as "..".
  if (!name || !name[0] || name[0] == '.' || std::strstr(name, "..")) return 0;
  for (const char *at = name; *at; ++at) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // refused as control characters.
    const auto c = static_cast<unsigned char>(*at);
    if (c == '/' || c < 0x20 || c == 0x7F) return 0;
  }
  return 1;
}

ULONG Qv__SaveFTPProfile(const FTPProfileRecord *record, CONST_STRPTR path) {
  // Only the part after the last slash is checked; a path that ends in a slash has an empty name
  // and is refused.
  if (!record || !path || !Qv__ValidFTPProfileName(BaseName(path))) return 0;
  const Qv_FTPProfileBytes bytes = Qv__EncodeFTPProfile(*record);
  return Qv_ReplaceFileContents(path, bytes.data(), bytes.size());
}

ULONG Qv__LoadFTPProfile(FTPProfileRecord *record, CONST_STRPTR path) {
  if (!record || !path) return 0;
  std::vector<unsigned char> bytes;
  if (!Qv_ReadRegularFile(path, QvFTPProfileFileSize, &bytes)) return 0;
  if (!Qv__DecodeFTPProfile(record, bytes.data(), bytes.size())) return 0;
  const char *name = BaseName(path);
  // A file name too long for ProfileName is cut to fit, leaving room for the terminator.
  const std::size_t length = strnlen(name, sizeof record->ProfileName - 1);
  std::memcpy(record->ProfileName, name, length);
  record->ProfileName[length] = 0;
  return 1;
}

void Qv__TrimOneTrailingBlank(char *text) {
  const std::size_t length = std::strlen(text);
  if (length && text[length - 1] == ' ') text[length - 1] = 0;
}
