// PSQVIO and EPSQVIO: the page fitting and the panel's handlers; our
// PostScript and EPS render in Ghostscript at the right place and size
// with the right pixels; the document's structure.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Qv/main.h"
#include "format_testutil.h"
#include "qvio/PSQVIO.h"

namespace {

using namespace formattest;

class PostScript : public FormatFixture {};

float Get(ULONG object, ULONG id) { return Qv_ULONGToFloat(ULONG(Qv_DoMethod(object, id))); }

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(PostScript, ImagesFitThePageInsideTheBorders) {
  BufferPtr image = MakeImage(600, 400, [](int, int) { return RGB{1, 2, 3}; });
  const ULONG ps = ULONG(Qv_CreateObject("PSQVIO"));
  ASSERT_NE(ps, 0u);
  Qv_DoMethod(ps, Qv_SetQVIOBuffer, image.get());
  // Letter with 10 mm borders leaves 195.9 x 259.4 mm.
  EXPECT_NEAR(Get(ps, Qv_GetPSQVIOImageWidth), 195.9f, 0.01f);
  EXPECT_NEAR(Get(ps, Qv_GetPSQVIOImageHeight), 130.6f, 0.01f);
  ULONG flags = QVIO_LOAD_QUIET;
  ASSERT_EQ(QVIO_SaveBufferA(image->header, Path("fit.ps").c_str(), "PS", ps, &flags), QVIO_OK);
  EXPECT_NE(ReadAll(Path("fit.ps")).find("%%BoundingBox: 28 28 583 398\n"), std::string::npos);

  // A typed width turns fitting off and keeps the aspect ratio.
  Qv_DoMethod(ps, Qv_SetPSQVIOImageWidth, Qv_FloatToULONG(100.0f));
  EXPECT_EQ(Qv_DoMethod(ps, Qv_GetPSQVIOFitToPage), 0u);
  EXPECT_NEAR(Get(ps, Qv_GetPSQVIOImageWidth), 100.0f, 0.01f);
  EXPECT_NEAR(Get(ps, Qv_GetPSQVIOImageHeight), 66.667f, 0.01f);
  // A4, fitted again: 190 mm wide.
  Qv_DoMethod(ps, Qv_SetPSQVIOFitToPage, 1);
  Qv_DoMethod(ps, Qv_SetPSQVIOPageSize, PSQVIO_A4);
  EXPECT_NEAR(Get(ps, Qv_GetPSQVIOImageWidth), 190.0f, 0.01f);
  // A custom page wider than high: the height limits.
  Qv_DoMethod(ps, Qv_SetPSQVIOPageWidth, Qv_FloatToULONG(400.0f));
  Qv_DoMethod(ps, Qv_SetPSQVIOPageHeight, Qv_FloatToULONG(120.0f));
  EXPECT_NEAR(Get(ps, Qv_GetPSQVIOImageHeight), 100.0f, 0.01f);
  EXPECT_NEAR(Get(ps, Qv_GetPSQVIOImageWidth), 150.0f, 0.01f);
  Qv_DisposeObject(ps);
}

// Renders with Ghostscript at 36 dpi on Letter and checks the middle of
// every image pixel: a 6 x 4 image fitted to Letter is 555 x 370 points
// from (28, 28). An EPS file has no page of its own: Ghostscript is told to
// show the page after it.
TEST_F(PostScript, DocumentsRenderInGhostscript) {
  BufferPtr image = MakeImage(6, 4, Source);
  for (const char *format : {"PS", "EPS"}) {
    const std::string path = Path(std::string("r.") + format);
    ASSERT_EQ(Save(image.get(), path, format), QVIO_OK) << format;
    const Picture seen = ReadWithTool(
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r36 -sPAPERSIZE=letter -dFIXEDMEDIA -sOutputFile=- " + path +
        (format[0] == 'E' ? " -c showpage" : ""));
    ASSERT_EQ(seen.width, 306) << format;
    ASSERT_EQ(seen.height, 396) << format;
    const double originX = 28 * 0.5, originY = (792 - 28 - 370) * 0.5;
    const double cell = 555.0 / 6 * 0.5;  // pixels of one image pixel, both ways
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const int px = int(originX + (x + 0.5) * cell), py = int(originY + (y + 0.5) * cell);
        EXPECT_EQ(seen.At(px, py), Source(x, y)) << format << " " << x << "," << y;
      }
  }
}

TEST_F(PostScript, EncapsulatedDocumentsHaveNoPage) {
  BufferPtr image = MakeImage(30, 3, Source);
  ASSERT_EQ(Save(image.get(), Path("s.eps"), "EPS"), QVIO_OK);
  ASSERT_EQ(Save(image.get(), Path("s.ps"), "PS"), QVIO_OK);
  const std::string eps = ReadAll(Path("s.eps")), ps = ReadAll(Path("s.ps"));
  EXPECT_EQ(eps.rfind("%!PS-Adobe-2.0 EPSF-2.0\n", 0), 0u);
  EXPECT_EQ(ps.rfind("%!PS-Adobe-2.0\n", 0), 0u);
  for (const char *pageOnly : {"%%Pages", "%%Page:", "showpage"}) {
    EXPECT_EQ(eps.find(pageOnly), std::string::npos) << pageOnly;
    EXPECT_NE(ps.find(pageOnly), std::string::npos) << pageOnly;
  }
  EXPECT_NE(eps.find("gsave\n"), std::string::npos);
  EXPECT_NE(eps.find("\ngrestore end\ngrestore\n"), std::string::npos);
  // 90 pixels: 7 full lines of 72 hex digits across the row ends, then 36.
  const size_t start = eps.find("false 3 colorimage\n") + 19;
  std::istringstream lines(eps.substr(start));
  std::string line;
  for (int i = 0; i < 7; ++i) {
    std::getline(lines, line);
    EXPECT_EQ(line.size(), 72u) << i;
  }
  std::getline(lines, line);
  EXPECT_EQ(line.size(), 36u);
  EXPECT_EQ(eps.substr(start, 6), "000007");  // Source(0, 0) = 0, 0, 7
}

}  // namespace
