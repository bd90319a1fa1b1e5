/*
 * Checks the sizes of the word types and how Qv_Words turns arguments of mixed types into
 * pointer-sized words, which the other helpers then read back as integers, pointers or floats.
 */
#include "host/exec/types.h"

#include <gtest/gtest.h>

#include <climits>

TEST(WordTypes, KeepTheirWidths) {
  EXPECT_EQ(sizeof(ULONG), 4u);
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(UWORD), 2u);
  EXPECT_EQ(sizeof(WORD), 2u);
  EXPECT_EQ(sizeof(UBYTE), 1u);
  EXPECT_EQ(sizeof(IPTR), sizeof(void *));
  // Ties the tests to 64-bit hosts; the sign-extension checks below need an upper half in the
  // word.
  EXPECT_EQ(sizeof(IPTR), 8u);
}

TEST(WordTypes, ArgumentsBecomeWords) {
  int local = 0;
  auto words = Qv_Words(-1, 7u, &local, nullptr, (UWORD)0xFFFF, true);
  ASSERT_EQ(words.size(), 6u);
  EXPECT_EQ(words[0], ~IPTR(0));  // signed values are sign-extended
  EXPECT_EQ(Qv_Low32(words[0]), 0xFFFFFFFFu);
  EXPECT_EQ(Qv_WordToLONG(words[0]), -1);
  EXPECT_EQ(words[1], 7u);
  EXPECT_EQ(Qv_WordToPtr<int>(words[2]), &local);
  EXPECT_EQ(words[3], 0u);
  // Unsigned, so widened with zeros: 0xFFFF keeps its value, while the signed -1 filled the whole
  // word.
  EXPECT_EQ(words[4], 0xFFFFu);
  EXPECT_EQ(words[5], 1u);
}

TEST(WordTypes, SentinelsCompareTheirLow32Bits) {
  // Bit 31 is set, so the LONG is negative and widens to 0xFFFFFFFFBEEFDEAD.
  LONG sentinel = static_cast<LONG>(0xBEEFDEAD);
  IPTR word = Qv_Words(sentinel)[0];
  EXPECT_NE(word, IPTR(0xBEEFDEAD));  // sign-extended in 64 bits
  EXPECT_EQ(Qv_Low32(word), 0xBEEFDEADu);
}

TEST(WordTypes, FloatsTravelAsTheirBits) {
  // 1.0f has sign 0, fraction 0 and biased exponent 127, and 127 << 23 is 0x3F800000.
  EXPECT_EQ(Qv_FloatToULONG(1.0f), 0x3F800000u);
  EXPECT_EQ(Qv_ULONGToFloat(0xC0490FDBu), -3.14159274f);
  // Only the low 32 bits of the word are read.
  EXPECT_EQ(Qv_ULONGToFloat(0xFFFFFFFF3F800000ull), 1.0f);
}
