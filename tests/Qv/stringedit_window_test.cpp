// Text fields and labels inside a real Window: built by the tree builder,
// drawn and fed by the window thread from input injected on the headless
// window system.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <mutex>
#include <string>
#include <vector>

#include "Qv/CreateObjects.h"
#include "Qv/ShortcutKeys.h"
#include "Qv/StringEdit.h"
#include "Qv/Text.h"
#include "Qv/Window.h"
#include "host/windows/windows.h"
#include "host/windows/windows_inject.h"

namespace {

constexpr ULONG kWait = 3000;  // ms; every wait is bounded

struct Heard {
  std::mutex lock;
  std::vector<std::string> texts;
  std::vector<LONG> numbers;
  std::vector<LONG> gauged;  // the number field that follows typing
};

void OnText(IPTR user, ULONG, ULONG, IPTR *values) {
  auto *heard = reinterpret_cast<Heard *>(user);
  std::lock_guard<std::mutex> guard(heard->lock);
  heard->texts.emplace_back(Qv_WordToPtr<const char>(values[0]));
}
void OnNumber(IPTR user, ULONG, ULONG, IPTR *values) {
  auto *heard = reinterpret_cast<Heard *>(user);
  std::lock_guard<std::mutex> guard(heard->lock);
  heard->numbers.push_back(Qv_WordToLONG(values[0]));
}
void OnGauged(IPTR user, ULONG, ULONG, IPTR *values) {
  auto *heard = reinterpret_cast<Heard *>(user);
  std::lock_guard<std::mutex> guard(heard->lock);
  heard->gauged.push_back(Qv_WordToLONG(values[0]));
}

class FieldsInAWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_Init();
    ASSERT_TRUE(Qv_InitGraphicsBackend("headless"));
    screen = Qv_CreateObjects(0,
        Qv_TokenChild, "Screen",
          Qv_TokenChild, "Window", Qv_SetWindowTitle, "Fields", Qv_TokenStoreHandle, &window,
            Qv_TokenVGroup,
              Qv_TokenLabel, "Name", Qv_TokenStoreHandle, &label,
              Qv_TokenStringEdit, Qv_TokenStoreHandle, &name, Qv_TokenEnd,
              Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &number, Qv_TokenEnd,
              Qv_TokenChild, "NumericEdit", Qv_SetNumericMin, 1, Qv_SetNumericMax, 100,
                  Qv_SetNumericFollowTyping, 1, Qv_TokenStoreHandle, &gauged, Qv_TokenEnd,
            Qv_TokenEnd,
          Qv_TokenEnd,
        Qv_TokenEnd, 0);
    ASSERT_NE(screen, 0u);
    ASSERT_NE(name, 0u);
    ASSERT_NE(number, 0u);
    Qv_AddCallBackNotify(name, Qv_SetStringEditText, Qv_EveryValue, OnText, reinterpret_cast<IPTR>(&heard));
    Qv_AddCallBackNotify(number, Qv_SetNumericValue, Qv_EveryValue, OnNumber, reinterpret_cast<IPTR>(&heard));
    Qv_AddCallBackNotify(gauged, Qv_SetNumericValue, Qv_EveryValue, OnGauged, reinterpret_cast<IPTR>(&heard));
    Qv_DoMethod(screen, Qv_OpenObject);
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
    host = Qv_WindowHostWindow(window);
    ASSERT_NE(host, nullptr);
    Sync();
  }
  void TearDown() override {
    Qv_DisposeObject(screen);
    cleanup_graphics();
    Qv_CleanUp();
  }
  void Sync() {
    ASSERT_TRUE(Qv_SyncWindow(host));
    ASSERT_TRUE(Qv_SyncWindowObject(window, kWait));
  }
  static const Qv_ObjectBox *Box(ULONG object) {
    return Qv_WordToPtr<Qv_ObjectBox>(Qv_DoMethod(object, Qv_GetObjectBox));
  }
  void ClickInto(ULONG object) {
    const Qv_ObjectBox *box = Box(object);
    const WORD x = static_cast<WORD>(box->X + 4), y = static_cast<WORD>(box->Y + box->Height / 2);
    Qv_InjectMotion(host, x, y, 0);
    Qv_InjectButton(host, x, y, 1, TRUE, 0);
    Qv_InjectButton(host, x, y, 1, FALSE, qv::platform::kStateButton1);
    Sync();
  }
  void Type(const char *text) {
    for (const char *c = text; *c; ++c) {
      Qv_InjectKey(host, static_cast<unsigned char>(*c), static_cast<unsigned char>(*c), TRUE, 0);
      Qv_InjectKey(host, static_cast<unsigned char>(*c), 0, FALSE, 0);
    }
    Sync();
  }
  void Press(ULONG keysym, ULONG code) {
    Qv_InjectKey(host, keysym, code, TRUE, 0);
    Qv_InjectKey(host, keysym, 0, FALSE, 0);
    Sync();
  }
  std::vector<LONG> Gauged() {
    std::lock_guard<std::mutex> guard(heard.lock);
    return heard.gauged;
  }
  std::string TextOf(ULONG field) { return Qv_WordToPtr<const char>(Qv_DoMethod(field, Qv_GetStringEditText)); }

  ULONG screen = 0, window = 0, label = 0, name = 0, number = 0, gauged = 0;
  Window *host = nullptr;
  Heard heard;
};

TEST_F(FieldsInAWindow, TypedTextReachesTheFieldAndIsHeardWhenTheFocusMoves) {
  // The layout gave the fields boxes of their own below the label.
  EXPECT_GT(Box(name)->Height, 0);
  EXPECT_GE(Box(name)->Y, Box(label)->Y + Box(label)->Height);
  ClickInto(name);
  Type("alice");
  EXPECT_EQ(TextOf(name), "alice");
  {
    std::lock_guard<std::mutex> guard(heard.lock);
    EXPECT_TRUE(heard.texts.empty());
  }
  ClickInto(number);
  Type("0x1f");
  ClickInto(label);  // a click on the label takes the focus from the number
  EXPECT_EQ(TextOf(name), "alice");
  EXPECT_EQ(TextOf(number), "0x1f");
  std::lock_guard<std::mutex> guard(heard.lock);
  ASSERT_EQ(heard.texts.size(), 1u);
  EXPECT_EQ(heard.texts[0], "alice");
  ASSERT_EQ(heard.numbers.size(), 1u);
  EXPECT_EQ(heard.numbers[0], 31);
}

// A number field that follows typing (a gauge wired to it) takes each
// typed text that reads as a number inside its range at once, leaving the
// text as typed; a number outside waits for Return, which brings it into
// the range and shows it.
TEST_F(FieldsInAWindow, ANumberFieldThatFollowsTypingTakesEachValidNumberAsItIsTyped) {
  const ULONG typing = ULONG(Qv_DoMethod(gauged, Qv_GetFirstItem));
  ASSERT_EQ(Qv_GetObjectClassID(typing), Qv_StringEditClassID);
  ClickInto(gauged);
  Qv_InjectKey(host, 'a', 1, TRUE, qv::platform::kStateControl);  // all of the 1 it showed
  Qv_InjectKey(host, 'a', 0, FALSE, qv::platform::kStateControl);
  Type("42");
  EXPECT_EQ(Gauged(), (std::vector<LONG>{4, 42})) << "the value did not follow the typing";
  EXPECT_EQ(TextOf(typing), "42");
  Press(XK_BackSpace, 8);
  Press(XK_BackSpace, 8);
  Type("250");  // 2 and 25 are in the range, 250 is not
  EXPECT_EQ(Gauged(), (std::vector<LONG>{4, 42, 4, 2, 25}));
  EXPECT_EQ(TextOf(typing), "250") << "the text was changed while it was typed";
  Press(XK_Return, 13);
  EXPECT_EQ(Gauged(), (std::vector<LONG>{4, 42, 4, 2, 25, 100}));
  EXPECT_EQ(TextOf(typing), "100");
}

// Tab moves the keys to the window's next field and Shift+Tab to the
// previous one, round from the last to the first; the text typed is taken
// as Return takes it, and the field reached has its text selected, so that
// what is typed there replaces it.
TEST_F(FieldsInAWindow, TabAndShiftTabMoveTheKeysBetweenTheFields) {
  const ULONG typing = ULONG(Qv_DoMethod(gauged, Qv_GetFirstItem));
  ASSERT_EQ(Qv_GetObjectClassID(typing), Qv_StringEditClassID);
  Qv_DoMethod(number, Qv_SetStringEditText, "12");
  Sync();
  ClickInto(name);
  Type("bob");
  Press(XK_Tab, 9);
  {
    std::lock_guard<std::mutex> guard(heard.lock);
    EXPECT_EQ(heard.texts, std::vector<std::string>{"bob"}) << "Tab did not take the text typed";
  }
  Type("7");
  EXPECT_EQ(TextOf(number), "7");
  Press(XK_Tab, 9);
  Type("50");
  EXPECT_EQ(TextOf(typing), "50");
  Press(XK_Tab, 9);  // round to the first
  Type("x");
  EXPECT_EQ(TextOf(name), "x");
  Qv_InjectKey(host, XK_ISO_Left_Tab, 9, TRUE, qv::platform::kStateShift);
  Qv_InjectKey(host, XK_ISO_Left_Tab, 0, FALSE, qv::platform::kStateShift);
  Sync();
  Type("9");
  EXPECT_EQ(TextOf(typing), "9") << "Shift+Tab did not go back round to the last field";
  EXPECT_EQ(TextOf(name), "x");
  EXPECT_EQ(TextOf(number), "7");
  std::lock_guard<std::mutex> guard(heard.lock);
  EXPECT_EQ(heard.texts, (std::vector<std::string>{"bob", "x"}));
  EXPECT_EQ(heard.numbers, (std::vector<LONG>{12, 7}));
}

TEST_F(FieldsInAWindow, TheFieldIsDrawnWithItsText) {
  const Qv_ObjectBox *box = Box(name);
  auto darkPixels = [&] {
    size_t dark = 0;
    for (LONG y = box->Y + 3; y < box->Y + box->Height - 3; ++y) {
      for (LONG x = box->X + 3; x < box->X + box->Width - 3; ++x) {
        const ULONG p = Qv_ShownPixel(host, static_cast<WORD>(x), static_cast<WORD>(y));
        dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
      }
    }
    return dark;
  };
  EXPECT_EQ(darkPixels(), 0u);  // empty and unfocused
  Qv_DoMethod(name, Qv_SetStringEditText, "shown");
  Sync();
  Qv_SyncWindow(host);  // the window thread's drawing is put on the surface
  EXPECT_GT(darkPixels(), 10u);
}

TEST_F(FieldsInAWindow, AFocusedFieldKeepsItsEditingKeysFromTheWindowsShortcuts) {
  ULONG saved = 0, copied = 0;
  Qv_FreeGlobalShortcutKeys();
  ASSERT_NE(Qv_AddGlobalShortcutKey('S', 0, 0, label, 3, Qv_PokeULONG, &saved, 1), nullptr);
  ASSERT_NE(Qv_AddGlobalShortcutKey('C', 0, 0, label, 3, Qv_PokeULONG, &copied, 1), nullptr);
  ClickInto(name);
  Type("abc");
  for (ULONG key : {ULONG('c'), ULONG('s')}) {
    Qv_InjectKey(host, key, key & 0x1F, TRUE, qv::platform::kStateControl);
    Qv_InjectKey(host, key, 0, FALSE, qv::platform::kStateControl);
  }
  Sync();
  EXPECT_EQ(copied, 0u);  // Ctrl+C copied in the field
  EXPECT_EQ(saved, 1u);   // Ctrl+S is not the field's: the shortcut ran
  EXPECT_EQ(TextOf(name), "abc");
  Qv_FreeGlobalShortcutKeys();
}

}  // namespace
