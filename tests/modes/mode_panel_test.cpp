// A mode's options panel on the headless window system: a panel of the
// panel base, shown in the mode-options group of an open window while its
// layer is the current layer (one panel at a time), whose controls drive
// the mode's settings, which recomposite the layer.
#include "modes/modes_testutil.h"

#include <functional>
#include <map>
#include <set>

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/LinkedList.h"
#include "Qv/NumericEdit.h"
#include "Qv/Window.h"
#include "Vls/PlugIns/RootPlugin.h"
#include "Vls/lib/record/imagebase.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "modes/PosterizeMode.h"
#include "tests/support/wait_until.h"

namespace modetest {
namespace {

constexpr ULONG kWait = 5000;

// What Posterize with the shift gives for a byte.
int Posterized(int v, int shift) {
  const int kept = (v >> shift) << shift;
  return kept == 0 ? 0 : kept | ((1 << (shift + 1)) - 1);
}

class ModePanels : public ModeFixture {
 protected:
  void SetUp() override {
    ModeFixture::SetUp();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    ASSERT_EQ(Qv_InitRootPluginClass(Qv_GetGlobalData()), 1u);
    root_ = NewImage(QvImageKind_Image, 8, 8, 24);
    ASSERT_NE(root_, nullptr);
    Qv_ImageBase->RootImage = root_;
    screen_ = Qv_CreateObjects(0, Qv_TokenChild, "Screen", Qv_TokenEnd, 0);
    ASSERT_NE(screen_, 0u);
    Qv_DoMethod(screen_, Qv_OpenObject);
    Qv_ImageBase->Screen = screen_;
    // The window that holds the mode-options group until the main
    // window's panels do.
    window_ = Qv_CreateObjects(0, Qv_TokenChild, "Window", Qv_SetWindowX, 10, Qv_SetWindowY, 10,
                               Qv_SetWindowDefaultW, 320, Qv_SetWindowDefaultH, 240,
                               Qv_TokenLabel, "Mode options", Qv_TokenVGroup,
                               Qv_TokenStoreHandle, &group_, Qv_TokenEnd, Qv_TokenEnd, 0);
    ASSERT_TRUE(window_ && group_);
    Qv_DoMethod(screen_, Qv_AddTail, window_);
    Qv_DoMethod(window_, Qv_OpenWindow);
    Qv_DoMethod(window_, Qv_OpenObject);
    ASSERT_TRUE(imgtest::Eventually([&] { return Qv_WindowHostWindow(window_) != nullptr; }));
    ASSERT_TRUE(Qv_SyncWindowObject(window_, kWait));
    Qv_ImageBase->ModeOptionsGroup = group_;
  }
  void TearDown() override {
    // The panels go before their class and window.
    for (ULONG mode : modes_) Qv_DisposeObject(mode);
    modes_.clear();
    for (Qv_Image *image : images_) Qv_DisposeImageObject(image);
    images_.clear();
    Qv_ImageBase->ModeOptionsGroup = 0;
    Qv_ImageBase->RootImage = nullptr;
    if (root_) Qv_DisposeImageObject(root_);
    Qv_ImageBase->Screen = 0;
    Qv_DisposeObject(screen_);
    FinishPendingWork();
    Qv_CleanupRootPluginClass();
    cleanup_graphics();
    ModeFixture::TearDown();
  }

  // A fully covered paint layer of the image in the mode, bound.
  Qv_Image *LayerIn(Qv_Image *image, const char *mode_class) {
    const UBYTE colour[3] = {200, 60, 130};
    Qv_Image *layer = PaintLayer(image, [](int, int) { return 255; }, colour);
    if (!layer) return nullptr;
    layer->mode = Qv_CreateObject(mode_class);
    if (!layer->mode) return nullptr;
    std::snprintf(layer->mode_name, sizeof(layer->mode_name), "%s", mode_class);
    Qv_DoMethod(layer->mode, Qv_SetModeImage, layer);
    return layer;
  }

  // A fully covered paint layer with no mode yet, of a listed picture.
  Qv_Image *PlainLayer() {
    Qv_Image *image = Picture(24, 8, 8, Pattern);
    if (!image || !Qv_AddImageToList(image)) return nullptr;
    const UBYTE colour[3] = {1, 2, 3};
    return PaintLayer(image, [](int, int) { return 255; }, colour);
  }

  // Makes the layer current, as the image's commands do, and waits for the
  // window to have placed and drawn the panel.
  void MakeCurrent(Qv_Image *image, Qv_Image *layer) {
    Qv_DoImageMethod(image, Qv_SetCurrentLayer, layer);
    ASSERT_TRUE(Qv_SyncWindowObject(window_, kWait));
    Qv_SyncWindow(Qv_WindowHostWindow(window_));
  }

  std::vector<ULONG> Members() const {
    std::vector<ULONG> members;
    for (ULONG m = ULONG(Qv_DoMethod(group_, Qv_GetFirstItem)); m;
         m = ULONG(Qv_DoMethod(group_, Qv_GetNextItem, m)))
      members.push_back(m);
    return members;
  }

  // The colours shown over the object's box.
  std::set<ULONG> ShownColours(ULONG object) {
    const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
    std::set<ULONG> colours;
    if (!box) return colours;
    Window *host = Qv_WindowHostWindow(window_);
    for (LONG y = box->Y; y < box->Y + box->Height; ++y)
      for (LONG x = box->X; x < box->X + box->Width; ++x)
        colours.insert(Qv_ShownPixel(host, WORD(x), WORD(y)));
    return colours;
  }

  // Whether more than `least` colours come to be shown over the object's
  // box (bounded): a panel that comes into the group is drawn once the
  // window's layout that its coming queues has run.
  bool ShowsMoreColoursThan(ULONG object, size_t least) {
    return testsupport::WaitUntil(
        [&] {
          Qv_SyncWindowObject(window_, kWait);
          Qv_SyncWindow(Qv_WindowHostWindow(window_));
          return ShownColours(object).size() > least;
        },
        std::chrono::milliseconds(kWait));
  }

  Qv_Image *root_ = nullptr;
  ULONG screen_ = 0, window_ = 0, group_ = 0;
};

TEST_F(ModePanels, TheCurrentLayersModeShowsItsPanelAndItsControlsRecompositeTheLayer) {
  const int w = 24, h = 16;
  Qv_Image *image = Picture(24, w, h, Pattern);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AddImageToList(image));
  Qv_Image *posterized = LayerIn(image, "PosterizeMode");
  Qv_Image *multiplied = LayerIn(image, "MultiplyMode");
  ASSERT_TRUE(posterized && multiplied);
  const ULONG posterize = posterized->mode, multiply = multiplied->mode;

  MakeCurrent(image, posterized);
  const ULONG panel = ULONG(Qv_DoMethod(posterize, Qv_GetModePanel));
  ASSERT_NE(panel, 0u);
  EXPECT_EQ(Qv_GetObjectClassID(panel), Qv_RootPluginClassID) << "a panel of the panel base";
  EXPECT_EQ(Members(), std::vector<ULONG>{panel});
  // Shown: its label and slider are drawn over the panel's box.
  EXPECT_TRUE(ShowsMoreColoursThan(panel, 2));

  // Another layer's mode takes the group over: one panel at a time, the
  // default one for a mode without settings.
  MakeCurrent(image, multiplied);
  const ULONG plain = ULONG(Qv_DoMethod(multiply, Qv_GetModePanel));
  EXPECT_EQ(Members(), std::vector<ULONG>{plain});
  EXPECT_EQ(Qv_GetParentObject(panel), 0u);
  EXPECT_TRUE(ShowsMoreColoursThan(plain, 1)) << "the no-settings label is drawn";

  // Back to the first layer; its value field steps the setting up as its
  // arrow does, on the window's thread, and the layer is recomposited.
  MakeCurrent(image, posterized);
  EXPECT_EQ(Members(), std::vector<ULONG>{panel});
  const ULONG field = FindOfClass(panel, Qv_NumericEditClassID);
  ASSERT_NE(field, 0u);
  Qv_FullProcessImage(image);
  const LONG before = Qv_WordToLONG(Qv_DoMethod(posterize, Qv_GetPosterizeShift));
  ASSERT_LT(before, 7);
  const IPTR step[] = {Qv_PostAsyncMethod, field, Qv_NumericStepUp};
  ASSERT_TRUE(Qv_DoAsyncMethodN(window_, step, 3));
  ASSERT_TRUE(Qv_SyncWindowObject(window_, kWait));
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(posterize, Qv_GetPosterizeShift)), before + 1);
  // Below Multiply, the posterized value; Multiply with the paint colour on
  // top. Some of the pixels change.
  int changed = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = Posterized(Pattern(0, x, y), int(before + 1));
      const int expected = ((v * 200 + 1) * 257) >> 16;
      changed += expected != ((Posterized(Pattern(0, x, y), int(before)) * 200 + 1) * 257 >> 16);
      ASSERT_TRUE(imgtest::Eventually([&] { return CompositedRedAt(image, x, y) == expected; }))
          << x << "," << y << ": " << CompositedRedAt(image, x, y) << " != " << expected;
    }
  EXPECT_GT(changed, 0);
}

TEST_F(ModePanels, ARequesterModeKeepsItsPanelOutOfTheGroup) {
  Qv_Image *layer = PlainLayer();
  ASSERT_NE(layer, nullptr);
  Qv_Image *image = layer->owner;
  const ULONG mode = Mode("PosterizeMode");
  Qv_DoMethod(mode, Qv_SetModeRequester, 1);
  Qv_DoMethod(mode, Qv_SetModeImage, layer);
  MakeCurrent(image, layer);
  EXPECT_TRUE(Members().empty());
  EXPECT_NE(Qv_DoMethod(mode, Qv_GetModePanel), 0u) << "the requester shows it itself";
}

// A mode disposed while its panel is shown (its layer deleted, its
// exposure left out of an assembly) takes the panel out of the group while
// the window's thread keeps laying the group out: the panel leaves on that
// thread, so the layout never walks a member link that was freed (under
// the address sanitizer that walk is reported). Many rounds, as the thread
// has to be inside the layout at the time.
TEST_F(ModePanels, AModeDisposedWhileTheWindowLaysItsPanelOutTakesThePanelAway) {
  Qv_Image *layer = PlainLayer();
  ASSERT_NE(layer, nullptr);
  Qv_Image *image = layer->owner;
  MakeCurrent(image, layer);
  constexpr int kRounds = 100, kRelayouts = 8;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::vector<ULONG> panels;
  for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < end; ++round) {
    const ULONG mode = Qv_CreateObject("AdjustMode");
    ASSERT_NE(mode, 0u);
    Qv_DoMethod(mode, Qv_SetModeImage, layer);
    ASSERT_TRUE(Qv_SyncWindowObject(window_, kWait));
    const ULONG panel = ULONG(Qv_DoMethod(mode, Qv_GetModePanel));
    ASSERT_EQ(Members(), std::vector<ULONG>{panel}) << "round " << round;
    for (int i = 0; i < kRelayouts; ++i) Qv_DoMethod(window_, Qv_RelayoutWindow);
    Qv_DisposeObject(mode);
    ASSERT_TRUE(Qv_SyncWindowObject(window_, kWait));
    EXPECT_TRUE(Members().empty()) << "round " << round;
    panels.push_back(panel);
  }
  // The panels go once nothing runs on them.
  for (ULONG panel : panels)
    EXPECT_TRUE(imgtest::Eventually([&] { return Qv_GetObjectInstance(panel) == nullptr; })) << panel;
}

// The number fields of a panel's rows start in one column and are equally
// wide, whatever their ranges: Adjust's gamma (-99..400), its float
// exposure and its integer sliders alike; the balances framed below line
// up among themselves.
TEST_F(ModePanels, ThePanelsNumberFieldsLineUp) {
  Qv_Image *image = Picture(24, 8, 8, Pattern);
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Qv_AddImageToList(image));
  Qv_Image *layer = LayerIn(image, "AdjustMode");
  ASSERT_NE(layer, nullptr);
  MakeCurrent(image, layer);
  const ULONG panel = ULONG(Qv_DoMethod(layer->mode, Qv_GetModePanel));
  ASSERT_NE(panel, 0u);
  // Each group's rows: the field boxes, by the group that holds the rows.
  std::map<ULONG, std::vector<const Qv_ObjectBox *>> columns;
  std::vector<const Qv_ObjectBox *> all;
  std::function<void(ULONG)> walk = [&](ULONG object) {
    for (ULONG m = ULONG(Qv_DoMethod(object, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(object, Qv_GetNextItem, m))) {
      if (Qv_GetObjectClassID(m) == Qv_NumericEditClassID) {
        const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(m, Qv_GetObjectBox));
        columns[Qv_GetParentObject(object)].push_back(box);
        all.push_back(box);
      } else {
        walk(m);
      }
    }
  };
  walk(panel);
  ASSERT_EQ(all.size(), 9u) << "hue to exposure, and the three balances";
  for (const auto &[group, boxes] : columns) {
    for (const Qv_ObjectBox *box : boxes) EXPECT_EQ(box->X, boxes.front()->X) << "a field out of its column";
  }
  for (const Qv_ObjectBox *box : all) {
    EXPECT_GT(box->Width, 0);
    EXPECT_EQ(box->Width, all.front()->Width);
  }
}

}  // namespace
}  // namespace modetest
