// The file requester reading a folder of 10,000 files into its list (names,
// sizes and dates read, the rows sorted by name and put in place) beside
// the bare work it stands on: readdir and stat of the same folder. The
// ratio of the two is the requester's own cost. The counter "locked_us" is
// how long the list's lock is held to put the new rows in: the only time
// the window's thread could wait for a listing.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Qv/FileListModel.h"

namespace {

constexpr int kFiles = 10000;

// A folder of 10,000 small files, made once and removed at exit.
const std::string &Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vc_bench_filelist_XXXXXX";
    std::string made = mkdtemp(pattern) ? pattern : "";
    for (int i = 0; i < kFiles && !made.empty(); ++i) {
      const std::string name = made + "/Picture " + std::to_string((i * 7919) % kFiles) + ".jpg";
      const int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) {
        if (ftruncate(fd, i * 37) != 0) {}
        close(fd);
      }
    }
    // The string may be gone by the time exit handlers run: the path is kept in plain memory.
    static char removal[sizeof pattern + 16];
    std::snprintf(removal, sizeof removal, "rm -rf '%s'", made.c_str());
    if (!made.empty()) std::atexit([] { std::system(removal); });
    return made;
  }();
  return folder;
}

void BM_ReaddirAndStat(benchmark::State &state) {
  const std::string &folder = Folder();
  for (auto _ : state) {
    DIR *dir = opendir(folder.c_str());
    int64_t total = 0;
    while (dirent *entry = readdir(dir)) {
      struct stat info;
      if (fstatat(dirfd(dir), entry->d_name, &info, 0) == 0) total += info.st_size + info.st_mtim.tv_sec;
    }
    closedir(dir);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
}
BENCHMARK(BM_ReaddirAndStat)->Unit(benchmark::kMillisecond);

void BM_RequesterListing(benchmark::State &state) {
  const std::string &folder = Folder();
  Qv_FileEntryList list;
  double lockedSeconds = 0;
  for (auto _ : state) {
    Qv_FolderListing listing = Qv_ReadFolderRows(folder, false);
    Qv_SortFileRows(listing.rows, Qv_SortByName);
    const auto start = std::chrono::steady_clock::now();
    Qv_FileRows old = Qv_ReplaceFileRows(list, std::move(listing.rows));
    lockedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    old.clear();
    benchmark::DoNotOptimize(list.rows.size());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
  state.counters["locked_us"] = benchmark::Counter(lockedSeconds * 1e6 / double(state.iterations()));
}
BENCHMARK(BM_RequesterListing)->Unit(benchmark::kMillisecond);

}  // namespace
