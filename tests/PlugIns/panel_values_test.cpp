// The layer and tool panels' mappings, and the transparency panel showing
// a layer without sending its values back while a user's change is sent.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "Qv/CheckBox.h"
#include "Qv/Group.h"
#include "Qv/MutualExclude.h"
#include "Qv/NumericEdit.h"
#include "Qv/ValueProtocol.h"
#include "Vls/Image.h"
#include "Vls/PlugIns/MediaPlugin.h"
#include "Vls/PlugIns/SequencePlugin.h"
#include "Vls/PlugIns/TransGradientPlugin.h"
#include "Vls/PlugIns/TransparencyPlugin.h"
#include "Vls/PlugIns/VignettePlugin.h"
#include "Vls/PlugIns/panelvalues.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imageids.h"
#include "support/thread_mark.h"
#include "support/wait_until.h"
#include "tests/shell/shell_testutil.h"

namespace {

// Each table below gives inputs and the result expected for one mapping, with rows at both ends of
// the range, past them, and where rounding shows.
TEST(PanelValues, TransparencyGradientBrushAndFrameMappings) {
  struct Percent {
    LONG opacity, percent;
  } percents[] = {{256, 0}, {255, 0}, {0, 100}, {192, 25}, {128, 50}, {50, 81}};
  // The rows agree with 100 less the whole part of opacity * 100 / 255. Opacity 50 gives 19.6, cut
  // to 19, so 81 percent, and 256, one past full opacity, still gives 0.
  for (const Percent &p : percents) EXPECT_EQ(Qv__TransparencyPercent(p.opacity), p.percent) << p.opacity;

  struct Gradient {
    LONG strength;
    WORD opacity;
  } gradients[] = {{100, 0}, {0, 255}, {50, 128}, {150, 0}, {-5, 255}};
  // Strength runs against opacity: 100 gives 0 and 0 gives 255. 50 falls on 127.5 and is expected
  // as 128, while 150 and -5 are held to the ends of the range.
  for (const Gradient &g : gradients) EXPECT_EQ(Qv__GradientOpacity(g.strength), g.opacity) << g.strength;
  EXPECT_EQ(Qv__GradientStrength(255), 0);
  EXPECT_EQ(Qv__GradientStrength(0), 100);

  struct Brush {
    ULONG w, h;
    LONG current, maximum;
  } brushes[] = {{3000, 2000, 170, 1000}, {600, 400, 170, 250}, {600, 400, 260, 300},
                 {2000, 3100, 10, 1050}, {1, 1, 0, 250}};
  // The maximum must hold the current size as well as suit the image. For 600 x 400 a brush of 170
  // leaves it at 250, but one of 260 lifts it to 300; even a 1 x 1 image keeps 250.
  for (const Brush &b : brushes) EXPECT_EQ(Qv__BrushSizeMaximum(b.w, b.h, b.current), b.maximum) << b.w;

  struct Frame {
    ULONG requested, first, last, frame;
  } frames[] = {{ULONG(0) - 1, 0, 9, 9}, {10, 0, 9, 9}, {0, 0, 9, 0}, {9, 0, 9, 9},
                {4, 5, 9, 5},            {50, 0, 9, 9}, {7, 5, 9, 7}};
  // The first row is what stepping back from frame 0 yields in an unsigned value: the largest
  // ULONG, which lies above the range and so gives the last frame, 9. A request of 4 in 5..9 lies
  // below it and gives 5.
  for (const Frame &f : frames)
    EXPECT_EQ(Qv__SequenceFrame(f.requested, f.first, f.last), f.frame) << f.requested << " in " << f.first << ".." << f.last;
}

class TransparencyPanelTest : public shelltest::ProgramFixture {
 protected:
  // The current layer of a new active image.
  static Qv_Image *ActiveLayer() {
    // Gives null when the image cannot be made or its 8 x 6 pixels cannot be allocated, so callers
    // assert on the result before they touch the layer.
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    if (!image || !Qv_AllocImage(image, 8, 6, 24, 0)) return nullptr;
    Qv_DoImageMethod(image, Qv_AddImageToListMethod);
    Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 8, 6, 24);
    // The panels read only the active image's current layer, so the image is made active here. A
    // second call makes a second image active and leaves the first one alive, with a layer that is
    // no longer the active one.
    Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
    return image->current_layer;
  }
};

TEST_F(TransparencyPanelTest, ShowsTheLayerWithoutSendingItBackAndSendsAUsersChange) {
  Qv_Image *layer = ActiveLayer();
  ASSERT_NE(layer, nullptr);
  // 50 shows as 81 %, and 81 % stored back would be 49: an echo would show.
  layer->opacity[QvOpacity_Overall] = 50;
  // Red at 0 must show as 100 %, the other end of the scale. Green is left as the new layer has it
  // and must show 0 %.
  layer->opacity[QvOpacity_Red] = 0;

  const ULONG panel = Qv_CreateObject("TransparencyPlugin");
  ASSERT_NE(panel, 0u);
  // A slider is looked up by the method that changes its value in the layer, so each of the three
  // calls names a different channel.
  const ULONG overall = Qv_GetTransparencySlider(panel, Qv_SetLayerTransparency);
  const ULONG red = Qv_GetTransparencySlider(panel, Qv_SetLayerRedTransparency);
  const ULONG green = Qv_GetTransparencySlider(panel, Qv_SetLayerGreenTransparency);
  ASSERT_TRUE(overall && red && green);
  Qv_DoMethod(panel, Qv_SetCurrentLayer, layer);
  EXPECT_EQ(LONG(Qv_DoMethod(overall, Qv_GetSliderValue)), 81);
  EXPECT_EQ(LONG(Qv_DoMethod(red, Qv_GetSliderValue)), 100);
  EXPECT_EQ(LONG(Qv_DoMethod(green, Qv_GetSliderValue)), 0);
  // Changes travel to the layer through a queue, so the opacities are compared only after the
  // image's thread has been reached. Read sooner, an echo still waiting in the queue would go
  // unnoticed.
  ASSERT_TRUE(testutil::ImageThreadReached(layer, 10000));
  EXPECT_EQ(layer->opacity[QvOpacity_Overall], 50);
  EXPECT_EQ(layer->opacity[QvOpacity_Red], 0);

  // A change by the user is queued to the layer.
  Qv_DoMethod(green, Qv_SetSliderValue, 25);
  ASSERT_TRUE(testutil::ImageThreadReached(layer, 10000));
  // The expected opacity comes from the library's own conversion, so this checks that the change
  // arrives and leaves the rounding of 25 % to that function.
  EXPECT_EQ(layer->opacity[QvOpacity_Green], Qv_OpacityFromPercent(25));
  Qv_DisposeObject(panel);
}

TEST_F(TransparencyPanelTest, VignettePanelShowsTheLayerAndSendsChanges) {
  Qv_Image *layer = ActiveLayer();
  ASSERT_NE(layer, nullptr);
  // The four values differ from one another, so a control wired to the wrong field of the layer
  // shows a wrong number below.
  layer->vignette_mode = 2, layer->vignette_size = 40, layer->vignette_softness = 70, layer->vignette_invert = 1;
  const ULONG panel = Qv_CreateObject("VignettePlugin");
  ASSERT_NE(panel, 0u);
  Qv_DoMethod(panel, Qv_SetCurrentLayer, layer);
  const ULONG mode = Qv_GetVignetteControl(panel, Qv_SetLayerVignetteMode);
  const ULONG size = Qv_GetVignetteControl(panel, Qv_SetLayerVignetteSize);
  const ULONG softness = Qv_GetVignetteControl(panel, Qv_SetLayerVignetteSoftness);
  const ULONG invert = Qv_GetVignetteControl(panel, Qv_SetLayerVignetteInvert);
  EXPECT_EQ(Qv_DoMethod(mode, Qv_GetMutualExcludeActive), 2u);
  EXPECT_EQ(Qv_DoMethod(size, Qv_GetSliderValue), 40u);
  EXPECT_EQ(Qv_DoMethod(softness, Qv_GetSliderValue), 70u);
  EXPECT_EQ(Qv_DoMethod(invert, Qv_GetCheckBoxState), 1u);
  Qv_DoMethod(size, Qv_SetSliderValue, 55);
  Qv_DoMethod(mode, Qv_SetMutualExcludeActive, 1);
  // One wait after both changes is enough, as both go to the same layer. Softness was not touched
  // and must still be 70 afterwards.
  ASSERT_TRUE(testutil::ImageThreadReached(layer, 10000));
  EXPECT_EQ(layer->vignette_size, 55u);
  EXPECT_EQ(layer->vignette_mode, 1u);
  EXPECT_EQ(layer->vignette_softness, 70u);
  Qv_DisposeObject(panel);
}

TEST_F(TransparencyPanelTest, TheSharedGradientPanelWritesTheGlobalGradient) {
  // This panel belongs to the image base and is shared, so the test neither creates nor disposes
  // it.
  const ULONG panel = Qv_ImageBase->TransGradientPanel;
  ASSERT_NE(panel, 0u);
  const ULONG strength = Qv_GetGradientStrengthSlider(panel);
  const ULONG type = Qv_GetGradientTypeSelector(panel);
  ASSERT_TRUE(strength && type);
  struct Case {
    LONG strength;
    WORD opacity;
  } cases[] = {{100, 0}, {0, 255}, {50, 128}};
  // The gradient is compared straight after the slider is set, with no wait: unlike a layer's
  // values, it must be written by the time the call returns.
  for (const Case &c : cases) {
    Qv_DoMethod(strength, Qv_SetSliderValue, c.strength);
    EXPECT_EQ(Qv_ImageBase->GlobalGradient.opacity, c.opacity) << c.strength;
  }
  Qv_DoMethod(type, Qv_SetMutualExcludeActive, 3);
  EXPECT_EQ(Qv_ImageBase->GlobalGradient.type, 3u);
}

}  // namespace

namespace {

class SequencePanelTest : public shelltest::ProgramFixture {};

TEST_F(SequencePanelTest, TransportClampsToTheSequenceAndPagesFollowTheImage) {
  const ULONG panel = Qv_CreateObject("SequencePlugin");
  ASSERT_NE(panel, 0u);
  const ULONG field = Qv_GetSequenceFrameField(panel), pages = Qv_GetSequencePages(panel);
  ASSERT_TRUE(field && pages);
  // Without an active image there is no sequence to control, so a new panel starts on its page for
  // none.
  EXPECT_EQ(Qv_DoMethod(pages, Qv_GetActivePage), IPTR(Qv_SequencePageNone));

  auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
  ASSERT_TRUE(image && Qv_AllocImage(image, 4, 4, 24, 0));
  Qv_DoImageMethod(image, Qv_AddImageToListMethod);
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
  // The range is written into the image by hand, before the panel is told of it, so that the panel
  // takes up frames 0..9 at frame 0.
  image->first_frame = 0, image->last_frame = 9, image->frame = 0;
  Qv_DoMethod(panel, Qv_SetActiveImage, image);
  EXPECT_EQ(Qv_DoMethod(pages, Qv_GetActivePage), IPTR(Qv_SequencePageControls));
  EXPECT_EQ(Qv_DoMethod(field, Qv_GetNumericValue), 0u);
  // The transport moves the panel's frame; the image itself is left out
  // here (it holds no frames to go to).
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, 0);
  struct Step {
    ULONG method;
    IPTR argument;
    ULONG frame;
  } steps[] = {{Qv_SequencePreviousFrame, 0, 9}, {Qv_SequenceNextFrame, 0, 9},  {Qv_SequenceFirstFrame, 0, 0},
               {Qv_SequenceLastFrame, 0, 9},     {Qv_SequenceGoToFrame, 50, 9}, {Qv_SequenceGoToFrame, 4, 4}};
  // Each step starts from the frame the one before it left, so the order of the rows matters.
  // Previous from 0 wraps below zero and lands on 9, next from 9 asks for 10 and stays at 9, and
  // going to 50 also ends at 9.
  for (const Step &s : steps) {
    Qv_DoMethod(panel, s.method, s.argument);
    EXPECT_EQ(Qv_DoMethod(field, Qv_GetNumericValue), s.frame) << std::hex << s.method;
  }
  // Typing into the field goes through the same clamp.
  Qv_DoMethod(field, Qv_SetNumericValue, 7);
  EXPECT_EQ(Qv_DoMethod(field, Qv_GetNumericValue), 7u);

  // The flags are kept from before the change: switching write changes on must set bit 2, and
  // switching it off must clear that bit and leave the others as they were.
  const ULONG flags = Qv_ImageBase->FrameActionFlags;
  Qv_DoMethod(panel, Qv_SequenceSetWriteChanges, 1);
  EXPECT_EQ(Qv_ImageBase->FrameActionFlags & 2u, 2u);
  Qv_DoMethod(panel, Qv_SequenceSetWriteChanges, 0);
  EXPECT_EQ(Qv_ImageBase->FrameActionFlags, flags & ~2u);

  // A sequence of frames 5..9 at frame 5: previous stays at 5.
  image->first_frame = 5, image->frame = 5;
  Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
  Qv_DoMethod(panel, Qv_SetActiveImage, image);
  // This has to follow the notice above, which is to find the range 5..9 in the image.
  image->last_frame = 0;  // keep the image from being sent frames
  // Previous asks for 4, which is below the first frame and is held at 5. It does not jump to the
  // last frame as the step back from 0 did, since nothing wraps.
  Qv_DoMethod(panel, Qv_SequencePreviousFrame);
  EXPECT_EQ(Qv_DoMethod(field, Qv_GetNumericValue), 5u);
  Qv_DoMethod(panel, Qv_SequenceBuffering);
  EXPECT_EQ(Qv_DoMethod(pages, Qv_GetActivePage), IPTR(Qv_SequencePageBuffering));
  Qv_DoMethod(panel, Qv_SequenceBuffered);
  EXPECT_EQ(Qv_DoMethod(pages, Qv_GetActivePage), IPTR(Qv_SequencePageControls));
  Qv_DisposeObject(panel);
}

}  // namespace

namespace {

// A current-layer notice reaches a panel on the panel's own thread, by
// when the layer it names may have gone with its image (an exposure merged
// into an HDR image and thrown away): the panels read only the active
// image's current layer, and keep showing what they showed.
TEST_F(TransparencyPanelTest, ANoticeOfALayerThatHasGoneIsNotRead) {
  Qv_Image *gone = ActiveLayer();
  ASSERT_NE(gone, nullptr);
  // The handle is taken while the image is alive, since the layer's owner cannot be read once both
  // are gone. The next call then makes another image active.
  const ULONG goneImage = Qv_GetImageHandle(gone->owner);
  Qv_Image *layer = ActiveLayer();
  ASSERT_NE(layer, nullptr);
  layer->opacity[QvOpacity_Overall] = 192;  // shows as 25 %
  // Both fields are chosen to show as 25, so one expected value serves all three panels in the
  // loop below.
  layer->vignette_size = 25;
  Qv_DisposeObject(goneImage);
  // The wait ends when the handle no longer leads to an image. From here on `gone` is a stale
  // pointer that the test passes on as a value and does not read through.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !Qv_ImageFromHandle(goneImage); }, std::chrono::seconds(10)));
  struct Panel {
    const char *name;
    bool rootNotice;  // the notice comes wrapped as the media panel gets it
    ULONG (*slider)(ULONG panel);
  } panels[] = {
      {"TransparencyPlugin", false, [](ULONG p) { return Qv_GetTransparencySlider(p, Qv_SetLayerTransparency); }},
      {"MediaPlugin", true, [](ULONG p) { return Qv_GetMediaControl(p, Qv_MediaTransparency); }},
      {"VignettePlugin", false, [](ULONG p) { return Qv_GetVignetteControl(p, Qv_SetLayerVignetteSize); }},
  };
  for (const Panel &p : panels) {
    SCOPED_TRACE(p.name);
    const ULONG panel = Qv_CreateObject(p.name);
    ASSERT_NE(panel, 0u);
    const ULONG slider = p.slider(panel);
    // The live layer comes first so that the slider shows 25. The stale one must then leave that
    // 25 in place; in the other order, a panel that changed its slider for it would be put right
    // again by the live layer.
    for (Qv_Image *named : {layer, gone}) {
      if (p.rootNotice) Qv_DoMethod(panel, Qv_MediaRootNotice, Qv_SetCurrentLayer, named);
      else Qv_DoMethod(panel, Qv_SetCurrentLayer, named);
    }
    EXPECT_EQ(LONG(Qv_DoMethod(slider, Qv_GetSliderValue)), 25);
    Qv_DisposeObject(panel);
  }
}

TEST_F(TransparencyPanelTest, MediaPanelBoundsTheSizeByTheImageAndShowsTheLayer) {
  const ULONG panel = Qv_CreateObject("MediaPlugin");
  ASSERT_NE(panel, 0u);
  const ULONG size = Qv_GetMediaControl(panel, Qv_MediaSizeSlider);
  const ULONG transparency = Qv_GetMediaControl(panel, Qv_MediaTransparency);
  ASSERT_TRUE(size && transparency);
  struct Case {
    ULONG w, h;
    LONG value, maximum;
  } cases[] = {{3000, 2000, 170, 1000}, {600, 400, 170, 250}, {600, 400, 260, 300}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.w);
    auto *image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, QvImageKind_Image, QvTAG_Done));
    ASSERT_TRUE(image && Qv_AllocImage(image, c.w, c.h, 8, 0));
    Qv_DoImageMethod(image, Qv_AddImageToListMethod);
    Qv_DoImageMethod(Qv_ImageBase->RootImage, Qv_SetActiveImage, image);
    // The case before may have left a lower maximum. After the second case it is 250, and the
    // third needs to set 260, so the range is widened before the value is set.
    Qv_DoMethod(size, Qv_SetSliderMax, 1000);
    Qv_DoMethod(size, Qv_SetSliderValue, c.value);
    // No layer is named in this notice, yet the panel must still work out the size limit from the
    // active image and the slider's present value.
    Qv_DoMethod(panel, Qv_MediaRootNotice, Qv_SetCurrentLayer, 0);
    EXPECT_EQ(LONG(Qv_DoMethod(size, Qv_GetSliderMax)), c.maximum);
  }
  Qv_Image *layer = ActiveLayer();
  ASSERT_NE(layer, nullptr);
  layer->opacity[QvOpacity_Overall] = 192;
  Qv_DoMethod(panel, Qv_MediaRootNotice, Qv_SetCurrentLayer, layer);
  EXPECT_EQ(LONG(Qv_DoMethod(transparency, Qv_GetSliderValue)), 25);
  // As with the transparency panel, the wait gives an echo time to arrive before the opacity is
  // checked to be unchanged.
  ASSERT_TRUE(testutil::ImageThreadReached(layer, 10000));
  EXPECT_EQ(layer->opacity[QvOpacity_Overall], 192);
  Qv_DisposeObject(panel);
}

}  // namespace
