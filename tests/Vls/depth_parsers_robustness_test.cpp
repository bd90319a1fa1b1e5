// The two small file parsers of the image core (gamma tables, IFF palettes)
// fed cut and mutated copies of good input: every one must end cleanly, and
// what they report must stay within their bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Vls/lib/convert/depth.h"
#include "Vls/lib/display/display.h"

namespace {

// Good gamma text and a good palette file are damaged in thousands of ways and parsed, and only
// refusals and bounds are checked, not exact values. Fixed seeds make each run the same, but one
// generator serves a whole loop, so a case depends on those before it and cannot be replayed from
// its index alone.
struct Random {
  ULONG s;
  ULONG Next() { return s = s * 1664525u + 1013904223u; }
  // The low bits of such a generator repeat after short periods, so eight are dropped. n must not
  // be zero.
  ULONG Below(ULONG n) { return (Next() >> 8) % n; }
};

// The good bytes must not be empty, because the edits below pick a position modulo the size.
std::vector<UBYTE> Mutate(const std::vector<UBYTE> &good, Random &rng) {
  std::vector<UBYTE> b = good;
  switch (rng.Below(4)) {
    case 0: b.resize(rng.Below(ULONG(b.size()) + 1)); break;  // cut short
    case 1:
      for (ULONG n = rng.Below(8) + 1; n; --n) b[rng.Below(ULONG(b.size()))] = UBYTE(rng.Next() >> 24);
      break;
    case 2: b.insert(b.begin() + rng.Below(ULONG(b.size())), UBYTE(rng.Next() >> 24)); break;
    default:
      for (ULONG n = rng.Below(4) + 1; n; --n) b[rng.Below(ULONG(b.size()))] ^= 0x80;
  }
  return b;
}

TEST(ParserRobustness, GammaTablesFromDamagedText) {
  std::string text;
  for (int j = 0; j < 40; ++j) text += std::to_string(j / 39.0) + " 0.5 " + std::to_string(1.0 - j / 39.0) + "\n";
  const std::vector<UBYTE> good(text.begin(), text.end());
  Random rng{7};
  std::vector<UBYTE> r(QV_DISPLAY_LUT_ENTRIES), g(QV_DISPLAY_LUT_ENTRIES), b(QV_DISPLAY_LUT_ENTRIES);
  for (int i = 0; i < 3000; ++i) {
    std::vector<UBYTE> bytes = Mutate(good, rng);
    // The marker 9 is laid down again for each case, so that a refused text can be told from one
    // that wrote something.
    std::fill(r.begin(), r.end(), 9);
    BOOL ok = Qv__ParseGammaLUT(reinterpret_cast<const char *>(bytes.data()), ULONG(bytes.size()),
                                r.data(), g.data(), b.data());
    if (ok) {
      EXPECT_EQ(r[4096], 255);  // the top is always white
    } else {
      EXPECT_EQ(r[0], 9);  // refused: nothing written
    }
  }
}

TEST(ParserRobustness, PalettesFromDamagedFiles) {
  std::vector<UBYTE> good = {'F', 'O', 'R', 'M', 0, 0, 0, 60, 'I', 'L', 'B', 'M'};
  auto chunk = [&](const char *id, std::vector<UBYTE> body) {
    good.insert(good.end(), id, id + 4);
    ULONG n = ULONG(body.size());
    for (int s = 24; s >= 0; s -= 8) good.push_back(UBYTE(n >> s));
    good.insert(good.end(), body.begin(), body.end());
    if (n & 1) good.push_back(0);
  };
  std::vector<UBYTE> bmhd(20, 0);
  bmhd[8] = 3;
  chunk("BMHD", bmhd);
  chunk("ANNO", {1, 2, 3});
  // Eight colours of three bytes, as many as the three planes above allow.
  std::vector<UBYTE> cmap(24);
  for (size_t i = 0; i < cmap.size(); ++i) cmap[i] = UBYTE(i * 9);
  chunk("CMAP", cmap);
  Random rng{11};
  for (int i = 0; i < 3000; ++i) {
    std::vector<UBYTE> bytes = Mutate(good, rng);
    std::vector<ULONG> palette(QV_PALETTE_MAX_COLOURS + 1, 0xDEADBEEF);
    LONG n = Qv__ParsePalette(bytes.data(), ULONG(bytes.size()), palette.data());
    ASSERT_GE(n, 0);
    ASSERT_LE(n, LONG(QV_PALETTE_MAX_COLOURS));
    EXPECT_EQ(palette[QV_PALETTE_MAX_COLOURS], 0xDEADBEEF);  // never beyond the array
  }
}

}  // namespace
