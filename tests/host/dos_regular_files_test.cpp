// Files the program reads by name: a FIFO, a device or a folder at the path
// is refused at once by every reader, never waited on.
#include "host/dos/dos.h"

#include "host/dos_test_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "Qv/Catalog.h"
#include "Qv/StoredText.h"
#include "Vls/lib/convert/depth.h"
#include "Vls/lib/display/display.h"

namespace {

using RegularFiles = ScratchFolder;

// Runs the read on its own thread. When it still waits after a while, a
// writer opens the FIFO so that the read comes back, and the test fails.
bool ReturnsAtOnce(const std::function<bool()> &read, const std::string &fifo, bool *result) {
  // launch::async forces a real thread; the default policy might defer the read, and wait_for
  // would then not report it ready.
  auto pending = std::async(std::launch::async, read);
  if (pending.wait_for(std::chrono::seconds(3)) == std::future_status::ready) {
    *result = pending.get();
    return true;
  }
  // O_NONBLOCK keeps this open from hanging in its turn: if no reader has the FIFO open, it fails
  // at once and writer is -1.
  int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  *result = pending.get();
  if (writer >= 0) close(writer);
  return false;
}

TEST_F(RegularFiles, EveryReaderRefusesFifosDevicesAndFoldersAtOnce) {
  const std::string fifo = Path("reader.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = Path("folder.catalog");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ULONG palette[256];
  UBYTE red[256], green[256], blue[256];
  // Each entry reduces its reader to one answer, whether the path was accepted. The open and
  // catalog entries also close what they opened.
  const std::vector<std::pair<const char *, std::function<bool(const std::string &)>>> readers = {
      {"open", [](const std::string &p) {
         int fd = Qv_OpenRegularFile(p.c_str(), nullptr);
         if (fd >= 0) close(fd);
         return fd >= 0;
       }},
      {"read", [](const std::string &p) {
         std::vector<unsigned char> bytes;
         return Qv_ReadRegularFile(p.c_str(), 1 << 20, &bytes) != 0;
       }},
      {"catalog", [](const std::string &p) {
         bool opened = Qv__OpenCatalog(p.c_str(), "") != 0;
         if (opened) Qv__CloseCatalog();
         return opened;
       }},
      {"stored text", [](const std::string &p) { return Qv_RestoreObjectFromDisk(p.c_str()) != 0; }},
      {"gamma", [&](const std::string &p) { return Qv__LoadGammaLUT(p.c_str(), red, green, blue) != 0; }},
      {"palette", [&](const std::string &p) { return Qv_ReadPalette(p.c_str(), palette) != 0; }},
  };
  for (const auto &[name, reader] : readers) {
    // /dev/zero can be read without end and a folder can be opened but not read, so a successful
    // open alone proves nothing. The FIFO is passed along for all three paths because
    // ReturnsAtOnce takes it to free a stuck read.
    for (const std::string &path : {fifo, std::string("/dev/zero"), folder}) {
      bool opened = true;
      EXPECT_TRUE(ReturnsAtOnce([&] { return reader(path); }, fifo, &opened)) << name << " waited on " << path;
      EXPECT_FALSE(opened) << name << " accepted " << path;
    }
  }
}

TEST_F(RegularFiles, ReadsARegularFileWholeAndRefusesOneTooLarge) {
  Write("small", "abc");
  std::vector<unsigned char> bytes;
  // The limit is inclusive: 3 bytes pass a limit of 3 and fail the limit of 2 below.
  ASSERT_EQ(Qv_ReadRegularFile(Path("small").c_str(), 3, &bytes), 1u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
  // A successful call need not reset errno, so an old value is cleared before EFBIG is expected.
  errno = 0;
  EXPECT_EQ(Qv_ReadRegularFile(Path("small").c_str(), 2, &bytes), 0u);
  EXPECT_EQ(errno, EFBIG);
  // The vector still held "abc" from the first call, so the refusal has to clear it.
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(Qv_ReadRegularFile(Path("missing").c_str(), 3, &bytes), 0u);
}

}  // namespace
