// The matrix code generator (see matrixcode.h).
#include "shell/matrixcode.h"

namespace {

// Sizes are tested before the row pointers, because the loop reads `rows[0]` to `rows[h - 1]`.
bool Usable(std::FILE *stream, LONG w, LONG h, const LONG *const *rows) {
  if (!stream || w <= 0 || h <= 0 || !rows) return false;
  for (LONG i = 0; i < h; ++i)
    if (!rows[i]) return false;
  return true;
}

// The sum of the coefficients, kept in 16 bits as the divisor is.
WORD CoefficientSum(LONG w, LONG h, const LONG *const *rows) {
  WORD sum = 0;
  for (LONG i = 0; i < h; ++i)
    for (LONG j = 0; j < w; ++j) sum = WORD(sum + rows[i][j]);
  return sum;
}

// Opens a `while` block that WriteStore closes, so the two must be called as a pair. `v` is
// cleared for each pixel.
void WriteLoopHead(std::FILE *out, LONG edge) {
  const char *condition = edge < 0 ? "x<safex1" : edge == 0 ? "x<=safex2" : "x<=x2";
  std::fprintf(out, "\t\twhile(%s)\n\t\t{\n", condition);
  std::fputs("\t\t\tv=0;\n", out);
}

// A negative `dy` prints its own minus sign. Rows are not clamped, so for h = 3 the written
// routine reads `Data[y1-1]` to `Data[y2+1]`, and its caller must supply those.
void WriteRowPointer(std::FILE *out, long dy) {
  if (dy < 0) std::fprintf(out, "\t\t\tLine=Data[y%ld];\n", dy);
  else if (dy == 0) std::fputs("\t\t\tLine=Data[y];\n", out);
  else std::fprintf(out, "\t\t\tLine=Data[y+%ld];\n", dy);
}

// One term; the middle loop reads its column directly, the edge loops clamp it.
void WriteTerm(std::FILE *out, long dx, long k, bool clamp) {
  const char *sign = dx > 0 ? "+" : "";
  if (dx == 0) {
    if (k == -1) std::fputs("v-=Line[x];\t", out);
    else std::fprintf(out, "v+=Line[x] * %ld;\t", k);
  } else if (clamp) {
    // With x = 0 and dx = -2 the written code reads column 0.
    if (k == -1) std::fprintf(out, "v-=Line[min(max(x%s%ld,0),max_x)];\t", sign, dx);
    else std::fprintf(out, "v+=Line[min(max(x%s%ld,0),max_x)] * %ld;\t", sign, dx, k);
  } else {
    if (k == -1) std::fprintf(out, "v-=Line[x%s%ld];\t", sign, dx);
    else std::fprintf(out, "v+=Line[x%s%ld] * %ld;\t", sign, dx, k);
  }
}

// Limits the result to 0..255 before storing it, then steps `x`, which the next loop carries on
// from.
void WriteStore(std::FILE *out) {
  std::fputs(
      "\t\t\tif(v<0)\n\t\t\t\t*ModeLine++=0;\n\t\t\telse\n\t\t\t\tif(v<255)\n\t\t\t\t\t*ModeLine++=v;\n"
      "\t\t\t\telse\n\t\t\t\t\t*ModeLine++=255;\n\n",
      out);
  std::fputs("\t\t\tx++;\n", out);
  std::fputs("\t\t}\n\n", out);
}

}  // namespace

ULONG Qv_GenerateInnerMatrixCode(std::FILE *out, LONG w, LONG h, WORD divisor, const LONG *const *rows, LONG edge) {
  if (!Usable(out, w, h, rows)) return 0;
  WriteLoopHead(out, edge);
  for (LONG i = 0; i < h; ++i) {
    WriteRowPointer(out, long(i - h / 2));
    std::fputs("\t\t\t", out);
    // For w = 3 the offsets are -1, 0 and 1; for w = 4 they are -2 to 1.
    for (LONG j = 0; j < w; ++j)
      if (rows[i][j] != 0) WriteTerm(out, long(j - w / 2), long(rows[i][j]), edge != 0);
    std::fputs("\n\n", out);
  }
  // Fixed-point division: divisor 16 gives the factor 4096, so v = 800 becomes 50. A divisor of 0
  // here means no scaling.
  if (divisor != 0 && divisor != 1) std::fprintf(out, "\t\t\tv=(v*%ld)>>16;\n\n", long(65536 / divisor));
  WriteStore(out);
  return 1;
}

ULONG Qv_GenerateMatrixCode(std::FILE *out, CONST_STRPTR name, LONG w, LONG h, WORD divisor,
                            const LONG *const *rows) {
  if (!name || !Usable(out, w, h, rows)) return 0;
  // Coefficients that cancel out leave the divisor 0, and the scaling line is then omitted.
  if (divisor == 0) divisor = CoefficientSum(w, h, rows);
  std::fprintf(out,
               "void Qv__Process%sRect(UBYTE **ModeData,UBYTE **Data,ICOORD x1,ICOORD y1,ICOORD x2,ICOORD y2,"
               "ICOORD image_width)\n{\n",
               name);
  std::fputs("\tUBYTE *Line,*ModeLine;\n", out);
  // For w = 3, image_width = 10 and the full row 0..9, safex1 is 1 and safex2 is 8, so the middle
  // loop's reads stay within 0..9.
  std::fprintf(out, "\tICOORD x,y,max_x=image_width-1,safex1=max(%ld,x1),safex2=min(x2,max_x-%ld);\n", long(w / 2),
               long(w / 2));
  std::fputs("\tregister LONG v;\n", out);
  std::fputs("\n", out);
  std::fputs("\tfor(y=y1;y<=y2;y++)\n\t{\n\n", out);
  std::fputs("\t\tModeLine=ModeData[y-y1];\n\n", out);
  std::fputs("\t\tx=x1;\n\n", out);
  // The order matters: the three written loops share one `x`, moving left to right.
  for (LONG edge : {-1L, 0L, 1L})
    if (!Qv_GenerateInnerMatrixCode(out, w, h, divisor, rows, edge)) return 0;
  std::fputs("\t}\n", out);
  std::fputs("}\n", out);
  return 1;
}
