// The text step on real layers: it draws what its layout draws inside its
// box, undoes and redoes through the history at 8-bit and float depths,
// takes typing, deletion, cursor keys and pasting, never overfills its
// buffer, and keeps its text (line ends too) in a saved history.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Actions/action_testutil.h"
#include "Qv/Clipboard.h"
#include "Qv/Window.h"
#include "Vls/Actions/TextAction.h"
#include "Vls/Actions/classes.h"
#include "Vls/lib/record/imagehistory.h"
#include "host/graphics/rastport.h"
#include "host/windows/idcmp.h"

namespace {

// Runs text steps on small layers and compares the layer's pixels with a reference that Expected
// draws through the layout functions alone. Text creates a step, gives it its box, adds it to the
// layer and performs it; Send then feeds it input events, and TextOf and Levels read back its
// string and the pixels. Typed text changes the string at once but reaches the layer on the next
// tick event, so a test that checks pixels after typing sends a tick first. The editing tests look
// at the string and cursor only.
constexpr ULONG kW = 160, kH = 90;
constexpr LONG kFontSize = 20;

// An empty result means the face was not found; SetUp stops the test then.
std::string FontFile() {
  char path[4096];
  return Qv_FindFontFile("DejaVu Sans", path, sizeof path) ? path : "";
}

class TextStep : public actiontest::ActionFixture {
 protected:
  // The class has to be registered before a test creates a "TextAction" by name.
  void SetUp() override {
    ActionFixture::SetUp();
    ASSERT_EQ(Qv_InitTextActionClass(Qv_GetGlobalData()), 1u);
    Qv_ImageBase->UndoBudget = 0;
    font = FontFile();
    ASSERT_FALSE(font.empty());
  }
  // The images go first because their layers still hold text steps, and those need their class
  // until they are disposed.
  void TearDown() override {
    for (Qv_Image *image : images) Qv_DisposeImageObject(image);
    images.clear();
    WaitForPendingWork();
    Qv_CleanupTextActionClass();
    ActionFixture::TearDown();
  }
  // A recorded, performed text step with the box (x, y, w, h) on the layer.
  ULONG Text(Qv_Image *layer, const char *text, LONG x, LONG y, LONG w, LONG h) {
    // The step gets the font's file path, the same string Expected puts in its font key, so both
    // draw with one face and size.
    const ULONG a = Qv_CreateObject("TextAction", Qv_SetTextActionFontName, font.c_str(), Qv_SetTextActionFontSize,
                                    kFontSize, Qv_SetTextActionString, text, QvTAG_Done);
    if (!a) return 0;
    // Corners are inclusive and run clockwise from the top left: a box at 10,5 of 140 by 36 has
    // its last corner column at 149 and its last row at 40.
    const LONG xy[8] = {x, y, x + w - 1, y, x + w - 1, y + h - 1, x, y + h - 1};
    AddBoxPoints(a, xy);
    EXPECT_EQ(Qv_AddLayerAction(layer, a, 0), 1u);
    EXPECT_EQ(Qv_DoMethod(a, Qv_PerformAction), 1u);
    return a;
  }
  static void AddBoxPoints(ULONG a, const LONG xy[8]) {
    for (int i = 0; i < 4; ++i) {
      TagItem tags[] = {{Qv_SetActionX, qv::ToWord(xy[2 * i])}, {Qv_SetActionY, qv::ToWord(xy[2 * i + 1])},
                        {QvTAG_Done, 0}};
      Qv_DoMethod(a, Qv_AddActionPoint, tags);
    }
  }
  // What the layout draws of the text in the box on an empty plane, as
  // 0..255 levels.
  std::vector<float> Expected(const std::string &text, LONG x, LONG y, LONG w, LONG h) {
    // The plane has the layer's size, so the two level arrays can be compared index by index.
    std::vector<UBYTE> plane(kW * kH, 0);
    std::vector<UBYTE *> rows;
    for (ULONG r = 0; r < kH; ++r) rows.push_back(plane.data() + r * kW);
    const Qv_TextFontRef f = Qv__FindTextFont({font, kFontSize, 0, 1, 0});
    const Qv_TextLayout layout = Qv__LayoutText(f, text.data(), text.size(), {x, y, w, h}, 0);
    LONG changed[4];
    // The bottom is exclusive: y + h is the first row that gets no ink.
    Qv__DrawTextLayout<UBYTE>(layout, rows.data(), LONG(kW), LONG(kH), 0, 0, y + h, changed);
    return {plane.begin(), plane.end()};
  }
  // A layer with float rows is scaled by 255, otherwise its bytes are taken as they are, so one
  // expectation serves both depths.
  static std::vector<float> Levels(const Qv_Image *layer) {
    std::vector<float> levels;
    for (ULONG y = 0; y < kH; ++y)
      for (ULONG x = 0; x < kW; ++x)
        levels.push_back(layer->fdata_single ? layer->fdata_single[y][x] * 255.0f : float(layer->data_single[y][x]));
    return levels;
  }
  // Differing pixels are counted and reported once, not one failure per pixel; the 0.01 leaves
  // room for float rounding.
  static void ExpectLevels(const Qv_Image *layer, const std::vector<float> &expected) {
    const std::vector<float> got = Levels(layer);
    ASSERT_EQ(got.size(), expected.size());
    LONG wrong = 0;
    for (size_t i = 0; i < got.size(); ++i) wrong += std::abs(got[i] - expected[i]) > 0.01f;
    EXPECT_EQ(wrong, 0);
  }
  // Levels are not negative, so a sum of zero means that the layer is empty.
  static float Ink(const std::vector<float> &levels) {
    float sum = 0;
    for (float v : levels) sum += v;
    return sum;
  }
  // Sends one input event to the step as the text tool would.
  static void Send(ULONG action, Qv_Image *image, ULONG event_class, ULONG code, ULONG qualifier = 0) {
    Qv_InputEvent event{};
    event.Class = event_class, event.Code = code, event.Qualifier = qualifier;
    EXPECT_EQ(Qv_DoMethod(action, Qv_HandleActionInput, Qv_GetImageHandle(image), &event), 1u);
  }
  static std::string TextOf(ULONG action) {
    // The string is copied out, so a result stays as it was when the step is edited later. The
    // copy ends at the first zero byte.
    return reinterpret_cast<const char *>(Qv_DoMethod(action, Qv_GetTextActionString));
  }

  std::string font;
};

TEST_F(TextStep, DrawsUndoesAndRedoesAtBothDepths) {
  for (ULONG depth : {24u, 96u}) {
    SCOPED_TRACE(depth);
    Qv_Image *image = NewImageWithLayer(kW, kH, depth);
    ASSERT_NE(image, nullptr);
    Qv_Image *layer = image->current_layer;
    // Three lines in a box two lines high: the third is cut at the bottom.
    const char *text = "Vellichrome\rtwo lines\rthird";
    // The box is 36 high and so covers rows 5 to 40. Lines are 20 apart, which puts the third at
    // row 45, wholly below it.
    const std::vector<float> expected = Expected(text, 10, 5, 140, 2 * kFontSize - 4);
    ASSERT_GT(Ink(expected), 0.0f);
    Text(layer, text, 10, 5, 140, 2 * kFontSize - 4);
    ExpectLevels(layer, expected);
    const std::vector<float> drawn = Levels(layer);
    for (ULONG y = 5 + 2 * kFontSize - 4; y < kH; ++y)
      for (ULONG x = 0; x < kW; ++x) ASSERT_EQ(drawn[y * kW + x], 0.0f);
    Qv__UndoHistoryAction(image, 0, QvHistory_Replay);
    // The text is the layer's only step, so undoing it has to leave no ink at all.
    EXPECT_EQ(Ink(Levels(layer)), 0.0f);
    EXPECT_EQ(Qv__RedoHistoryAction(image), 1u);
    ExpectLevels(layer, expected);
  }
}

TEST_F(TextStep, TypingIsDrawnOnTheNextTick) {
  Qv_Image *image = NewImageWithLayer(kW, kH, 24);
  ASSERT_NE(image, nullptr);
  const ULONG a = Text(image->current_layer, "", 4, 4, 150, 80);
  ASSERT_NE(a, 0u);
  // Key codes are characters, not bytes: 0xE9 is stored as the two UTF-8 bytes C3 A9. The cursor
  // counts bytes, so H, i, CR and those two give 5.
  for (ULONG code : {ULONG('H'), ULONG('i'), ULONG(13), ULONG(0xE9)}) Send(a, image, QvIDCMP_VanillaKey, code);
  EXPECT_EQ(TextOf(a), "Hi\r\xC3\xA9");
  EXPECT_EQ(Qv_DoMethod(a, Qv_GetTextActionCursor), 5u);
  // Nothing is drawn until the tick.
  EXPECT_NE(Qv_DoMethod(a, Qv_GetTextActionDirty), 0u);
  EXPECT_EQ(Ink(Levels(image->current_layer)), 0.0f);
  Send(a, image, QvIDCMP_IntuiTicks, 0);
  EXPECT_EQ(Qv_DoMethod(a, Qv_GetTextActionDirty), 0u);
  ExpectLevels(image->current_layer, Expected("Hi\r\xC3\xA9", 4, 4, 150, 80));
  // Typing less draws less: the layer is rebuilt, not added to.
  Send(a, image, QvIDCMP_VanillaKey, 8, QvQUAL_Shift);
  // The cursor stood at the end, so Shift+Backspace removed everything before it and this tick
  // redraws an empty text.
  Send(a, image, QvIDCMP_IntuiTicks, 0);
  EXPECT_EQ(Ink(Levels(image->current_layer)), 0.0f);
}

TEST_F(TextStep, EditsTheTextAtTheCursor) {
  // Cursors are byte offsets. Backspace at 3 in "a\xC3\xA9z" removes both bytes of the character
  // and leaves the cursor at 1. Moves stop at the ends: three steps right in "ab" stay at 2, and
  // the typed x then makes it 3.
  struct Case {
    const char *text;
    ULONG cursor;
    std::vector<std::array<ULONG, 3>> keys;  // class, code, qualifier
    const char *expected;
    ULONG expected_cursor;
  } cases[] = {
      {"abc", 3, {{QvIDCMP_VanillaKey, 8, 0}}, "ab", 2},
      {"abc", 2, {{QvIDCMP_VanillaKey, 8, QvQUAL_Shift}}, "c", 0},
      {"abc", 1, {{QvIDCMP_VanillaKey, 127, 0}}, "ac", 1},
      {"abc", 1, {{QvIDCMP_VanillaKey, 127, QvQUAL_Shift}}, "a", 1},
      {"a\xC3\xA9z", 3, {{QvIDCMP_VanillaKey, 8, 0}}, "az", 1},
      {"a\xE2\x82\xAC", 1, {{QvIDCMP_VanillaKey, 127, 0}}, "a", 1},
      {"ab", 0, {{QvIDCMP_RawKey, QvRAWKEY_CursorRight, 0}, {QvIDCMP_RawKey, QvRAWKEY_CursorRight, 0},
                 {QvIDCMP_RawKey, QvRAWKEY_CursorRight, 0}, {QvIDCMP_VanillaKey, 'x', 0}}, "abx", 3},
      {"ab", 2, {{QvIDCMP_RawKey, QvRAWKEY_CursorLeft, 0}, {QvIDCMP_VanillaKey, 13, 0}}, "a\rb", 2},
      {"", 0, {{QvIDCMP_VanillaKey, 8, 0}, {QvIDCMP_VanillaKey, 127, 0}, {QvIDCMP_RawKey, QvRAWKEY_CursorLeft, 0}},
       "", 0},
      // Control characters and other shortcuts insert nothing; a tab does.
      {"a", 1, {{QvIDCMP_VanillaKey, 3, 0}, {QvIDCMP_VanillaKey, 'c', QvQUAL_Control}, {QvIDCMP_VanillaKey, 9, 0}},
       "a\t", 2},
      // Ctrl+V pastes the clipboard's text without its control characters.
      {"[]", 1, {{QvIDCMP_VanillaKey, 'v', QvQUAL_Control}}, "[p\xC3\xA9q\r\n]", 7},
  };
  Qv_UseInProcessClipboard(TRUE);
  // Seven bytes go in and the \x01 is dropped on pasting, while the CR and LF stay. The six left,
  // pasted at cursor 1, put it at 7.
  ASSERT_TRUE(Qv_SetClipboardText("p\xC3\xA9\x01q\r\n"));
  Qv_Image *image = NewImageWithLayer(kW, kH, 8);
  ASSERT_NE(image, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)) + " at " + std::to_string(c.cursor));
    const ULONG a = Text(image->current_layer, c.text, 0, 0, 100, 40);
    // The cursor is set for each case, since the keys act relative to it.
    Qv_DoMethod(a, Qv_SetTextActionCursor, c.cursor);
    for (const auto &k : c.keys) Send(a, image, k[0], k[1], k[2]);
    EXPECT_EQ(TextOf(a), c.expected);
    EXPECT_EQ(Qv_DoMethod(a, Qv_GetTextActionCursor), c.expected_cursor);
  }
  Qv_UseInProcessClipboard(FALSE);
}

TEST_F(TextStep, NeverOverfillsItsBuffer) {
  Qv_UseInProcessClipboard(TRUE);
  ASSERT_TRUE(Qv_SetClipboardText("xyz"));
  Qv_Image *image = NewImageWithLayer(kW, kH, 8);
  ASSERT_NE(image, nullptr);
  // One byte of the capacity is kept for the terminating zero.
  const size_t most = kQvTextActionCapacity - 1;
  // Here grown is the number of bytes the key may add. With two bytes free, pasting "xyz" adds
  // "xy": a paste is shortened to fit. With one byte free, the two-byte 0xE9 is left out whole.
  struct Case {
    size_t length;
    ULONG code, qualifier;
    size_t grown;
  } cases[] = {
      {most, 'b', 0, 0},
      {most - 1, 'b', 0, 1},
      {most - 1, 0xE9, 0, 0},  // never half a character
      {most - 2, 'v', QvQUAL_Control, 2},
      {most + 50, 'b', 0, 0},  // a longer text is cut when set
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'a');
    const ULONG a = Text(image->current_layer, text.c_str(), 0, 0, 100, 40);
    Send(a, image, QvIDCMP_VanillaKey, c.code, c.qualifier);
    // The min covers the text that is 50 too long: it is cut to the limit when set, and the typed
    // b then finds no room.
    EXPECT_EQ(TextOf(a).size(), std::min(c.length, most) + c.grown);
    // Every byte after the end stays zero.
    const char *buffer = reinterpret_cast<const char *>(Qv_DoMethod(a, Qv_GetTextActionString));
    size_t nonzero = 0;
    // The scan starts at the terminator itself, so a missing one is counted too.
    for (size_t i = TextOf(a).size(); i < kQvTextActionCapacity; ++i) nonzero += buffer[i] != 0;
    EXPECT_EQ(nonzero, 0u);
  }
  Qv_UseInProcessClipboard(FALSE);
}

TEST_F(TextStep, ASavedHistoryKeepsTheTextAndItsLineEnds) {
  Qv_Image *image = NewImageWithLayer(kW, kH, 24);
  ASSERT_NE(image, nullptr);
  // The text mixes CR LF, a lone CR, quotes, and a backslash followed by the letter n, which must
  // not come back as a line end.
  const char *text = "one\r\ntwo \"q\"\rthree\\n";
  Text(image->current_layer, text, 3, 2, 120, 80);
  char path[] = "/tmp/vc_text_historyXXXXXX";
  // mkstemp creates the file and opens it; only the name is needed, so the descriptor is closed
  // before the history is saved by path.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(Qv_SaveImageActions(image, path), 1u);
  // Loading into a fresh image means that the text can only have come from the file.
  Qv_Image *copy = NewImageWithLayer(kW, kH, 24);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(Qv_LoadImageActions(copy, path), 1u);
  std::remove(path);
  const ULONG loaded = Qv_NewestAction(copy);
  ASSERT_NE(loaded, 0u);
  // The class is checked before the text methods are called, because TextOf treats the result as a
  // string pointer.
  ASSERT_EQ(Qv_GetObjectClassID(loaded), QvClassID_TextAction);
  EXPECT_EQ(TextOf(loaded), text);
  EXPECT_EQ(Qv_DoMethod(loaded, Qv_GetTextActionFontSize), ULONG(kFontSize));
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(Qv_DoMethod(loaded, Qv_GetTextActionFontName))), font);
}

}  // namespace
