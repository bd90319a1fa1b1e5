/*
 * Builds layered image records whose planes hold computed values, saves a record through the save
 * driver, and starts and stops the libraries around each test. BuildScene makes the records and
 * Fill writes Pattern into them, so a test that calls Pattern with the same plane number knows
 * what a saved pixel must hold. A scene needs the classes that SetUp starts, so DisposeScene has
 * to run before TearDown stops them.
 */
#include "qvio/native_testutil.h"

#include <unistd.h>

#include <filesystem>

#include "Vls/Image.h"
#include "Vls/lib/record/imagebase.h"
#include "qvio/classes.h"
#include "modes/PosterizeMode.h"
#include "modes/RootMode.h"

namespace nativetest {
namespace {

Qv_Image *NewRecord(ULONG kind, ULONG w, ULONG h, ULONG depth, ULONG flags) {
  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, kind, QvTAG_Done));
  // A record whose planes can't be allocated is disposed here, so callers get either a usable
  // record or null.
  if (image && !Qv_AllocImage(image, w, h, depth, flags)) {
    Qv_DisposeImageObject(image);
    return nullptr;
  }
  return image;
}

// Fills the planes of a record (data planes, or base planes) with plane
// number `plane`'s pattern.
void Fill(Qv_Image *r, int plane, bool base) {
  // The depth alone picks the layout: 24 is three byte channels, 96 three float channels, 32 one
  // float channel, and other values one byte channel.
  const bool isFloat = r->depth == 32 || r->depth == 96;
  const int channels = r->depth == 24 || r->depth == 96 ? 3 : 1;
  for (int c = 0; c < channels; ++c) {
    for (ULONG y = 0; y < r->height; ++y) {
      for (ULONG x = 0; x < r->width; ++x) {
        const float v = Pattern(plane, c, x, y, isFloat);
        if (isFloat) {
          float **planes[3] = {base ? r->fundo_r : r->fdata_r, base ? r->fundo_g : r->fdata_g,
                               base ? r->fundo_b : r->fdata_b};
          float **single = base ? r->fundo_single : r->fdata_single;
          (channels == 3 ? planes[c] : single)[y][x] = v;
        } else {
          UBYTE **planes[3] = {base ? r->undo_r : r->data_r, base ? r->undo_g : r->data_g,
                               base ? r->undo_b : r->data_b};
          UBYTE **single = base ? r->undo_single : r->data_single;
          (channels == 3 ? planes[c] : single)[y][x] = UBYTE(v);
        }
      }
    }
  }
}

}  // namespace

float Pattern(int plane, int c, ULONG x, ULONG y, bool isFloat) {
  // The modulus keeps values within 0 to 250, so they fit a byte unchanged. For plane 0 at (5, 3),
  // channel 0 gives 15 + 21 = 36 and channel 2 gives 15 + 33 + 22 = 70; as floats these are about
  // 0.371 and 0.722.
  const ULONG v = (x * (3 + plane) + y * (7 + 2 * c) + 31 * plane + 11 * c) % 251;
  return isFloat ? float(v) / 97.0f : float(v);
}

Scene BuildScene(bool isFloat, ULONG width, ULONG height) {
  Scene s;
  const ULONG colour = isFloat ? 96 : 24;
  s.image = NewRecord(QvImageKind_Image, width, height, colour, 0);
  if (!s.image) return s;
  Fill(s.image, 0, true);
  Fill(s.image, 1, false);
  s.paint = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(s.image, Qv_NewLayer, QvImageKind_PaintLayer, width, height, 8));
  // The layer differs in size from the image, so mixed-up dimensions show: a 37 x 23 image asks
  // for 19 x 13.
  s.imageLayer = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(s.image, Qv_NewLayer, QvImageKind_ImageLayer, width / 2 + 1, height / 2 + 2, 24));
  if (!s.paint || !s.imageLayer || !s.imageLayer->inner_layer) return s;
  s.nested = first_layer(s.imageLayer);
  Fill(s.paint, 2, false);
  Fill(s.imageLayer, 3, true);
  Fill(s.imageLayer->inner_layer, 4, false);
  if (s.nested) Fill(s.nested, 5, false);

  s.paint->colour[0] = 10, s.paint->colour[1] = 20, s.paint->colour[2] = 30;
  // 1.25 and -2.0 lie outside 0 to 1, so clamping on the way to the file would change them.
  s.paint->fcolour[0] = 0.5f, s.paint->fcolour[1] = 1.25f, s.paint->fcolour[2] = -2.0f;
  s.paint->opacity[QvOpacity_Red] = 100;
  s.paint->opacity[QvOpacity_Shadow] = 7;
  s.paint->vignette_mode = 2, s.paint->vignette_size = 40, s.paint->vignette_softness = 9, s.paint->vignette_invert = 1;
  Qv_MoveImagePos(s.paint, &s.paint->pos, 5, -3);
  const ULONG mode = Qv_CreateObject("PosterizeMode");
  Qv_DoMethod(mode, Qv_SetPosterizeShift, kSceneShift);
  s.paint->mode = mode;

  s.alpha = NewRecord(QvImageKind_ImageLayer, 6, 5, colour, QvImageFlag_NoUndo);
  s.secondary = NewRecord(QvImageKind_ImageLayer, 4, 7, colour, QvImageFlag_NoUndo);
  if (s.alpha) Fill(s.alpha, 6, false);
  if (s.secondary) Fill(s.secondary, 7, false);
  s.imageLayer->alpha_image = s.alpha;
  if (s.nested) s.nested->secondary_image = s.secondary;
  return s;
}

void DisposeScene(Scene &s) {
  // The scene owns these two records, so the layers let go of them before the image is disposed;
  // each is then disposed once, below.
  if (s.imageLayer) s.imageLayer->alpha_image = nullptr;
  if (s.nested) s.nested->secondary_image = nullptr;
  Qv_DisposeImageObject(s.image);
  Qv_DisposeImageObject(s.alpha);
  Qv_DisposeImageObject(s.secondary);
  s = Scene{};
}

ULONG SaveNative(Qv_Image *image, const std::string &path) {
  QVIO_ImageBuffer buffer{};
  QVIO_Header header{};
  header.buffer = &buffer;
  buffer.header = &header;
  // No plane pointers are set in the buffer, so the pixels can be reached only through the source
  // image, which must not be null.
  buffer.source_image = image;
  buffer.width = image->width;
  buffer.height = image->height;
  buffer.depth = image->depth;
  buffer.type = image->depth == 96 ? QVIO_BUF_RGBFLOAT : QVIO_BUF_RGB8PLANAR;
  header.pref_rgb_type = QVIO_BUF_RGB8PLANAR;
  header.pref_grey_type = QVIO_BUF_GREY8;
  header.pref_clut_type = QVIO_BUF_RGB8PLANAR;
  ULONG quiet = QVIO_LOAD_QUIET;
  return QVIO_SaveBufferA(&header, path.c_str(), "Vellichrome", 0, &quiet);
}

void NativeFixture::SetUp() {
  Qv_GlobalData *gd = Qv_Init();
  ASSERT_EQ(Qv_InitImageClass(gd), 1u);
  // RootQVIO and the native class at least; the other format classes join as they are written.
  ASSERT_GE(QVIO_InitLibraryClasses(gd), 2u);
  ASSERT_EQ(Qv_InitRootModeClass(gd), 1u);
  ASSERT_EQ(Qv_InitPosterizeModeClass(gd), 1u);
  QVIO_Init(gd);
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char tmpl[] = "/tmp/qvionative-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  dir_ = tmpl;
}

void NativeFixture::TearDown() {
  // Shutdown runs in the exact reverse of SetUp, so the object system outlasts the classes
  // registered with it.
  QVIO_Cleanup(nullptr);
  Qv_CleanupPosterizeModeClass();
  Qv_CleanupRootModeClass();
  QVIO_CleanupLibraryClasses();
  Qv_CleanupImageClass();
  Qv_CleanUp();
  std::filesystem::remove_all(dir_);
}

}  // namespace nativetest
