// The edit buffer behind text fields: what insertion lets in, the limit in
// characters, caret moves over multi-byte characters and lines.
#include "Qv/EditBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Each test gets a fresh buffer limited to 10 characters. A failed setup is fatal, so the test
// body does not run without a buffer.
class EditBufferTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Qv_InitEditBuffer(&eb, 10)); }
  void TearDown() override { Qv_FreeEditBuffer(&eb); }
  // Built from Length and not from the terminator, so a zero byte inside the text or a wrong
  // length would show up in the comparison.
  std::string Text() const { return std::string(eb.Text, eb.Length); }
  Qv_EditBuffer eb{};
};

// In the malformed case C3 lacks its second byte and is dropped while "(" stays, FF can never
// occur in UTF-8, and E2 82 is a three-byte character cut short by "b". In the limit case ten
// two-byte characters fill the buffer, so "xyz" finds no room although only 20 bytes are used.
TEST_F(EditBufferTest, InsertionFiltersWhatItTakes) {
  struct Case {
    const char *name;
    std::string in;
    bool multiLine;
    std::string out;
  } cases[] = {
      {"plain", "abc", false, "abc"},
      {"newline in one line", "a\nb", false, "a b"},
      {"newline kept in multi-line", "a\nb", true, "a\nb"},
      {"crlf is one line break", "a\r\nb", true, "a\nb"},
      {"control characters dropped", std::string("a\x01\x1b\x7f") + "b", false, "ab"},
      {"tab becomes a blank", "a\tb", false, "a b"},
      {"malformed bytes dropped", "a\xC3(\xFF\xE2\x82" "b", false, "a(b"},
      {"overlong form dropped", "\xC0\xAFz", false, "z"},
      {"limit counts characters", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xyz",
       false, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"four-byte character", "\xF0\x9F\x98\x80!", false, "\xF0\x9F\x98\x80!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A null text empties the buffer, so no case sees what the one before it left.
    Qv_SetEditText(&eb, nullptr);
    // Has to be set before the insertion, which decides by it whether a newline stays or becomes a
    // blank.
    eb.MultiLine = c.multiLine ? TRUE : FALSE;
    Qv_EditInsert(&eb, c.in.data(), static_cast<ULONG>(c.in.size()));
    EXPECT_EQ(Text(), c.out);
    EXPECT_EQ(eb.Caret, eb.Length);
    EXPECT_EQ(eb.Text[eb.Length], 0);
  }
}

// Insertion returns false when nothing could be taken. With a selection, its characters count as
// free room: 10 - 3 + 3 is 10, so just "abc" of "abcdef" goes in and the caret ends at 2 + 3 = 5.
TEST_F(EditBufferTest, AFullTextTakesNothingMoreButAReplacementFits) {
  Qv_SetEditText(&eb, "0123456789");
  EXPECT_FALSE(Qv_EditInsert(&eb, "x", 1));
  EXPECT_EQ(Text(), "0123456789");
  Qv_EditSetCaret(&eb, 2, FALSE);
  // TRUE leaves the other end of the selection at 2 and moves only the caret.
  Qv_EditSetCaret(&eb, 5, TRUE);  // "234" selected
  EXPECT_TRUE(Qv_EditInsert(&eb, "abcdef", 6));
  EXPECT_EQ(Text(), "01abc56789");  // three characters freed, three taken
  EXPECT_EQ(eb.Caret, 5u);
}

// Caret positions are byte offsets: a at 0, the accented letter at 1 and 2, b at 3, the end at 4.
// Moves and deletions in either direction treat bytes 1 and 2 as one unit, so the text stays valid
// UTF-8.
TEST_F(EditBufferTest, CaretMovesOverWholeCharacters) {
  Qv_SetEditText(&eb, "a\xC3\xA9" "b");  // a, e-acute (2 bytes), b
  Qv_EditSetCaret(&eb, 4, FALSE);
  Qv_EditMoveCaret(&eb, Qv_EditMoveLeft, FALSE);
  EXPECT_EQ(eb.Caret, 3u);
  Qv_EditMoveCaret(&eb, Qv_EditMoveLeft, FALSE);
  EXPECT_EQ(eb.Caret, 1u);
  Qv_EditSetCaret(&eb, 2, FALSE);  // inside the character: moved back to its start
  EXPECT_EQ(eb.Caret, 1u);
  EXPECT_TRUE(Qv_EditDeleteForward(&eb));
  EXPECT_EQ(Text(), "ab");
  Qv_SetEditText(&eb, "x\xC3\xA9");
  Qv_EditMoveCaret(&eb, Qv_EditMoveTextEnd, FALSE);
  EXPECT_TRUE(Qv_EditDeleteBackward(&eb));
  EXPECT_EQ(Text(), "x");
}

// The lines start at offsets 0, 5 and 7, and the text ends at 11. A vertical move takes its column
// from the present caret and does not remember an earlier one: column 3 shrinks to 1 on the line
// "x" and stays 1 on the last line.
TEST_F(EditBufferTest, LinesAndVerticalMoves) {
  eb.MultiLine = TRUE;
  // The text has 11 characters, one more than the limit set up by the fixture.
  ASSERT_TRUE(Qv_SetEditMaxChars(&eb, 40));
  Qv_SetEditText(&eb, "abcd\nx\nefgh");
  EXPECT_EQ(Qv_EditLineCount(&eb), 3u);
  EXPECT_EQ(Qv_EditLineStartOf(&eb, 2), 7u);
  Qv_EditSetCaret(&eb, 3, FALSE);  // "abc|d"
  Qv_EditMoveCaret(&eb, Qv_EditMoveDown, FALSE);
  EXPECT_EQ(eb.Caret, 6u);  // end of the short line
  Qv_EditMoveCaret(&eb, Qv_EditMoveDown, FALSE);
  EXPECT_EQ(eb.Caret, 8u);  // column 1 of the last line
  // With no line below, Down goes to the end of the text.
  Qv_EditMoveCaret(&eb, Qv_EditMoveDown, FALSE);
  EXPECT_EQ(eb.Caret, eb.Length);
  // Selects backwards from 11 to 7, so the copy has to work with the caret in front of the other
  // end.
  Qv_EditMoveCaret(&eb, Qv_EditMoveLineStart, TRUE);
  char *selected = Qv_EditCopySelection(&eb);
  ASSERT_NE(selected, nullptr);
  EXPECT_STREQ(selected, "efgh");
  // The copy belongs to the caller and is released with free.
  free(selected);
  Qv_EditMoveCaret(&eb, Qv_EditMoveUp, FALSE);
  EXPECT_EQ(eb.Caret, 5u);
}

// Lowering the limit cuts the text at once, and raising it later does not bring the lost part
// back. The buffer keeps at least 32 bytes even for 3 characters.
TEST_F(EditBufferTest, ALowerLimitCutsTheTextAndKeepsTheCaretInside) {
  Qv_SetEditText(&eb, "abcdefgh");
  EXPECT_TRUE(Qv_SetEditMaxChars(&eb, 3));
  EXPECT_EQ(Text(), "abc");
  EXPECT_LE(eb.Caret, eb.Length);
  EXPECT_GE(eb.Capacity, 32u);
  EXPECT_TRUE(Qv_SetEditMaxChars(&eb, 500));
  EXPECT_EQ(Text(), "abc");
  // Four bytes is the longest UTF-8 character, so 500 characters need up to 2000 bytes, with two
  // more to spare.
  EXPECT_GE(eb.Capacity, 500u * 4 + 2);
}

}  // namespace
