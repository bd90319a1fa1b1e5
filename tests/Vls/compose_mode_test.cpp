// A mode applied to a whole image: bands of a tenth of the height (at least
// ten rows), read from the undo planes and written (through rows of the
// band's own) into the image data, in the words of the image's depth.
#include "Vls/compose_scene.h"

namespace composetest {
namespace {

struct BandLog {
  std::vector<std::pair<LONG, LONG>> rows;
  bool words_ok = true;
};

void LogBand(void *user, Qv_ModeBandMsg *msg) {
  auto *log = static_cast<BandLog *>(user);
  const Qv_ImageLock *band = msg->band;
  const Qv_Image *image = band->image;
  log->rows.emplace_back(band->y1, band->y2);
  bool ok = band->x1 == 0 && band->x2 == LONG(image->width) - 1 &&
            band->layer == image->current_layer && msg->below && msg->below->image == image &&
            msg->below->layer == image->current_layer;
  if (image->depth == 96)
    ok = ok && band->frows_g == image->fundo_g && msg->fout_g && !msg->out_g && !band->rows_g;
  else
    ok = ok && band->rows_g == image->undo_g && msg->out_g && !msg->fout_g && !band->frows_g;
  log->words_ok = log->words_ok && ok;
}

struct ModeCase {
  ULONG depth;
  ULONG height;
  std::vector<std::pair<LONG, LONG>> bands;
};

std::vector<std::pair<LONG, LONG>> Bands(LONG height, LONG size) {
  std::vector<std::pair<LONG, LONG>> out;
  for (LONG y = 0; y < height; y += size) out.emplace_back(y, std::min(y + size - 1, height - 1));
  return out;
}

TEST_F(ComposeFixture, WholeImageModeRunsInBands) {
  const ModeCase cases[] = {{24, 50, Bands(50, 10)},
                            {24, 250, Bands(250, 25)},
                            {24, 7, Bands(7, 10)},
                            {96, 103, Bands(103, 10)}};
  for (const ModeCase &mc : cases) {
    Qv_Image *image = Background(mc.depth, 12, LONG(mc.height));
    ASSERT_NE(image, nullptr);
    auto *layer = reinterpret_cast<Qv_Image *>(
        Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 12, mc.height, 8));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(image->current_layer, layer);
    layer->colour[1] = 123;
    layer->fcolour[1] = 0.5f;
    BandLog log;
    const ULONG mode = NewMode(LogBand, &log);
    Qv_ProcessImageWithMode(image, mode);
    EXPECT_EQ(log.rows, mc.bands) << mc.height;
    EXPECT_TRUE(log.words_ok) << mc.height;
    EXPECT_EQ(reinterpret_cast<Qv_Image *>(Qv_DoMethod(mode, standin::kGetBoundImage)), layer);
    for (ULONG y = 0; y < mc.height; ++y)
      ASSERT_NEAR(Data(image, 1, 11, LONG(y)), mc.depth == 96 ? 127.5 : 123.0, 1e-3) << y;
  }
}

}  // namespace
}  // namespace composetest
