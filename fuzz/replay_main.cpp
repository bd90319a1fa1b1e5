// Replays saved fuzzer inputs through a fuzz target without libFuzzer, so that
// the normal (GCC, AddressSanitizer) test run checks every seed and every
// input that once crashed a parser.
//
// Usage: <target>_replay [-timeout=N] folder-or-file...
// Every regular file of each folder (not recursive) and every file named is
// fed to LLVMFuzzerTestOneInput in name order. A folder that does not exist
// is skipped (a target may have no crash fixtures yet), but at least one
// input must be found: an empty replay would check nothing.
//
// With -timeout=N an input that takes more than N seconds of the process's
// processor time fails the replay, as libFuzzer's flag of that name fails a
// slow input (counted in processor time, so a busy machine does not fail it).
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

namespace fs = std::filesystem;

void Collect(const fs::path &where, std::vector<fs::path> *inputs) {
  std::error_code error;
  if (fs::is_regular_file(where, error)) {
    inputs->push_back(where);
    return;
  }
  if (!fs::is_directory(where, error)) return;
  std::vector<fs::path> found;
  for (const fs::directory_entry &entry : fs::directory_iterator(where, error)) {
    if (entry.is_regular_file(error)) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  inputs->insert(inputs->end(), found.begin(), found.end());
}

bool ReadAll(const fs::path &file, std::vector<uint8_t> *bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The input being replayed, for the message of one that takes too long.
char gCurrent[4096];

void TooSlow(int) {
  static const char kText[] = "replay: this input takes too long: ";
  [[maybe_unused]] ssize_t n = write(2, kText, sizeof kText - 1);
  n = write(2, gCurrent, std::strlen(gCurrent));
  n = write(2, "\n", 1);
  _exit(1);
}

// Starts the processor-time limit of one input; 0 stops it.
void LimitTime(long seconds) {
  itimerval limit{};
  limit.it_value.tv_sec = seconds;
  setitimer(ITIMER_PROF, &limit, nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  long seconds = 0;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-timeout=", 9) == 0) seconds = std::atol(argv[i] + 9);
    else Collect(argv[i], &inputs);
  }
  if (seconds > 0) std::signal(SIGPROF, TooSlow);
  if (inputs.empty()) {
    std::fprintf(stderr, "replay: no inputs found\n");
    return 1;
  }
  for (const fs::path &file : inputs) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(file, &bytes)) {
      std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
      return 1;
    }
    std::fprintf(stderr, "replay: %s\n", file.c_str());  // names the input of a failure
    std::snprintf(gCurrent, sizeof gCurrent, "%s", file.c_str());
    // An empty vector's data() may be null; libFuzzer hands a valid pointer.
    static const uint8_t kNothing = 0;
    LimitTime(seconds);
    LLVMFuzzerTestOneInput(bytes.empty() ? &kNothing : bytes.data(), bytes.size());
    LimitTime(0);
  }
  std::printf("replay: %zu inputs\n", inputs.size());
  return 0;
}
