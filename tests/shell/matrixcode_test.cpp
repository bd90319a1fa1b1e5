// The matrix code generator: the text of its terms and scaling, and a 5 x 5
// routine it writes, compiled here with the system's C compiler, giving the
// rows a plain convolution gives (edges clamped).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/matrixcode.h"

// Checks the generator in two ways: by searching the C text it writes for expected terms, and by
// compiling a whole routine, loading it and comparing its output with a convolution worked out
// here pixel by pixel. Both start from a small matrix type that supplies the row pointers the
// generator takes. The second way needs a "cc" on the path and a writable /tmp.
extern char **environ;

namespace {

// The row pointers lead into the values, so these must not grow after construction. Pass a Matrix
// by reference: the rows of a copy would still point into the first one's values.
struct Matrix {
  LONG w, h;
  std::vector<LONG> values;
  std::vector<const LONG *> rows;
  Matrix(LONG width, LONG height, std::vector<LONG> v) : w(width), h(height), values(std::move(v)) {
    for (LONG i = 0; i < h; ++i) rows.push_back(values.data() + i * w);
  }
};

// An edge of 2 asks for the whole routine; -1, 0 and 1 ask for the inner code alone, where 0 is
// the middle part that indexes without clamping.
std::string Generated(const Matrix &m, WORD divisor, LONG edge = 2) {
  char *text = nullptr;
  size_t size = 0;
  std::FILE *out = open_memstream(&text, &size);
  if (edge == 2) EXPECT_TRUE(Qv_GenerateMatrixCode(out, "Test", m.w, m.h, divisor, m.rows.data()));
  else EXPECT_TRUE(Qv_GenerateInnerMatrixCode(out, m.w, m.h, divisor, m.rows.data(), edge));
  // The memory stream's text and size are only sure to be up to date once it is flushed or closed,
  // so closing comes before the copy. The buffer is then ours to free.
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

TEST(MatrixCode, TermsAndScalingAreWrittenAsTheMatrixSays) {
  const Matrix ones(3, 3, std::vector<LONG>(9, 1));
  const std::string box = Generated(ones, 0);
  // 65536 / 9 is 7281 in whole numbers. The cut-off reciprocal can land one low: a sum of 900
  // gives 99, not 100.
  EXPECT_TRUE(Has(box, "v=(v*7281)>>16;")) << "divisor 0 becomes the sum, 9";
  // A matrix 3 wide reaches one column to each side, so the middle part leaves out the first and
  // last columns of the image.
  EXPECT_TRUE(Has(box, "safex1=max(1,x1),safex2=min(x2,max_x-1)"));
  for (LONG edge : {-1, 0, 1}) EXPECT_TRUE(Has(Generated(ones, 9, edge), "v+=Line[x] * 1;\t")) << edge;
  EXPECT_TRUE(Has(Generated(ones, 9, 0), "v+=Line[x-1] * 1;\t"));
  EXPECT_TRUE(Has(Generated(ones, 9, -1), "v+=Line[min(max(x+1,0),max_x)] * 1;\t"));

  const Matrix signs(3, 1, {-1, 0, -2});
  const std::string middle = Generated(signs, 1, 0);
  EXPECT_TRUE(Has(middle, "v-=Line[x-1];\t"));
  EXPECT_TRUE(Has(middle, "v+=Line[x+1] * -2;\t"));
  EXPECT_FALSE(Has(middle, "Line[x] ")) << "a zero coefficient writes no term";
  EXPECT_FALSE(Has(middle, ">>16")) << "divisor 1 scales nothing";

  // Here the coefficients add up to 0, which cannot serve as a divisor, so the result must stay
  // unscaled.
  const Matrix zeroSum(3, 1, {-1, 2, -1});
  EXPECT_FALSE(Has(Generated(zeroSum, 0), ">>16"));
}

// Compiles the routine as C into a shared object and returns it loaded.
void *CompileRoutine(const std::string &code, const std::string &folder) {
  const std::string source = folder + "/routine.c", library = folder + "/routine.so";
  std::FILE *file = std::fopen(source.c_str(), "w");
  if (!file) return nullptr;
  // The generated text uses these type names and the min and max macros without defining them, so
  // they have to come first in the source.
  std::fputs(
      "typedef unsigned char UBYTE; typedef int ICOORD; typedef int LONG;\n"
      "#define min(a,b) ((a)<(b)?(a):(b))\n#define max(a,b) ((a)>(b)?(a):(b))\n",
      file);
  std::fputs(code.c_str(), file);
  std::fclose(file);
  const char *argv[] = {"cc", "-std=gnu99", "-shared", "-fPIC", "-o", library.c_str(), source.c_str(), nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "cc", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) return nullptr;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return nullptr;
  return dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
}

TEST(MatrixCode, AFiveByFiveRoutineGivesThePlainConvolution) {
  const Matrix m(5, 5, {0, -1, 0, 1, 0,  //
                        -1, 2, -3, 0, 1,   //
                        0, -2, 9, -2, 0,   //
                        1, 0, -3, 2, -1,   //
                        0, 1, 0, -1, 0});
  char folder[] = "/tmp/vc_matrix_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  void *library = CompileRoutine(Generated(m, 3), folder);
  ASSERT_NE(library, nullptr) << dlerror();
  using Routine = void (*)(unsigned char **, unsigned char **, int, int, int, int, int);
  // The name "Test" handed to the generator becomes part of the routine's name.
  auto routine = reinterpret_cast<Routine>(dlsym(library, "Qv__ProcessTestRect"));
  ASSERT_NE(routine, nullptr);

  // The matrix reaches two rows up and down, and only columns are clamped, so the rows run from 2
  // to 9 of 0 to 11 while x covers the full width.
  constexpr int W = 23, H = 12, x1 = 0, x2 = W - 1, y1 = 2, y2 = H - 3;
  std::vector<std::vector<unsigned char>> image(H, std::vector<unsigned char>(W));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) image[y][x] = static_cast<unsigned char>((x * 37 + y * 91 + x * y * 13) % 256);
  std::vector<unsigned char *> data;
  for (auto &row : image) data.push_back(row.data());
  std::vector<std::vector<unsigned char>> got(y2 - y1 + 1, std::vector<unsigned char>(W));
  std::vector<unsigned char *> out;
  for (auto &row : got) out.push_back(row.data());
  routine(out.data(), data.data(), x1, y1, x2, y2, W);

  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      long v = 0;
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) v += m.rows[i][j] * image[y + i - 2][std::clamp(x + j - 2, 0, W - 1)];
      // This repeats the routine's reciprocal, 21845 for a divisor of 3, instead of dividing: a
      // sum of 300 gives 99 here, where 300 / 3 would give 100.
      v = (v * (65536 / 3)) >> 16;
      ASSERT_EQ(got[y - y1][x], std::clamp(v, 0L, 255L)) << x << "," << y;
    }
  dlclose(library);
}

}  // namespace
