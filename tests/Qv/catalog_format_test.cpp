// The catalog file layout, byte step and source format, as the writer
// produces them.
#include "Qv/CatalogFormat.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Checks the catalog format from three sides: the byte step that encodes stored text, the file
// that the writer lays out, and the parser that turns source text into a string list. The step
// tests encode and decode in place and compare sums. The writer tests read the plain header and
// tables at fixed offsets, low byte first, then decode the rest. The parser tests compare whole
// vectors, where an entry's number is its index.
ULONG U16At(const std::vector<UBYTE> &bytes, size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

// The top byte is widened before its shift, because a value of 0x80 or more moved up 24 bits would
// not fit a signed int. The caller must ensure that at + 3 is inside the vector.
ULONG U32At(const std::vector<UBYTE> &bytes, size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (ULONG(bytes[at + 3]) << 24);
}

}  // namespace

TEST(CatalogStep, IsABijectionThatHidesText) {
  std::set<UBYTE> stored;
  int unchanged = 0;
  for (int plain = 0; plain < 256; ++plain) {
    UBYTE s = Qv_CatalogEncodeByte(static_cast<UBYTE>(plain));
    stored.insert(s);
    if (s == plain) ++unchanged;
    EXPECT_EQ(Qv_CatalogDecodeByte(s), plain) << plain;
  }
  // 256 distinct results for 256 inputs prove that no two plain bytes share a stored byte, so
  // decoding is unambiguous.
  EXPECT_EQ(stored.size(), 256u);
  EXPECT_LT(unchanged, 8);
}

TEST(CatalogStep, DecodeSumsAndBlanksCarriageReturns) {
  std::string plain = "A\rb\n";
  std::vector<UBYTE> bytes(plain.begin(), plain.end());
  UWORD encodedSum = Qv_CatalogEncode(bytes.data(), bytes.size());
  EXPECT_NE(std::string(bytes.begin(), bytes.end()), plain);
  UWORD decodedSum = Qv_CatalogDecode(bytes.data(), bytes.size());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "A b\n");
  EXPECT_EQ(decodedSum, 'A' + ' ' + 'b' + '\n');
  // Both directions count the carriage return as a blank, 65 + 32 + 98 + 10 = 205, so a checksum
  // taken while encoding matches the one taken while decoding.
  EXPECT_EQ(encodedSum, decodedSum);

  // The sum wraps at 16 bits: 300 bytes of 0xFF add up to 76500.
  std::vector<UBYTE> many(300, 0xFF);
  Qv_CatalogEncode(many.data(), many.size());
  // 76500 - 65536 leaves 10964.
  EXPECT_EQ(Qv_CatalogDecode(many.data(), many.size()), 76500 % 65536);
}

TEST(CatalogWriter, LaysOutHeaderTablesAreaAndBlocks) {
  Qv_CatalogContents contents;
  contents.strings = {"Hi", ""};
  contents.blocks = {{1, 2, 3}, {}};
  std::vector<UBYTE> file;
  ASSERT_TRUE(Qv_BuildCatalogFile("x.etf", "id", contents, file, nullptr));

  // "x.etf" "id", then checksum, counts and area size.
  ASSERT_EQ(std::string(file.begin(), file.begin() + 7), "x.etfid");
  // The sum covers the plain bytes of strings and blocks, 72 + 105 + 6 = 183; the terminators add
  // nothing.
  const ULONG expectedSum = 'H' + 'i' + 1 + 2 + 3;
  EXPECT_EQ(U16At(file, 7), expectedSum);
  EXPECT_EQ(U16At(file, 9), 2u);
  EXPECT_EQ(U16At(file, 11), 2u);
  EXPECT_EQ(U32At(file, 13), 4u);  // "Hi\0" and "\0"
  // String offsets count from the start of the area, so the second string is at 3, just past "Hi"
  // and its terminator.
  EXPECT_EQ(U32At(file, 17), 0u);
  EXPECT_EQ(U32At(file, 21), 3u);
  // Three block offsets (count + 1), then the 4-byte area at 37.
  const size_t area = 17 + 2 * 4 + 3 * 4;
  // Block offsets count from the start of the file: 37 + 4 = 41. The extra last offset marks the
  // end, so a block's length is the next offset minus its own, 44 - 41 = 3 and 44 - 44 = 0.
  EXPECT_EQ(U32At(file, 25), area + 4);
  EXPECT_EQ(U32At(file, 29), area + 7);
  EXPECT_EQ(U32At(file, 33), area + 7);
  ASSERT_EQ(file.size(), area + 7);
  std::vector<UBYTE> tail(file.begin() + area, file.end());
  Qv_CatalogDecode(tail.data(), tail.size());
  EXPECT_EQ(tail, (std::vector<UBYTE>{'H', 'i', 0, 0, 1, 2, 3}));
}

TEST(CatalogWriter, EmptyCatalogHasNoTablesAndZeroChecksum) {
  std::vector<UBYTE> file;
  ASSERT_TRUE(Qv_BuildCatalogFile("e.etf", nullptr, Qv_CatalogContents(), file, nullptr));
  // Five name bytes and ten zero bytes for checksum, two counts and area size; a null id adds
  // nothing, and without blocks even the closing offset is left out.
  std::vector<UBYTE> expected = {'e', '.', 'e', 't', 'f', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(file, expected);
}

TEST(CatalogWriter, RefusesWhatTheFileCannotHold) {
  std::vector<UBYTE> file;
  std::string error;
  Qv_CatalogContents zero;
  // The explicit length keeps the inner zero byte, which would end the string early in a
  // zero-terminated area.
  zero.strings = {std::string("a\0b", 3)};
  EXPECT_FALSE(Qv_BuildCatalogFile("z.etf", "", zero, file, &error));
  EXPECT_FALSE(error.empty());

  Qv_CatalogContents tooMany;
  tooMany.strings.resize(QvCATALOG_MAX_ENTRIES + 1);
  EXPECT_FALSE(Qv_BuildCatalogFile("z.etf", "", tooMany, file, &error));
}

TEST(CatalogSource, ParsesEntriesCommentsAndEscapes) {
  const std::string source =
      "# comment\n"
      "\n"
      "  # indented comment\n"
      "3\tThree\\tTabbed\\nNext \\\\ end\r\n"
      "0\tZero\n"
      "5\n"
      "6\t\n"
      "1\t  spaces kept  \n";
  std::vector<std::string> strings;
  std::string error;
  ASSERT_TRUE(Qv_ParseCatalogSource(source, strings, &error)) << error;
  // The highest number, 6, gives seven entries; the unused numbers 2 and 4 become empty strings,
  // just like 5 without a tab and 6 without text.
  std::vector<std::string> expected = {"Zero", "  spaces kept  ", "", "Three\tTabbed\nNext \\ end", "", "", ""};
  EXPECT_EQ(strings, expected);
}

TEST(CatalogSource, ReadsTheNamesEntriesGiveThemselves) {
  const std::string source =
      "2 NothingToPaste\tThe clipboard holds no picture.\n"
      "0\tZero\n"
      "1 Blank\t\n";
  std::vector<std::string> strings, names;
  std::string error;
  ASSERT_TRUE(Qv_ParseCatalogSource(source, strings, &error, &names)) << error;
  EXPECT_EQ(strings, (std::vector<std::string>{"Zero", "", "The clipboard holds no picture."}));
  // Names are indexed like the strings, with an empty one where an entry gives none.
  EXPECT_EQ(names, (std::vector<std::string>{"", "Blank", "NothingToPaste"}));
}

TEST(CatalogSource, ReportsBadLinesWithTheirNumber) {
  struct Case {
    const char *source;
    const char *where;
  };
  const Case cases[] = {
      {"0\tA\n0\tB\n", "line 2"},            // the same number twice
      {"0\tA\n\tB\n", "line 2"},             // no number
      {"7 text\n", "line 1"},                // a blank instead of the tab
      {"7 9th\ttext\n", "line 1"},           // a name starts with a letter
      {"7 Two words\ttext\n", "line 1"},     // a name is one word
      {"x\ttext\n", "line 1"},               // not a number
      {"1\tbad \\q escape\n", "line 1"},     // unknown escape
      {"1\tends in \\\n", "line 1"},         // lone backslash
      {"# ok\n70000\ttoo far\n", "line 2"},  // past the 16-bit count
  };
  for (const Case &c : cases) {
    std::vector<std::string> strings;
    std::string error;
    EXPECT_FALSE(Qv_ParseCatalogSource(c.source, strings, &error)) << c.source;
    EXPECT_EQ(error.rfind(c.where, 0), 0u) << c.source << " -> " << error;
  }
}
