// Text labels: sizes of the label forms, numbers through the label as
// format, drawing inside the box, selection.
#include "Qv/Text.h"

#include "Qv/CreateObjects.h"
#include "Qv/Group.h"
#include "Qv/Space.h"

#include <string>

#include "text_fixture.h"

using textfixture::TextWindow;

namespace {

using TextLabel = TextWindow;

// An unturned label that does not wrap has a fixed height, its number of lines times the font's
// line height, and a width that may grow from the widest line up to 1280. "a\nbbbb\ncc" thus asks
// for three lines and the width of "bbbb".
TEST_F(TextLabel, SizesOfTheLabelForms) {
  struct Case {
    const char *label;
    LONG lines;
    const char *widest;
  } cases[] = {
      {"Hello", 1, "Hello"},
      {"a\nbbbb\ncc", 3, "bbbb"},
      {"x\n", 2, "x"},        // a newline at the end starts a second (empty) line
      {"", 1, ""},
      {"wide\r\nw", 2, "wide"},  // the carriage return before a newline is not measured
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ULONG text = Make("Text", Qv_SetLabel, c.label);
    Qv_DoMethod(text, Qv_AskObjectSize);
    const Qv_ObjectBox *box = Box(text);
    EXPECT_EQ(box->MinHeight, c.lines * lineHeight);
    EXPECT_EQ(box->MaxHeight, c.lines * lineHeight);
    EXPECT_EQ(box->MinWidth, Width(c.widest));
    EXPECT_EQ(box->Width, box->MinWidth);
    EXPECT_EQ(box->MaxWidth, 1280);
  }
}

// Turning swaps the two measures and also fixes them: minimum and maximum are equal both ways, so
// the 1280 that an unturned label may grow to does not apply here.
TEST_F(TextLabel, TurnedTextHasAFixedSizeWithWidthAndHeightExchanged) {
  ULONG text = Make("Text", Qv_SetLabel, "Layers");
  EXPECT_EQ(Qv_DoMethod(text, Qv_SetTextRotation, 270), 270u);
  Qv_DoMethod(text, Qv_AskObjectSize);
  const Qv_ObjectBox *box = Box(text);
  EXPECT_EQ(box->MinWidth, lineHeight);
  EXPECT_EQ(box->MaxWidth, lineHeight);
  EXPECT_EQ(box->MinHeight, Width("Layers"));
  EXPECT_EQ(box->MaxHeight, Width("Layers"));
}

// Wrapping lets the text break, so the minimum width is a constant 8 instead of the text's width,
// and the minimum height counts only the lines the label itself has, one here.
TEST_F(TextLabel, WrappedParagraphAsksForItsLinesAndAnyWidth) {
  ULONG text = Make("Text", Qv_SetLabel, "one two three");
  Qv_DoMethod(text, Qv_SetTextMode, Qv_TextWrapped);
  Qv_DoMethod(text, Qv_AskObjectSize);
  const Qv_ObjectBox *box = Box(text);
  EXPECT_EQ(box->MinWidth, 8);
  EXPECT_EQ(box->MinHeight, lineHeight);
  EXPECT_EQ(box->MaxWidth, 1280);
  EXPECT_EQ(box->MaxHeight, 1280);
}

// The text shown is checked through its measured width, so each expected string has to be measured
// in the same font. In the last case "1 " takes 2 of the 15 characters, which leaves room for 13
// digits.
TEST_F(TextLabel, NumbersAreShownThroughTheLabelAsFormat) {
  struct Case {
    const char *label;
    LONG number;
    const char *shown;
  } cases[] = {
      {"Size %ld px", 42, "Size 42 px"},
      {"", 42, "42"},
      {"%d%%", -7, "-7%"},
      {"%05ld", 12, "00012"},
      {"%s and %ld", 3, "%s and 3"},            // only a number conversion is used
      {"%ld %ld", 5, "5 %ld"},                 // and only one
      {"%ld 123456789012345", 1, "1 1234567890123"},  // cut at 15 characters
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ULONG text = Make("Text", Qv_SetLabel, c.label);
    Qv_DoMethod(text, Qv_SetTextNumber, c.number);
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(text, Qv_GetTextNumber)), c.number);
    Qv_DoMethod(text, Qv_AskObjectSize);
    EXPECT_EQ(Box(text)->MinWidth, Width(c.shown));
  }
}

TEST_F(TextLabel, ANewLabelIsMeasuredAgain) {
  ULONG text = Make("Text", Qv_SetLabel, "ab");
  Qv_DoMethod(text, Qv_AskObjectSize);
  EXPECT_EQ(Box(text)->MinWidth, Width("ab"));
  // The first measurement has already filled the box with the width of "ab", so a size kept across
  // the label change would show up here.
  Qv_DoMethod(text, Qv_SetLabel, "a much longer label");
  Qv_DoMethod(text, Qv_AskObjectSize);
  EXPECT_EQ(Box(text)->MinWidth, Width("a much longer label"));
}

TEST_F(TextLabel, DrawingStaysInsideTheBox) {
  struct Case {
    const char *label;
    ULONG mode;
    ULONG rotation;
    LONG extraWidth;  // added to the measured width (negative: too narrow)
  } cases[] = {
      {"Brightness", Qv_TextOpaque, 0, 20},
      {"Left", Qv_TextOpaque | Qv_TextLeft, 0, 30},
      {"Right", Qv_TextOpaque | Qv_TextRight, 0, 30},
      {"two\nlines", Qv_TextOpaque, 0, 10},
      {"a label far too long for its box", Qv_TextOpaque, 0, -120},
      {"words that wrap in a narrow box of text", Qv_TextOpaque | Qv_TextWrapped, 0, 0},
      {"Turned", Qv_TextOpaque, 270, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ULONG text = Make("Text", Qv_SetLabel, c.label);
    Qv_DoMethod(text, Qv_SetTextMode, c.mode);
    Qv_DoMethod(text, Qv_SetTextRotation, c.rotation);
    Qv_DoMethod(text, Qv_AskObjectSize);
    const Qv_ObjectBox *measured = Box(text);
    // Both sizes are copied out before Place, which measures again and then writes over the
    // object's box.
    LONG width = measured->MinWidth + c.extraWidth, height = measured->MinHeight;
    // A wrapped label's minimum is only 8 wide and a line high, too small to show wrapping, so
    // this case gets a box of its own: 80 wide and four lines high.
    if (c.mode & Qv_TextWrapped) width = 80, height = 4 * lineHeight;
    Place(text, 40, 50, width, height);
    // Labels of earlier cases are still in the frame buffer, so the picture to compare with is
    // taken anew just before each drawing.
    const auto before = Pixels();
    Qv_DoMethod(text, Qv_DrawObject);
    const auto change = Compare(before, 40, 50, width, height);
    EXPECT_EQ(change.outside, 0u);
    // An untouched outside alone would also pass if nothing were drawn; the dark pixels show that
    // the text did appear, even in the box 120 too narrow.
    EXPECT_GT(change.dark, 10u);
  }
}

TEST_F(TextLabel, AlignmentPlacesTheLine) {
  // The 60 spare pixels lie after the text when it is left aligned, before it when right aligned,
  // and 30 on each side when centred, so the text starts at 40, 100 or 70.
  const LONG width = Width("Mid") + 60;
  struct Case {
    ULONG mode;
    LONG textX;  // where the text starts
  } cases[] = {
      {Qv_TextOpaque | Qv_TextLeft, 40},
      {Qv_TextOpaque | Qv_TextRight, 40 + 60},
      {Qv_TextOpaque, 40 + 30},
  };
  for (const Case &c : cases) {
    ULONG text = Make("Text", Qv_SetLabel, "Mid");
    Qv_DoMethod(text, Qv_SetTextMode, c.mode);
    Place(text, 40, 50, width, lineHeight + 2);
    // Every case draws over the one before without clearing, so the opaque background has to cover
    // the old text for the side strips to count 0 dark pixels.
    Qv_DoMethod(text, Qv_DrawObject);
    EXPECT_EQ(DarkIn(40, 50, c.textX - 40, lineHeight + 2), 0u);
    // The strip starts one pixel late to allow for the last glyph's edge. For right aligned text
    // its width comes to -1, and DarkIn then counts nothing.
    EXPECT_EQ(DarkIn(c.textX + Width("Mid") + 1, 50, 40 + width - c.textX - Width("Mid") - 1, lineHeight + 2), 0u);
    EXPECT_GT(DarkIn(c.textX, 50, Width("Mid") + 1, lineHeight + 2), 10u);
  }
}

// Selecting and deselecting answer the object when its state changed and 0 when it did not. The
// miss at 200, 200 must leave the label selected, or the hit at 15, 45 would have nothing to
// report.
TEST_F(TextLabel, SelectReportsOnlyChanges) {
  ULONG text = Make("Text", Qv_SetLabel, "pick");
  Place(text, 10, 40, 60, 20);
  EXPECT_EQ(Qv_DoMethod(text, Qv_SelectObject), text);
  EXPECT_EQ(Qv_DoMethod(text, Qv_SelectObject), 0u);
  EXPECT_EQ(Qv_DoMethod(text, Qv_DeselectObjectAt, 200, 200), 0u);  // outside
  EXPECT_EQ(Qv_DoMethod(text, Qv_DeselectObjectAt, 15, 45), text);
  EXPECT_EQ(Qv_DoMethod(text, Qv_DeselectObject), 0u);
}

TEST_F(TextLabel, NothingIsDrawnWithoutABoxOrAtTheTopEdge) {
  ULONG text = Make("Text", Qv_SetLabel, "hidden");
  Place(text, 10, 0, 60, 20);
  const auto before = Pixels();
  Qv_DoMethod(text, Qv_DrawObject);
  // An empty rectangle has no inside, so a change anywhere in the window counts as outside.
  EXPECT_EQ(Compare(before, 0, 0, 0, 0).outside, 0u);
}

TEST_F(TextLabel, TheBuildersLabelTokensMakeTheirForms) {
  ULONG plain = 0, free = 0, turned = 0, multi = 0, value = 0;
  ULONG group = Qv_CreateObjects(0, Qv_TokenVGroup,
      Qv_TokenLabel, "Plain", Qv_TokenStoreHandle, &plain,
      Qv_TokenFreeLabel, "Free", Qv_TokenStoreHandle, &free,
      Qv_TokenRotatedLabel, "Up", Qv_TokenStoreHandle, &turned,
      Qv_TokenMultiLineLabel, "one\ntwo\nthree", Qv_TokenStoreHandle, &multi,
      Qv_TokenTextValue, 7, Qv_TokenStoreHandle, &value,
    Qv_TokenEnd, 0);
  ASSERT_NE(group, 0u);
  // The builder made this group, not Make, so it is listed by hand for TearDown to dispose, and
  // the labels get their drawing context in the loop below.
  objects.push_back(group);
  for (ULONG text : {plain, free, turned, multi, value}) {
    ASSERT_EQ(Qv_GetObjectClassID(text), Qv_TextClassID);
    Qv_DoMethod(text, Qv_SetDrawInfo, &di);
  }
  EXPECT_EQ(Box(free)->Weight, 0);
  EXPECT_EQ(Qv_DoMethod(turned, Qv_GetTextRotation), 270u);
  EXPECT_EQ(Qv_DoMethod(multi, Qv_GetTextMode), Qv_TextWrapped);
  Qv_DoMethod(multi, Qv_AskObjectSize);
  // Wrapped mode still honours the label's own newlines: three lines are the least height.
  EXPECT_EQ(Box(multi)->MinHeight, 3 * lineHeight);
  Qv_DoMethod(value, Qv_AskObjectSize);
  EXPECT_EQ(Box(value)->MinWidth, Width("7"));
  Qv_DoMethod(turned, Qv_AskObjectSize);
  EXPECT_EQ(Box(turned)->MinHeight, Width("Up"));
}

// A button with its label alone, and a framed group whose title is wider
// than its members, keep the text as far from the frame as the members
// would be: the text never runs into the bevel.
TEST_F(TextLabel, ALabelAloneKeepsClearOfItsFrame) {
  const LONG frame = LONG(di.frameWidth);
  const ULONG button = Make("Button", Qv_SetLabel, "Cancel");
  Qv_DoMethod(button, Qv_AskObjectSize);
  // With a frame width of 2 this asks for at least 8 pixels beyond the text, 4 on each side if
  // shared evenly.
  EXPECT_GE(Box(button)->MinWidth, Width("Cancel") + 4 * frame);
  const ULONG titled = Make("Group", Qv_SetGroupFrame, 1, Qv_SetLabel, "Transparency Gradient");
  // The only member is 10 wide, far narrower than the title, so the title decides the group's
  // minimum width.
  Qv_DoMethod(titled, Qv_AddTail, Qv_CreateObject("Space", Qv_SetObjectWidth, 10, Qv_SetObjectHeight, 10));
  // Make handed over the drawing context while the group was still empty; it is set again now that
  // the group has its member, before measuring.
  Qv_DoMethod(titled, Qv_SetDrawInfo, &di);
  Qv_DoMethod(titled, Qv_AskObjectSize);
  EXPECT_GE(Box(titled)->MinWidth, Width("Transparency Gradient") + 4 * frame);
}

}  // namespace
