// The swatch grid and its file, and the palette panel: how files of other
// counts, headers and lengths load, the bit-exact round trip, blending,
// the shown bytes, bounded indices, a click on the panel setting the
// global colour without echoing back into the grid, and clicks and drags
// on a scrolled grid picking only swatches that are shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Qv/FloatColour.h"
#include "Qv/VirtualGroup.h"
#include "Vls/PlugIns/ColourSwatches.h"
#include "Vls/PlugIns/PalettePlugin.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "tests/PlugIns/panel_fixture.h"
#include "tests/shell/shell_testutil.h"

namespace {

using panelfixture::PanelTest;

void PutLE32(std::vector<unsigned char> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void PutFloat(std::vector<unsigned char> &out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutLE32(out, bits);
}

// A swatch file: header words and `records` records of colour (i, 2i, 3i) / 1000.
std::vector<unsigned char> SwatchFile(uint32_t magic1, uint32_t magic2, uint32_t version, uint32_t count,
                                      uint32_t records) {
  std::vector<unsigned char> bytes;
  for (uint32_t w : {magic1, magic2, version, count}) PutLE32(bytes, w);
  for (uint32_t i = 0; i < records; ++i)
    for (float c : {float(i) / 1000, float(2 * i) / 1000, float(3 * i) / 1000}) PutFloat(bytes, c);
  return bytes;
}

std::string WriteTemp(const std::string &name, const std::vector<unsigned char> &bytes) {
  const std::string path = (std::filesystem::temp_directory_path() / ("vc_swatch_" + name)).string();
  std::FILE *f = std::fopen(path.c_str(), "wb");
  if (f) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

struct Grid {
  float r[Qv_SwatchSlots], g[Qv_SwatchSlots], b[Qv_SwatchSlots];
  Grid() {
    for (ULONG i = 0; i < Qv_SwatchSlots; ++i) r[i] = g[i] = b[i] = -1.0f;
  }
};

TEST(SwatchFile, LoadsHeadersCountsAndLengthsByTheRule) {
  constexpr uint32_t M1 = 0x52474233, M2 = 0x3246434D;
  struct Case {
    const char *name;
    std::vector<unsigned char> bytes;
    Qv_SwatchFileStatus status;
    ULONG filled;  // slots 0..filled-1 take the file's colours, the rest stay
  } cases[] = {
      {"count300", SwatchFile(M1, M2, 1, 300, 300), Qv_SwatchFileLoaded, 258},
      {"count10", SwatchFile(M1, M2, 1, 10, 10), Qv_SwatchFileLoaded, 10},
      {"badmagic1", SwatchFile(M1 ^ 1, M2, 1, 10, 10), Qv_SwatchFileRejected, 0},
      {"badmagic2", SwatchFile(M1, M2 ^ 1, 1, 10, 10), Qv_SwatchFileRejected, 0},
      {"version2", SwatchFile(M1, M2, 2, 10, 10), Qv_SwatchFileRejected, 0},
      {"count0", SwatchFile(M1, M2, 1, 0, 10), Qv_SwatchFileRejected, 0},
      {"shortheader", SwatchFile(M1, M2, 1, 10, 0), Qv_SwatchFileRejected, 0},
      {"truncated", SwatchFile(M1, M2, 1, 20, 7), Qv_SwatchFileShort, 7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Grid grid;
    std::vector<unsigned char> bytes = c.bytes;
    if (std::strcmp(c.name, "shortheader") == 0) bytes.resize(12);
    const std::string path = WriteTemp(c.name, bytes);
    EXPECT_EQ(Qv__LoadSwatchFile(path.c_str(), Qv_SwatchSlots, grid.r, grid.g, grid.b), c.status);
    for (ULONG i = 0; i < Qv_SwatchSlots; ++i) {
      const bool filled = i < c.filled;
      ASSERT_EQ(grid.r[i], filled ? float(i) / 1000 : -1.0f) << i;
      ASSERT_EQ(grid.b[i], filled ? float(3 * i) / 1000 : -1.0f) << i;
    }
    std::remove(path.c_str());
  }
  Grid grid;
  EXPECT_EQ(Qv__LoadSwatchFile("/nonexistent/dir/x.rgb32f", Qv_SwatchSlots, grid.r, grid.g, grid.b),
            Qv_SwatchFileUnopened);
}

TEST(SwatchFile, SavesLittleEndianAndRoundTripsBitForBit) {
  Grid grid;
  const float odd[] = {0.0f, -0.0f, 1e-40f, 3.4e38f, -7.25f, 0.1f, std::nextafter(1.0f, 2.0f)};
  for (ULONG i = 0; i < Qv_SwatchSlots; ++i) {
    grid.r[i] = odd[i % 7];
    grid.g[i] = float(i) / 3.0f;
    grid.b[i] = -odd[(i + 3) % 7];
  }
  const std::string path = WriteTemp("roundtrip", {});
  ASSERT_TRUE(Qv__SaveSwatchFile(path.c_str(), Qv_SwatchSlots, grid.r, grid.g, grid.b));
  EXPECT_EQ(std::filesystem::file_size(path), 16u + 12u * Qv_SwatchSlots);
  std::FILE *f = std::fopen(path.c_str(), "rb");
  unsigned char head[20];
  ASSERT_EQ(std::fread(head, 1, 20, f), 20u);
  std::fclose(f);
  const unsigned char expected[16] = {'3', 'B', 'G', 'R', 'M', 'C', 'F', '2', 1, 0, 0, 0, 2, 1, 0, 0};
  EXPECT_EQ(std::memcmp(head, expected, 16), 0);
  uint32_t firstRed;
  std::memcpy(&firstRed, &grid.r[0], 4);
  EXPECT_EQ(head[16] | head[17] << 8 | head[18] << 16 | uint32_t(head[19]) << 24, firstRed);

  Grid back;
  ASSERT_EQ(Qv__LoadSwatchFile(path.c_str(), Qv_SwatchSlots, back.r, back.g, back.b), Qv_SwatchFileLoaded);
  EXPECT_EQ(std::memcmp(back.r, grid.r, sizeof grid.r), 0);
  EXPECT_EQ(std::memcmp(back.g, grid.g, sizeof grid.g), 0);
  EXPECT_EQ(std::memcmp(back.b, grid.b, sizeof grid.b), 0);
  std::remove(path.c_str());
  EXPECT_FALSE(Qv__SaveSwatchFile("/nonexistent/dir/x.rgb32f", Qv_SwatchSlots, grid.r, grid.g, grid.b));
  // A device that refuses the bytes is a failed save, not a silent one.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(Qv__SaveSwatchFile("/dev/full", Qv_SwatchSlots, grid.r, grid.g, grid.b));
  }
}

TEST(SwatchFile, ShownBytesAndPointerSlots) {
  struct Shown {
    float value, gamma, scale;
    UBYTE byte;
  } shown[] = {
      {0.5f, 1 / 2.2f, 1.0f, UBYTE(std::pow(0.5, 1 / 2.2) * 255)},  // 186
      {0.5f, 1.0f, 1.0f, 127},
      {0.25f, 1.0f, 2.0f, 127},
      {4.0f, 1.0f, 1.0f, 255},
      {-0.5f, 1 / 2.2f, 1.0f, 0},
      {1.0f, 1.0f, 1.0f, 255},
  };
  for (const Shown &s : shown) EXPECT_EQ(Qv__SwatchShownByte(s.value, s.gamma, s.scale), s.byte) << s.value;
  EXPECT_EQ(Qv__SwatchShownByte(0.5f, 1 / 2.2f, 1.0f), 186);
  struct At {
    LONG x, y, slot;
  } at[] = {{15, 30, 13}, {0, 0, 0}, {83, 0, 5}, {84, 0, -1}, {-1, 5, -1}, {0, 14 * 43 - 1, 252},
            {13 + 14 * 5, 14 * 43 - 1, 257}, {0, 14 * 43, -1}};
  for (const At &a : at) EXPECT_EQ(Qv__SwatchAt(a.x, a.y, 0, 0, 14, 14, 6, 258), a.slot) << a.x << "," << a.y;
}

// The whole program (with its root image, which holds the global colour).
class SwatchGadgetTest : public shelltest::ProgramFixture {
 protected:
  // The panel in a window lower than its grid, as a panel window of the
  // layout is, laid out at that size; its host window, null on a failure.
  static Window *OpenLowerThanTheGrid(ULONG panel, ULONG *window) {
    ULONG group = 0;
    *window = PanelTest::OpenPanelWindow({panel}, &group);
    Window *host = *window ? Qv_WindowHostWindow(*window) : nullptr;
    if (!host) return nullptr;
    Qv_DoMethod(*window, Qv_ChangeWindowBox, 60, 60, 220, 230);
    if (!Qv_SyncWindowObject(*window, panelfixture::kWait)) return nullptr;  // the change is made
    Qv_SyncWindow(host);
    return Qv_SyncWindowObject(*window, panelfixture::kWait) ? host : nullptr;  // and the new size laid out
  }
};

float Channel(ULONG swatches, ULONG method, ULONG index) {
  return Qv_ULONGToFloat(Qv_DoMethod(swatches, method, index));
}

TEST_F(SwatchGadgetTest, BlendsBoundsIndicesAndLoadsThroughTheGadget) {
  const ULONG swatches = Qv_CreateObject("ColourSwatches");
  ASSERT_NE(swatches, 0u);
  EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchRed, 257), 1.0f);  // the grey ramp
  Qv_DoMethod(swatches, Qv_SetSwatchRGB, 0, 0x00000000);
  Qv_DoMethod(swatches, Qv_SetSwatchFloat, 4, Qv_FloatToULONG(1.0f), 0, Qv_FloatToULONG(0.5f), 0,
              Qv_FloatToULONG(-2.0f));
  Qv_DoMethod(swatches, Qv_SetSelectedSwatch, 4);
  Qv_DoMethod(swatches, Qv_BlendSwatches, 0);
  for (ULONG k = 1; k <= 3; ++k) {
    const float t = float(k) / 4;
    EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchRed, k), t);
    EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchGreen, k), 0.5f * t);
    EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchBlue, k), -2.0f * t);
  }
  EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchRed, 5), 5.0f / 257);  // outside the run: unchanged

  // Indices beyond the grid land on the last slot, for setters and getters.
  EXPECT_EQ(Qv_DoMethod(swatches, Qv_SetSwatchRGB, 1000, 0x00336699), 0u);
  EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchRed, 257), float(0x99) / 255);
  EXPECT_EQ(Qv_DoMethod(swatches, Qv_GetSwatchRGB, 99999), 0x00336699u);
  EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchBlue, 5000), float(0x33) / 255);
  EXPECT_EQ(Qv_DoMethod(swatches, Qv_SetSelectedSwatch, 70000), 4u);
  EXPECT_EQ(Qv_DoMethod(swatches, Qv_GetSelectedSwatch), 257u);

  // Through the gadget: a file of count 10 replaces slots 0 to 9 only.
  Grid file;
  for (ULONG i = 0; i < Qv_SwatchSlots; ++i) file.r[i] = file.g[i] = file.b[i] = 0.75f;
  const std::string path = WriteTemp("gadget", {});
  ASSERT_TRUE(Qv__SaveSwatchFile(path.c_str(), 10, file.r, file.g, file.b));
  EXPECT_EQ(Qv_DoMethod(swatches, Qv_LoadSwatches, path.c_str()), IPTR(Qv_SwatchFileLoaded));
  EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchGreen, 9), 0.75f);
  EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchGreen, 10), 10.0f / 257);
  std::remove(path.c_str());

  Qv_DoMethod(swatches, Qv_SetSwatchGamma, Qv_FloatToULONG(1 / 2.2f));
  Qv_DoMethod(swatches, Qv_SetSwatchFloat, 7, Qv_FloatToULONG(0.5f), 0, Qv_FloatToULONG(0.0f), 0,
              Qv_FloatToULONG(2.0f));
  EXPECT_EQ(Qv_DoMethod(swatches, Qv_GetSwatchRGB, 7), 0xFF0000u | 186u);
  Qv_DisposeObject(swatches);
}

TEST_F(SwatchGadgetTest, AClickPicksTheGlobalColourAndAGlobalChangeFillsTheSelectedSwatch) {
  const ULONG panel = Qv_CreateObject("PalettePlugin");
  ASSERT_NE(panel, 0u);
  const ULONG swatches = Qv_GetPaletteSwatches(panel);
  ASSERT_NE(swatches, 0u);
  Qv_DoMethod(swatches, Qv_SetSwatchFloat, 13, Qv_FloatToULONG(0.2f), 0, Qv_FloatToULONG(0.4f), 0,
              Qv_FloatToULONG(1.5f));
  ULONG group = 0;
  const ULONG window = PanelTest::OpenPanelWindow({panel}, &group);
  ASSERT_NE(window, 0u);
  const Qv_ObjectBox *box = panelfixture::Box(swatches);
  ASSERT_NE(box, nullptr);
  ASSERT_GT(box->Width, 30);
  PanelTest::Drag(window, box->X + 15, box->Y + 30, 0, 0);
  EXPECT_EQ(Qv_DoMethod(swatches, Qv_GetSelectedSwatch), 13u);
  EXPECT_FLOAT_EQ(Qv_ImageBase->GlobalFColour[0], 0.2f);
  EXPECT_FLOAT_EQ(Qv_ImageBase->GlobalFColour[2], 1.5f);
  EXPECT_EQ(Qv_ImageBase->GlobalColour[0], 51u);
  // The pick's own echo did not round the swatch to bytes.
  EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchBlue, 13), 1.5f);

  // A colour set elsewhere lands in the selected swatch.
  const Qv_FloatColourWords w = Qv_PackFloatColour(0.3f, 0.6f, 0.9f);
  PanelTest::FireOnWindow(window, Qv_GetImageHandle(Qv_ImageBase->RootImage),
               {Qv_SetGlobalColourFloat, w.word[0], w.word[1], w.word[2], w.word[3], w.word[4]});
  EXPECT_FLOAT_EQ(Channel(swatches, Qv_GetSwatchGreen, 13), 0.6f);
}

// The grid is taller than the panel's scroll area: every swatch drawn lies
// inside that area, none below it or over the panel's other controls.
TEST_F(SwatchGadgetTest, SwatchesAreDrawnOnlyInsideTheirScrollArea) {
  const ULONG panel = Qv_CreateObject("PalettePlugin");
  ASSERT_NE(panel, 0u);
  const ULONG swatches = Qv_GetPaletteSwatches(panel);
  ASSERT_NE(swatches, 0u);
  constexpr ULONG kMagenta = 0x00FF00FF;  // no other control of the panel is drawn in it
  for (ULONG i = 0; i < Qv_SwatchSlots; ++i) Qv_DoMethod(swatches, Qv_SetSwatchRGB, i, kMagenta);
  ULONG window = 0;
  Window *host = OpenLowerThanTheGrid(panel, &window);
  ASSERT_NE(host, nullptr);
  const Qv_ObjectBox *box = panelfixture::Box(swatches);
  ASSERT_NE(box, nullptr);
  // The area that shows the grid: the scrolled group that holds it.
  const Qv_ObjectBox *holder = panelfixture::Box(Qv_GetParentObject(swatches));
  ASSERT_NE(holder, nullptr);
  ASSERT_GT(box->Height, holder->Height) << "the grid is larger than the area that shows it";
  const Rectangle area{WORD(holder->X), WORD(holder->Y), WORD(holder->X + holder->Width - 1),
                       WORD(holder->Y + holder->Height - 1)};
  const BitMap *bm = host->RPort->BitMap;
  int inside = 0, outside = 0;
  // The window as it stands now (its frame buffer may be larger).
  const LONG width = std::min<LONG>(host->Width, LONG(bm->Width)), height = std::min<LONG>(host->Height, LONG(bm->Rows));
  for (LONG y = 0; y < height; ++y) {
    const ULONG *row = Qv_FrameBufferRow(bm, y);
    for (LONG x = 0; x < width; ++x) {
      if ((row[x] & 0xFFFFFF) != Qv_ColorToPixel(kMagenta)) continue;
      const bool in = x >= area.MinX && x <= area.MaxX && y >= area.MinY && y <= area.MaxY;
      (in ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

// The grid scrolled so that rows are cut at the top and at the bottom of
// its scroll area: a click anywhere on a swatch shown there, a cut one too,
// picks the swatch drawn under the pointer, and a press dragged on past the
// area picks none that is hidden.
TEST_F(SwatchGadgetTest, AClickOnACutRowPicksTheSwatchDrawnThere) {
  const ULONG panel = Qv_CreateObject("PalettePlugin");
  ASSERT_NE(panel, 0u);
  const ULONG swatches = Qv_GetPaletteSwatches(panel);
  ASSERT_NE(swatches, 0u);
  // Every swatch its own colour.
  for (ULONG i = 0; i < Qv_SwatchSlots; ++i)
    Qv_DoMethod(swatches, Qv_SetSwatchRGB, i, 0x200000 | (0x40 + 0x40 * (i >> 8)) << 8 | (i & 0xFF));
  std::map<ULONG, ULONG> slotOfPixel;
  for (ULONG i = 0; i < Qv_SwatchSlots; ++i)
    slotOfPixel[Qv_ColorToPixel(ULONG(Qv_DoMethod(swatches, Qv_GetSwatchRGB, i)))] = i;
  ULONG window = 0;
  Window *host = OpenLowerThanTheGrid(panel, &window);
  ASSERT_NE(host, nullptr);
  // Half a row down, as the scroller's knob leaves it.
  const ULONG scrolled = Qv_SearchHierachyForClassId(swatches, Qv_VirtualGroupClassID);
  ASSERT_NE(scrolled, 0u);
  const IPTR post[] = {Qv_PostAsyncMethod, scrolled, Qv_SetVirtualY, 7 * 14 + 5};
  ASSERT_TRUE(Qv_DoAsyncMethodN(window, post, 4));
  ASSERT_TRUE(Qv_SyncWindowObject(window, panelfixture::kWait));
  const Qv_ObjectBox *box = panelfixture::Box(swatches);
  const Qv_ObjectBox *area = panelfixture::Box(Qv_GetParentObject(swatches));
  ASSERT_TRUE(box && area);
  ASSERT_LT(box->Y, area->Y) << "the grid is scrolled";
  ASSERT_GT(box->Y + box->Height, area->Y + area->Height) << "the grid runs on below its area";
  const BitMap *bm = host->RPort->BitMap;
  const auto slotShownAt = [&](LONG x, LONG y) -> LONG {
    const auto found = slotOfPixel.find(Qv_FrameBufferRow(bm, y)[x] & 0xFFFFFF);
    return found == slotOfPixel.end() ? -1 : LONG(found->second);
  };
  const LONG top = area->Y, bottom = area->Y + area->Height - 1;
  int checked = 0;
  for (LONG y : {top, top + 2, bottom - 2, bottom}) {
    for (LONG column = 0; column < LONG(Qv_SwatchColumns); ++column) {
      const LONG x = box->X + 14 * column + 7;
      const LONG drawn = slotShownAt(x, y);
      if (drawn < 0) continue;  // the selected swatch's frame
      PanelTest::Drag(window, x, y, 0, 0);
      EXPECT_EQ(LONG(Qv_DoMethod(swatches, Qv_GetSelectedSwatch)), drawn) << "a click at " << x << "," << y;
      ++checked;
    }
  }
  EXPECT_GE(checked, 12);
  // Pressed on the top row shown and dragged up past the area, over the
  // panel's buttons: the swatch stays the one pressed.
  const LONG x = box->X + 7, y = top + 1;
  const LONG pressed = slotShownAt(x, y);
  ASSERT_GE(pressed, 0);
  PanelTest::Drag(window, x, y, 0, -10);
  EXPECT_EQ(LONG(Qv_DoMethod(swatches, Qv_GetSelectedSwatch)), pressed);
}

}  // namespace
