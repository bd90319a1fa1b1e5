// The picture the whole-program scenarios open: 80 x 60, four colours of
// 40 x 30 (tests/data/x11program/fixture.png).
#pragma once

#include <cstdint>

namespace scenario::quadrants {

inline constexpr const char *kFixture = "x11program/fixture.png";
inline constexpr int kW = 80, kH = 60;
inline constexpr uint32_t kQuadrant[4] = {0xC82828, 0x28A03C, 0x1E3CC8, 0xE6E6E6};

inline uint32_t FixturePixel(int x, int y) { return kQuadrant[(y >= kH / 2) * 2 + (x >= kW / 2)]; }

}  // namespace scenario::quadrants
