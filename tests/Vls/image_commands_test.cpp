// The root image's application commands: the active image and its notices,
// the global colour reaching the active image's paint layer, scanned
// pictures, the quit question, and opening, saving and loading layers and
// textures through the image hooks (test hooks stand in for the file code).
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Qv/FloatColour.h"
#include "Vls/Actions/classes.h"
#include "Vls/ImageInternal.h"
#include "Vls/ImageView.h"
#include "Vls/UnsavedImages.h"
#include "Vls/lib/record/imagehooks.h"
#include "host/windows/windows_inject.h"
#include "image_testutil.h"
#include "tests/support/thread_mark.h"

namespace {

// How long a test waits for an image's thread to run what was posted to it.
constexpr int kDrainMs = 10000;

struct Notice {
  ULONG id;
  IPTR value;
};
std::vector<Notice> g_notices;

void Record(IPTR, ULONG, ULONG attribute, IPTR *values) { g_notices.push_back({attribute, values[0]}); }

class ImageCommands : public imgtest::ImageScreenFixture {
 protected:
  void SetUp() override {
    ImageScreenFixture::SetUp();
    ASSERT_EQ(Qv_InitRootActionClass(Qv_GetGlobalData()), 1u);
    ASSERT_EQ(Qv_InitColourActionClass(Qv_GetGlobalData()), 1u);
    ASSERT_EQ(Qv_InitImageViewClass(Qv_GetGlobalData()), 1u);
    root = NewImage(QvImageKind_Image, 8, 8, 24);
    ASSERT_NE(root, nullptr);
    Qv_ImageBase->RootImage = root;
    saved_hooks = Qv_GetImageHooks();
    g_notices.clear();
  }
  void TearDown() override {
    Qv_SetImageHooks(&saved_hooks);
    for (Qv_Image *image : made) Qv_DisposeImageObject(image);
    Qv_ImageBase->RootImage = nullptr;
    Qv_DisposeImageObject(root);
    Qv_CleanupImageViewClass();
    Qv_CleanupColourActionClass();
    Qv_CleanupRootActionClass();
    ImageScreenFixture::TearDown();
  }
  // A listed top-level image with a paint layer.
  Qv_Image *ListedImage(ULONG w = 4, ULONG h = 4) {
    Qv_Image *image = NewImage(QvImageKind_Image, w, h, 24);
    if (!image) return nullptr;
    made.push_back(image);
    Qv_DoImageMethod(image, Qv_AddImageToListMethod);
    Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, w, h, 8);
    return image;
  }
  void Listen(Qv_Image *image, std::initializer_list<ULONG> ids) {
    for (ULONG id : ids) Qv_AddCallBackNotify(Qv_GetImageHandle(image), id, Qv_EveryValue, Record, 0);
  }
  // Presses the key in the window that opens next (a question shown on
  // another thread).
  static void AnswerNextWindow(ULONG keysym, ULONG character) {
    Window *w = nullptr;
    ASSERT_TRUE(imgtest::Eventually([&] {
      Forbid();
      w = IntuitionBase->ActiveWindow;
      Permit();
      return w != nullptr;
    }));
    Qv_InjectKey(w, keysym, character, TRUE, 0);
    Qv_InjectKey(w, keysym, 0, FALSE, 0);
    Qv_SyncWindow(w);
  }
  // Waits until every call posted to the image's thread so far has run.
  static void Drain(Qv_Image *image) { ASSERT_TRUE(testutil::ImageThreadReached(image, kDrainMs)); }
  // A layer's pending colour (0x00BBGGRR) and float green, read under the
  // layer's lock as its image's thread writes them.
  static ULONG PendingColour(Qv_Image *layer, float *green = nullptr) {
    Qv_ImageLockGuard locked(layer, QvImageLock_Shared);
    EXPECT_TRUE(locked);
    if (green) *green = layer->pending_fcolour[1];
    return ULONG(layer->pending_colour[0]) | ULONG(layer->pending_colour[1]) << 8 |
           ULONG(layer->pending_colour[2]) << 16;
  }

  Qv_Image *root = nullptr;
  std::vector<Qv_Image *> made;
  Qv_ImageHooks saved_hooks{};
};

TEST_F(ImageCommands, SetActiveImageNoticesOnlyAChange) {
  Qv_Image *a = ListedImage();
  ASSERT_NE(a, nullptr);
  Qv_DoImageMethod(root, Qv_SetActiveImage, 0);
  Listen(root, {Qv_SetActiveImage, Qv_SetCurrentLayer, Qv_CurrentPaintLayer});
  g_notices.clear();

  EXPECT_EQ(Qv_DoImageMethod(root, Qv_SetActiveImage, a), 1u);
  EXPECT_EQ(Qv__GetActiveImage(), a);
  // The root image hears once of the active image, then of its layers.
  ASSERT_EQ(g_notices.size(), 3u);
  EXPECT_EQ(g_notices[0].id, Qv_SetActiveImage);
  EXPECT_EQ(g_notices[0].value, reinterpret_cast<IPTR>(a));
  EXPECT_EQ(g_notices[1].id, Qv_SetCurrentLayer);
  EXPECT_EQ(g_notices[1].value, reinterpret_cast<IPTR>(a->current_layer));
  EXPECT_EQ(g_notices[2].id, Qv_CurrentPaintLayer);
  EXPECT_EQ(g_notices[2].value, reinterpret_cast<IPTR>(a->paint_layer));

  g_notices.clear();
  EXPECT_EQ(Qv_DoImageMethod(root, Qv_SetActiveImage, a), 0u);
  EXPECT_TRUE(g_notices.empty());

  // Disposing the active image clears the slot, and the root image says so.
  made.clear();
  Qv_DisposeImageObject(a);
  EXPECT_EQ(Qv__GetActiveImage(), nullptr);
  ASSERT_FALSE(g_notices.empty());
  EXPECT_EQ(g_notices[0].id, Qv_SetActiveImage);
  EXPECT_EQ(g_notices[0].value, 0u);
}

// Images list themselves on their own threads (as an open does) while
// another thread walks the list: every step of a walk reads the list under
// its lock, the first addition included (the thread checker sees to that).
TEST_F(ImageCommands, ImagesListedOnTheirThreadsAreSeenByWalksElsewhere) {
  Qv_Image *images[2] = {NewImage(QvImageKind_Image, 2, 2, 24), NewImage(QvImageKind_Image, 2, 2, 24)};
  for (Qv_Image *image : images) {
    ASSERT_NE(image, nullptr);
    made.push_back(image);
  }
  for (Qv_Image *image : images) ASSERT_EQ(Qv_DoAsyncImageMethod(image, Qv_AddImageToListMethod), 1u);
  auto walk = [] {
    std::vector<Qv_Image *> seen;
    for (Qv_Image *image = first_image(Qv_ImageBase); image; image = next_image(image)) seen.push_back(image);
    return seen;
  };
  for (int i = 0; i < 200; ++i) {
    EXPECT_LE(walk().size(), 2u);
    last_image(Qv_ImageBase);
  }
  for (Qv_Image *image : images) Drain(image);
  std::vector<Qv_Image *> seen = walk();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(last_image(Qv_ImageBase), seen.back());
  std::sort(seen.begin(), seen.end());
  std::vector<Qv_Image *> expected(images, images + 2);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
}

TEST_F(ImageCommands, GlobalColourReachesTheActivePaintLayer) {
  Qv_Image *a = ListedImage();
  ASSERT_NE(a, nullptr);
  Qv_DoImageMethod(root, Qv_SetActiveImage, a);
  Qv_Image *paint = a->paint_layer;
  ASSERT_NE(paint, nullptr);
  Listen(root, {Qv_SetGlobalColourRGB});

  // A single component arrives before the call returns.
  EXPECT_EQ(Qv_DoImageMethod(root, Qv_SetGlobalColourG, 0x12), 0x12u);
  EXPECT_EQ(PendingColour(paint) >> 8 & 0xFF, 0x12u);
  EXPECT_EQ(Qv_ImageBase->GlobalColour[1], 0x12u);

  // The whole word is posted to the image's thread.
  const ULONG word = 0x00336699;
  EXPECT_EQ(Qv_DoImageMethod(root, Qv_SetGlobalColourRGB, word), 1u);
  EXPECT_EQ(Qv_DoImageMethod(root, Qv_GetGlobalColourRGB), word);
  Drain(a);
  EXPECT_EQ(PendingColour(paint), word);
  EXPECT_EQ(g_notices.size(), 1u);

  // The same word again: nothing posted, nothing told. The layer keeps the
  // colour it was given meanwhile.
  Qv_DoImageMethod(paint, Qv_SetLayerColourRGB, 0x000102);
  g_notices.clear();
  EXPECT_EQ(Qv_DoImageMethod(root, Qv_SetGlobalColourRGB, word), 0u);
  Drain(a);
  EXPECT_EQ(PendingColour(paint), 0x000102u);
  EXPECT_TRUE(g_notices.empty());

  // The float colour: a change is posted, the same colour is not.
  const Qv_FloatColourWords f = Qv_PackFloatColour(0.25f, 0.5f, 1.0f);
  EXPECT_EQ(Qv_DoImageMethod(root, Qv_SetGlobalColourFloat, f.word[0], f.word[1], f.word[2], f.word[3], f.word[4]), 1u);
  Drain(a);
  float green = 0.0f;
  EXPECT_EQ(PendingColour(paint, &green), 0xFF8040u);  // 0.25, 0.5 and 1 rounded to bytes
  EXPECT_EQ(green, 0.5f);
  EXPECT_EQ(Qv_DoImageMethod(root, Qv_SetGlobalColourFloat, f.word[0], f.word[1], f.word[2], f.word[3], f.word[4]), 0u);
}

// A scanned block: width, height, two unread words, rows bottom-up of blue,
// green, red bytes padded to 4 bytes. Pixel (x, y) of the picture (y from
// the top) carries blue 10y+x, green 100+10y+x, red 200+10y+x.
std::vector<UBYTE> ScanBlock(ULONG w, ULONG h) {
  const size_t stride = (w * 3 + 3) & ~size_t(3);
  std::vector<UBYTE> block(16 + stride * h, 0xEE);
  auto put32 = [&](size_t at, ULONG v) {
    for (int i = 0; i < 4; ++i) block[at + i] = UBYTE(v >> (8 * i));
  };
  put32(0, w), put32(4, h), put32(8, 0), put32(12, 0);
  for (ULONG row = 0; row < h; ++row) {
    const ULONG y = h - 1 - row;  // the first row is the bottom one
    for (ULONG x = 0; x < w; ++x) {
      UBYTE *p = &block[16 + row * stride + x * 3];
      p[0] = UBYTE(10 * y + x), p[1] = UBYTE(100 + 10 * y + x), p[2] = UBYTE(200 + 10 * y + x);
    }
  }
  return block;
}

IPTR PostedBlock(const std::vector<UBYTE> &block) {
  void *copy = std::malloc(block.size());
  std::memcpy(copy, block.data(), block.size());
  return reinterpret_cast<IPTR>(copy);
}

TEST_F(ImageCommands, ScannedPictureBecomesTheActiveImage) {
  const std::vector<UBYTE> block = ScanBlock(5, 3);
  ASSERT_EQ(block.size(), 16u + 16u * 3);  // rows of 5 pixels take 16 bytes
  auto *image = reinterpret_cast<Qv_Image *>(
      Qv_DoImageMethod(root, Qv_TakeTwainImage, PostedBlock(block), block.size()));
  ASSERT_NE(image, nullptr);
  made.push_back(image);
  EXPECT_EQ(image->width, 5u);
  EXPECT_EQ(image->height, 3u);
  EXPECT_EQ(image->depth, 24u);
  for (ULONG y = 0; y < 3; ++y)
    for (ULONG x = 0; x < 5; ++x) {
      EXPECT_EQ(image->data_b[y][x], 10 * y + x) << x << "," << y;
      EXPECT_EQ(image->data_g[y][x], 100 + 10 * y + x) << x << "," << y;
      EXPECT_EQ(image->data_r[y][x], 200 + 10 * y + x) << x << "," << y;
      EXPECT_EQ(image->undo_r[y][x], image->data_r[y][x]);
    }
  EXPECT_EQ(Qv__GetActiveImage(), image);
  ASSERT_NE(image->paint_layer, nullptr);
  EXPECT_EQ(image->paint_layer->depth, 8u);
  EXPECT_NE(image->current_view, nullptr);
  EXPECT_TRUE(image->node.ln_Succ != nullptr);  // listed

  // Damaged blocks give no image and are freed all the same (the leak
  // checker sees to that).
  std::vector<UBYTE> cut = block;
  cut.resize(cut.size() - 1);
  std::vector<UBYTE> huge = ScanBlock(1, 1);
  huge[3] = 0x7F;  // width beyond any scanner
  std::vector<UBYTE> empty = ScanBlock(0, 2);
  for (const auto *bad : {&cut, &huge, &empty})
    EXPECT_EQ(Qv_DoImageMethod(root, Qv_TakeTwainImage, PostedBlock(*bad), bad->size()), 0u);
  EXPECT_EQ(Qv_DoImageMethod(root, Qv_TakeTwainImage, 0, 0), 0u);
}

TEST_F(ImageCommands, QuitAsksAndOnlyOkClosesTheApp) {
  struct Case {
    ULONG keysym, character;
    bool closed;
  };
  for (const Case c : {Case{XK_Escape, 27, false}, Case{XK_Return, '\r', true}}) {
    // An image record stands in for the App: closing it disposes it.
    Qv_Image *app = NewRecord(QvImageKind_PaintLayer);
    ASSERT_NE(app, nullptr);
    const ULONG handle = Qv_GetImageHandle(app);
    Qv_ImageBase->App = handle;
    ASSERT_EQ(Qv_DoAsyncImageMethod(root, Qv_QuitProgram), 1u);  // runs on the root image's thread
    AnswerNextWindow(c.keysym, c.character);
    Drain(root);
    EXPECT_EQ(!Qv_ImageFromHandle(handle), c.closed) << c.keysym;
    Qv_ImageBase->App = 0;
    if (!c.closed) Qv_DisposeImageObject(app);
  }
}

TEST_F(ImageCommands, TheQuitQuestionNamesTheImagesWithUnsavedChanges) {
  // Nothing changed: the plain question.
  Qv_Image *saved = ListedImage();
  ASSERT_NE(saved, nullptr);
  std::strcpy(saved->path, "/pictures/kept.png");
  saved->change_count = 0;  // as after a save
  EXPECT_TRUE(Qv__UnsavedImageNames().empty());
  const std::string plain = Qv__QuitQuestion();
  EXPECT_EQ(plain.find("unsaved"), std::string::npos) << plain;
  EXPECT_EQ(Qv__UnsavedImagesQuestion("Close them?"), "");  // Close All then asks its plain question

  // Two changed images, one never saved: both named, the saved one not.
  Qv_Image *changed = ListedImage();
  Qv_Image *untitled = ListedImage();
  ASSERT_TRUE(changed && untitled);
  std::strcpy(changed->path, "/pictures/holiday.png");
  changed->change_count = 3;
  untitled->change_count = 1;
  EXPECT_EQ(Qv__UnsavedImageNames(), (std::vector<std::string>{"holiday.png", "Untitled"}));
  const std::string question = Qv__QuitQuestion();
  EXPECT_NE(question.find("holiday.png"), std::string::npos) << question;
  EXPECT_NE(question.find("Untitled"), std::string::npos) << question;
  EXPECT_EQ(question.find("kept.png"), std::string::npos) << question;
  EXPECT_NE(question.find("Cancel"), std::string::npos) << question;  // how to keep working
  // Close All asks the same with its own ending.
  const std::string closeAll = Qv__UnsavedImagesQuestion("Close them?");
  EXPECT_NE(closeAll.find("holiday.png"), std::string::npos) << closeAll;
  EXPECT_TRUE(closeAll.ends_with("\nClose them?")) << closeAll;
}

// ---- through the image hooks ---------------------------------------------------

struct HookCall {
  std::string path;
  bool asked = false;
  std::string format;
  ULONG saver = 0, flags = 0, requester_type = 0;
  std::thread::id thread;
  int calls = 0;
};
HookCall g_call;
Qv_Image *g_answer = nullptr;
ULONG g_fill_ok = 1;
std::string g_refreshed;

Qv_Image *TestLoad(CONST_STRPTR path, CONST_STRPTR, ULONG, ULONG flags, const TagItem *) {
  g_call.path = path ? path : "";
  g_call.asked = !path;
  g_call.flags = flags;
  // What another image's save meanwhile finds; then the user ticks the
  // program's own requester in the preferences while this open asks.
  g_call.requester_type = Qv_ImageBase->RequesterType;
  Qv_ImageBase->RequesterType = 1;
  g_call.thread = std::this_thread::get_id();
  ++g_call.calls;
  return g_answer;
}

ULONG TestSave(Qv_Image *, STRPTR path, CONST_STRPTR format, ULONG saver, ULONG flags, const TagItem *) {
  g_call.path = path ? path : "";
  g_call.asked = !path;
  g_call.format = format ? format : "";
  g_call.saver = saver;
  g_call.flags = flags;
  ++g_call.calls;
  if (path) std::strcpy(path, "/changed/by/the/saver.png");  // the image keeps its own name
  return 1;
}

ULONG TestFill(Qv_Image *image, CONST_STRPTR path, CONST_STRPTR, ULONG, ULONG, const TagItem *) {
  g_call.path = path;
  ++g_call.calls;
  return g_fill_ok && Qv_AllocImage(image, 6, 3, 8, 0) ? 1 : 0;
}

TEST_F(ImageCommands, OpenCommandsLoadOnTheRootImagesThread) {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  hooks.LoadImage = TestLoad;
  Qv_SetImageHooks(&hooks);
  Qv_Image *opened = ListedImage();
  g_answer = opened;
  struct Case {
    ULONG id;
    const char *path;
    ULONG no_undo;
    ULONG flags;
  };
  const Case cases[] = {
      {Qv_OpenImage, "/pictures/a.png", 0, 0},
      {Qv_OpenImage, "/pictures/b.png", 1, 0x400},
      {Qv_OpenImage, nullptr, 0, 0},
      {Qv_OpenImageBrowse, nullptr, 0, 0},
      {Qv_OpenImageFlagged, "/frames/f0001.tif", 0, 0x800},
  };
  for (const Case &c : cases) {
    Qv_ImageBase->NoUndo = c.no_undo;
    Qv_ImageBase->RequesterType = 0;
    g_call = {};
    // Sent directly the command answers the image ...
    EXPECT_EQ(Qv_DoImageMethod(root, c.id, c.path), reinterpret_cast<IPTR>(opened));
    EXPECT_EQ(g_call.path, c.path ? c.path : "");
    EXPECT_EQ(g_call.asked, c.path == nullptr);
    EXPECT_EQ(g_call.flags, c.flags) << c.id;
    // The preference is the user's alone: no open borrows it, and one
    // changed during the open is kept.
    EXPECT_EQ(g_call.requester_type, 0u) << c.id;
    EXPECT_EQ(Qv_ImageBase->RequesterType, 1u) << c.id;
    // ... and posted it runs on the root image's thread.
    g_call = {};
    ASSERT_EQ(Qv_DoAsyncImageMethod(root, c.id, c.path), 1u);
    Drain(root);
    EXPECT_EQ(g_call.calls, 1);
    EXPECT_NE(g_call.thread, std::this_thread::get_id());
  }
  Qv_ImageBase->NoUndo = 0;
  Qv_ImageBase->RequesterType = 0;
  // Without the file code nothing opens.
  hooks.LoadImage = nullptr;
  Qv_SetImageHooks(&hooks);
  EXPECT_EQ(Qv_DoImageMethod(root, Qv_OpenImage, "/pictures/a.png"), 0u);
}

TEST_F(ImageCommands, SaveCommandsChooseNameFormatAndFlags) {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  hooks.SaveImage = TestSave;
  hooks.RefreshSaveFormats = [](CONST_STRPTR format) { g_refreshed = format; };
  Qv_SetImageHooks(&hooks);
  Qv_Image *image = ListedImage();
  std::strcpy(image->format_name, "PNG");
  std::strcpy(Qv_ImageBase->DefaultSaveFormat, "JPEG");
  Qv_ImageBase->DefaultSaver = 4321;
  struct Case {
    ULONG id;
    const char *path;  // the image's own
    bool asked;
    const char *format;
    ULONG saver, flags;
    const char *shown;  // the format the load/save panel came forward with
  };
  const Case cases[] = {
      {Qv_SaveImage, "", true, "Vellichrome", 0, 0, "Vellichrome"},
      {Qv_SaveImage, "/pictures/a.png", false, "PNG", 0, 0, "PNG"},
      {Qv_SaveImageAs, "/pictures/a.png", true, "PNG", 0, 0, "PNG"},
      {Qv_SaveImageCopyAs, "/pictures/a.png", true, "PNG", 0, 0x20, "PNG"},
      {Qv_SaveImageWithDefaults, "/pictures/a.png", true, "JPEG", 4321, 0, ""},
      // In no file (an HDR assembly of PNG exposures): the program's own
      // format, not the one the picture was read from.
      {Qv_SaveImageAs, "", true, "Vellichrome", 0, 0, "Vellichrome"},
      {Qv_SaveImageCopyAs, "", true, "Vellichrome", 0, 0x20, "Vellichrome"},
  };
  for (const Case &c : cases) {
    std::strcpy(image->path, c.path);
    g_call = {};
    g_refreshed.clear();
    ASSERT_EQ(Qv_DoAsyncImageMethod(image, c.id), 1u);
    Drain(image);
    EXPECT_EQ(g_call.calls, 1) << c.id;
    EXPECT_EQ(g_call.asked, c.asked) << c.id;
    if (!c.asked) {
      EXPECT_EQ(g_call.path, c.path);
    }
    EXPECT_EQ(g_call.format, c.format) << c.id;
    EXPECT_EQ(g_call.saver, c.saver) << c.id;
    EXPECT_EQ(g_call.flags, c.flags) << c.id;
    EXPECT_EQ(g_refreshed, c.shown) << c.id;
    EXPECT_STREQ(image->path, c.path);  // only the saver renames the image
  }
}

TEST_F(ImageCommands, LayerFromFileIsAddedAndCurrent) {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  hooks.FillImage = TestFill;
  Qv_SetImageHooks(&hooks);
  Qv_Image *image = ListedImage(8, 8);
  Qv_Image *before = image->current_layer;

  g_fill_ok = 0;
  EXPECT_EQ(Qv_DoImageMethod(image, Qv_LoadLayerFromFile, "/pictures/broken.png"), 0u);
  EXPECT_EQ(image->current_layer, before);
  EXPECT_EQ(next_layer(before), nullptr);

  g_fill_ok = 1;
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_LoadLayerFromFile, "/pictures/mask.png"));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(g_call.path, "/pictures/mask.png");
  EXPECT_EQ(layer->kind, QvImageKind_PaintLayer);
  EXPECT_EQ(layer->owner, image);
  EXPECT_EQ(layer->root, image);
  EXPECT_EQ(image->current_layer, layer);
  EXPECT_EQ(next_layer(before), layer);
  EXPECT_EQ(layer->pos.width, 6);
  EXPECT_EQ(layer->pos.height, 3);
  EXPECT_EQ(layer->pos.image_width, 6);
  EXPECT_EQ(layer->pos.image_height, 3);
}

TEST_F(ImageCommands, TextureLoadsOnceForAName) {
  Qv_ImageHooks hooks = Qv_GetImageHooks();
  hooks.LoadImage = TestLoad;
  Qv_SetImageHooks(&hooks);
  Qv_Image *image = ListedImage();
  Qv_Image *layer = image->paint_layer;
  struct Case {
    const char *name;
    bool loads;  // a new texture comes from the loader
    IPTR result;
  };
  const Case cases[] = {{"/tex/stone.png", true, 0}, {"/tex/stone.png", false, 1}, {"/tex/wood.png", true, 0}};
  for (const Case &c : cases) {
    g_call = {};
    g_answer = c.loads ? NewImage(QvImageKind_Image, 2, 2, 24) : nullptr;
    Qv_Image *old = layer->texture_image;
    EXPECT_EQ(Qv_DoImageMethod(layer, Qv_SetLayerTexture, c.name), c.result) << c.name;
    EXPECT_EQ(g_call.calls, c.loads ? 1 : 0) << c.name;
    if (c.loads) {
      EXPECT_EQ(g_call.flags, 0x14u);
    }
    EXPECT_EQ(layer->texture_image, c.loads ? g_answer : old);
    EXPECT_STREQ(layer->texture_name, c.name);
  }
  // A file that does not load leaves the texture as it was.
  g_answer = nullptr;
  Qv_Image *kept = layer->texture_image;
  EXPECT_EQ(Qv_DoImageMethod(layer, Qv_SetLayerTexture, "/tex/missing.png"), 0u);
  EXPECT_EQ(layer->texture_image, kept);
  EXPECT_STREQ(layer->texture_name, "/tex/wood.png");
}

}  // namespace
