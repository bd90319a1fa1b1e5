// Fuzz target: FTP profile files, Qv__DecodeFTPProfile and the file reader
// Qv__LoadFTPProfile (shell/ftpprofile.h).
//
// A decoded profile holds zero-terminated texts within their fields and
// encodes to bytes that decode to the same profile.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_file.h"
#include "shell/ftpprofile.h"

namespace {

bool Terminated(const char *text, size_t size) { return strnlen(text, size) < size; }

bool Sound(const FTPProfileRecord &r) {
  return Terminated(r.ServerName, sizeof r.ServerName) && Terminated(r.UserName, sizeof r.UserName) &&
         Terminated(r.RemoteDirectory, sizeof r.RemoteDirectory) && r.Password[0] == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzzfile::Prepare("ftpprofile", "Studio");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 64 * 1024) return 0;
  if (!fuzzfile::Write(data, size)) std::abort();
  FTPProfileRecord loaded{};
  if (Qv__LoadFTPProfile(&loaded, fuzzfile::Path().c_str()) &&
      (!Sound(loaded) || std::strcmp(loaded.ProfileName, "Studio") != 0))
    std::abort();
  FTPProfileRecord record{};
  if (!Qv__DecodeFTPProfile(&record, data, size)) return 0;
  if (!Sound(record)) std::abort();
  const Qv_FTPProfileBytes bytes = Qv__EncodeFTPProfile(record);
  FTPProfileRecord again{};
  if (!Qv__DecodeFTPProfile(&again, bytes.data(), bytes.size())) std::abort();
  if (std::strcmp(again.ServerName, record.ServerName) != 0 || std::strcmp(again.UserName, record.UserName) != 0 ||
      std::strcmp(again.RemoteDirectory, record.RemoteDirectory) != 0 || again.ShowListing != record.ShowListing ||
      again.Passive != record.Passive)
    std::abort();
  return 0;
}
