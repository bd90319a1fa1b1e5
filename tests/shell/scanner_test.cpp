// Scanning through the helper: image replies checked for size and exact
// length (a 10-pixel-wide row carries 2 bytes of padding), and the helper
// driving SANE's own "test" scanner through a private SANE_CONFIG_DIR, read
// back against SANE's scanimage with the same settings, then taken by the
// root image as a new image.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Qv/LinkedList.h"
#include "Qv/Root.h"
#include "Vls/Qv/scanner.h"
#include "Vls/lib/record/image.h"
#include "scanhelper/protocol.h"
#include "tests/shell/shell_testutil.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Payload(uint32_t width, uint32_t height, size_t length) {
  std::vector<uint8_t> p(length, 0);
  for (int i = 0; i < 4 && length >= 8; ++i) p[i] = uint8_t(width >> (8 * i)), p[4 + i] = uint8_t(height >> (8 * i));
  return p;
}

TEST(ScanReply, OnlyAnImageOfExactlyItsOwnLengthIsTaken) {
  EXPECT_EQ(scanproto::RowBytes(10), 32u) << "30 bytes and 2 of padding";
  struct Case {
    uint32_t width, height;
    size_t length;
    bool taken;
  };
  const Case cases[] = {
      {10, 2, 16 + 32 * 2, true},      {10, 2, 16 + 32 * 2 - 1, false}, {10, 2, 16 + 32 * 2 + 1, false},
      {1, 1, 16 + 4, true},            {0, 2, 16, false},               {10, 0, 16, false},
      {65537, 1, 16 + 196612, false},  {0xffffffffu, 0xffffffffu, 64, false},
      {10, 2, 8, false},
  };
  for (const Case &c : cases) {
    std::string error;
    EXPECT_EQ(qvscan::CheckImagePayload(Payload(c.width, c.height, c.length), &error), c.taken)
        << c.width << "x" << c.height << " in " << c.length;
    EXPECT_EQ(error.empty(), c.taken);
  }
  const std::string list = "test:0\tNoname frontend-tester\nnet:host:x\tVendor Model\n";
  const auto devices = qvscan::ParseDeviceList(std::vector<uint8_t>(list.begin(), list.end()));
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[1].name, "net:host:x");
  EXPECT_EQ(devices[1].description, "Vendor Model");
}

// PNM from scanimage (P6, maxval 255).
std::vector<uint8_t> ReadPPM(const std::string &path, int *width, int *height) {
  std::ifstream in(path, std::ios::binary);
  const auto word = [&in] {
    std::string w;
    while (in >> w && w[0] == '#') std::getline(in, w);
    return w;
  };
  const std::string magic = word();
  *width = std::atoi(word().c_str());
  *height = std::atoi(word().c_str());
  word();
  in.get();
  std::vector<uint8_t> rgb(size_t(*width) * *height * 3);
  in.read(reinterpret_cast<char *>(rgb.data()), std::streamsize(rgb.size()));
  if (magic != "P6" || !in) rgb.clear();
  return rgb;
}

class Scanning : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    dir_ = fs::temp_directory_path() / ("vc_scan_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "dll.conf") << "test\n";
    // One test scanner, a colour pattern 10 x 20 pixels (1 x 2 mm at 254 dpi).
    std::ofstream(dir_ / "test.conf") << "number_of_devices 1\nmode Color\ndepth 8\nresolution 254.0\n"
                                         "test-picture \"Color pattern\"\ntl_x 0.0\ntl_y 0.0\nbr_x 1.0\nbr_y 2.0\n";
    ::setenv("SANE_CONFIG_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("SANE_CONFIG_DIR");
    ProgramFixture::TearDown();
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(Scanning, TheHelperScansFromSANEsTestScannerAsScanimageDoes) {
  qvscan::Helper helper;
  std::string error;
  ASSERT_TRUE(helper.Start(qvscan::HelperPath(), &error)) << error;
  qvscan::Reply list;
  ASSERT_TRUE(helper.Ask(scanproto::kListDevices, "", &list, &error)) << error;
  EXPECT_EQ(list.magic, scanproto::kListMagic);
  const auto devices = qvscan::ParseDeviceList(list.payload);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].name, "test:0");

  qvscan::Reply scan;
  ASSERT_TRUE(helper.Ask(scanproto::kScan, "test:0", &scan, &error)) << error;
  ASSERT_EQ(scan.magic, scanproto::kImageMagic);
  ASSERT_EQ(scan.payload.size(), 16u + 32 * 20) << "10 x 20 pixels, rows of 30 bytes and 2 of padding";
  // The same scan by SANE's own tool.
  const std::string ppm = (dir_ / "scan.ppm").string();
  const std::string command = "scanimage -d test:0 --format=pnm > '" + ppm + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  int width = 0, height = 0;
  const std::vector<uint8_t> rgb = ReadPPM(ppm, &width, &height);
  ASSERT_EQ(width, 10);
  ASSERT_EQ(height, 20);
  // Bottom row first, blue, green, red.
  int differ = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x)
      for (int c = 0; c < 3; ++c)
        differ += scan.payload[16 + size_t(19 - y) * 32 + x * 3 + (2 - c)] != rgb[(size_t(y) * 10 + x) * 3 + c];
  EXPECT_EQ(differ, 0);
  bool varied = false;
  for (size_t i = 1; i < rgb.size(); ++i) varied = varied || rgb[i] != rgb[0];
  EXPECT_TRUE(varied) << "a pattern, not a flat picture";
  // Padding is zero.
  EXPECT_EQ(scan.payload[16 + 30], 0);
  EXPECT_EQ(scan.payload[16 + 31], 0);

  // An unknown scanner: the helper's own message, no image.
  qvscan::Reply none;
  EXPECT_FALSE(helper.Ask(scanproto::kScan, "test:9", &none, &error));
  EXPECT_NE(error.find("test:9"), std::string::npos) << error;
}

// The peak memory of this process so far, in bytes.
uint64_t PeakBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return uint64_t(usage.ru_maxrss) * 1024;
}

// A helper that reads a request without a device name (8 bytes) and
// answers it with what `reply` writes to its socket (descriptor 3) from the
// shell, then ends.
std::string FakeHelper(const fs::path &folder, const std::string &reply) {
  fs::create_directories(folder);
  const fs::path script = folder / "fake-scanhelper";
  std::ofstream(script) << "#!/bin/sh\nhead -c 8 <&3 >/dev/null\n" << reply << " >&3\n";
  chmod(script.c_str(), 0755);
  return script.string();
}

// Replies that claim more than they send or answer another question: each
// is refused, and a picture claimed as 65536 x 21845 (4.3 GB) but cut off
// after its first row costs about what was sent.
TEST(ScanReply, ClaimsAreBoundedByTheRequestAndWhatArrives) {
  const fs::path folder = fs::temp_directory_path() / ("vc_fakescan_" + std::to_string(::getpid()));
  // "TWAI", length 16 + 196608 x 21845, width 65536, height 21845, two words.
  const std::string huge = "{ printf '\\111\\101\\127\\124\\020\\000\\377\\377\\000\\000\\001\\000\\125\\125"
                           "\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000'; head -c 196608 /dev/zero; }";
  // An image header where a device list was asked for.
  const std::string wrongKind = "printf '\\111\\101\\127\\124\\024\\000\\000\\000\\001\\000\\000\\000"
                                "\\001\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000'";
  const struct {
    const char *what;
    std::string reply;
    uint32_t code;
    const char *said;
  } cases[] = {
      {"a huge picture cut off", huge, scanproto::kScan, "broke off"},
      {"a picture for a device list", wrongKind, scanproto::kListDevices, "not understood"},
  };
  for (const auto &c : cases) {
    qvscan::Helper helper;
    std::string error;
    ASSERT_TRUE(helper.Start(FakeHelper(folder, c.reply), &error)) << error;
    const uint64_t before = PeakBytes();
    qvscan::Reply reply;
    EXPECT_FALSE(helper.Ask(c.code, "", &reply, &error, 10000)) << c.what;
    EXPECT_NE(error.find(c.said), std::string::npos) << c.what << ": " << error;
    EXPECT_TRUE(reply.payload.empty()) << c.what;
    EXPECT_LT(PeakBytes() - before, uint64_t(256) << 20) << c.what;
  }
  fs::remove_all(folder);
}

TEST_F(Scanning, AScanBecomesTheActiveImage) {
  qvscan::ChosenDevice() = "test:0";
  ASSERT_EQ(Qv__LaunchTwainHelper(scanproto::kScan, 0, 0), 1u);
  Qv_Image *active = Qv_ImageBase->ActiveImage;
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->width, 10u);
  EXPECT_EQ(active->height, 20u);
  EXPECT_EQ(active->depth, 24u);
  qvscan::ChosenDevice().clear();
}

// "Select Source" shows the devices the helper lists, each by its name and
// description; the texts stay readable as long as the chooser is shown.
TEST_F(Scanning, SelectSourceShowsTheDevicesTheHelperLists) {
  qvscan::Helper helper;
  std::string error;
  ASSERT_TRUE(helper.Start(qvscan::HelperPath(), &error)) << error;
  qvscan::Reply list;
  ASSERT_TRUE(helper.Ask(scanproto::kListDevices, "", &list, &error)) << error;
  const auto devices = qvscan::ParseDeviceList(list.payload);
  ASSERT_EQ(devices.size(), 1u);
  std::vector<std::string> labels;
  ULONG chooser = 0;
  const ULONG content = qvscan::MakeDeviceChooser(devices, &labels, &chooser);
  ASSERT_NE(content, 0u);
  std::vector<std::string> shown;
  for (ULONG item = ULONG(Qv_DoMethod(chooser, Qv_GetFirstItem)); item;
       item = ULONG(Qv_DoMethod(chooser, Qv_GetNextItem, item))) {
    const char *text = Qv_WordToPtr<const char>(Qv_DoMethod(item, Qv_GetLabel));
    shown.push_back(text ? text : "");
  }
  EXPECT_EQ(shown, std::vector<std::string>{"test:0  (Noname frontend-tester)"});
  Qv_DisposeObject(content);
}

}  // namespace
