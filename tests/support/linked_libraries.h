// Which loaded object of the test process asks the loader for a library
// at start (a DT_NEEDED entry): the libraries the program loads on first
// use instead must not be named by any.
#pragma once

#include <elf.h>
#include <link.h>

#include <cstring>
#include <string>

namespace testsupport {

struct NeededSearch {
  const char *library;  // a part of the soname, e.g. "libcurl"
  std::string object;   // the first object that names it
};

inline int FindNeeding(dl_phdr_info *info, size_t, void *data) {
  auto *search = static_cast<NeededSearch *>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    const auto *dynamic = reinterpret_cast<const ElfW(Dyn) *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    const char *names = nullptr;
    for (const ElfW(Dyn) *d = dynamic; d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_STRTAB) names = reinterpret_cast<const char *>(d->d_un.d_ptr);
    for (const ElfW(Dyn) *d = dynamic; names && d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_NEEDED && std::strstr(names + d->d_un.d_val, search->library) && search->object.empty())
        search->object = *info->dlpi_name ? info->dlpi_name : "the program";
  }
  return 0;
}

// The first loaded object whose needed libraries name `library`; empty
// when none does.
inline std::string ObjectNeeding(const char *library) {
  NeededSearch search{library, {}};
  dl_iterate_phdr(FindNeeding, &search);
  return search.object;
}

}  // namespace testsupport
