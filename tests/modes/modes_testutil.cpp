// The mode tests' fixture and fake row source (modes_testutil.h).
#include "modes/modes_testutil.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <cstring>

#include "Qv/LinkedList.h"
#include "Vls/lib/record/imagelock.h"
#include "tests/support/class_rows.h"

namespace modetest {
namespace {

// The mode classes' rows of the application's class table.
std::vector<Qv_ClassRegistration> ModeRows() {
  return testsupport::ApplicationClassRows({QV_MODE_CLASSES(QV_CLASS_NAME)});
}

// Converts a byte-scale value to a plane's sample type. 8-bit planes take it unchanged and float
// planes take v / 255, so 51 becomes 0.2. Nothing is clamped here.
template <class T>
T Sample(int v) {
  if constexpr (sizeof(T) == 1)
    return T(v);
  else
    return float(v) / 255.0f;
}

}  // namespace

// The base fixture's classes go in before the mode classes, and TearDown removes the two in the
// opposite order.
void ModeFixture::SetUp() {
  imgtest::ImageClassFixture::SetUp();
  const std::vector<Qv_ClassRegistration> rows = ModeRows();
  Qv_RunClassInits(rows.data(), ULONG(rows.size()), Qv_GetGlobalData(), FALSE);
  ASSERT_NE(Qv_FindClassFromName("RootMode"), nullptr);
}

// Modes and images are disposed of, and pending work is finished, while their classes are still
// registered. Cleaning up the classes first would leave live objects without them.
void ModeFixture::TearDown() {
  for (ULONG mode : modes_) Qv_DisposeObject(mode);
  for (Qv_Image *image : images_) Qv_DisposeImageObject(image);
  FinishPendingWork();
  const std::vector<Qv_ClassRegistration> rows = ModeRows();
  Qv_RunClassCleanups(rows.data(), ULONG(rows.size()));
  imgtest::ImageClassFixture::TearDown();
}

// The fixture keeps the image in images_ and disposes of it in TearDown, so a test must not. The
// result is nullptr when the image cannot be created.
Qv_Image *ModeFixture::Picture(ULONG depth, int w, int h,
                               const std::function<int(int, int, int)> &pixel) {
  Qv_Image *image = NewImage(QvImageKind_Image, ULONG(w), ULONG(h), depth);
  if (!image) return nullptr;
  images_.push_back(image);
  // The sample type is read off the plane set, whose r points to row pointers. Null planes are
  // skipped, so one loop serves grey and colour; g and b are taken to exist whenever r does.
  auto fill = [&](auto planes) {
    using T = std::remove_pointer_t<std::remove_pointer_t<decltype(planes.r)>>;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (planes.single) planes.single[y][x] = Sample<T>(pixel(0, x, y));
        if (planes.r) {
          planes.r[y][x] = Sample<T>(pixel(0, x, y));
          planes.g[y][x] = Sample<T>(pixel(1, x, y));
          planes.b[y][x] = Sample<T>(pixel(2, x, y));
        }
      }
  };
  if (depth == 96 || depth == 32) {
    fill(Qv_UndoPlanes<float>(*image));
    fill(Qv_DataPlanes<float>(*image));
  } else {
    fill(Qv_UndoPlanes<UBYTE>(*image));
    fill(Qv_DataPlanes<UBYTE>(*image));
  }
  return image;
}

Qv_Image *ModeFixture::PaintLayer(Qv_Image *image, const std::function<int(int, int)> &coverage,
                                  const UBYTE colour[3]) {
  auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(
      image, Qv_NewLayer, QvImageKind_PaintLayer, image->width, image->height, 8));
  if (!layer) return nullptr;
  for (int y = 0; y < int(image->height); ++y)
    for (int x = 0; x < int(image->width); ++x) {
      // The layer's own depth decides which plane is written, so coverage lands in the right one
      // for float and 8-bit layers alike.
      if (layer->depth == 32)
        layer->fdata_single[y][x] = float(coverage(x, y)) / 255.0f;
      else
        layer->data_single[y][x] = UBYTE(coverage(x, y));
    }
  Qv_ModifiedLayer(layer, 0, 0, LONG(image->width) - 1, LONG(image->height) - 1);
  for (int c = 0; c < 3; ++c) {
    // Current and pending colours are set together, as bytes and as floats, so all four agree
    // whichever one is read.
    layer->colour[c] = layer->pending_colour[c] = colour[c];
    layer->fcolour[c] = layer->pending_fcolour[c] = float(colour[c]) / 255.0f;
  }
  return layer;
}

ULONG ModeFixture::Mode(const char *class_name) {
  const ULONG mode = Qv_CreateObject(class_name);
  if (mode) modes_.push_back(mode);
  return mode;
}

bool FakeRows::Get(Qv_ImageLock *lock) {
  // The rectangle is recorded exactly as asked, before any clamping, so that AllInside can see a
  // request that left the picture.
  asked_.push_back({lock->x1, lock->y1, lock->x2, lock->y2});
  if (fl_)
    Serve<float>(lock);
  else
    Serve<UBYTE>(lock);
  return true;
}

// Bounds are inclusive, and an inverted rectangle fails too. With no requests recorded the answer
// is true.
bool FakeRows::AllInside() const {
  return std::all_of(asked_.begin(), asked_.end(), [&](const Rect &r) {
    return r.x1 >= 0 && r.y1 >= 0 && r.x2 < w_ && r.y2 < h_ && r.x1 <= r.x2 && r.y1 <= r.y2;
  });
}

template <class T>
void FakeRows::Serve(Qv_ImageLock *lock) {
  auto &store = [&]() -> auto & {
    if constexpr (sizeof(T) == 1)
      return bytes_;
    else
      return floats_;
  }();
  auto &rows = [&]() -> auto & {
    if constexpr (sizeof(T) == 1)
      return brows_;
    else
      return frows_;
  }();
  // Each call rebuilds the storage, so row pointers handed out by an earlier Get of the same
  // sample type are no longer valid.
  store.clear();
  store.reserve(size_t(planes_) * size_t(h_));
  for (int c = 0; c < 4; ++c) rows[c].assign(size_t(h_), nullptr);
  for (int p = 0; p < planes_; ++p) {
    for (int y = 0; y < h_; ++y) {
      // The whole row starts as poison and only the requested columns are overwritten. A mode that
      // reads a pixel it did not ask for therefore gets 77 and a wrong result.
      std::vector<T> row(size_t(w_), Sample<T>(kPoison));
      if (y >= lock->y1 && y <= lock->y2)
        for (int x = std::max<int>(lock->x1, 0); x <= std::min<int>(lock->x2, w_ - 1); ++x)
          row[size_t(x)] = Sample<T>(pixel_(p, x, y));
      store.push_back(std::move(row));
      // A single plane goes into slot 3, colour planes into 0 to 2. Moving a row into the store
      // keeps its buffer, so the pointer taken here stays good.
      rows[planes_ == 1 ? 3 : p][size_t(y)] = store.back().data();
    }
  }
  if constexpr (sizeof(T) == 1) {
    lock->rows_r = rows[0].data(), lock->rows_g = rows[1].data(), lock->rows_b = rows[2].data();
    lock->rows_single = rows[3].data();
  } else {
    lock->frows_r = rows[0].data(), lock->frows_g = rows[1].data(), lock->frows_b = rows[2].data();
    lock->frows_single = rows[3].data();
  }
}

Ppm ReadPpm(const std::string &folder, const std::string &name) {
  Pnm planes;
  Ppm p;
  if (!ReadPnm(folder, name, &planes)) return p;
  p.w = planes.w, p.h = planes.h;
  p.rgb.resize(size_t(p.w) * size_t(p.h) * 3);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x)
      for (int c = 0; c < 3; ++c) p.rgb[(size_t(y) * size_t(p.w) + size_t(x)) * 3 + size_t(c)] = UBYTE(planes.At(c, x, y));
  return p;
}

std::vector<double> ModeFixture::Filtered(ULONG mode, ULONG depth, int w, int h,
                                          const std::function<int(int, int, int)> &p, Qv_Image *layer) {
  Qv_Image *image = Picture(depth, w, h, p);
  EXPECT_NE(image, nullptr);
  const bool grey = depth == 8 || depth == 32;
  // Float depths are 32 and 96, and the fake must serve the same sample type that FilterPass is
  // instantiated with below.
  FakeRows fake(w, h, depth >= 32, p, grey ? 1 : 3);
  std::vector<double> out;
  if (depth >= 32)
    for (float v : FilterPass<float>(mode, image, fake, 0, w - 1, 1, false, layer)) out.push_back(Byte(v));
  else
    for (UBYTE v : FilterPass<UBYTE>(mode, image, fake, 0, w - 1, 1, false, layer)) out.push_back(v);
  EXPECT_TRUE(fake.AllInside());
  return out;
}

bool ReadPnm(const std::string &folder, const std::string &name, Pnm *out) {
  const char *dir = std::getenv("VC_TEST_DATA");
  std::ifstream in(std::string(dir ? dir : "tests/data") + "/" + folder + "/" + name, std::ios::binary);
  if (!in) return false;
  std::string magic;
  in >> magic;
  // Reads the next header word. A word starting with # drops the rest of its line, and the end of
  // the stream gives an empty string.
  auto token = [&]() {
    std::string t;
    while (in >> t) {
      if (t[0] != '#') return t;
      std::getline(in, t);
    }
    return std::string();
  };
  out->w = std::stoi(token()), out->h = std::stoi(token());
  const double scale = std::stod(token());
  // Exactly one whitespace character separates the header from the samples; skipping more could
  // swallow sample bytes that look like spaces.
  in.get();
  const int w = out->w, h = out->h;
  out->v.assign(size_t(3 * w * h), 0);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        double value;
        const int y = row;
        if (magic == "P6") {
          value = double(in.get());
        } else {
          float f;
          in.read(reinterpret_cast<char *>(&f), 4);  // scale < 0: little endian
          // The size of the scale brings floats to the byte scale: 0.5 in a file with scale -255
          // reads as 127.5.
          value = double(f) * std::fabs(scale);
        }
        out->v[size_t((c * h + y) * w + x)] = value;
      }
  // A file that ends early answers false, but by then the size and some values have already been
  // stored in out.
  return bool(in);
}

// The object itself is tested before its members, so a root of the class is returned at once. Each
// member's whole subtree is searched before the next member.
ULONG FindOfClass(ULONG object, ULONG class_id) {
  if (!object) return 0;
  if (Qv_GetObjectClassID(object) == class_id) return object;
  for (ULONG m = ULONG(Qv_DoMethod(object, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(object, Qv_GetNextItem, m)))
    if (const ULONG found = FindOfClass(m, class_id)) return found;
  return 0;
}

}  // namespace modetest
