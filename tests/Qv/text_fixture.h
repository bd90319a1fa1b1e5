// A headless host window with a drawing context for the label and text
// field tests: objects get the context, a box, and the window's real input
// (keys and buttons injected on the headless backend, read back from the
// window's port and handed to the objects as input events).
#pragma once

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <vector>

#include "Qv/DrawInfo.h"
#include "Qv/Window.h"
#include "Qv/main.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"

namespace textfixture {

constexpr const char *kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class TextWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    window = OpenWindowTags(nullptr, QvWA_Left, 10, QvWA_Top, 10, QvWA_InnerWidth, 320, QvWA_InnerHeight, 200,
                            QvWA_Flags, QvWFLG_Activate, QvWA_Title, "Text", QvTAG_Done);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Qv_SyncWindow(window));
    TakeMessages();
    font = Qv_OpenFontFile(kFontFile, 12, FALSE);
    ASSERT_NE(font, nullptr);
    Qv_SetRastPortFont(window->RPort, font);
    Qv_FontMetrics metrics{};
    Qv_GetFontMetrics(font, &metrics);
    lineHeight = metrics.Height;
    Qv_InitDrawInfo(&di);
    di.window = window;
    di.rp = window->RPort;
    di.lock = Qv_AllocSemaphore();
    di.windowTask = FindTask(nullptr);
    di.fontHeight = static_cast<IPTR>(lineHeight);
    di.frameWidth = di.frameHeight = 2;
    di.rgbFill = 1;
    keptMeasure = Qv_GlobalDataPtr->MeasureDrawInfo;
    Qv_GlobalDataPtr->MeasureDrawInfo = &di;
  }

  void TearDown() override {
    for (ULONG object : objects) Qv_DisposeObject(object);
    Qv_GlobalDataPtr->MeasureDrawInfo = keptMeasure;
    Qv_FreeSemaphore(di.lock);
    Qv_CleanupDrawInfo(&di);
    if (window) CloseWindow(window);
    cleanup_graphics();
    if (font) Qv_CloseFont(font);
    Qv_CleanUp();
  }

  // An object of the class in the window (disposed at the end).
  template <class... Args>
  ULONG Make(const char *className, Args... tags) {
    ULONG object = Qv_CreateObject(className, tags...);
    EXPECT_NE(object, 0u);
    if (object) {
      Qv_DoMethod(object, Qv_SetDrawInfo, &di);
      objects.push_back(object);
    }
    return object;
  }

  static Qv_ObjectBox *Box(ULONG object) {
    return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
  }

  // Measures the object, then gives it exactly this box (whatever its
  // limits say).
  void Place(ULONG object, LONG x, LONG y, LONG width, LONG height) {
    Qv_DoMethod(object, Qv_AskObjectSize);
    Qv_ObjectBox *box = Box(object);
    box->X = x, box->Y = y, box->Width = width, box->Height = height;
  }

  LONG Width(const char *text) { return TextLength(window->RPort, text, static_cast<UWORD>(strlen(text))); }

  // The frame buffer's pixels, row after row.
  std::vector<ULONG> Pixels() const {
    const BitMap *bm = window->RPort->BitMap;
    std::vector<ULONG> pixels;
    for (LONG y = 0; y < bm->Rows; ++y) {
      const ULONG *row = Qv_FrameBufferRow(bm, y);
      pixels.insert(pixels.end(), row, row + bm->Width);
    }
    return pixels;
  }

  struct Change {
    size_t outside = 0;  // pixels changed outside the rectangle
    size_t dark = 0;     // dark pixels (text) inside it
  };
  Change Compare(const std::vector<ULONG> &before, LONG x, LONG y, LONG width, LONG height) const {
    const std::vector<ULONG> after = Pixels();
    const LONG rowWidth = static_cast<LONG>(window->RPort->BitMap->Width);
    Change change;
    for (size_t i = 0; i < after.size(); ++i) {
      const LONG px = static_cast<LONG>(i) % rowWidth, py = static_cast<LONG>(i) / rowWidth;
      const bool inside = px >= x && py >= y && px < x + width && py < y + height;
      const ULONG p = after[i] & 0xFFFFFF;
      if (!inside && p != (before[i] & 0xFFFFFF)) ++change.outside;
      if (inside && ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60) ++change.dark;
    }
    return change;
  }

  // Dark pixels of the frame buffer inside a rectangle.
  size_t DarkIn(LONG x, LONG y, LONG width, LONG height) const {
    size_t dark = 0;
    for (LONG py = y; py < y + height; ++py) {
      const ULONG *row = Qv_FrameBufferRow(window->RPort->BitMap, py);
      for (LONG px = x; px < x + width; ++px) {
        const ULONG p = row[px];
        dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
      }
    }
    return dark;
  }

  // Hands every input message of the window to the objects, as the window
  // thread would: an input event per message, each object in turn.
  void Deliver(std::initializer_list<ULONG> targets) {
    ASSERT_TRUE(Qv_SyncWindow(window));
    while (Message *message = GetMsg(window->UserPort)) {
      auto *input = reinterpret_cast<QvIDCMPMessage *>(message);
      Qv_InputEvent event{};
      event.HostWindow = window;
      event.Class = input->Class;
      event.Code = input->Code;
      event.Qualifier = input->Qualifier;
      Forbid();
      event.MouseX = window->MouseX;
      event.MouseY = window->MouseY;
      Permit();
      for (ULONG target : targets) {
        if (Qv_DoMethod(target, Qv_HandleIDCMP, &event) == 1) break;
      }
      FreeVec(input);
    }
  }
  void TakeMessages() {
    while (Message *message = GetMsg(window->UserPort)) FreeVec(message);
  }

  // Input, injected on the headless backend.
  void Click(LONG x, LONG y, ULONG state = 0) {
    Qv_InjectMotion(window, static_cast<WORD>(x), static_cast<WORD>(y), state);
    Qv_InjectButton(window, static_cast<WORD>(x), static_cast<WORD>(y), 1, TRUE, state);
    Qv_InjectButton(window, static_cast<WORD>(x), static_cast<WORD>(y), 1, FALSE, state | qv::platform::kStateButton1);
  }
  void Key(ULONG keysym, ULONG character = 0, ULONG state = 0) {
    Qv_InjectKey(window, keysym, character, TRUE, state);
    Qv_InjectKey(window, keysym, 0, FALSE, state);
  }
  void Type(const char *text) {
    for (const char *c = text; *c; ++c) {
      if (*c == '\n') {
        Key(XK_Return, '\r');
      } else {
        Key(static_cast<unsigned char>(*c), static_cast<unsigned char>(*c));
      }
    }
  }

  Window *window = nullptr;
  Qv_Font *font = nullptr;
  Qv_DrawInfo di{};
  Qv_DrawInfo *keptMeasure = nullptr;
  LONG lineHeight = 0;
  std::vector<ULONG> objects;
};

}  // namespace textfixture
