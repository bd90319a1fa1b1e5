// The scale and depth requesters: the proportions the scale requester
// keeps, the flags it answers, and both requesters shown on the headless
// window system and answered with Return or Escape.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "Qv/CheckBox.h"
#include "Qv/CreateObjects.h"
#include "Qv/DrawInfo.h"
#include "Qv/MeasurementEdit.h"
#include "Qv/NumericEdit.h"
#include "Qv/Requester.h"
#include "Qv/Screen.h"
#include "Qv/StringEdit.h"
#include "Qv/Window.h"
#include "Vls/DepthRequester.h"
#include "Vls/PasswordRequester.h"
#include "Vls/ScaleRequester.h"
#include "Vls/lib/convert/scale.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"
#include "image_testutil.h"

namespace {

float Value(ULONG edit) { return Qv_ULONGToFloat(Qv_DoMethod(edit, Qv_GetMeasurementValue)); }
void Type(ULONG edit, float value) { Qv_DoMethod(edit, Qv_SetMeasurementValue, Qv_FloatToULONG(value)); }
const char *Shown(ULONG edit) { return Qv_WordToPtr<const char>(Qv_DoMethod(edit, Qv_GetMeasurementText)); }

class ImageRequesterTest : public imgtest::ImageScreenFixture {
 protected:

  // Runs ask here while another thread presses a key in the window that
  // opens (Return confirms, Escape cancels).
  template <class Ask>
  ULONG Answer(Ask ask, ULONG keysym, ULONG character) {
    std::thread helper([&] {
      Window *w = nullptr;
      for (int i = 0; i < 600 && !w; ++i) {
        Forbid();
        w = IntuitionBase->ActiveWindow;
        Permit();
        if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_NE(w, nullptr);
      Qv_InjectKey(w, keysym, character, TRUE, 0);
      Qv_InjectKey(w, keysym, 0, FALSE, 0);
      Qv_SyncWindow(w);
    });
    const ULONG result = ask();
    helper.join();
    return result;
  }
};

TEST_F(ImageRequesterTest, KeepProportionsFollowsTheOtherSide) {
  Qv_ScaleRequester r;
  ASSERT_TRUE(Qv__BuildScaleRequester(&r, 200, 100, 72, QvScale_Smooth));
  EXPECT_FLOAT_EQ(Value(r.width_edit), 200.0f);
  EXPECT_FLOAT_EQ(Value(r.height_edit), 100.0f);
  EXPECT_FLOAT_EQ(Value(r.resolution_edit), 72.0f);

  struct Case {
    bool keep;
    ULONG edited;  // 0 width, 1 height
    float typed;
    float width, height;
  };
  const Case cases[] = {
      {true, 0, 50, 50, 25},      // 100 x 50 / 200
      {true, 1, 40, 80, 40},      // 200 x 40 / 100
      {true, 0, 1, 1, 0},         // 100 x 1 / 200, truncated
      {false, 0, 120, 120, 0},    // off: the height stays as it was
  };
  for (const Case &c : cases) {
    Qv_DoMethod(r.keep_proportions, Qv_SetCheckBoxState, c.keep ? 1 : 0);
    const float before = Value(r.height_edit);
    Type(c.edited ? r.height_edit : r.width_edit, c.typed);
    EXPECT_FLOAT_EQ(Value(r.width_edit), c.width) << c.typed;
    EXPECT_FLOAT_EQ(Value(r.height_edit), c.keep ? c.height : before) << c.typed;
  }

  // A new resolution goes to the size fields, whose pixels stay.
  Type(r.resolution_edit, 300);
  EXPECT_FLOAT_EQ(Qv_ULONGToFloat(Qv_DoMethod(r.width_edit, Qv_GetMeasurementDPI)), 300.0f);
  EXPECT_FLOAT_EQ(Qv_ULONGToFloat(Qv_DoMethod(r.height_edit, Qv_GetMeasurementDPI)), 300.0f);
  EXPECT_FLOAT_EQ(Value(r.width_edit), 120.0f);
  Qv__DisposeScaleRequester(&r);
}

// Typed into the open requester, a size is followed by the other side
// while the field still has the keys (before it is left or the requester
// closes); left with Tab, the typed field shows its size with its unit
// again, as the other one does.
TEST_F(ImageRequesterTest, KeepProportionsFollowsEachTypedSize) {
  struct Case {
    bool width;  // typed into the width field, else the height
    const char *typed;
    float other;
  };
  const Case cases[] = {{true, "320", 200}, {false, "50", 80}};  // a 160 x 100 picture
  for (const Case &c : cases) {
    Qv_ScaleRequester r;
    ASSERT_TRUE(Qv__BuildScaleRequester(&r, 160, 100, 72, QvScale_Smooth));
    const ULONG typedInto = c.width ? r.width_edit : r.height_edit;
    const ULONG other = c.width ? r.height_edit : r.width_edit;
    std::atomic<float> heard{-1};
    Qv_AddCallBackNotify(other, Qv_SetMeasurementValue, Qv_EveryValue,
                         [](IPTR user, ULONG, ULONG, IPTR *fired) {
                           reinterpret_cast<std::atomic<float> *>(user)->store(Qv_ULONGToFloat(ULONG(fired[0])));
                         },
                         reinterpret_cast<IPTR>(&heard));
    std::thread helper([&] {
      // The requester's own window, once the field is laid out in it.
      ULONG window = 0;
      for (int i = 0; i < 1000 && !window; ++i) {
        const auto *di = Qv_WordToPtr<Qv_DrawInfo>(Qv_DoMethod(typedInto, Qv_GetDrawInfo));
        window = di ? ULONG(di->windowObject) : 0;
        if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_NE(window, 0u);
      ASSERT_TRUE(Qv_SyncWindowObject(window, 5000));
      Window *w = Qv_WindowHostWindow(window);
      ASSERT_NE(w, nullptr);
      const auto *box = Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(typedInto, Qv_GetObjectBox));
      const WORD x = WORD(box->X + 4), y = WORD(box->Y + box->Height / 2);
      Qv_InjectMotion(w, x, y, 0);
      Qv_InjectButton(w, x, y, 1, TRUE, 0);
      Qv_InjectButton(w, x, y, 1, FALSE, qv::platform::kStateButton1);
      Qv_InjectKey(w, 'a', 1, TRUE, qv::platform::kStateControl);  // all of the size shown
      Qv_InjectKey(w, 'a', 0, FALSE, qv::platform::kStateControl);
      for (const char *ch = c.typed; *ch; ++ch) {
        Qv_InjectKey(w, ULONG(*ch), ULONG(*ch), TRUE, 0);
        Qv_InjectKey(w, ULONG(*ch), 0, FALSE, 0);
      }
      Qv_SyncWindow(w);
      Qv_SyncWindowObject(window, 5000);
      for (int i = 0; i < 1000 && heard.load() != c.other; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_FLOAT_EQ(heard.load(), c.other) << c.typed << ": the other side did not follow the typing";
      Qv_InjectKey(w, XK_Tab, 9, TRUE, 0);
      Qv_InjectKey(w, XK_Tab, 0, FALSE, 0);
      Qv_SyncWindow(w);
      Qv_SyncWindowObject(window, 5000);
      EXPECT_STREQ(Shown(typedInto), (std::string(c.typed) + " pixels").c_str()) << "the typed field, left";
      EXPECT_STREQ(Shown(other), (std::to_string(int(c.other)) + " pixels").c_str());
      Qv_InjectKey(w, XK_Escape, 27, TRUE, 0);
      Qv_InjectKey(w, XK_Escape, 0, FALSE, 0);
      Qv_SyncWindow(w);
    });
    Qv_ShowRequester("Scale", r.root, 0, screen, 0, QvTAG_Done);
    helper.join();
    EXPECT_FLOAT_EQ(Value(other), c.other);
    Qv__DisposeScaleRequester(&r);
  }
}

TEST_F(ImageRequesterTest, ScaleAnswersCarryTheCheckBoxesInTheFlags) {
  struct Case {
    ULONG flags_in;
    bool smooth, layers;
    ULONG flags_out;
  };
  const Case cases[] = {
      {QvScale_Smooth, true, true, QvScale_Smooth | QvScale_Layers},
      {QvScale_Smooth | QvScale_Quiet, false, true, QvScale_NotSmooth | QvScale_Layers | QvScale_Quiet},
      {QvScale_NotSmooth | QvScale_Layers, true, false, QvScale_Smooth},
  };
  for (const Case &c : cases) {
    Qv_ScaleRequester r;
    ASSERT_TRUE(Qv__BuildScaleRequester(&r, 64, 48, 96, c.flags_in));
    // The smooth box starts as the flags say; the layers box starts on.
    EXPECT_EQ(Qv_DoMethod(r.smooth, Qv_GetCheckBoxState), (c.flags_in & QvScale_Smooth) ? 1u : 0u);
    EXPECT_EQ(Qv_DoMethod(r.scale_layers, Qv_GetCheckBoxState), 1u);
    Qv_DoMethod(r.smooth, Qv_SetCheckBoxState, c.smooth ? 1 : 0);
    Qv_DoMethod(r.scale_layers, Qv_SetCheckBoxState, c.layers ? 1 : 0);
    Type(r.width_edit, 31);
    ULONG w = 0, h = 0, dpi = 0, flags = c.flags_in;
    Qv__ReadScaleRequester(&r, &w, &h, &dpi, &flags);
    EXPECT_EQ(w, 31u);
    EXPECT_EQ(h, 23u);  // 48 x 31 / 64
    EXPECT_EQ(dpi, 96u);
    EXPECT_EQ(flags, c.flags_out) << c.flags_in;
    Qv__DisposeScaleRequester(&r);
  }
}

TEST_F(ImageRequesterTest, ScaleRequesterOkScalesAndCancelKeepsTheValues) {
  Qv_Image *image = NewImage(QvImageKind_Image, 40, 20, 24);
  ASSERT_NE(image, nullptr);
  image->dpi = 150.0f;
  ULONG w = 40, h = 20, flags = QvScale_Smooth | QvScale_Quiet;
  EXPECT_EQ(Answer([&] { return Qv_DoScaleRequestor(image, &w, &h, &flags); }, XK_Escape, 27), 0u);
  EXPECT_EQ(image->width, 40u);

  // Ok with the values as they were opened: the image keeps its size and
  // resolution, and the step goes through the scaler.
  EXPECT_EQ(Answer([&] { return Qv_DoScaleRequestor(image, &w, &h, &flags); }, XK_Return, '\r'), 1u);
  EXPECT_EQ(w, 40u);
  EXPECT_EQ(h, 20u);
  EXPECT_FLOAT_EQ(image->dpi, 150.0f);
  EXPECT_EQ(flags, ULONG(QvScale_Smooth | QvScale_Quiet | QvScale_Layers));
  Qv_DisposeImageObject(image);
}

TEST_F(ImageRequesterTest, DepthRequesterSetsTheGammaAndConverts) {
  Qv_DepthRequester r;
  ASSERT_TRUE(Qv__BuildDepthRequester(&r, 1.0f / 2.2f));
  EXPECT_NEAR(Qv__ReadDepthRequester(&r), 2.2f, 1e-5);
  Qv_DoMethod(r.gamma, Qv_SetNumericValue, Qv_FloatToULONG(0.01f));  // held at the minimum
  EXPECT_NEAR(Qv__ReadDepthRequester(&r), 0.1f, 1e-6);
  Qv__DisposeDepthRequester(&r);

  Qv_Image *image = NewImage(QvImageKind_Image, 4, 2, 24);
  ASSERT_NE(image, nullptr);
  image->inv_gamma = 1.0f / 2.2f;
  for (ULONG y = 0; y < 2; ++y) {
    for (ULONG x = 0; x < 4; ++x) image->data_r[y][x] = image->data_g[y][x] = image->data_b[y][x] = 128;
  }
  Qv_CopyImageToUndoData(image, 0, 0, 3, 1, 0, 0);
  EXPECT_EQ(Answer([&] { return Qv_DoChangeImageDepthRequestor(image); }, XK_Escape, 27), 0u);
  EXPECT_EQ(image->depth, 24u);

  EXPECT_EQ(Answer([&] { return Qv_DoChangeImageDepthRequestor(image); }, XK_Return, '\r'), 1u);
  EXPECT_NEAR(image->inv_gamma, 1.0f / 2.2f, 1e-5);
  ASSERT_EQ(image->depth, 96u);
  EXPECT_NEAR(image->fdata_g[1][3], std::pow(128.0 / 255.0, 2.2), 1e-4);
  // And back: the step picks the direction from the depth.
  EXPECT_EQ(Qv__ChangeImageDepthImage(image), 1u);
  EXPECT_EQ(image->depth, 24u);
  EXPECT_NEAR(image->data_g[1][3], 128, 1);
  Qv_DisposeImageObject(image);
}

TEST_F(ImageRequesterTest, PasswordRequesterHandsOverAndForgetsThePassword) {
  Qv_PasswordRequester r;
  ASSERT_TRUE(Qv__BuildPasswordRequester(&r, "updates.example", "Updates"));
  Qv_DoMethod(r.user, Qv_SetStringEditText, "anna");
  Qv_DoMethod(r.password, Qv_SetStringEditText, "s3cret-word");
  char user[8], password[6];  // small buffers: the texts are cut to fit
  Qv__ReadPasswordRequester(&r, user, sizeof user, password, sizeof password);
  EXPECT_STREQ(user, "anna");
  EXPECT_STREQ(password, "s3cre");
  // The field holds no copy afterwards.
  EXPECT_STREQ(reinterpret_cast<const char *>(Qv_DoMethod(r.password, Qv_GetStringEditText)), "");
  Qv__DisposePasswordRequester(&r);

  struct Case {
    ULONG keysym, character;
    LONG expected;
  };
  for (const Case c : {Case{XK_Escape, 27, 0}, Case{XK_Return, '\r', 1}}) {
    char name[32] = "stale", secret[32] = "stale";
    EXPECT_EQ(Answer([&] { return ULONG(Qv_AskForPassword("updates.example", "", name, 32, secret, 32)); },
                     c.keysym, c.character),
              ULONG(c.expected));
    EXPECT_STREQ(name, "");    // nothing typed; never the caller's old text
    EXPECT_STREQ(secret, "");
  }
}

}  // namespace
