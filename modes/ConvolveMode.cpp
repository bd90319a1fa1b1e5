// ConvolveMode: a user's square matrix over the composite below
// (ConvolveMode.h).
#include "modes/ConvolveMode.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "Qv/Button.h"
#include "Qv/Catalog.h"
#include "Qv/CatalogTexts.h"
#include "Qv/CreateObjects.h"
#include "Qv/FileRequest.h"
#include "Qv/FileRequester.h"
#include "Qv/NumericEdit.h"
#include "Qv/Requester.h"
#include "Vls/lib/compose/vectorclones.h"
#include "host/dos/dos.h"
#include "host/exec/semaphores.h"
#include "modes/classes.h"
#include "modes/filterlines.h"

namespace qv::modes {

namespace {

// acc[i] += w line[i] over n values, and the sums divided into the output,
// in a form for processors with AVX2 and one for every other (the same
// arithmetic in both).
QV_VECTOR_CLONES void MacRow(LONG *__restrict acc, const UBYTE *__restrict line, LONG w, LONG n) {
  // The sums fit a LONG at the largest matrix: 49 elements of 16 bits over bytes come to at most
  // 49 * 32768 * 255 = 409,436,160 in size, of either sign.
  for (LONG i = 0; i < n; ++i) acc[i] += w * LONG(line[i]);
}
QV_VECTOR_CLONES void MacRow(double *__restrict acc, const float *__restrict line, LONG w, LONG n) {
  // Float samples are summed in double, so large weights of opposite sign can cancel with little
  // lost to rounding.
  const double dw = double(w);
  for (LONG i = 0; i < n; ++i) acc[i] += dw * double(line[i]);
}

QV_VECTOR_CLONES void DivideRow(const LONG *__restrict acc, UBYTE *__restrict out, uint32_t m,
                                int shift, LONG n) {
  for (LONG i = 0; i < n; ++i) {
    // Negative sums become 0 before the cast to unsigned; cast as they are, they would turn into
    // huge values and come out as 255.
    const LONG s = acc[i] < 0 ? 0 : acc[i];
    // Division by multiplying with m and shifting. The product of two 32-bit values needs 64 bits,
    // hence the widening before it. A sum of 1000 with divisor 3 gives 333, which the next line
    // holds to 255.
    const ULONG q = ULONG((uint64_t(ULONG(s)) * m) >> shift);
    out[i] = UBYTE(q > 255 ? 255 : q);
  }
}
QV_VECTOR_CLONES void DivideRow(const double *__restrict acc, float *__restrict out, double d,
                                LONG n) {
  // max(0, q): every q not above 0 (NaN and -0 too) gives +0, chosen by a
  // mask of bits rather than a branch, so that a vector unit runs it.
  for (LONG i = 0; i < n; ++i) {
    // The comparison gives 1 or 0, and negating it as unsigned gives a mask of all ones or all
    // zeros. There is no upper limit here, unlike the byte form: 3.0 / 2 stays 1.5.
    const double q = acc[i] / d;
    const uint64_t above = -uint64_t(q > 0.0);
    out[i] = float(std::bit_cast<double>(std::bit_cast<uint64_t>(q) & above));
  }
}

// A row is convolved in blocks of columns whose sums stay in the nearest
// cache while every element's row is added to them; a block reads the
// fetched rows in place, and copies them with the edge columns repeated
// only where it reaches past them.
template <class T>
void ConvolvePlane(const Qv_BandView<T> &v, const PlaneRows<T> &in, T **out,
                   const ConvolveMatrix &m) {
  using Acc = std::conditional_t<sizeof(T) == 1, LONG, double>;
  // One block holds 512 sums: 2 KB as LONG, 4 KB as double.
  constexpr LONG kBlock = 512;
  // For an even size the centre lies up and left of the middle: size 4 gives c = 1, so the window
  // reaches 1 pixel back and 2 forward.
  const LONG size = m.size, c = (size - 1) / 2;
  T line[kBlock + kMatrixMaxSize];
  Acc acc[kBlock];
  // Worked out once for the plane, so that byte pixels need no division of their own. The divisor
  // must be at least 1.
  const FloorDivider divide(ULONG(m.divisor));
  for (LONG y = v.y1; y <= v.y2; ++y) {
    T *o = out[y - v.y1];
    for (LONG x = v.x1; x <= v.x2; x += kBlock) {
      const LONG last = std::min(v.x2, x + kBlock - 1), n = last - x + 1;
      // The columns a..b are those the whole block's windows touch, n + size - 1 of them. With
      // size 3 and x = 0..511 that is -1..512, or 514 values; the largest matrix needs 518, which
      // still fits in line.
      const LONG a = x - c, b = last + (size - 1 - c);
      std::fill(acc, acc + n, Acc(0));
      for (LONG i = 0; i < size; ++i) {
        const T *src = ClampedRow(in, y - c + i, a, b, line);
        // src starts at column x - c, so src + j lines up element [i][j] with the pixel j - c
        // columns from each output pixel. Zero elements add nothing and are skipped, which makes
        // sparse matrices cheaper.
        for (LONG j = 0; j < size; ++j)
          if (m.e[i][j]) MacRow(acc, src + j, m.e[i][j], n);
      }
      if constexpr (sizeof(T) == 1)
        DivideRow(acc, o + (x - v.x1), uint32_t(divide.m), divide.shift, n);
      else
        DivideRow(acc, o + (x - v.x1), double(m.divisor), n);
    }
  }
}

}  // namespace

// The longer side of the window, used in both directions: size 3 gives 1, size 4 gives 2. It must
// not be less than the columns and rows ConvolvePlane asks for.
Reach ConvolveReach(const ConvolveMatrix &m) {
  const LONG far = m.size - 1 - (m.size - 1) / 2;
  return {far, far};
}

BandResult ConvolveBand(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows,
                        const ConvolveMatrix &m) {
  // The parts can be worked on apart from each other: they share only the matrix and the source
  // rows, which they just read, while the sums and the line buffer are locals of ConvolvePlane.
  return SplitRows(msg, [&](const Qv_ModeBandMsg &part) {
    return ForEachPlane(part, rows, kAllDepths,
                        [&](const auto &v, const auto &in, auto **out, int) {
                          ConvolvePlane(v, in, out, m);
                          return true;
                        });
  });
}

}  // namespace qv::modes

namespace {

using namespace qv::modes;

constexpr LONG kCells = 3;

struct ConvolveModeObject {
  Qv_Object header;
  SignalSemaphore lock;       // guards matrix and path
  ConvolveMatrix matrix;
  ConvolveMatrix pass_matrix;  // the matrix of the pass running (passes do not overlap)
  ULONG cells[kCells][kCells];  // [row][column] of the element each shows
  ULONG load_button, save_button;
  ULONG busy;                  // raised while the mode fills its cells
  char path[QvMAX_PATH];       // the last file loaded or saved
  char text[1024];             // the matrix as MTRX text, for stored text
  Qv_ImageLock kept;
};

ConvolveModeObject *Self(Qv_Object *obj) { return SelfOf<ConvolveModeObject>(obj); }

// Holds the mode's lock for the length of a scope, so early returns release it too. Callers keep
// the scope short and leave it before they report a change or open a requester.
class Held {
 public:
  explicit Held(ConvolveModeObject *self) : s_(&self->lock) { ObtainSemaphore(s_); }
  ~Held() { ReleaseSemaphore(s_); }
  Held(const Held &) = delete;
  Held &operator=(const Held &) = delete;

 private:
  SignalSemaphore *s_;
};

struct ConvolveFilter {
  struct Settings {
    const ConvolveMatrix *matrix;
  };
  static bool Begin(Qv_Object *obj, const Qv_ModePass &, Settings *s) {
    ConvolveModeObject *self = Self(obj);
    {
      // The pass works on a copy taken under the lock. An edit made while bands are running
      // changes only matrix, so the reach and all bands of one pass agree on the size and the
      // weights, and the bands need no lock.
      Held held(self);
      self->pass_matrix = self->matrix;
    }
    s->matrix = &self->pass_matrix;
    // A matrix with no rows has nothing to convolve, so the pass is refused.
    return self->pass_matrix.size >= 1;
  }
  static Reach ReachOf(const Settings &s, const Qv_Image *) { return ConvolveReach(*s.matrix); }
  static BandResult Band(const Qv_ModeBandMsg &msg, const Qv_ImageLock &rows, const Settings &s) {
    return ConvolveBand(msg, rows, *s.matrix);
  }
  static Qv_ImageLock *KeptRows(Qv_Object *obj) { return &Self(obj)->kept; }
};

constexpr BandFunctions kBands = FilterFunctions<ConvolveFilter>();

// Shows the elements in the cells without reading them back.
void FillCells(ConvolveModeObject *self) {
  ConvolveMatrix m;
  {
    // The matrix is copied so that the lock is free again before methods are sent to the cells.
    Held held(self);
    m = self->matrix;
  }
  // Setting a cell triggers its notification, which sends Qv_ReadConvolveCells back to this mode.
  // ReadCells returns at once while busy is raised; otherwise the first cell set would write the
  // old values of the others over the new matrix. A count rather than a flag lets fills nest.
  ++self->busy;
  // Cells outside a small matrix show 0: with size 2, the third row and column do.
  for (LONG r = 0; r < kCells; ++r)
    for (LONG c = 0; c < kCells; ++c)
      if (self->cells[r][c])
        Qv_DoMethod(self->cells[r][c], Qv_SetNumericValue,
                    qv::ToWord(r < m.size && c < m.size ? LONG(m.e[r][c]) : 0));
  --self->busy;
}

// After the matrix changed: the cells, the layer.
void MatrixChanged(Qv_Object *obj) {
  FillCells(Self(obj));
  ModeChanged(obj);
}

// An edit of the cells: the elements they show take their values, the
// elements beyond the grid stay as they are.
IPTR ReadCells(Qv_Object *obj) {
  ConvolveModeObject *self = Self(obj);
  if (self->busy) return 0;
  {
    Held held(self);
    ConvolveMatrix &m = self->matrix;
    // Only elements inside the matrix are read: a 2 x 2 matrix takes four cells, and a 5 x 5 one
    // changes in its top-left nine elements.
    for (LONG r = 0; r < std::min(kCells, m.size); ++r)
      for (LONG c = 0; c < std::min(kCells, m.size); ++c)
        if (self->cells[r][c])
          m.e[r][c] = WORD(Qv_DoMethod(self->cells[r][c], Qv_GetNumericValue));
    // An edit by hand replaces a divisor that came with a loaded file.
    m.divisor = m.SumDivisor();
  }
  // The cells already show these values, so only the layer is told; MatrixChanged would fill them
  // again.
  ModeChanged(obj);
  return 0;
}

// A path longer than the field is cut to fit and still ends in a zero.
void CopyPath(ConvolveModeObject *self, const std::string &path) {
  Held held(self);
  std::snprintf(self->path, sizeof self->path, "%s", path.c_str());
}

// Asks for a file in the user's matrix folder (no lock of the mode held
// while the requester is open); the joined path, or empty on cancel.
std::string AskMatrixFile(bool save) {
  std::string drawer = UserMatrixFolder(), file;
  if (drawer.empty()) drawer = ShippedMatrixFolder();
  const TagItem done[] = {{QvTAG_Done, 0}};
  const char *title = save ? Qv_GetCatalogString(kTextSaveMatrix)
                           : Qv_GetCatalogString(kTextLoadMatrix);
  // A requester closed with no file name counts as cancelled, since the drawer alone names nothing
  // to load or save.
  if (!Qv_FileRequestPaths(title, &drawer, &file, nullptr, save ? ULONG(Qv_FileRequestSave) : 0u, done) ||
      file.empty())
    return {};
  if (!drawer.empty() && drawer.back() != '/') drawer += '/';
  return drawer + file;
}

IPTR Load(Qv_Object *obj, const char *given) {
  ConvolveModeObject *self = Self(obj);
  // The path is copied into a string first, so a caller may pass the pointer that
  // Qv_GetConvolvePath returned: CopyPath then never prints the field into itself.
  const std::string path = given ? std::string(given) : AskMatrixFile(false);
  // On cancel the path field keeps its earlier value, which is also the result.
  if (path.empty()) return reinterpret_cast<IPTR>(self->path);
  CopyPath(self, path);
  ConvolveMatrix m;
  // The file is read into a local matrix without the lock. If that fails, the mode's matrix stays
  // as it was and no change is reported.
  if (LoadMtrxFile(path.c_str(), &m)) {
    {
      Held held(self);
      self->matrix = m;
    }
    MatrixChanged(obj);
  }
  return reinterpret_cast<IPTR>(self->path);
}

IPTR Save(Qv_Object *obj, const char *given) {
  ConvolveModeObject *self = Self(obj);
  const std::string path = given ? std::string(given) : AskMatrixFile(true);
  if (path.empty()) return 0;
  CopyPath(self, path);
  ConvolveMatrix m;
  {
    // The lock covers the copy only, so slow file writing holds up no pass or edit.
    Held held(self);
    m = self->matrix;
  }
  if (!SaveMtrxFile(path.c_str(), m)) {
    // Only a user who picked the file in the requester sees a message; a caller that gave the path
    // learns of the failure from the result 0.
    if (!given) {
      const std::string text = std::string("The matrix could not be saved to\n") + path;
      Qv_MessageBoxA("Convolve", text.c_str(), Qv_MessageWarning);
    }
    return 0;
  }
  return qv::ToWord(m.size);
}

// A change through a method: the matrix edited under the lock, the divisor
// recomputed.
template <class Edit>
void EditMatrix(Qv_Object *obj, Edit &&edit) {
  // The divisor is recomputed under the same lock as the edit, so a pass that starts meanwhile
  // cannot copy new elements with the old divisor. MatrixChanged comes after the release because
  // FillCells takes the lock itself.
  ConvolveModeObject *self = Self(obj);
  {
    Held held(self);
    edit(self->matrix);
    self->matrix.divisor = self->matrix.SumDivisor();
  }
  MatrixChanged(obj);
}

// Row and column are compared as signed values, so negative ones are refused as well. Call it with
// the lock held, as size may change otherwise.
bool Inside(const ConvolveMatrix &m, IPTR row, IPTR column) {
  const LONG r = Qv_WordToLONG(row), c = Qv_WordToLONG(column);
  return r >= 0 && c >= 0 && r < m.size && c < m.size;
}

IPTR MatrixText(Qv_Object *obj) {
  ConvolveModeObject *self = Self(obj);
  Held held(self);
  // The result points into the object, so it lasts until the next call overwrites it or the object
  // goes.
  std::snprintf(self->text, sizeof self->text, "%s", FormatMtrx(self->matrix).c_str());
  return reinterpret_cast<IPTR>(self->text);
}

IPTR SetMatrixText(Qv_Object *obj, const char *text) {
  ConvolveMatrix m;
  // Missing or unreadable text leaves the matrix alone. Parsed text is stored directly instead of
  // through EditMatrix, which would replace its divisor with the sum of the elements.
  if (!text || !ParseMtrx(reinterpret_cast<const unsigned char *>(text), std::strlen(text), &m,
                          kMatrixMaxSize))
    return 0;
  {
    Held held(Self(obj));
    Self(obj)->matrix = m;
  }
  MatrixChanged(obj);
  return 0;
}

ULONG ButtonRow(ULONG mode, const char *label, ULONG method, ULONG *handle) {
  const ULONG row = Qv_CreateObjects(0, Qv_TokenHGroup, Qv_TokenChild, "Button",
                                     Qv_TokenStoreHandle, handle, Qv_TokenLabel, label,
                                     Qv_TokenEnd, Qv_TokenEnd, 0);
  // The 2 counts the words sent on a press: the method and a 0 as its argument. Load and Save take
  // that 0 as no path given and open the requester.
  if (*handle) Qv_AddNotify(*handle, Qv_ButtonPressed, Qv_EveryValue, mode, 2, method, 0);
  return row;
}

// The grid: display row i, column j shows element [j][i]. Its nine fields
// always show whole, so it asks for their room and scrolls nowhere.
ULONG CellGrid(Qv_Object *obj) {
  ConvolveModeObject *self = Self(obj);
  ULONG grid = 0;
  ULONG(&h)[kCells][kCells] = self->cells;
  Qv_CreateObjects(0, Qv_TokenVGroup, Qv_TokenStoreHandle, &grid,
                   Qv_TokenHGroup,
                   Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &h[0][0], Qv_TokenEnd,
                   Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &h[1][0], Qv_TokenEnd,
                   Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &h[2][0], Qv_TokenEnd,
                   Qv_TokenEnd, Qv_TokenHGroup,
                   Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &h[0][1], Qv_TokenEnd,
                   Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &h[1][1], Qv_TokenEnd,
                   Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &h[2][1], Qv_TokenEnd,
                   Qv_TokenEnd, Qv_TokenHGroup,
                   Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &h[0][2], Qv_TokenEnd,
                   Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &h[1][2], Qv_TokenEnd,
                   Qv_TokenStringEditAlt, Qv_TokenStoreHandle, &h[2][2], Qv_TokenEnd,
                   Qv_TokenEnd, Qv_TokenEnd, 0);
  // The cells are filled before their notifications are added, so building the panel does not
  // count as an edit.
  FillCells(self);
  for (auto &row : h)
    for (ULONG cell : row)
      if (cell)
        Qv_AddNotify(cell, Qv_SetNumericValue, Qv_EveryValue, obj->Handle, 1,
                     Qv_ReadConvolveCells);
  return grid;
}

ULONG ConvolvePanel(Qv_Object *obj) {
  ConvolveModeObject *self = Self(obj);
  const ULONG mode = obj->Handle;
  return PanelGroup(ModeTitle(obj),
                    {CellGrid(obj),
                     ButtonRow(mode, Qv_GetCatalogString(kTextLoad), Qv_LoadConvolveMatrix,
                               &self->load_button),
                     ButtonRow(mode, Qv_GetCatalogString(kTextSaveButton), Qv_SaveConvolveMatrix,
                               &self->save_button)});
}

IPTR DoConvolveMode(Qv_Object *obj, ULONG id, IPTR *args) {
  ConvolveModeObject *self = Self(obj);
  IPTR result = 0;
  // Shared mode messages, with the band functions among them, are answered first; the switch sees
  // only what is left, and its default passes the rest to the superclass.
  if (Answer(obj, id, args, kBands, &result)) return result;
  switch (id) {
    case Qv_ReadConvolveCells: return ReadCells(obj);
    case Qv_LoadConvolveMatrix: return Load(obj, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetConvolvePath: return reinterpret_cast<IPTR>(self->path);
    case Qv_SaveConvolveMatrix: return Save(obj, Qv_WordToPtr<const char>(args[0]));
    case Qv_SetConvolveSize: {
      // Sizes out of range are held, not refused: 0 becomes 1 and 9 becomes 7, and the result
      // tells the caller which size was taken.
      const LONG n = std::clamp<LONG>(Qv_WordToLONG(args[0]), 1, kMatrixMaxSize);
      EditMatrix(obj, [n](ConvolveMatrix &m) { m = ConvolveMatrix{}, m.size = n; });
      return qv::ToWord(n);
    }
    case Qv_GetConvolveSize: {
      Held held(self);
      return qv::ToWord(self->matrix.size);
    }
    case Qv_SetConvolveElement: {
      const WORD v = WORD(args[2]);
      EditMatrix(obj, [&](ConvolveMatrix &m) {
        if (Inside(m, args[0], args[1])) m.e[Qv_WordToLONG(args[0])][Qv_WordToLONG(args[1])] = v;
      });
      return 0;
    }
    case Qv_GetConvolveElement: {
      Held held(self);
      const ConvolveMatrix &m = self->matrix;
      return Inside(m, args[0], args[1])
                 ? qv::ToWord(LONG(m.e[Qv_WordToLONG(args[0])][Qv_WordToLONG(args[1])]))
                 : 0;
    }
    case Qv_SetConvolveAll: {
      const WORD v = WORD(args[0]);
      EditMatrix(obj, [v](ConvolveMatrix &m) {
        for (LONG r = 0; r < m.size; ++r)
          for (LONG c = 0; c < m.size; ++c) m.e[r][c] = v;
      });
      return 0;
    }
    case Qv_SetConvolveMatrixText: return SetMatrixText(obj, Qv_WordToPtr<const char>(args[0]));
    case Qv_GetConvolveMatrixText: return MatrixText(obj);
    case Qv_CreateModePanel: return ConvolvePanel(obj);
    default: return Qv_DoMethodA(obj->SuperHandle, id, args);
  }
}

bool Setup(Qv_Object *obj, struct TagItem *) {
  ConvolveModeObject *self = Self(obj);
  // The lock must be ready before any method runs, since nearly every access to the matrix goes
  // through Held.
  InitSemaphore(&self->lock);
  static constexpr WORD kDefault[3][3] = {{5, 5, -5}, {10, 0, -20}, {5, 5, -5}};
  self->matrix.size = 3;
  for (LONG r = 0; r < 3; ++r)
    for (LONG c = 0; c < 3; ++c) self->matrix.e[r][c] = kDefault[r][c];
  // The default elements sum to 5 + 5 - 5 + 10 - 20 + 5 + 5 - 5 = 0, which the minimum turns into
  // a divisor of 1.
  self->matrix.divisor = self->matrix.SumDivisor();
  return true;
}

void Release(Qv_Object *obj) {
  Qv_CleanupImageLock(&Self(obj)->kept);
  CleanupSemaphore(&Self(obj)->lock);
}

constexpr qv::ClassInfo kInfo{.Name = "ConvolveMode",
                              .Super = "RootMode",
                              .ClassID = 0x92C,
                              .InstanceSize = sizeof(ConvolveModeObject),
                              .Do = DoConvolveMode,
                              .Methods = Qv_ConvolveModeMethods,
                              .Setup = Setup,
                              .Release = Release};
using ConvolveModeClass = qv::ClassOf<kInfo>;

}  // namespace

ULONG Qv_InitConvolveModeClass(Qv_GlobalData *gd) { return ConvolveModeClass::Init(gd); }
void Qv_CleanupConvolveModeClass() { ConvolveModeClass::Cleanup(); }
