// Every saver of the Amiga, 3D, film and editors' formats reports a write
// that fails (a full disk: /dev/full) instead of answering success.
#include <gtest/gtest.h>

#include <cstdio>

#include "Qv/main.h"
#include "formats_testutil.h"

namespace {

using namespace formatstest;
using FormatSaves = FormatFixture;

TEST_F(FormatSaves, AFailedWriteIsReported) {
  std::FILE *full = std::fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  std::fclose(full);
  QVIO_ImageBuffer *rgb = PatternBuffer(300, 200), *hdr = HdrBuffer(300, 200);
  const struct {
    const char *className;
    QVIO_ImageBuffer *buffer;
  } kCases[] = {{"RASQVIO", rgb},  {"SGIQVIO", rgb},  {"IFFDEEPQVIO", rgb},
                {"ILBMQVIO", rgb}, {"PSDQVIO", rgb},  {"RadianceQVIO", hdr}};
  for (const auto &c : kCases) {
    const ULONG object = Qv_CreateObject(c.className);
    ASSERT_NE(object, 0u) << c.className;
    QVIO_Header header{};
    header.buffer = c.buffer;
    header.rows_per_step = 32;
    header.stream = std::fopen("/dev/full", "wb");
    EXPECT_EQ(Qv_DoMethod(object, Qv_QVIOSave, &header), QVIO_WRITEERROR) << c.className;
    std::fclose(header.stream);
    Qv_DisposeObject(object);
  }
  QVIO_FreeBuffer(rgb);
  QVIO_FreeBuffer(hdr);
}

}  // namespace
