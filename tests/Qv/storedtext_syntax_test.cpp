// The lexical layer of stored-object text: stripping, splitting, quoting
// and the number formats.
#include "Qv/StoredTextSyntax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace qv::storedtext;

namespace {

// Strip edits the text where it lies, so the helper gives it a writable copy with a zero byte
// added. The size passed on leaves that zero out, which means Strip has to work from the size and
// not from the terminator.
std::string Stripped(std::string text, SyntaxError *error = nullptr) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  StripResult result = Strip(buffer.data(), text.size());
  if (error) *error = result.error;
  // This holds only if Strip puts a zero byte exactly at the new length, so each caller of the
  // helper checks the termination as well.
  EXPECT_EQ(std::strlen(buffer.data()), result.length);
  return std::string(buffer.data(), result.length);
}

// Runs both lexical steps in their fixed order: comments and TABs have to be gone before commas
// and line ends are looked for. The pieces are C strings, copied into std::string here because the
// local buffer ends with the function.
std::vector<std::string> Fields(std::string text, SyntaxError *error = nullptr) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  StripResult stripped = Strip(buffer.data(), text.size());
  SyntaxError splitError = SyntaxError::None;
  std::vector<std::string> out;
  for (char *field : SplitFields(buffer.data(), stripped.length, &splitError)) out.emplace_back(field);
  // An error from stripping hides one from splitting, so a caller sees the earliest failure.
  if (error) *error = stripped.error != SyntaxError::None ? stripped.error : splitError;
  return out;
}

}  // namespace

// Each input must come out as given and without an error. In "a  \tb" the TAB takes one of the two
// blanks with it, which leaves "a b". In the nested comment the first close only ends the inner
// level, so " still outer " is dropped too.
TEST(StoredTextStrip, PlainFormRules) {
  struct Case {
    const char *in;
    const char *out;
  } cases[] = {
      {"Text\r\n{\r\n}\r\n", "Text\n{\n}\n"},              // carriage returns dropped
      {"\tQv_SetObjectName,\t\t\tA,\n", "Qv_SetObjectName,A,\n"},  // TABs dropped
      {"a \tb", "ab"},                                    // a blank before a TAB goes too
      {"a  \tb", "a b"},                                  // only the one directly before it
      {"a\\nb", "a\nb"},                                  // backslash-n is a line end
      {"Text // a comment, with a comma\n{", "Text \n{"},
      {"/* outer /* inner */ still outer */Window", "Window"},  // comments nest
      {"url,http://host/x,\nnext", "url,http:\nnext"},    // a raw "//" starts a comment
      {"a*/b", "a*/b"},                                   // a lone close is text
  };
  for (const Case &c : cases) {
    SyntaxError error = SyntaxError::None;
    EXPECT_EQ(Stripped(c.in, &error), c.out) << c.in;
    EXPECT_EQ(error, SyntaxError::None) << c.in;
  }
}

TEST(StoredTextStrip, QuotedRunsKeepCommentMarksAndEscapes) {
  EXPECT_EQ(Stripped("v,\"http://host/*x*/\",\n"), "v,\"http://host/*x*/\",\n");
  // backslash-n still becomes a line end inside quotes (multi-line labels);
  // an escaped backslash stays a pair so that "\\n" is not a line end.
  EXPECT_EQ(Stripped("\"a\\nb\""), "\"a\nb\"");
  // The input holds two backslashes and an n. They are read as a pair from the left, so the second
  // backslash is already used up when the n comes and no line end arises.
  EXPECT_EQ(Stripped("\"a\\\\nb\""), "\"a\\\\nb\"");
  // A doubled quote keeps the run open for the comment rules as well.
  EXPECT_EQ(Stripped("\"say \"\"//hi\"\"\"//gone"), "\"say \"\"//hi\"\"\"");
}

// Text that ends inside a comment or a quoted run yields an error code, so a cut-off file can be
// told from a complete one.
TEST(StoredTextStrip, TruncationIsReported) {
  SyntaxError error = SyntaxError::None;
  Stripped("Window\n{\n/* never closed", &error);
  EXPECT_EQ(error, SyntaxError::UnterminatedComment);
  // Two opens and one close leave the depth at 1 when the text ends, which is still an open
  // comment.
  Stripped("/* /* */ only one closed", &error);
  EXPECT_EQ(error, SyntaxError::UnterminatedComment);
  Stripped("Qv_SetObjectName,\"cut", &error);
  EXPECT_EQ(error, SyntaxError::UnterminatedQuote);
}

// Two things end the input, whichever comes first: the size given or a zero byte.
TEST(StoredTextStrip, StopsAtTheGivenSizeAndAtAZeroByte) {
  char text[] = "abc\0def";
  // The array has 8 bytes with its terminator, so 7 are offered, yet the zero after "abc" ends the
  // work at length 3.
  StripResult result = Strip(text, sizeof text - 1);
  EXPECT_EQ(result.length, 3u);
  char cut[] = "ab/";  // a "/" at the very end must not read past the size
  result = Strip(cut, 3);
  EXPECT_STREQ(cut, "ab/");
}

// Splitting keeps the quotes on a field, since taking them off is left to UnquoteInPlace.
TEST(StoredTextSplit, CommasAndLineEndsSeparateOutsideQuotes) {
  // Five fields: the name, the quoted text with its comma and line end intact, an empty one
  // between the comma and the line end, "x", and an empty one after the last comma.
  std::vector<std::string> expected = {"Qv_Text", "\"a, b\nc\"", "", "x", ""};
  EXPECT_EQ(Fields("Qv_Text,\"a, b\\nc\",\nx,"), expected);
  SyntaxError error = SyntaxError::None;
  Fields("a,\"b", &error);
  EXPECT_EQ(error, SyntaxError::UnterminatedQuote);
}

// The full round trip: QuoteValue writes, Fields strips and splits, UnquoteInPlace restores. The
// values are those the lexical rules would otherwise change, such as a TAB or carriage return that
// would be dropped, or the backslash-n in "C:\\dir\\new" that would become a line end.
TEST(StoredTextQuoting, ValuesReadBackTheSame) {
  const char *values[] = {
      "plain",   "",        "a, b",          "two\nlines", "http://example.org/x", "/* not a comment */",
      "say \"hi\"", "C:\\dir\\new", "tab\there",  "{",          "}",                    "\\n literally",
      "cr\rhere", " leading and trailing ",
  };
  for (const char *value : values) {
    std::string line = std::string("Qv_SetObjectName,\t\t\t") + QuoteValue(value) + ",\n";
    std::vector<std::string> fields = Fields(line);
    // Fatal, because the lines below index fields 1 and 2.
    ASSERT_GE(fields.size(), 3u) << value;
    // Unquoting shortens the text in place, so it needs a writable, terminated copy of the field.
    std::vector<char> field(fields[1].begin(), fields[1].end());
    field.push_back('\0');
    EXPECT_STREQ(UnquoteInPlace(field.data()), value);
    // If "a, b" were written without quotes, it would split at its comma and " b" would land here.
    EXPECT_EQ(fields[2], "") << value;  // the trailing field stays where it belongs
  }
}

// Plain text is written as it is, blanks and a lone brace included. A comma forces quotes, and an
// inner quote is doubled: q"q becomes "q""q".
TEST(StoredTextQuoting, OnlyValuesThatNeedItAreQuoted) {
  EXPECT_EQ(QuoteValue("Vellichrome Prefs 2"), "Vellichrome Prefs 2");
  EXPECT_EQ(QuoteValue("}"), "}");
  EXPECT_EQ(QuoteValue("a,b"), "\"a,b\"");
  EXPECT_EQ(QuoteValue("q\"q"), "\"q\"\"q\"");
}

// The prefix picks the base: "0x10" is 16 and "010" is octal 8. Text without a number gives 0.
// "4294967295" still fits 32 bits and keeps its bit pattern, hence -1, while "99999999999" does
// not fit and is held at the largest LONG.
TEST(StoredTextNumbers, DecimalFieldsReadInBaseZero) {
  struct Case {
    const char *text;
    LONG value;
  } cases[] = {
      {"42", 42},           {"-7", -7},          {"0x10", 16},        {"010", 8},
      {"junk", 0},          {"", 0},             {" 12", 12},         {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN}, {"4294967295", -1},  {"0xFFB6AA", 0xFFB6AA}, {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
  };
  for (const Case &c : cases) {
    IPTR word = ParseDecimalWord(c.text);
    EXPECT_EQ(Qv_WordToLONG(word), c.value) << c.text;
    // The whole word is compared, not just its low 32 bits: where IPTR is wider than LONG, -7 must
    // fill the upper bits with ones.
    EXPECT_EQ(word, static_cast<IPTR>(static_cast<SIPTR>(c.value))) << c.text;  // sign-extended
  }
}

// Hex fields work with or without "0x". Nine digits exceed 32 bits and are held at 0xFFFFFFFF
// instead of losing the top digit. Floats are compared as bit patterns, and one too large for the
// type becomes infinity.
TEST(StoredTextNumbers, HexAndFloatFields) {
  EXPECT_EQ(ParseHexWord("ff"), 255u);
  EXPECT_EQ(ParseHexWord("0xFF"), 255u);
  EXPECT_EQ(ParseHexWord("ffffffff"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseHexWord("123456789"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseHexWord("zz"), 0u);
  EXPECT_EQ(ParseFloatWord("0.500000"), Qv_FloatToULONG(0.5f));
  EXPECT_EQ(ParseFloatWord("-1.25"), Qv_FloatToULONG(-1.25f));
  EXPECT_EQ(ParseFloatWord("nonsense"), Qv_FloatToULONG(0.0f));
  EXPECT_EQ(ParseFloatWord("1e60"), Qv_FloatToULONG(HUGE_VALF));
}

// Both formatters look at the low 32 bits only. So 0xFFFFFFFF prints as "-1" even when it was not
// sign-extended, and an all-ones word prints as eight hex digits.
TEST(StoredTextNumbers, WrittenFormsReadBack) {
  EXPECT_EQ(FormatDecimal(static_cast<IPTR>(-5)), "-5");
  EXPECT_EQ(FormatDecimal(0xFFFFFFFFu), "-1");
  EXPECT_EQ(FormatHex(255), "ff");
  EXPECT_EQ(FormatHex(static_cast<IPTR>(-1)), "ffffffff");
  EXPECT_EQ(FormatFloat(Qv_FloatToULONG(0.5f)), "0.500000");
  EXPECT_EQ(FormatFloat(Qv_FloatToULONG(-2.0f)), "-2.000000");
  // Six decimals are not enough for all of these: 1.0e-7f would print as 0.000000 and read back as
  // zero. Each value must return with the very same bits.
  const float values[] = {0.5f, 0.1f, 1.0e-7f, 3.0e38f, -123.456f, 2.2f / 3.0f};
  for (float v : values) {
    std::string text = FormatFloat(Qv_FloatToULONG(v));
    EXPECT_EQ(ParseFloatWord(text.c_str()), Qv_FloatToULONG(v)) << text;
  }
}

// Letters, digits and underscores pass. An empty name, path parts, a dot, a blank or a brace make
// the name fail.
TEST(StoredTextFormats, ClassNamesMustBePlainIdentifiers) {
  EXPECT_TRUE(IsPlainIdentifier("NumericEdit_2"));
  for (const char *bad : {"", "../Evil", "Lib.so", "A B", "Group{", "/tmp/x"}) EXPECT_FALSE(IsPlainIdentifier(bad)) << bad;
}
