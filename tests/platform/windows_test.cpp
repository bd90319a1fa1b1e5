// Host windows on the headless backend: input translation and merging,
// activation, hover, the frames our layer draws and answers, drawing put on
// the screen, and the synchronous call.
#include <X11/keysym.h>

#include <algorithm>
#include <map>
#include <memory>
#include <thread>

#include "headless_fixture.h"
#include "platform/headless.h"
#include "platform/linkpool.h"
#include "tests/support/window_tasks.h"

using namespace qvtest;
using qv::platform::kStateButton1;
using qv::platform::kStateControl;
using qv::platform::kStateShift;

namespace {

constexpr int kBorder = 4, kTop = 24;  // the frame drawn around framed windows

TEST(InputMerging, RefreshRectanglesPostedBeforeTheReaderAreUnited) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 100, 80));
  ASSERT_NE(w, nullptr);
  post_idcmp_message(w, QvIDCMP_RefreshWindow, 0, 0, TRUE, 0, 0, 10, 10);
  post_idcmp_message(w, QvIDCMP_RefreshWindow, 0, 0, TRUE, 20, 20, 30, 30);
  post_idcmp_message(w, QvIDCMP_RefreshWindow, 0, 0, TRUE, 5, 5, 6, 6);
  auto inputs = Drain(w);
  ASSERT_EQ(Count(inputs, QvIDCMP_RefreshWindow), 1u);
  const Rectangle r = Find(inputs, QvIDCMP_RefreshWindow)->rect;
  EXPECT_EQ(r.MinX, 0);
  EXPECT_EQ(r.MinY, 0);
  EXPECT_EQ(r.MaxX, 30);
  EXPECT_EQ(r.MaxY, 30);
}

TEST(InputMerging, ExposedAreasBecomeOneRefreshOneBeyondTheirEdges) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 100, 80));
  ASSERT_NE(w, nullptr);
  Qv_InjectExpose(w, 10, 30, 5, 5);   // covers 10..14 x 30..34
  Qv_InjectExpose(w, 40, 50, 10, 2);  // covers 40..49 x 50..51
  auto inputs = Drain(w);
  ASSERT_EQ(Count(inputs, QvIDCMP_RefreshWindow), 1u);
  const Rectangle r = Find(inputs, QvIDCMP_RefreshWindow)->rect;
  EXPECT_EQ(r.MinX, 10);
  EXPECT_EQ(r.MinY, 30);
  EXPECT_EQ(r.MaxX, 40 + 10 + 1);
  EXPECT_EQ(r.MaxY, 50 + 2 + 1);
}

TEST(InputMerging, OnlyTheLatestMoveStaysQueuedAndKeysKeepTheirPlace) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 100, 80));
  ASSERT_NE(w, nullptr);
  Qv_InjectMotion(w, 20, 40, 0);
  Qv_InjectKey(w, XK_x, 'x', TRUE, 0);
  Qv_InjectMotion(w, 25, 45, 0);
  auto inputs = Drain(w);
  EXPECT_EQ(Count(inputs, QvIDCMP_MouseMove), 1u);
  ASSERT_NE(Find(inputs, QvIDCMP_KeyDown), nullptr);
  // The key was queued before the surviving move.
  auto classes = Classes(inputs);
  auto key = std::find(classes.begin(), classes.end(), ULONG(QvIDCMP_KeyDown));
  auto move = std::find(classes.begin(), classes.end(), ULONG(QvIDCMP_MouseMove));
  EXPECT_LT(key, move);
  EXPECT_EQ(w->MouseX, 25);
  EXPECT_EQ(w->MouseY, 45);
}

// A slow reader still gets the last move before a press and before a
// release (a stroke's path from one to the other); only moves after them
// are merged.
TEST(InputMerging, TheMovesBeforeAButtonStayQueued) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 100, 80));
  ASSERT_NE(w, nullptr);
  Qv_InjectMotion(w, 20, 40, 0);
  Qv_InjectButton(w, 20, 40, 1, TRUE, 0);
  Qv_InjectMotion(w, 30, 40, kStateButton1);
  Qv_InjectMotion(w, 60, 40, kStateButton1);
  Qv_InjectButton(w, 60, 40, 1, FALSE, kStateButton1);
  Qv_InjectMotion(w, 70, 50, 0);
  Qv_InjectMotion(w, 80, 50, 0);
  const auto inputs = Drain(w);
  ASSERT_EQ(Classes(inputs), (std::vector<ULONG>{QvIDCMP_MouseMove, QvIDCMP_MouseButtons, QvIDCMP_MouseMove,
                                                 QvIDCMP_MouseButtons, QvIDCMP_MouseMove}));
  EXPECT_EQ(inputs[2].x, 60) << "the last move of the drag";
  EXPECT_EQ(inputs[4].x, 80) << "the moves after the release merged";
}

// Each message keeps where the pointer was when it came: a press taken off
// the port after the moves that followed it still says where it was
// pressed, and the release where it was let go.
TEST(InputMerging, EachPointerMessageKeepsItsOwnPosition) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 100, 80));
  ASSERT_NE(w, nullptr);
  Qv_InjectButton(w, 30, 40, 1, TRUE, 0);
  Qv_InjectMotion(w, 60, 45, kStateButton1);
  Qv_InjectMotion(w, 80, 50, kStateButton1);
  Qv_InjectButton(w, 85, 52, 1, FALSE, kStateButton1);
  const auto inputs = Drain(w);
  const struct {
    ULONG cls;
    UWORD code;
    WORD x, y;
  } expected[] = {{QvIDCMP_MouseButtons, QvCODE_LeftButtonDown, 30, 40},
                  {QvIDCMP_MouseMove, 0, 80, 50},
                  {QvIDCMP_MouseButtons, QvCODE_LeftButtonUp, 85, 52}};
  std::vector<Input> pointer;
  for (const Input &input : inputs)
    if (input.cls == QvIDCMP_MouseButtons || input.cls == QvIDCMP_MouseMove) pointer.push_back(input);
  ASSERT_EQ(pointer.size(), std::size(expected));
  for (size_t i = 0; i < pointer.size(); ++i) {
    EXPECT_EQ(pointer[i].cls, expected[i].cls) << i;
    EXPECT_EQ(pointer[i].code, expected[i].code) << i;
    EXPECT_EQ(pointer[i].x, expected[i].x) << i;
    EXPECT_EQ(pointer[i].y, expected[i].y) << i;
  }
}

TEST(InputMerging, SizeChangesMergeAndUpdateTheBox) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 100, 80));
  ASSERT_NE(w, nullptr);
  Qv_InjectConfigure(w, 30, 40, 150, 120);
  Qv_InjectConfigure(w, 35, 45, 160, 130);
  auto inputs = Drain(w);
  EXPECT_EQ(Count(inputs, QvIDCMP_NewSize), 1u);
  EXPECT_EQ(w->LeftEdge, 35);
  EXPECT_EQ(w->TopEdge, 45);
  EXPECT_EQ(w->Width, 160);
  EXPECT_EQ(w->Height, 130);
}

struct KeyCase {
  const char *name;
  ULONG keysym, character, state;
  std::vector<ULONG> classes;  // posted on key-down, in order
  UWORD keyCode;               // QvIDCMP_KeyDown code
  int vanilla;                 // last QvIDCMP_VanillaKey code, -1 for none
  UWORD qualifier;
};

class KeyTranslation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTranslation, PostsTheClassesCodesAndQualifier) {
  const KeyCase &c = GetParam();
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 100, 80));
  ASSERT_NE(w, nullptr);
  Qv_InjectKey(w, c.keysym, c.character, TRUE, c.state);
  auto inputs = Drain(w);
  EXPECT_EQ(Classes(inputs), c.classes);
  const Input *down = Find(inputs, QvIDCMP_KeyDown);
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->code, c.keyCode);
  int vanilla = -1;
  for (const Input &input : inputs) {
    EXPECT_EQ(input.qualifier, c.qualifier) << "class " << std::hex << input.cls;
    if (input.cls == QvIDCMP_VanillaKey) vanilla = input.code;
  }
  EXPECT_EQ(vanilla, c.vanilla);
  // Releasing the key posts its KeyUp with the same code.
  Qv_InjectKey(w, c.keysym, 0, FALSE, c.state);
  auto released = Drain(w);
  ASSERT_EQ(Classes(released), std::vector<ULONG>{QvIDCMP_KeyUp});
  EXPECT_EQ(released[0].code, c.keyCode);
}

const ULONG kDown = QvIDCMP_KeyDown, kChar = QvIDCMP_Char, kVanilla = QvIDCMP_VanillaKey, kRaw = QvIDCMP_RawKey;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTranslation,
    ::testing::Values(
        // A plain key: the qualifier word is 0, not the key's repeat count.
        KeyCase{"PlainLetter", XK_a, 'a', 0, {kDown, kChar, kVanilla}, 0x41, 'a', 0},
        KeyCase{"ShiftedDigit", XK_1, '!', kStateShift, {kDown, kChar, kVanilla}, 0x31, '!', QvQUAL_Shift},
        KeyCase{"ControlA", XK_a, 1, kStateControl, {kDown, kChar, kVanilla}, 0x41, 'a', QvQUAL_Control},
        KeyCase{"ControlShiftA", XK_a, 1, kStateControl | kStateShift, {kDown, kChar, kVanilla}, 0x41, 'A',
                QvQUAL_Control | QvQUAL_Shift},
        KeyCase{"ControlAboveTwentySix", XK_bracketleft, 27, kStateControl, {kDown, kChar, kVanilla}, 0xDB, 27,
                QvQUAL_Control},
        KeyCase{"CursorUp", XK_Up, 0, 0, {kRaw, kDown}, 0x26, -1, 0},
        KeyCase{"Delete", XK_Delete, 127, 0, {kVanilla, kDown}, 0x2E, 127, 0},
        KeyCase{"Function", XK_F1, 0, 0, {kDown}, 0x70, -1, 0},
        KeyCase{"KeypadDigit", XK_KP_7, '7', 0, {kDown, kChar, kVanilla}, 0x67, '7', 0},
        KeyCase{"Return", XK_Return, '\r', 0, {kDown, kChar, kVanilla}, 0x0D, '\r', 0},
        // Alt+key is a shortcut: no typed character.
        KeyCase{"AltLetter", XK_f, 'f', qv::platform::kStateAlt, {kDown}, 0x46, -1, QvQUAL_Alt},
        // AltGr (the fifth modifier) types characters: they are posted.
        KeyCase{"AltGrCharacter", XK_q, '@', 0x80, {kDown, kChar, kVanilla}, 0x51, '@', 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Keys, CursorRawKeyCodes) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 10, 100, 80));
  ASSERT_NE(w, nullptr);
  const std::pair<ULONG, UWORD> cases[] = {{XK_Up, QvRAWKEY_CursorUp},
                                           {XK_Down, QvRAWKEY_CursorDown},
                                           {XK_Right, QvRAWKEY_CursorRight},
                                           {XK_Left, QvRAWKEY_CursorLeft}};
  for (auto [keysym, raw] : cases) {
    Qv_InjectKey(w, keysym, 0, TRUE, 0);
    auto inputs = Drain(w);
    ASSERT_NE(Find(inputs, QvIDCMP_RawKey), nullptr);
    EXPECT_EQ(Find(inputs, QvIDCMP_RawKey)->code, raw);
  }
}

TEST(Keys, GoToTheActiveWindowWhereverTheyArrive) {
  WindowCloser closer;
  Window *a = closer.Keep(OpenFramed(10, 10, 100, 80));
  Window *b = closer.Keep(OpenFramed(300, 10, 100, 80));  // active now
  ASSERT_TRUE(a && b);
  Drain(a);  // its deactivation
  Qv_InjectKey(a, XK_b, 'b', TRUE, 0);
  EXPECT_TRUE(Drain(a).empty());
  EXPECT_EQ(Count(Drain(b), QvIDCMP_KeyDown), 1u);
}

TEST(Activation, ClickOnAnInactiveWindowMovesTheActivation) {
  WindowCloser closer;
  Window *a = closer.Keep(OpenFramed(10, 10, 100, 80));
  Window *b = closer.Keep(OpenFramed(300, 10, 100, 80));
  ASSERT_TRUE(a && b);
  Drain(a);
  ASSERT_EQ(IntuitionBase->ActiveWindow, b);
  Qv_InjectButton(a, 50, 50, 1, TRUE, 0);
  auto onA = Drain(a);
  auto onB = Drain(b);
  Qv_InjectButton(a, 50, 50, 1, FALSE, kStateButton1);
  Drain(a);
  EXPECT_EQ(IntuitionBase->ActiveWindow, a);
  EXPECT_EQ(Classes(onB), std::vector<ULONG>{QvIDCMP_InactiveWindow});
  ASSERT_EQ(Classes(onA), (std::vector<ULONG>{QvIDCMP_ActiveWindow, QvIDCMP_MouseButtons}));
  EXPECT_EQ(onA[1].code, QvCODE_LeftButtonDown);
  EXPECT_EQ(onA[1].qualifier, QvQUAL_LeftButton);
  EXPECT_EQ(a->MouseX, 50);
  // Opening activated b: it was raised above a; the click raised a again.
  EXPECT_GT(qv::headless::Describe(Qv_WindowSurface(a)).stacking,
            qv::headless::Describe(Qv_WindowSurface(b)).stacking);
}

TEST(Activation, ReleasesReachInactiveWindowsOnlyForTheLeftButton) {
  WindowCloser closer;
  Window *a = closer.Keep(OpenFramed(10, 10, 100, 80));
  Window *b = closer.Keep(OpenFramed(300, 10, 100, 80));
  ASSERT_TRUE(a && b);
  Drain(a);
  Qv_InjectButton(a, 40, 40, 1, FALSE, kStateButton1);
  Qv_InjectButton(a, 40, 40, 3, FALSE, 0);
  Qv_InjectButton(a, 40, 40, 2, TRUE, 0);
  Qv_InjectButton(a, 40, 40, 2, FALSE, 0);
  auto onA = Drain(a);
  ASSERT_EQ(Classes(onA), std::vector<ULONG>{QvIDCMP_MouseButtons});
  EXPECT_EQ(onA[0].code, QvCODE_LeftButtonUp);
  EXPECT_EQ(IntuitionBase->ActiveWindow, b);
}

TEST(Activation, ClosingTheActiveWindowHandsTheKeysToTheWindowInFront) {
  WindowCloser closer;
  Window *a = closer.Keep(OpenFramed(10, 10, 100, 80));
  ASSERT_NE(a, nullptr);
  Window *b = OpenFramed(300, 10, 100, 80);
  ASSERT_EQ(IntuitionBase->ActiveWindow, b);
  Drain(a);
  CloseWindow(b);
  // The keys go on to the window left in front, with no click first.
  EXPECT_EQ(IntuitionBase->ActiveWindow, a);
  Qv_InjectKey(a, XK_c, 'c', TRUE, 0);
  EXPECT_EQ(Count(Drain(a), QvIDCMP_KeyDown), 1u);
}

// A pop-up clicked in takes the keys and leaves none active as it closes;
// its window gets them back, unless the user clicked another window before
// the pop-up's thread came to give them back.
TEST(Activation, AClosedPopUpGivesTheKeysBackUnlessAnotherWindowWasClicked) {
  for (const bool otherClicked : {false, true}) {
    SCOPED_TRACE(otherClicked ? "another window clicked" : "nothing clicked");
    WindowCloser closer;
    Window *owner = closer.Keep(OpenFramed(10, 10, 100, 80));
    Window *other = closer.Keep(OpenFramed(300, 10, 100, 80));
    Window *popUp = OpenBorderless(20, 40, 60, 50);
    ASSERT_TRUE(owner && other && popUp);
    Qv_InjectButton(popUp, 10, 10, 1, TRUE, 0);
    Drain(popUp);
    ASSERT_EQ(IntuitionBase->ActiveWindow, popUp);
    CloseWindow(popUp);
    EXPECT_EQ(IntuitionBase->ActiveWindow, nullptr);
    if (otherClicked) {
      Qv_InjectButton(other, 50, 10, 1, TRUE, 0);  // its caption
      Drain(other);
    }
    Qv_ReturnActivation(owner);
    EXPECT_EQ(IntuitionBase->ActiveWindow, otherClicked ? other : owner);
  }
}

// A window opens on its own thread some time after it was asked for: it
// takes the keys only if no window asked for after it, and no click, has
// taken them meanwhile.
TEST(Activation, AWindowThatOpensLateLeavesTheKeysWithWhatCameAfterIt) {
  enum class Meanwhile { Nothing, LaterWindowOpened, OtherClicked };
  for (const Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::LaterWindowOpened, Meanwhile::OtherClicked}) {
    SCOPED_TRACE(int(meanwhile));
    WindowCloser closer;
    const auto open = [&](int left, ULONG request) {
      Window *w = OpenWindowTags(nullptr, QvWA_Left, left, QvWA_Top, 10, QvWA_InnerWidth, 100, QvWA_InnerHeight, 80,
                                 QvWA_Flags, QvWFLG_Activate, QvWA_Title, "Test", QvWA_OpenRequest, request,
                                 QvTAG_Done);
      if (w) Drain(w);
      return closer.Keep(w);
    };
    Window *other = open(600, Qv_WindowOpenRequest());
    const ULONG slowRequest = Qv_WindowOpenRequest();
    Window *later = nullptr;
    if (meanwhile == Meanwhile::LaterWindowOpened) later = open(300, Qv_WindowOpenRequest());
    if (meanwhile == Meanwhile::OtherClicked) {
      Qv_InjectButton(other, 50, 10, 1, TRUE, 0);  // its caption
      Drain(other);
    }
    Window *slow = open(10, slowRequest);
    ASSERT_TRUE(other && slow);
    Window *const expected = meanwhile == Meanwhile::Nothing ? slow : later ? later : other;
    EXPECT_EQ(IntuitionBase->ActiveWindow, expected);
  }
}

TEST(Activation, WheelGoesToTheActiveWindow) {
  WindowCloser closer;
  Window *a = closer.Keep(OpenFramed(10, 10, 100, 80));
  Window *b = closer.Keep(OpenFramed(300, 10, 100, 80));
  ASSERT_TRUE(a && b);
  Drain(a);
  Qv_InjectButton(a, 30, 40, 5, TRUE, 0);
  Qv_InjectButton(a, 30, 40, 4, TRUE, 0);
  EXPECT_TRUE(Drain(a).empty());
  auto onB = Drain(b);
  // Every notch counts: wheel turns are not merged.
  ASSERT_EQ(Classes(onB), (std::vector<ULONG>{QvIDCMP_MouseWheel, QvIDCMP_MouseWheel}));
  EXPECT_EQ(WORD(onB[0].code), -120);
  EXPECT_EQ(WORD(onB[1].code), 120);
}

TEST(Hover, MovingOverAnotherWindowLeavesTheFirst) {
  WindowCloser closer;
  Window *a = closer.Keep(OpenFramed(10, 10, 100, 80));
  Window *b = closer.Keep(OpenFramed(300, 10, 100, 80));
  ASSERT_TRUE(a && b);
  Qv_InjectMotion(a, 30, 40, 0);
  Drain(a);
  EXPECT_EQ(Qv_GetHoveredWindow(), a);
  Qv_InjectMotion(b, 20, 30, 0);
  Drain(b);
  EXPECT_EQ(Qv_GetHoveredWindow(), b);
  EXPECT_EQ(Classes(Drain(a)), std::vector<ULONG>{QvIDCMP_MouseLeave});
  // Leaving for the desktop.
  Qv_InjectLeave(b, 0);
  EXPECT_EQ(Classes(Drain(b)), std::vector<ULONG>{QvIDCMP_MouseLeave});
  EXPECT_EQ(Qv_GetHoveredWindow(), nullptr);
}

TEST(Hover, ActiveWindowFollowsThePointerOverAnother) {
  WindowCloser closer;
  Window *a = closer.Keep(OpenFramed(10, 10, 100, 80));
  Window *b = closer.Keep(OpenFramed(300, 20, 100, 80));  // active
  ASSERT_TRUE(a && b);
  Qv_InjectMotion(a, 30, 40, 0);
  Drain(a);
  // b's position of the same point: a's corner minus b's corner plus the point.
  EXPECT_EQ(b->MouseX, 10 - 300 + 30);
  EXPECT_EQ(b->MouseY, 10 - 20 + 40);
}

TEST(Hover, TicksGoOnlyToTheHoveredWindow) {
  WindowCloser closer;
  Window *a = closer.Keep(OpenFramed(10, 10, 100, 80));
  Window *b = closer.Keep(OpenFramed(300, 10, 100, 80));
  ASSERT_TRUE(a && b);
  Qv_SetWindowTicks(a, TRUE);
  Qv_SetWindowTicks(b, TRUE);
  Qv_InjectMotion(a, 30, 40, 0);
  Drain(a);
  Drain(b);
  // Wait (bounded) for a tick on a.
  bool ticked = false;
  for (int i = 0; i < 50 && !ticked; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ticked = Count(Drain(a, true), QvIDCMP_IntuiTicks) > 0;
  }
  EXPECT_TRUE(ticked);
  EXPECT_EQ(Count(Drain(b, true), QvIDCMP_IntuiTicks), 0u);
  Qv_InjectScreenMotion(LockPubScreen(nullptr), 5, 5);  // over the frame itself
  Qv_SyncScreen(LockPubScreen(nullptr));
  EXPECT_EQ(Qv_GetHoveredWindow(), nullptr);
  EXPECT_EQ(Count(Drain(a), QvIDCMP_MouseLeave), 1u);
}

TEST(Frames, FramedWindowsGetTheFrameAroundTheirInnerSize) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 20, 200, 100));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Width, 200 + 2 * kBorder);
  EXPECT_EQ(w->Height, 100 + kTop + kBorder);
  EXPECT_EQ(w->BorderLeft, kBorder);
  EXPECT_EQ(w->BorderTop, kTop);
  LONG left, right, top, bottom;
  Qv_GetWindowBorderSizes(&left, &right, &top, &bottom);
  EXPECT_EQ(left + right, 2 * kBorder);
  EXPECT_EQ(top + bottom, kTop + kBorder);
  auto state = qv::headless::Describe(Qv_WindowSurface(w));
  EXPECT_EQ(state.role, qv::platform::SurfaceRole::Child);
  EXPECT_EQ(state.width, w->Width);
  // The outline is dark, the caption of the active window starts dark blue.
  EXPECT_EQ(Qv_ShownPixel(w, 0, 50), 0x404040u);
  EXPECT_EQ(Qv_ShownPixel(w, kBorder, kBorder + 10), 0x0A246Au);
}

TEST(Frames, PopUpWindowsHaveNoFrame) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenBorderless(50, 60, 120, 40));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Width, 120);
  EXPECT_EQ(w->BorderTop, 0);
  EXPECT_EQ(Qv_ShownPixel(w, 0, 0), 0xD4D0C8u);  // the button face
}

TEST(Frames, WindowTypesChooseHowTheWindowSitsOnTheDesktop) {
  QvWindowHooks hooks{};
  hooks.WindowType = [](ULONG object) -> ULONG { return object; };  // the object number is the type
  Qv_SetWindowHooks(&hooks);
  WindowCloser closer;
  // A top-level window is kept inside the work area (800 x 600 here).
  Window *top = closer.Keep(OpenWindowTags(nullptr, QvWA_Left, 750, QvWA_Top, 580, QvWA_InnerWidth, 100,
                                           QvWA_InnerHeight, 50, QvWA_WindowObject, 0x40, QvTAG_Done));
  Window *menu = closer.Keep(OpenWindowTags(nullptr, QvWA_Left, 30, QvWA_Top, 40, QvWA_Width, 80, QvWA_Height, 60,
                                            QvWA_Flags, QvWFLG_PopUp, QvWA_WindowObject, 0x02, QvTAG_Done));
  Window *main = closer.Keep(OpenWindowTags(nullptr, QvWA_Width, 300, QvWA_Height, 200, QvWA_Flags,
                                            QvWFLG_PopUp | QvWFLG_Activate, QvWA_WindowObject, 0x10, QvTAG_Done));
  Qv_SetWindowHooks(nullptr);
  ASSERT_TRUE(top && menu && main);
  auto topState = qv::headless::Describe(Qv_WindowSurface(top));
  EXPECT_EQ(topState.role, qv::platform::SurfaceRole::TopLevel);
  EXPECT_EQ(top->Width, 100 + 2 * kBorder);
  EXPECT_EQ(top->LeftEdge, 800 - top->Width);
  EXPECT_EQ(top->TopEdge, 600 - top->Height);
  EXPECT_EQ(topState.x, top->LeftEdge);
  EXPECT_EQ(qv::headless::Describe(Qv_WindowSurface(menu)).role, qv::platform::SurfaceRole::PopUp);
  EXPECT_EQ(menu->BorderTop, 0);
  // The borderless main window is a child of the frame, not a floating pop-up.
  EXPECT_EQ(qv::headless::Describe(Qv_WindowSurface(main)).role, qv::platform::SurfaceRole::Child);
}

// A box waiting for the user's answer stays above our other top-level
// windows: one that maps after it (asked for before it, its thread slower)
// or is clicked while it is up goes under it; a box opened later stays on
// top of it, even when the first box is clicked.
TEST(Frames, ABoxToAnswerStaysAboveTheOtherTopLevelWindows) {
  enum class Meanwhile { AWindowMaps, AWindowIsClicked, ABoxOpens };
  QvWindowHooks hooks{};
  hooks.WindowType = [](ULONG) -> ULONG { return 0x40; };  // every window a top-level one
  Qv_SetWindowHooks(&hooks);
  for (const Meanwhile meanwhile : {Meanwhile::AWindowMaps, Meanwhile::AWindowIsClicked, Meanwhile::ABoxOpens}) {
    SCOPED_TRACE(int(meanwhile));
    WindowCloser closer;
    const auto open = [&](int left, ULONG flags) {
      Window *w = OpenFramed(left, 10, 200, 100, QvWFLG_Activate | flags);
      if (w) Drain(w);
      return closer.Keep(w);
    };
    const auto stacking = [](Window *w) { return qv::headless::Describe(Qv_WindowSurface(w)).stacking; };
    Window *other = meanwhile == Meanwhile::AWindowMaps ? nullptr : open(10, 0);
    Window *box = open(100, QvWFLG_Modal);
    ASSERT_TRUE(box);
    Window *above = box;
    switch (meanwhile) {
      case Meanwhile::AWindowMaps: other = open(10, 0); break;
      case Meanwhile::AWindowIsClicked:
        ASSERT_TRUE(other);
        Qv_InjectButton(other, 50, 10, 1, TRUE, 0);  // its caption
        Qv_InjectButton(other, 50, 10, 1, FALSE, kStateButton1);
        Drain(other);
        break;
      case Meanwhile::ABoxOpens:
        above = open(200, QvWFLG_Modal);
        Qv_InjectButton(box, 50, 10, 1, TRUE, 0);
        Qv_InjectButton(box, 50, 10, 1, FALSE, kStateButton1);
        Drain(box);
        break;
    }
    ASSERT_TRUE(other && above);
    Drain(box);
    EXPECT_GT(stacking(box), stacking(other));
    EXPECT_GE(stacking(above), stacking(box));
  }
  Qv_SetWindowHooks(nullptr);
}

// A message box takes the presses meant for the windows open before it, on
// their frames and inside alike, and keeps the keys; a press begun before
// the box still ends with its release, a window opened after the box is
// answered as ever, and a requester takes no presses.
TEST(Frames, AMessageBoxTakesThePressesOfTheWindowsBeforeIt) {
  QvWindowHooks hooks{};
  hooks.WindowType = [](ULONG) -> ULONG { return 0x40; };  // every window a top-level one
  Qv_SetWindowHooks(&hooks);
  {
    WindowCloser closer;
    Window *before = closer.Keep(OpenFramed(10, 10, 200, 100));
    ASSERT_NE(before, nullptr);
    Qv_InjectButton(before, 50, 50, 1, TRUE, 0);
    Drain(before);
    Window *requester = closer.Keep(OpenFramed(300, 300, 200, 100, QvWFLG_Activate | QvWFLG_Modal));
    ASSERT_NE(requester, nullptr);
    Qv_InjectButton(before, 60, 50, 1, FALSE, kStateButton1);
    Qv_InjectButton(before, 60, 50, 1, TRUE, 0);
    EXPECT_EQ(Count(Drain(before), QvIDCMP_MouseButtons), 2u);
    EXPECT_EQ(IntuitionBase->ActiveWindow, before);
    Window *box = closer.Keep(OpenFramed(300, 10, 200, 100, QvWFLG_Activate | QvWFLG_Modal | QvWFLG_MessageBox));
    ASSERT_NE(box, nullptr);
    Qv_InjectButton(before, 60, 50, 1, FALSE, kStateButton1);
    EXPECT_EQ(Count(Drain(before), QvIDCMP_MouseButtons), 1u);
    Drain(box);
    for (const WORD y : {WORD(10), WORD(50)}) {  // its caption, its inside
      SCOPED_TRACE(y);
      Qv_InjectButton(before, 50, y, 1, TRUE, 0);
      Qv_InjectMotion(before, 90, y, kStateButton1);
      Qv_InjectButton(before, 90, y, 1, FALSE, kStateButton1);
      EXPECT_EQ(Count(Drain(before), QvIDCMP_MouseButtons), 0u);
      EXPECT_EQ(IntuitionBase->ActiveWindow, box);
      EXPECT_EQ(before->LeftEdge, 10);
    }
    Qv_InjectKey(before, XK_b, 'b', TRUE, 0);
    Drain(before);  // its thread has handed the key on
    EXPECT_EQ(Count(Drain(box), QvIDCMP_KeyDown), 1u);
    Window *after = closer.Keep(OpenFramed(10, 300, 200, 100));
    ASSERT_NE(after, nullptr);
    Qv_InjectButton(after, 50, 50, 1, TRUE, 0);
    Qv_InjectButton(after, 50, 50, 1, FALSE, kStateButton1);
    EXPECT_EQ(Count(Drain(after), QvIDCMP_MouseButtons), 2u);
  }
  Qv_SetWindowHooks(nullptr);
}

TEST(Frames, CaptionDragMovesAndCloseBoxAsksToClose) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 20, 200, 100));
  ASSERT_NE(w, nullptr);
  Qv_InjectButton(w, 40, 10, 1, TRUE, 0);
  Qv_InjectMotion(w, 70, 15, kStateButton1);  // the pointer moved by (30, 5)
  Qv_InjectButton(w, 70, 15, 1, FALSE, kStateButton1);
  auto inputs = Drain(w);
  EXPECT_EQ(w->LeftEdge, 40);
  EXPECT_EQ(w->TopEdge, 25);
  EXPECT_EQ(Count(inputs, QvIDCMP_NewSize), 1u);
  EXPECT_EQ(Count(inputs, QvIDCMP_MouseButtons), 0u);  // the frame took the clicks
  // The close box is at the caption's right end.
  const int x = w->Width - kBorder - 2 - 8, y = kBorder + 10;
  Qv_InjectButton(w, WORD(x), WORD(y), 1, TRUE, 0);
  Qv_InjectButton(w, WORD(x), WORD(y), 1, FALSE, kStateButton1);
  EXPECT_EQ(Classes(Drain(w)), std::vector<ULONG>{QvIDCMP_CloseWindow});
}

TEST(Frames, BorderDragSizesWithinTheLimits) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 20, 200, 100));
  ASSERT_NE(w, nullptr);
  WindowLimits(w, 150, 60, 300, 250);
  const int right = w->Width - 1, bottom = w->Height - 1;
  Qv_InjectButton(w, WORD(right), WORD(bottom), 1, TRUE, 0);  // the bottom-right corner
  Qv_InjectMotion(w, WORD(right + 500), WORD(bottom - 10), kStateButton1);
  auto inputs = Drain(w);
  EXPECT_EQ(w->Width, 300);                   // held at the maximum
  EXPECT_EQ(w->Height, 100 + kTop + kBorder - 10);
  Qv_InjectMotion(w, WORD(right - 500), WORD(bottom), kStateButton1);
  Qv_InjectButton(w, WORD(right - 500), WORD(bottom), 1, FALSE, kStateButton1);
  Drain(w);
  EXPECT_EQ(w->Width, 150);                   // held at the minimum
  EXPECT_EQ(w->LeftEdge, 10);                 // the left edge stayed
  // The grown frame is drawn at the new right edge.
  EXPECT_EQ(Qv_ShownPixel(w, WORD(w->Width - 1), 50), 0x404040u);
}

TEST(Frames, PointerShowsSizingOnTheBorderAndTheWindowsShapeInside) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 20, 200, 100));
  ASSERT_NE(w, nullptr);
  auto pointer = [w] { return qv::headless::Describe(Qv_WindowSurface(w)).pointer; };
  Qv_SetWindowPointer(w, QvPTR_Crosshair);
  Qv_InjectMotion(w, 50, 60, 0);
  Drain(w);
  EXPECT_EQ(pointer(), ULONG(QvPTR_Crosshair));
  const struct {
    int x, y;
    ULONG shape;
  } cases[] = {{1, 60, QvPTR_SizeWE},          {w->Width - 2, 60, QvPTR_SizeWE},
               {100, w->Height - 1, QvPTR_SizeNS}, {0, 0, QvPTR_SizeNWSE},
               {w->Width - 1, w->Height - 1, QvPTR_SizeNWSE}, {w->Width - 1, 0, QvPTR_SizeNESW},
               {60, 12, QvPTR_Crosshair}};  // the caption keeps the window's shape
  for (const auto &c : cases) {
    Qv_InjectMotion(w, WORD(c.x), WORD(c.y), 0);
    Drain(w);
    EXPECT_EQ(pointer(), c.shape) << c.x << ", " << c.y;
  }
}

TEST(Drawing, WhatTheRastPortDrawsIsPutOnTheScreen) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 20, 200, 100));
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->RPort, nullptr);
  SetAPen(w->RPort, QvPEN_Direct | 0x0000FF);  // red as 0x00BBGGRR
  RectFill(w->RPort, kBorder + 10, kTop + 10, kBorder + 29, kTop + 19);
  Qv_FlushRastPort(w->RPort);
  ASSERT_TRUE(Qv_SyncWindow(w));
  EXPECT_EQ(Qv_ShownPixel(w, kBorder + 10, kTop + 10), 0xFF0000u);
  EXPECT_EQ(Qv_ShownPixel(w, kBorder + 29, kTop + 19), 0xFF0000u);
  EXPECT_EQ(Qv_ShownPixel(w, kBorder + 30, kTop + 10), 0xD4D0C8u);
}

TEST(Windows, TitlesAndBoxChangesReachTheSurface) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 20, 200, 100));
  ASSERT_NE(w, nullptr);
  SetWindowTitles(w, "Layers", nullptr);
  ChangeWindowBox(w, 0, 30, 150, 90);
  Drain(w);
  EXPECT_STREQ(w->Title, "Layers");
  EXPECT_EQ(w->LeftEdge, 0);
  EXPECT_EQ(w->TopEdge, 30);
  EXPECT_EQ(w->Width, 150 + 2 * kBorder);
  EXPECT_EQ(w->Height, 90 + kTop + kBorder);
  auto state = qv::headless::Describe(Qv_WindowSurface(w));
  EXPECT_EQ(state.title, "Layers");
  EXPECT_EQ(state.x, 0);
}

// A clear place for a window that grew: off the framed windows and off the
// main window along the screen's top (its menu bar and toolbar), which
// would hide the caption of a window put under it; a place already clear
// is kept.
TEST(Windows, AClearPlaceLiesOffTheFramedWindowsAndTheMainWindow) {
  QvWindowHooks hooks{};
  hooks.WindowType = [](ULONG object) -> ULONG { return object; };  // the object number is the type
  Qv_SetWindowHooks(&hooks);
  WindowCloser closer;
  Window *main = closer.Keep(OpenWindowTags(nullptr, QvWA_Width, 800, QvWA_Height, 40, QvWA_Flags,
                                            QvWFLG_PopUp | QvWFLG_Activate, QvWA_WindowObject, 0x10, QvTAG_Done));
  Window *panel = closer.Keep(OpenWindowTags(nullptr, QvWA_Left, 0, QvWA_Top, 40, QvWA_InnerWidth, 100,
                                             QvWA_InnerHeight, 100, QvWA_WindowObject, 0x01, QvTAG_Done));
  Window *grown = closer.Keep(OpenWindowTags(nullptr, QvWA_Left, 0, QvWA_Top, 40, QvWA_InnerWidth, 100,
                                             QvWA_InnerHeight, 100, QvWA_WindowObject, 0x01, QvTAG_Done));
  Qv_SetWindowHooks(nullptr);
  ASSERT_TRUE(main && panel && grown);
  const struct {
    LONG left, top;
  } from[] = {{0, 40}, {0, 0}, {150, 10}};
  for (const auto &f : from) {
    LONG left = f.left, top = f.top;
    ASSERT_TRUE(Qv_FindClearPlace(grown, 200, 150, &left, &top)) << f.left << "," << f.top;
    const bool offMain = top >= 40;
    const bool offPanel = left >= panel->LeftEdge + panel->Width || top >= panel->TopEdge + panel->Height;
    EXPECT_TRUE(offMain && offPanel) << "from " << f.left << "," << f.top << " to " << left << "," << top;
  }
  LONG left = 300, top = 300;  // clear already
  ASSERT_TRUE(Qv_FindClearPlace(grown, 200, 150, &left, &top));
  EXPECT_EQ(left, 300);
  EXPECT_EQ(top, 300);
}

TEST(Windows, FindWindowUnderMouseTakesTheTopMost) {
  WindowCloser closer;
  Window *a = closer.Keep(OpenFramed(10, 10, 200, 150));
  Window *b = closer.Keep(OpenFramed(100, 50, 200, 150));  // over a's right part, on top
  ASSERT_TRUE(a && b);
  Qv_InjectMotion(a, 150, 100, 0);  // desktop (160, 110): inside both
  Drain(a);
  EXPECT_EQ(Qv_FindWindowUnderMouse(a), b);
  Qv_InjectMotion(a, 20, 100, 0);  // only a
  Drain(a);
  EXPECT_EQ(Qv_FindWindowUnderMouse(a), a);
  WindowToFront(a);
  Qv_InjectMotion(a, 150, 100, 0);
  Drain(a);
  EXPECT_EQ(Qv_FindWindowUnderMouse(a), a);
}

TEST(Windows, CallRunsOnTheGuiThreadAndReturnsItsResult) {
  WindowCloser closer;
  Window *w = closer.Keep(OpenFramed(10, 20, 100, 50));
  ASSERT_NE(w, nullptr);
  struct Probe {
    std::thread::id ranOn;
  } probe;
  IPTR result = Qv_CallOnWindowThread(
      w,
      [](Window *window, void *data) -> IPTR {
        static_cast<Probe *>(data)->ranOn = std::this_thread::get_id();
        return IPTR(window->Width) + 1000;
      },
      &probe);
  EXPECT_EQ(result, IPTR(w->Width) + 1000);
  EXPECT_NE(probe.ranOn, std::this_thread::get_id());
}

// More windows than the window server takes clients, opened by many tasks
// as images open their views: they share a few links, each still draws on
// its own surface and hears its own input, and the links go with them.
TEST(Windows, HundredsOfWindowsShareAFewLinksToTheServer) {
  constexpr int kWindows = qv::headless::kMaxClients + 44;
  const int before = qv::headless::Clients();
  {
    testutil::WindowsOnTasks windows(kWindows, 10, [](int i) {
      Window *w = OpenBorderless(i % 700, (i * 7) % 500, 20, 10);
      if (!w) return w;
      SetAPen(w->RPort, QvPEN_Direct | ULONG(i));  // 0x00BBGGRR: red is i % 256, green i / 256
      RectFill(w->RPort, 0, 0, 19, 9);
      Qv_FlushRastPort(w->RPort);
      return w;
    });
    ASSERT_EQ(windows.Opened(), kWindows);
    EXPECT_LE(qv::headless::Clients(), int(qv::platform::kMaxLinks));
    EXPECT_LE(qv::platform::Current()->serverLinks(), qv::platform::kMaxLinks);
    for (int i = 0; i < kWindows; i += 37) {
      Window *w = windows[i];
      ASSERT_TRUE(Qv_SyncWindow(w));
      const uint32_t red = uint32_t(i) & 0xFF, green = uint32_t(i) >> 8;
      EXPECT_EQ(Qv_ShownPixel(w, 5, 5), red << 16 | green << 8) << "window " << i;
      Qv_InjectExpose(w, 2, 2, 4, 4);
      EXPECT_EQ(Count(Drain(w), QvIDCMP_RefreshWindow), 1u) << "window " << i;
    }
  }
  EXPECT_EQ(qv::headless::Clients(), before);
}

TEST(Screen, OpensOnceAndHandsTheFrameCloseToTheMainWindow) {
  Screen *screen = LockPubScreen(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(OpenScreenTags(nullptr, QvSA_Title, "Other", QvTAG_Done), screen);
  EXPECT_STREQ(screen->Title, "Vellichrome");
  EXPECT_EQ(screen->Width, 800);
  EXPECT_EQ(screen->Creating, 0u);
  EXPECT_EQ(OpenLibrary("intuition.library", 0), reinterpret_cast<Library *>(IntuitionBase));

  WindowCloser closer;
  static Window *gMain;
  gMain = closer.Keep(OpenBorderless(0, 0, 300, 200, QvWFLG_Activate));
  ASSERT_NE(gMain, nullptr);
  QvWindowHooks hooks{};
  hooks.MainHostWindow = [] { return gMain; };
  Qv_SetWindowHooks(&hooks);
  Qv_InjectScreenCloseRequest(screen);
  Qv_SyncScreen(screen);
  Qv_PostMenuCommand(138);
  auto inputs = Drain(gMain);
  Qv_SetWindowHooks(nullptr);
  ASSERT_EQ(Classes(inputs), (std::vector<ULONG>{QvIDCMP_CloseWindow, QvIDCMP_MenuCommand}));
  EXPECT_EQ(inputs[1].code, 138);
}

// The frame shows the face colour, which the window system paints as its
// background: an exposure puts again only what was drawn on the frame.
TEST(Screen, AnExposurePutsOnlyWhatWasDrawnOnTheFrame) {
  Screen *screen = LockPubScreen(nullptr);
  ASSERT_NE(screen, nullptr);
  const qv::platform::SurfaceId frame = Qv_ScreenSurface(screen);
  auto puts = [frame] { return qv::headless::Describe(frame).puts; };
  ASSERT_TRUE(Qv_SyncScreen(screen));
  const int undrawn = puts();
  ASSERT_TRUE(Qv_InjectScreenExpose(screen, 0, 0, 400, 300));
  ASSERT_TRUE(Qv_SyncScreen(screen));
  EXPECT_EQ(puts(), undrawn);
  EXPECT_EQ(qv::headless::ShownPixel(frame, 10, 10), 0xD4D0C8u);

  SetAPen(&screen->RastPort, QvPEN_Direct | 0x0000FF);  // red as 0x00BBGGRR
  RectFill(&screen->RastPort, 20, 20, 29, 29);
  Qv_FlushRastPort(&screen->RastPort);
  ASSERT_TRUE(Qv_SyncScreen(screen));
  EXPECT_EQ(qv::headless::ShownPixel(frame, 20, 20), 0xFF0000u);
  const int drawn = puts();
  EXPECT_GT(drawn, undrawn);
  const struct {
    WORD x, y, width, height;
    int more;
  } exposures[] = {{100, 100, 50, 50, 0}, {0, 0, 25, 25, 1}, {0, 0, 400, 300, 1}};
  int expected = drawn;
  for (const auto &e : exposures) {
    ASSERT_TRUE(Qv_InjectScreenExpose(screen, e.x, e.y, e.width, e.height));
    ASSERT_TRUE(Qv_SyncScreen(screen));
    expected += e.more;
    EXPECT_EQ(puts(), expected) << e.x << ", " << e.y << " " << e.width << " x " << e.height;
  }
}

// The frame buffer is filled with the face colour after the screen has
// said that it opened: a drawing made at once, where that fill comes last,
// is neither filled over nor left on unfilled pixels.
TEST(Screen, ADrawingMadeAsSoonAsItOpensIsNotFilledOver) {
  Screen *screen = LockPubScreen(nullptr);
  ASSERT_NE(screen, nullptr);
  const WORD right = WORD(screen->Width - 1), bottom = WORD(screen->Height - 1);  // the last pixel
  SetAPen(&screen->RastPort, QvPEN_Direct | 0x0000FF);  // red as 0x00BBGGRR
  RectFill(&screen->RastPort, WORD(right - 9), WORD(bottom - 9), right, bottom);
  Qv_FlushRastPort(&screen->RastPort);
  ASSERT_TRUE(Qv_SyncScreen(screen));
  EXPECT_EQ(qv::headless::ShownPixel(Qv_ScreenSurface(screen), right, bottom), 0xFF0000u);
  EXPECT_EQ(ReadRGBPixel(&screen->RastPort, right, bottom), 0x0000FFu);
  EXPECT_EQ(ReadRGBPixel(&screen->RastPort, WORD(right - 10), bottom), 0xC8D0D4u);  // the face, as 0x00BBGGRR
}

// Connections share a link until it serves kConnectionsPerLink of them,
// then open new links up to kMaxLinks, then share the least used; a link
// goes with its last connection.
TEST(LinkPool, ConnectionsFillALinkBeforeTheNextOpens) {
  using qv::platform::kConnectionsPerLink;
  using qv::platform::kMaxLinks;
  struct FakeLink {
    bool usable() const { return true; }
  };
  int opened = 0;
  qv::platform::LinkPool<FakeLink> pool([&opened] {
    ++opened;
    return std::make_unique<FakeLink>();
  });
  const int full = int(kMaxLinks) * kConnectionsPerLink;
  const struct {
    int connections;
    size_t links;
  } cases[] = {{1, 1}, {kConnectionsPerLink, 1}, {kConnectionsPerLink + 1, 2}, {full, kMaxLinks},
               {full + 5, kMaxLinks}};
  std::vector<FakeLink *> held;
  for (const auto &c : cases) {
    while (int(held.size()) < c.connections) held.push_back(pool.acquire());
    EXPECT_EQ(pool.openLinks(), c.links) << c.connections << " connections";
  }
  EXPECT_EQ(opened, int(kMaxLinks));
  // Past the bound the links are shared evenly.
  std::map<FakeLink *, int> users;
  for (FakeLink *link : held) ++users[link];
  for (const auto &[link, count] : users) EXPECT_LE(count, kConnectionsPerLink + 2);
  for (FakeLink *link : held) pool.release(link);
  EXPECT_EQ(pool.openLinks(), 0u);
}

}  // namespace
