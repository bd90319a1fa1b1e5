// Small pixel planes for the tests of the line and plane operations: a
// row-pointer array over a vector, like the planes of an image record.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

template <class T>
struct TestPlane {
  int width = 0, height = 0;
  std::vector<T> pixels;
  std::vector<T *> rows;

  TestPlane() = default;
  TestPlane(int w, int h, std::function<T(int, int)> value = nullptr)
      : width(w), height(h), pixels(size_t(w) * h), rows(h) {
    for (int y = 0; y < h; ++y) {
      rows[y] = pixels.data() + size_t(y) * w;
      for (int x = 0; x < w; ++x) rows[y][x] = value ? value(x, y) : T(0);
    }
  }
  TestPlane(const TestPlane &other) : TestPlane(other.width, other.height) {
    pixels = other.pixels;
  }
  TestPlane &operator=(const TestPlane &other) {
    TestPlane copy(other);
    std::swap(width, copy.width);
    std::swap(height, copy.height);
    pixels.swap(copy.pixels);
    rows.swap(copy.rows);
    return *this;
  }
  T **planes() { return rows.data(); }
  T &at(int x, int y) { return rows[y][x]; }
  const T &at(int x, int y) const { return rows[y][x]; }
};
