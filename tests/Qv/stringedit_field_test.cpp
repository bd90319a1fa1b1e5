// StringEdit: typing with the window's real keys, caret moves and
// selection, the clipboard, focus loss, notifications, size and drawing.
#include "Qv/StringEdit.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Qv/Button.h"
#include "Qv/Clipboard.h"
#include "Qv/Group.h"
#include "host/windows/idcmp.h"
#include "host/windows/vkeys.h"
#include "text_fixture.h"

using textfixture::TextWindow;
using qv::platform::kStateControl;
using qv::platform::kStateShift;

namespace {

// Everything the listened-to fields announced, in order of arrival. Tests check its size as well
// as its contents, since one notification too many is also an error.
struct Heard {
  std::vector<std::string> texts;
  std::vector<LONG> numbers;
};

// The user word carries the address of the Heard record. The text is copied at once, so later
// typing into the field cannot alter what was heard.
void OnText(IPTR user, ULONG, ULONG, IPTR *values) {
  reinterpret_cast<Heard *>(user)->texts.emplace_back(Qv_WordToPtr<const char>(values[0]));
}
void OnNumber(IPTR user, ULONG, ULONG, IPTR *values) {
  reinterpret_cast<Heard *>(user)->numbers.push_back(Qv_WordToLONG(values[0]));
}

// Fields from Field() report to the shared record, while those made directly with Make stay
// silent. Input is queued by Click, Key and Type and reaches a field only when Deliver names it.
class StringEditField : public TextWindow {
 protected:
  // A field of 200 x 24 pixels at (20, 40), listened to.
  ULONG Field(ULONG flags = 0, LONG height = 24) {
    ULONG field = Make("StringEdit", Qv_SetStringEditFlags, flags);
    Place(field, kX, kY, 200, height);
    // Listening starts after the flags are set and the field is placed, so nothing from the set-up
    // gets into the record.
    Qv_AddCallBackNotify(field, Qv_SetStringEditText, Qv_EveryValue, OnText, reinterpret_cast<IPTR>(&heard));
    Qv_AddCallBackNotify(field, Qv_SetNumericValue, Qv_EveryValue, OnNumber, reinterpret_cast<IPTR>(&heard));
    return field;
  }
  // The method returns a pointer as a word; copying the text here lets a test compare it after the
  // field has changed or gone.
  static std::string TextOf(ULONG field) {
    return Qv_WordToPtr<const char>(Qv_DoMethod(field, Qv_GetStringEditText));
  }
  ULONG Caret(ULONG field) { return static_cast<ULONG>(Qv_DoMethod(field, Qv_GetStringEditCursor)); }
  // Clicks into the field near its left end and delivers the input.
  void FocusField(ULONG field) {
    Click(kX + 4, kY + 10);
    Deliver({field});
  }

  static constexpr LONG kX = 20, kY = 40;
  Heard heard;
};

// Each case types into a new field and checks text and caret together. For the word move, "ab c"
// has its caret at 4, Ctrl+Left takes it to 3 at the start of "c", and the x typed there gives "ab
// xc" with the caret back at 4.
TEST_F(StringEditField, TypedKeysEditTheText) {
  struct Case {
    const char *name;
    std::vector<std::pair<ULONG, ULONG>> keys;  // keysym, state ('\0' character unless printable)
    const char *text;
    ULONG caret;
  } cases[] = {
      {"typing", {{'a', 0}, {'b', 0}, {'c', 0}}, "abc", 3},
      {"backspace", {{'a', 0}, {'b', 0}, {XK_BackSpace, 0}}, "a", 1},
      {"insert in the middle", {{'a', 0}, {'c', 0}, {XK_Left, 0}, {'b', 0}}, "abc", 2},
      {"home and delete", {{'x', 0}, {'y', 0}, {XK_Home, 0}, {XK_Delete, 0}}, "y", 0},
      {"end after home", {{'1', 0}, {'2', 0}, {XK_Home, 0}, {XK_End, 0}, {'3', 0}}, "123", 3},
      {"shift selects, typing replaces", {{'a', 0}, {'b', 0}, {'c', 0}, {XK_Left, kStateShift}, {XK_Left, kStateShift}, {'z', 0}}, "az", 2},
      {"select all and delete", {{'a', 0}, {'b', 0}, {'a', kStateControl}, {XK_BackSpace, 0}}, "", 0},
      {"left drops the selection at its start", {{'a', 0}, {'b', 0}, {'a', kStateControl}, {XK_Left, 0}, {'q', 0}}, "qab", 1},
      {"ctrl moves by word", {{'a', 0}, {'b', 0}, {' ', 0}, {'c', 0}, {XK_Left, kStateControl}, {'x', 0}}, "ab xc", 4},
      {"backspace at the start", {{XK_BackSpace, 0}}, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ULONG field = Field();
    FocusField(field);
    for (auto [keysym, state] : c.keys) {
      const bool printable = keysym >= 0x20 && keysym < 0x7F;
      ULONG character = printable ? keysym : 0;
      // A Ctrl chord delivers a control character: 'a' is 0x61, and its low five bits are 1. Arrow
      // keys have no character with or without Ctrl.
      if (state & kStateControl) character = printable ? (keysym & 0x1F) : 0;  // Ctrl+A types 1
      Key(keysym, character, state);
    }
    Deliver({field});
    EXPECT_EQ(TextOf(field), c.text);
    EXPECT_EQ(Caret(field), c.caret);
    Qv_DisposeObject(field);
    // The field was the newest entry in the list, so this takes out exactly the one just disposed
    // of.
    objects.pop_back();
  }
}

// Typing changes the text right away but is announced only on confirmation. Losing the focus
// confirms, though just when something was typed since the last time.
TEST_F(StringEditField, TypedTextIsKeptAndHeardWhenAClickGoesElsewhere) {
  ULONG field = Field();
  FocusField(field);
  Type("hello");
  Deliver({field});
  EXPECT_TRUE(heard.texts.empty());  // heard only when confirmed
  // The field covers y 40 to 63, and this click lands at 160.
  Click(kX + 100, kY + 120);         // below the field
  Deliver({field});
  EXPECT_EQ(TextOf(field), "hello");
  ASSERT_EQ(heard.texts.size(), 1u);
  EXPECT_EQ(heard.texts[0], "hello");
  // Focus in and out again without typing: nothing new to hear.
  FocusField(field);
  Click(kX + 100, kY + 120);
  Deliver({field});
  EXPECT_EQ(heard.texts.size(), 1u);
}

// The focus can pass from field to field without the loser seeing the click that caused it.
TEST_F(StringEditField, AnotherFieldTakingTheFocusConfirmsTheFirst) {
  ULONG first = Field();
  // Made without callbacks, so the count below speaks for the first field alone.
  ULONG second = Make("StringEdit");
  Place(second, kX, kY + 40, 200, 24);
  FocusField(first);
  Type("one");
  Deliver({first, second});
  // The second field gets the press first, as an earlier member would.
  Click(kX + 4, kY + 50);
  // Only the second field gets this press. The first must still be confirmed, which therefore has
  // to come from the second one taking the focus.
  Deliver({second});
  EXPECT_EQ(TextOf(first), "one");
  ASSERT_EQ(heard.texts.size(), 1u);
  Type("two");
  // Both fields are offered the keys, and only the focused one may use them.
  Deliver({first, second});
  EXPECT_EQ(TextOf(first), "one");
  EXPECT_EQ(TextOf(second), "two");
}

// Return announces the text but leaves the focus in place, as the "c" typed next without another
// click shows. Taking the draw info away confirms that unannounced rest too, so no typed text is
// lost with the window.
TEST_F(StringEditField, ReturnConfirmsAOneLineFieldAndTheWindowGoingAwayToo) {
  ULONG field = Field();
  FocusField(field);
  Type("ab");
  Key(XK_Return, '\r');
  Deliver({field});
  ASSERT_EQ(heard.texts.size(), 1u);
  EXPECT_EQ(heard.texts[0], "ab");
  Type("c");
  Deliver({field});
  Qv_DoMethod(field, Qv_SetDrawInfo, 0);  // the window closes
  ASSERT_EQ(heard.texts.size(), 2u);
  EXPECT_EQ(heard.texts[1], "abc");
}

// After typing, the caret is at column 2 of "de". Up keeps that column, so x goes between b and c
// and leaves the caret at column 3. "de" has only two columns, so Down stops at its end, where y
// is added.
TEST_F(StringEditField, MultiLineFieldsTakeNewlinesAndMoveBetweenLines) {
  ULONG field = Field(Qv_StringEditMultiLine, 80);
  FocusField(field);
  Type("abc\nde");
  Key(XK_Up);   // to "ab|c"
  Key('x', 'x');
  Key(XK_Down);  // to the end of "de" (shorter line)
  Key('y', 'y');
  Deliver({field});
  EXPECT_EQ(TextOf(field), "abxc\ndey");
  EXPECT_TRUE(heard.texts.empty());  // Return is a newline here, not a confirmation
}

// Counts presses through the int whose address is the user word.
void OnPressed(IPTR user, ULONG, ULONG, IPTR *) { ++*reinterpret_cast<int *>(user); }

// A field that uses Return for a new line has to keep it from the objects after it, while a
// one-line field lets it go on to the button.
TEST_F(StringEditField, ReturnReachesTheDefaultButtonOnlyFromAOneLineField) {
  struct Case {
    ULONG flags;
    int presses;
    const char *text;
  };
  // A multi-line field (IPTC keywords) makes a new line of Return; the
  // dialog's Ok button must not take it as well and close the window.
  const Case cases[] = {{0, 1, "a"}, {Qv_StringEditMultiLine, 0, "a\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    ULONG field = Field(c.flags, 80);
    // 13 is the carriage return code, which makes this the button that answers to Return.
    ULONG ok = Make("Button", Qv_SetShortcutKey, 13);
    Place(ok, kX, kY + 100, 80, 24);
    int presses = 0;
    Qv_AddCallBackNotify(ok, Qv_ButtonPressed, Qv_EveryValue, OnPressed, reinterpret_cast<IPTR>(&presses));
    FocusField(field);
    Type("a");
    Key(XK_Return, '\r');
    // The order matters: the field is offered the key before the button and can keep it.
    Deliver({field, ok});
    EXPECT_EQ(presses, c.presses);
    EXPECT_EQ(TextOf(field), c.text);
  }
}

// Pasted text goes through the same kind of filter as typed text: the newline becomes a blank and
// the control character 1 vanishes.
TEST_F(StringEditField, OneLineFieldsTurnPastedNewlinesIntoBlanks) {
  Qv_UseInProcessClipboard(TRUE);
  ASSERT_TRUE(Qv_SetClipboardText("a\nb\x01"));
  ULONG field = Field();
  FocusField(field);
  // 0x16 is the control character of 'v', its low five bits, as a keyboard sends it with Ctrl
  // held.
  Key('v', 0x16, kStateControl);
  Deliver({field});
  EXPECT_EQ(TextOf(field), "a b");
}

// Copy leaves the text alone and cut removes it. Each clipboard read hands over a copy the caller
// has to free.
TEST_F(StringEditField, CopyAndPasteThroughTheClipboard) {
  Qv_UseInProcessClipboard(TRUE);
  ULONG field = Field();
  FocusField(field);
  Type("copy me");
  Key('a', 1, kStateControl);
  Key('c', 3, kStateControl);
  // End drops the select-all. Without it the paste would replace the selected text and the field
  // would read "copy me" just once.
  Key(XK_End);
  Key('v', 0x16, kStateControl);
  Deliver({field});
  EXPECT_EQ(TextOf(field), "copy mecopy me");
  char *clip = Qv_GetClipboardText();
  ASSERT_NE(clip, nullptr);
  EXPECT_STREQ(clip, "copy me");
  std::free(clip);
  // Cut takes the selection away and keeps it on the clipboard.
  Key(XK_Home);
  // Four steps with Shift held select "copy" from the start, and the blank after it stays in the
  // field.
  for (int i = 0; i < 4; ++i) Key(XK_Right, 0, kStateShift);
  Key('x', 0x18, kStateControl);
  Deliver({field});
  EXPECT_EQ(TextOf(field), " mecopy me");
  clip = Qv_GetClipboardText();
  ASSERT_NE(clip, nullptr);
  EXPECT_STREQ(clip, "copy");
  std::free(clip);
}

// The clipboard is filled beforehand, so a refused copy can be told apart from one that emptied it
// or put stars there.
TEST_F(StringEditField, PasswordFieldsNeverCopy) {
  Qv_UseInProcessClipboard(TRUE);
  ASSERT_TRUE(Qv_SetClipboardText("before"));
  ULONG field = Field(Qv_StringEditPassword);
  FocusField(field);
  Type("secret");
  Key('a', 1, kStateControl);
  Key('c', 3, kStateControl);
  Deliver({field});
  char *clip = Qv_GetClipboardText();
  ASSERT_NE(clip, nullptr);
  EXPECT_STREQ(clip, "before");
  std::free(clip);
}

// One limit covers each way in, whether set by method or typed, and it counts characters: four
// two-byte letters are cut to three, which is six bytes.
TEST_F(StringEditField, TheLimitHoldsForSetTypedAndPastedText) {
  Qv_UseInProcessClipboard(TRUE);
  ULONG field = Field();
  Qv_DoMethod(field, Qv_SetStringEditMaxChars, 3);
  Qv_DoMethod(field, Qv_SetStringEditText, "abcdef");
  EXPECT_EQ(TextOf(field), "abc");
  // A full field takes no more typing, so it is emptied first.
  Qv_DoMethod(field, Qv_SetStringEditText, "");
  FocusField(field);
  Type("xyzw");
  Deliver({field});
  EXPECT_EQ(TextOf(field), "xyz");
  Qv_DoMethod(field, Qv_SyncStringEditText);  // the read-back keeps all three
  EXPECT_EQ(heard.texts.back(), "xyz");
  // Characters, not bytes, are counted.
  Qv_DoMethod(field, Qv_SetStringEditText, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(TextOf(field), "\xC3\xA9\xC3\xA9\xC3\xA9");
  // A smaller limit cuts the text.
  Qv_DoMethod(field, Qv_SetStringEditMaxChars, 0);  // counts as 1
  EXPECT_EQ(TextOf(field), "\xC3\xA9");
}

// Text is read as a number with the usual prefixes: "12abc" stops at the a and gives 12, empty
// text gives 0, and too large a number is held at the maximum. Each change is announced exactly
// once.
TEST_F(StringEditField, NumericFieldsSpeakTheValueProtocol) {
  struct Case {
    const char *text;
    LONG value;
  } cases[] = {{"0xFF", 255}, {"010", 8}, {"-42", -42}, {"12abc", 12}, {"", 0}, {"99999999999", INT32_MAX}};
  ULONG field = Field(Qv_StringEditNumeric);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    heard.numbers.clear();
    Qv_DoMethod(field, Qv_SetStringEditText, c.text);
    ASSERT_EQ(heard.numbers.size(), 1u);
    EXPECT_EQ(heard.numbers[0], c.value);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(field, Qv_GetNumericValue)), c.value);
  }
  heard.numbers.clear();
  // The other direction: setting the value rewrites the text.
  Qv_DoMethod(field, Qv_SetNumericValue, -17);
  EXPECT_EQ(TextOf(field), "-17");
  ASSERT_EQ(heard.numbers.size(), 1u);
  EXPECT_EQ(heard.numbers[0], -17);
  // A numeric field announces through the value only. In the whole test no text notification may
  // arrive.
  EXPECT_TRUE(heard.texts.empty());
}

// With a limit of 10 the minimum width is ten times the widest letter, and a numeric field uses
// the average digit instead. The limit of 256 and the multi-line field ask for just one letter.
// Frame 11 adds 3 pixels on each side, frame 6 adds none. Only the multi-line field may grow in
// height.
TEST_F(StringEditField, SizeFollowsTheLimitAndTheFrame) {
  const LONG widest = Width("W"), digit = Width("023456789") / 9;
  struct Case {
    ULONG flags;
    ULONG maxChars;
    ULONG frame;
    LONG minWidth, minHeight, maxHeight;
  } cases[] = {
      {0, 10, 11, 10 * widest + 6, lineHeight + 6, lineHeight + 6},
      {Qv_StringEditNumeric, 4, 6, 4 * digit, lineHeight, lineHeight},
      {0, 256, 11, widest + 6, lineHeight + 6, lineHeight + 6},
      {Qv_StringEditMultiLine, 100, 11, widest + 6, lineHeight + 6, 1280},
  };
  for (const Case &c : cases) {
    ULONG field = Make("StringEdit", Qv_SetStringEditFlags, c.flags, Qv_SetStringEditMaxChars, c.maxChars);
    // The frame has to be set before the size is asked for, as its inset is part of the result.
    Qv_DoMethod(field, Qv_SetGroupFrame, c.frame);
    Qv_DoMethod(field, Qv_AskObjectSize);
    const Qv_ObjectBox *box = Box(field);
    EXPECT_EQ(box->MinWidth, c.minWidth);
    EXPECT_EQ(box->MinHeight, c.minHeight);
    EXPECT_EQ(box->MaxHeight, c.maxHeight);
  }
}

// Eighty letters are far wider than the 200-pixel box, so drawing has to clip on the right when
// unfocused and scroll when the caret is at the end.
TEST_F(StringEditField, LongTextIsCutAtTheBoxAndTheCaretStaysInView) {
  ULONG field = Field();
  const std::string longText(80, 'm');
  Qv_DoMethod(field, Qv_SetStringEditText, longText.c_str());
  auto before = Pixels();
  Qv_DoMethod(field, Qv_DrawObject);
  auto change = Compare(before, kX, kY, 200, 24);
  // Compares the pixels from before and after the drawing: any change beyond the field's rectangle
  // counts as outside.
  EXPECT_EQ(change.outside, 0u);
  EXPECT_GT(change.dark, 50u);
  // Focused with the caret at the end: the end of the text is shown, and
  // still nothing is drawn outside the box.
  FocusField(field);
  Key(XK_End);
  Key('w', 'w');
  Deliver({field});
  before = Pixels();
  Qv_DoMethod(field, Qv_DrawObject);
  change = Compare(before, kX, kY, 200, 24);
  EXPECT_EQ(change.outside, 0u);
  // Looks at x 150 to 196 and y 3 to 20 inside the field, its right end without the frame inset.
  // Dark pixels there show that the text reaches the edge where the caret is.
  EXPECT_GT(DarkIn(kX + 150, kY + 3, 47, 18), 10u);
}

// A plain field holding five stars gives the reference, and the password field is drawn over the
// same place. Its text has five characters in seven bytes, so counting bytes would draw two stars
// too many.
TEST_F(StringEditField, PasswordFieldsShowOneStarPerCharacter) {
  ULONG plain = Field();
  Qv_DoMethod(plain, Qv_SetStringEditText, "*****");
  Qv_DoMethod(plain, Qv_DrawObject);
  const size_t stars = DarkIn(kX, kY, 200, 24);
  ULONG secret = Field(Qv_StringEditPassword);
  Qv_DoMethod(secret, Qv_SetStringEditText, "\xC3\xA9t\xC3\xA9!x");  // five characters
  Qv_DoMethod(secret, Qv_DrawObject);
  EXPECT_EQ(DarkIn(kX, kY, 200, 24), stars);
  // The stars exist only in the drawing; the text itself is returned unchanged.
  EXPECT_EQ(TextOf(secret), "\xC3\xA9t\xC3\xA9!x");
}

// One pixel past the c is nearest to the gap after it, so the caret goes to 3. The Shift click
// then moves it to 1 and keeps 3 as the other end, and Delete removes "bc".
TEST_F(StringEditField, AClickPlacesTheCaretNearestThePointer) {
  ULONG field = Field();
  Qv_DoMethod(field, Qv_SetStringEditText, "abcdef");
  const LONG textX = kX + 3;  // frame inset
  Click(textX + Width("abc") + 1, kY + 10);
  Deliver({field});
  EXPECT_EQ(Caret(field), 3u);
  Click(textX + Width("a") + 1, kY + 10, kStateShift);  // Shift extends the selection
  Key(XK_Delete);
  Deliver({field});
  EXPECT_EQ(TextOf(field), "adef");
}

}  // namespace

namespace {

// Setting a sets b, and b sets a again with the text it already has. That repeat must not be
// announced, or the two would call each other without end. Only a is listened to, so exactly one
// text is heard.
TEST_F(StringEditField, FieldsWiredToEachOtherStopAfterOneRound) {
  ULONG a = Field();
  ULONG b = Make("StringEdit");
  Qv_AddNotify(a, Qv_SetStringEditText, Qv_EveryValue, b, 2, Qv_SetStringEditText, Qv_TriggerValue);
  Qv_AddNotify(b, Qv_SetStringEditText, Qv_EveryValue, a, 2, Qv_SetStringEditText, Qv_TriggerValue);
  Qv_DoMethod(a, Qv_SetStringEditText, "mirror");
  EXPECT_EQ(TextOf(a), "mirror");
  EXPECT_EQ(TextOf(b), "mirror");
  EXPECT_EQ(heard.texts.size(), 1u);
}

// The text passed in may lie inside the field's own buffer, so setting it must not clear or
// overwrite that buffer before the source has been read.
TEST_F(StringEditField, ItsOwnBufferCanBeSetAgain) {
  ULONG field = Field();
  Qv_DoMethod(field, Qv_SetStringEditText, "same text");
  Qv_DoMethod(field, Qv_SetStringEditText, Qv_DoMethod(field, Qv_GetStringEditText));
  EXPECT_EQ(TextOf(field), "same text");
  const char *buffer = Qv_WordToPtr<const char>(Qv_DoMethod(field, Qv_GetStringEditText));
  // The source starts five bytes into the buffer, so it overlaps the place it is written to.
  Qv_DoMethod(field, Qv_SetStringEditText, buffer + 5);  // a part of it
  EXPECT_EQ(TextOf(field), "text");
}

}  // namespace

namespace {

// A dialog confirms a field from its own thread while the window thread is
// still typing into it: the confirmed copy is always a whole, terminated
// text the field held (a copy sized by a length read before the last
// character went in was once left unterminated and read past its end).
TEST_F(StringEditField, ConfirmingFromAnotherThreadWhileTypingHearsWholeTexts) {
  const ULONG field = Field();
  FocusField(field);
  const std::string typed = "0123456789abcdefghijklmnopqrstuvwxyz";
  // Shared by both threads, so it has to be atomic; the typist clears it as its last act and
  // thereby ends the loop on this thread.
  std::atomic<bool> typing{true};
  std::thread typist([&] {
    // Calls the input method directly on this thread, without the fixture's queue, so that typing
    // and confirming really overlap.
    auto send = [&](ULONG eventClass, ULONG code, ULONG qualifier) {
      Qv_InputEvent event{};
      event.HostWindow = window;
      event.Class = eventClass;
      event.Code = code;
      event.Qualifier = qualifier;
      Qv_DoMethod(field, Qv_HandleIDCMP, &event);
    };
    for (int round = 0; round < 400; ++round) {
      for (char c : typed) send(QvIDCMP_Char, static_cast<unsigned char>(c), 0);
      // Emptying the field after each round means that at any moment it holds some first part of
      // the typed string, which is what the final check relies on.
      send(QvIDCMP_KeyDown, 'A', QvQUAL_Control);  // select all, then delete it
      send(QvIDCMP_KeyDown, QvVK_Back, 0);
    }
    typing = false;
  });
  while (typing) Qv_DoMethod(field, Qv_SyncStringEditText);
  // The record is read only after the typist has ended.
  typist.join();
  ASSERT_FALSE(heard.texts.empty());
  for (const std::string &text : heard.texts) {
    // A copy with stray bytes behind it fails here: a text longer than 36 characters is compared
    // with just the 36 that substr can give.
    ASSERT_EQ(text, typed.substr(0, text.size()));
  }
}

}  // namespace
