// Saving images: the buffer lent to the library, flat images through each
// web format read back by Pillow, the native format with its layers,
// backups, save a copy, a cancelled or failed save, a read-only folder, a
// format that saves nothing, and the name requesters.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <set>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Files/save_testutil.h"
#include "Qv/Catalog.h"
#include "Qv/FileRequester.h"
#include "Qv/StringEdit.h"
#include "Qv/main.h"
#include "Vls/Files/imagefiles.h"
#include "Vls/Image.h"
#include "Vls/Qv/QVIOOptions.h"
#include "Vls/Qv/filelistwindow.h"
#include "Vls/lib/record/imagebase.h"
#include "Vls/lib/record/imagehooks.h"
#include "Vls/lib/record/pixellock.h"
#include "qvio/TIFFQVIO.h"
#include "qvio/qvio.h"

namespace savetest {
namespace {

ULONG CountFiles(const std::string &dir) {
  ULONG n = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// The image's state that a save changes and a failed save or a copy keeps.
struct ImageState {
  std::string path, format;
  ULONG changes;
  explicit ImageState(const Qv_Image *image)
      : path(image->path), format(image->format_name), changes(image->change_count) {}
  bool operator==(const ImageState &) const = default;
};

void MarkEdited(Qv_Image *image, const std::string &path, const char *format) {
  std::snprintf(image->path, sizeof image->path, "%s", path.c_str());
  std::snprintf(image->format_name, sizeof image->format_name, "%s", format);
  image->change_count = 3;
}

ULONG Save(Qv_Image *image, const std::string &path, const char *format, ULONG flags) {
  char buffer[QvMAX_PATH];
  std::snprintf(buffer, sizeof buffer, "%s", path.c_str());
  return Qv__SaveImageA(image, buffer, format, 0, flags, nullptr);
}

TEST_F(SaveFixture, TheBufferBorrowsTheImagesOwnRows) {
  struct Case {
    ULONG depth, type;
  };
  const Case cases[] = {{8, QVIO_BUF_GREY8}, {24, QVIO_BUF_RGB8PLANAR}, {96, QVIO_BUF_RGBFLOAT}, {32, 0}};
  for (const Case &c : cases) {
    Qv_Image *image = NewPatternImage(13, 3, c.depth);
    ASSERT_NE(image, nullptr);
    QVIO_ImageBuffer buffer{};
    EXPECT_EQ(Qv__FillSaveBuffer(&buffer, image), 1u);
    EXPECT_EQ(buffer.type, c.type) << c.depth;
    EXPECT_EQ(buffer.source_image, image);
    EXPECT_EQ(buffer.width, 13u);
    EXPECT_EQ(buffer.height, 3u);
    EXPECT_EQ(buffer.depth, c.depth);
    auto stride = [](auto **plane) {
      return ULONG(reinterpret_cast<UBYTE *>(plane[1]) - reinterpret_cast<UBYTE *>(plane[0]));
    };
    if (c.depth == 8) {
      EXPECT_EQ(buffer.grey, image->data_single[0]);
      EXPECT_EQ(buffer.bytes_per_row, stride(image->data_single));
    } else if (c.depth == 24) {
      EXPECT_EQ(buffer.red, image->data_r[0]);
      EXPECT_EQ(buffer.green, image->data_g[0]);
      EXPECT_EQ(buffer.blue, image->data_b[0]);
      EXPECT_EQ(buffer.bytes_per_row, stride(image->data_r));
    } else if (c.depth == 96) {
      EXPECT_EQ(buffer.fred, image->fdata_r[0]);
      EXPECT_EQ(buffer.fblue, image->fdata_b[0]);
      EXPECT_EQ(buffer.bytes_per_row, stride(image->fdata_r));
      EXPECT_EQ(buffer.bytes_per_row % 4, 0u);
    }
    DisposeImage(image);
  }
}

TEST_F(SaveFixture, FlatImageThroughEachWebFormatIsReadBackByPillow) {
  // The JPEG class keeps its quality process-wide: a high one keeps the
  // ramp within a few steps.
  const ULONG jpeg = Qv_CreateObject("JPEGQVIO");
  ASSERT_NE(jpeg, 0u);
  Qv_DoMethod(jpeg, Qv_SetJPEGQVIOQuality, 95);
  Qv_DisposeObject(jpeg);
  struct Case {
    const char *format, *name, *pillow;
    ULONG depth;  // 8: a grey image, every channel read back as its grey
    int tolerance;
  };
  const Case cases[] = {{"JPEG", "flat.jpg", "JPEG", 24, 8}, {"PNG", "flat.png", "PNG", 24, 0},
                        {"TIFF", "flat.tif", "TIFF", 24, 0}, {"GIF", "flat.gif", "GIF", 24, 0},
                        {"BMP", "flat.bmp", "BMP", 24, 0},   {"PPM", "flat.ppm", "PPM", 24, 0},
                        {"PNG", "grey.png", "PNG", 8, 0},    {"TIFF", "grey.tif", "TIFF", 8, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Qv_Image *image = NewPatternImage(7, 5, c.depth);
    ASSERT_NE(image, nullptr);
    image->change_count = 2;
    EXPECT_EQ(Save(image, Path(c.name), c.format, QVIO_LOAD_QUIET), 0u);
    EXPECT_EQ(ImageState(image).path, Path(c.name));
    EXPECT_STREQ(image->format_name, c.format);
    EXPECT_EQ(image->change_count, 0u);
    const Picture picture = ReadWithPillow(Path(c.name));
    EXPECT_EQ(picture.format, c.pillow);
    ASSERT_EQ(picture.width, 7u);
    ASSERT_EQ(picture.height, 5u);
    ASSERT_EQ(picture.pixels.size(), 35u);
    int worst = 0;
    for (ULONG y = 0; y < 5; ++y)
      for (ULONG x = 0; x < 7; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const int expected = Pattern(c.depth == 8 ? 0 : ch, x, y);
          worst = std::max(worst, std::abs(picture.pixels[y * 7 + x][ch] - expected));
        }
    EXPECT_LE(worst, c.tolerance);
    DisposeImage(image);
  }
  EXPECT_TRUE(LibraryMessages().empty());
}

TEST_F(SaveFixture, LayeredImageKeepsItsLayersInTheNativeFormat) {
  Qv_Image *image = NewPatternImage(9, 6, 24);
  ASSERT_NE(image, nullptr);
  for (UBYTE coverage : {UBYTE(70), UBYTE(200)}) {
    auto *layer = reinterpret_cast<Qv_Image *>(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 9, 6, 8));
    ASSERT_NE(layer, nullptr);
    layer->data_single[4][7] = coverage;
  }
  EXPECT_EQ(Save(image, Path("layers.vls"), "Vellichrome", QVIO_LOAD_QUIET), 0u);
  EXPECT_STREQ(image->format_name, "Vellichrome");

  Qv_Image *back = Qv__LoadImageA(Path("layers.vls").c_str(), nullptr, 0, ULONG(Qv_LoadBare) | QVIO_LOAD_QUIET,
                                  nullptr);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->width, 9u);
  EXPECT_EQ(back->height, 6u);
  std::vector<UBYTE> coverages;
  for (Qv_Image *layer = first_layer(back); layer; layer = next_layer(layer)) {
    EXPECT_EQ(layer->kind, QvImageKind_PaintLayer);
    ASSERT_EQ(layer->depth, 8u);
    coverages.push_back(layer->data_single[4][7]);
  }
  EXPECT_EQ(coverages, (std::vector<UBYTE>{70, 200}));
  DisposeImage(back);
  DisposeImage(image);
}

TEST_F(SaveFixture, BackupKeepsTheOldFileAndAFailedSavePutsItBack) {
  Qv_ImageBase->CreateBackups = 1;
  struct Case {
    const char *name;
    ULONG depth;       // 32 (one float plane) has no buffer type: every saver refuses it
    ULONG flags;
    bool saved, backupLeft;
    const char *backup;
  };
  const Case cases[] = {
      {"scene.tif", 24, QVIO_LOAD_QUIET, true, true, "scene.bak.tif"},
      {"scene.tif", 32, QVIO_LOAD_QUIET, false, false, "scene.bak.tif"},
      {"scan", 24, QVIO_LOAD_QUIET, true, true, "scan.bak"},
      {"scene.tif", 24, ULONG(QVIO_LOAD_QUIET) | Qv_SaveNoBackup, true, false, "scene.bak.tif"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " depth " + std::to_string(c.depth));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteBytes(Path(c.name), "the old file");
    ::chmod(Path(c.name).c_str(), 0640);
    WriteBytes(Path(c.backup), "an older backup");
    Qv_Image *image = NewPatternImage(4, 4, c.depth);
    ASSERT_NE(image, nullptr);
    MarkEdited(image, Path("elsewhere.tif"), "TIFF");
    const ImageState before(image);
    Save(image, Path(c.name), "TIFF", c.flags);

    EXPECT_EQ(ReadBytes(Path(c.name)) == "the old file", !c.saved);
    if (c.saved) {
      EXPECT_EQ(ReadWithPillow(Path(c.name)).format, "TIFF");
    }
    struct stat st {};
    ASSERT_EQ(::stat(Path(c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the new file keeps the old one's permissions
    if (c.backupLeft) {
      EXPECT_EQ(ReadBytes(Path(c.backup)), "the old file");
    } else if (c.flags & Qv_SaveNoBackup) {
      EXPECT_EQ(ReadBytes(Path(c.backup)), "an older backup");
    } else {
      EXPECT_FALSE(std::filesystem::exists(Path(c.backup)));
    }
    EXPECT_EQ(ImageState(image) == before, !c.saved);
    DisposeImage(image);
  }
}

// A format that cannot save the image's depth refuses it before any file is
// touched (no backup, nothing written beside the old file) and says so with
// the saver's message.
TEST_F(SaveFixture, FormatThatCannotSaveTheDepthIsRefusedBeforeAnyFileIsTouched) {
  ASSERT_EQ(Qv__OpenCatalog(QvCATALOG_NAME, nullptr), 1u);
  Qv_ImageBase->CreateBackups = 1;
  struct Case {
    const char *format, *name;
    ULONG depth;
  };
  const Case cases[] = {{"DPX", "shot.dpx", 24},  {"DPX", "shot.dpx", 8},  {"Cineon", "shot.cin", 24},
                        {"GIF", "sky.gif", 96},   {"SGI", "grey.rgb", 8}, {"FLX", "grey.flx", 8},
                        {"XWD", "sky.xwd", 96}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " depth " + std::to_string(c.depth));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    WriteBytes(Path(c.name), "the old file");
    const auto written = std::filesystem::last_write_time(Path(c.name));
    Qv_Image *image = NewPatternImage(4, 4, c.depth);
    ASSERT_NE(image, nullptr);
    MarkEdited(image, Path("elsewhere.tif"), "TIFF");
    const ImageState before(image);
    LibraryMessages().clear();
    Save(image, Path(c.name), c.format, 0);
    EXPECT_EQ(ReadBytes(Path(c.name)), "the old file");
    EXPECT_EQ(std::filesystem::last_write_time(Path(c.name)), written);
    EXPECT_EQ(CountFiles(dir_), 1u);
    EXPECT_EQ(LibraryMessages(), std::vector<std::string>{"No saver is available for this format."});
    EXPECT_TRUE(ImageState(image) == before);
    DisposeImage(image);
  }
  Qv__CloseCatalog();
}

void CountSavedNotices(IPTR counter, ULONG, ULONG, IPTR *values) {
  if (values[0] == QvModified_Saved) ++*reinterpret_cast<int *>(counter);
}

TEST_F(SaveFixture, SaveCopyLeavesTheImageAsItWas) {
  struct Case {
    ULONG flags;
    bool copy;
  };
  for (const Case c : {Case{QVIO_LOAD_QUIET, false}, Case{ULONG(QVIO_LOAD_QUIET) | Qv_SaveCopy, true}}) {
    SCOPED_TRACE(c.copy ? "copy" : "save");
    Qv_Image *image = NewPatternImage(5, 4, 24);
    ASSERT_NE(image, nullptr);
    MarkEdited(image, Path("original.tif"), "TIFF");
    const ImageState before(image);
    int notices = 0;
    Qv_AddCallBackNotify(Qv_GetImageHandle(image), Qv_ImageDataModified, Qv_EveryValue, CountSavedNotices,
                         reinterpret_cast<IPTR>(&notices));
    Save(image, Path("copy.png"), "PNG", c.flags);
    EXPECT_EQ(ReadWithPillow(Path("copy.png")).format, "PNG");
    if (c.copy) {
      EXPECT_EQ(ImageState(image), before);
      EXPECT_EQ(notices, 0);
    } else {
      EXPECT_EQ(ImageState(image).path, Path("copy.png"));
      EXPECT_STREQ(image->format_name, "PNG");
      EXPECT_EQ(image->change_count, 0u);
      EXPECT_EQ(notices, 1);
    }
    DisposeImage(image);
  }
}

TEST_F(SaveFixture, ClipboardSaverTakesTheImageAndLeavesItsState) {
  Qv_Image *image = NewPatternImage(6, 3, 24);
  ASSERT_NE(image, nullptr);
  MarkEdited(image, Path("kept.png"), "PNG");
  const ImageState before(image);
  const ULONG clipboard = Qv_CreateObject("ClipboardQVIO");
  ASSERT_NE(clipboard, 0u);
  EXPECT_EQ(Qv__SaveImageA(image, nullptr, "Clipboard", clipboard, QVIO_LOAD_QUIET, nullptr), 1u);
  EXPECT_EQ(ImageState(image), before);
  ULONG rc = 0;
  QVIO_ImageBuffer *pasted = QVIO_LoadBufferFromQVIOA(clipboard, QVIO_LOAD_QUIET, &rc, nullptr);
  ASSERT_NE(pasted, nullptr) << rc;
  EXPECT_EQ(pasted->width, 6u);
  EXPECT_EQ(pasted->height, 3u);
  UBYTE rgb[3] = {};
  ASSERT_TRUE(QVIO_GetBufferData(pasted, 5, 2, 1, 1, 3, QVIO_PIX_RGB24, rgb));
  EXPECT_EQ(rgb[0], Pattern(0, 5, 2));
  EXPECT_EQ(rgb[2], Pattern(2, 5, 2));
  QVIO_FreeBuffer(pasted);
  Qv_DisposeObject(clipboard);
  DisposeImage(image);
}

// A progress display that the user cancels at its third update.
int gProgressUpdates = 0;
Qv_ProgressDisplay *FakeDisplay() { return reinterpret_cast<Qv_ProgressDisplay *>(&gProgressUpdates); }
Qv_ProgressDisplay *BeginDisplay(ULONG, CONST_STRPTR, CONST_STRPTR) { return FakeDisplay(); }
LONG UpdateDisplay(Qv_ProgressDisplay *display, LONG, LONG, CONST_STRPTR) {
  return display == FakeDisplay() && ++gProgressUpdates < 3 ? 1 : 0;
}
void EndDisplay(Qv_ProgressDisplay *) {}

// That display in the image hooks while it lives.
struct CancellingDisplay {
  CancellingDisplay() { Put(true); }
  ~CancellingDisplay() { Put(false); }
  static void Put(bool put) {
    Qv_PutImageHooks(put, QvHook{&Qv_ImageHooks::BeginProgressDisplay, &BeginDisplay},
                     QvHook{&Qv_ImageHooks::SetProgressDisplay, &UpdateDisplay},
                     QvHook{&Qv_ImageHooks::EndProgressDisplay, &EndDisplay});
  }
};

TEST_F(SaveFixture, SaveCancelledHalfWayLeavesTheOldFileByteForByte) {
  const CancellingDisplay display;
  struct Case {
    const char *format, *name;
    ULONG backups;
  };
  const Case cases[] = {{"PNG", "old.png", 0},   {"JPEG", "old.jpg", 1}, {"TIFF", "old.tif", 0},
                        {"BMP", "old.bmp", 1},   {"PPM", "old.ppm", 0},  {"Vellichrome", "old.vls", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    Qv_ImageBase->CreateBackups = c.backups;
    WriteBytes(Path(c.name), "precious bytes");
    Qv_Image *image = NewPatternImage(40, 200, 24);
    ASSERT_NE(image, nullptr);
    // Layers give the native format several steps to cancel between (the
    // other formats would ask before merging them).
    const int layers = std::strcmp(c.format, "Vellichrome") == 0 ? 3 : 0;
    for (int i = 0; i < layers; ++i)
      ASSERT_NE(Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 40, 200, 8), 0u);
    MarkEdited(image, Path("mine.vls"), "Vellichrome");
    const ImageState before(image);
    gProgressUpdates = 0;
    Save(image, Path(c.name), c.format, 0);
    EXPECT_GE(gProgressUpdates, 3);
    EXPECT_TRUE(ReadBytes(Path(c.name)) == "precious bytes");
    EXPECT_EQ(ImageState(image), before);
    EXPECT_EQ(CountFiles(dir_), 1u);  // no backup, no half-written file left behind
    std::filesystem::remove(Path(c.name));
    DisposeImage(image);
  }
  EXPECT_TRUE(LibraryMessages().empty());  // a cancel is never shown as an error
}

// A native file of one layer takes two steps; a cancel at the library's
// closing update comes after the file was renamed into place, so the save
// stands and the image says so - never a replaced file with the image
// still marked unsaved.
TEST_F(SaveFixture, CancelAfterTheFileIsInPlaceComesTooLate) {
  const CancellingDisplay display;
  WriteBytes(Path("late.vls"), "precious bytes");
  Qv_Image *image = NewPatternImage(8, 8, 24);
  ASSERT_NE(image, nullptr);
  MarkEdited(image, Path("mine.vls"), "Vellichrome");
  gProgressUpdates = 0;
  Save(image, Path("late.vls"), "Vellichrome", 0);
  EXPECT_EQ(gProgressUpdates, 3);
  EXPECT_FALSE(ReadBytes(Path("late.vls")) == "precious bytes");
  EXPECT_EQ(ImageState(image).path, Path("late.vls"));
  EXPECT_EQ(image->change_count, 0u);
  DisposeImage(image);
}

TEST_F(SaveFixture, ReadOnlyFolderIsSaidPlainlyAndNothingChanges) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Qv_ImageBase->CreateBackups = 1;
  WriteBytes(Path("kept.png"), "untouched");
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  Qv_Image *image = NewPatternImage(4, 4, 24);
  ASSERT_NE(image, nullptr);
  MarkEdited(image, Path("kept.png"), "PNG");
  const ImageState before(image);
  testing::internal::CaptureStderr();  // no screen: the message box speaks there
  Save(image, Path("kept.png"), "PNG", 0);
  const std::string said = testing::internal::GetCapturedStderr();
  ::chmod(dir_.c_str(), 0755);
  EXPECT_NE(said.find("cannot be written to"), std::string::npos) << said;
  EXPECT_NE(said.find(Path("kept.png")), std::string::npos);
  EXPECT_EQ(ReadBytes(Path("kept.png")), "untouched");
  EXPECT_EQ(CountFiles(dir_), 1u);
  EXPECT_EQ(ImageState(image), before);
  DisposeImage(image);
}

// Which saves keep a float picture's values above white: the formats that
// store floats (TIFF only with its 32 Bit Float channels), never the 8-bit
// ones.
TEST_F(SaveFixture, OnlyFloatFormatsKeepValuesAboveWhite) {
  Qv_Image *image = NewPatternImage(4, 3, 96);
  ASSERT_NE(image, nullptr);
  QVIO_ImageBuffer buffer{};
  QVIO_Header header{};
  header.buffer = &buffer;
  buffer.header = &header;
  Qv__FillSaveBuffer(&buffer, image);
  const ULONG tiff8 = Qv_CreateObject("TIFFQVIO");
  ASSERT_NE(tiff8, 0u);
  Qv_DoMethod(tiff8, Qv_SetQVIOBuffer, &buffer);
  Qv_DoMethod(tiff8, Qv_SetTIFFQVIOChannelDepth, 0);
  struct Case {
    const char *format;
    ULONG saver, keeps;
  };
  const Case cases[] = {{"Vellichrome", 0, 1}, {"TIFF", 0, 1}, {"FLX", 0, 1}, {"TIFF", tiff8, 0}, {"PNG", 0, 0},
                        {"JPEG", 0, 0},        {"BMP", 0, 0},  {"GIF", 0, 0}, {"NoSuchFormat", 0, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(QVIO_SaveKeepsFloat(&header, c.saver ? nullptr : c.format, c.saver), c.keeps) << c.format;
  Qv_DisposeObject(tiff8);
  DisposeImage(image);
}

// A stroke made on another thread while a large picture is written waits
// for the save: the file holds the picture wholly before or wholly after
// it, never part of each. The edits fill the whole picture with one value
// after another, as a stroke or a filter writes under the image's shared
// lock, row by row under the pixel lock.
TEST_F(SaveFixture, EditsDuringASaveLeaveTheFileOneWholeState) {
  constexpr ULONG kSide = 1200;
  const struct {
    const char *format, *name;
  } kCases[] = {{"PNG", "edited.png"}, {"BMP", "edited.bmp"}};  // the class's own file, and the driver's stream
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    Qv_Image *image = NewPatternImage(kSide, kSide, 24);
    ASSERT_NE(image, nullptr);
    std::atomic<bool> saved{false}, edited{false};
    std::thread editor([&] {
      // Bounded: the edits stop with the save or after a few seconds' worth.
      for (int edit = 0; edit < 4000 && !saved; ++edit) {
        const UBYTE value = edit % 2 ? 200 : 40;
        {
          const Qv_ImageLockGuard locked(image, QvImageLock_Shared);
          ASSERT_TRUE(locked);
          for (ULONG y = 0; y < kSide; ++y) {
            const Qv_PixelHold pixels(image, Qv_PixelAccess::Write);
            for (UBYTE **plane : {image->data_r, image->data_g, image->data_b}) std::memset(plane[y], value, kSide);
          }
        }
        edited = true;
        usleep(200);
      }
    });
    // The edits under way: the pattern the picture was made with is wholly
    // painted over once (before that the file may rightly hold it).
    for (int i = 0; i < 3000 && !edited; ++i) usleep(1000);
    if (!edited) {
      saved = true;
      editor.join();
      FAIL() << "no edit was made";
    }
    Save(image, Path(c.name), c.format, QVIO_LOAD_QUIET);
    saved = true;
    editor.join();
    ULONG rc = 0;
    QVIO_ImageBuffer *read = QVIO_AutoLoadBufferA(Path(c.name).c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
    ASSERT_NE(read, nullptr) << rc;
    std::vector<UBYTE> row(size_t(kSide) * 3);
    std::set<int> values;
    for (ULONG y = 0; y < kSide; ++y) {
      ASSERT_TRUE(QVIO_GetBufferData(read, 0, LONG(y), LONG(kSide), 1, ULONG(row.size()), QVIO_PIX_RGB24, row.data()));
      for (ULONG x = 0; x < kSide; x += 97) values.insert(row[3 * x]);
    }
    QVIO_FreeBuffer(read);
    EXPECT_EQ(values.size(), 1u) << "values from before and after an edit";
    DisposeImage(image);
  }
}

TEST_F(SaveFixture, DefaultExtensionOfAFormat) {
  struct Case {
    const char *source, *format, *expected;
    ULONG result;
  };
  const Case cases[] = {
      {"scan", "PNG", "scan.png", 1},
      {"a.b.tif", "JPEG", "a.b.jpg", 1},
      {"/home/me/my.photos/scan", "TIFF", "/home/me/my.photos/scan.tif", 1},
      {"/home/me/.hidden", "PNG", "/home/me/.hidden.png", 1},
      {"picture.bmp", "NoSuchFormat", "picture.bmp", 0},
      {"picture.bmp", "../Evil", "picture.bmp", 0},
  };
  for (const Case &c : cases) {
    char out[QvMAX_PATH] = "junk";
    EXPECT_EQ(Qv_AutoChangeFileExtension(c.source, out, c.format), c.result) << c.source;
    EXPECT_STREQ(out, c.expected);
    char inPlace[QvMAX_PATH];
    std::snprintf(inPlace, sizeof inPlace, "%s", c.source);
    Qv_AutoChangeFileExtension(inPlace, inPlace, c.format);
    EXPECT_STREQ(inPlace, c.expected);
  }
}

TEST(SaveStartFolder, TheImagesFolderElseTheLastSaveElseHome) {
  struct Case {
    const char *image, *last, *home, *expected;
  };
  const Case cases[] = {
      {"/pictures/trip/a.png", "/saved", "/home/me", "/pictures/trip"},
      {"", "/saved", "/home/me", "/saved"},
      {"a.png", "/saved", "/home/me", "/saved"},  // no folder in the name
      {"", "", "/home/me", "/home/me"},
      {"", "", nullptr, "/"},
  };
  for (const Case &c : cases) {
    char out[QvMAX_PATH] = "junk";
    Qv__SaveStartFolder(c.image, c.last, c.home, out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.image << " / " << c.last;
  }
}

// ---- the requesters ---------------------------------------------------------

// Runs a save on its own thread (as the image's thread would) while the
// test answers the windows it opens.
class SaveWithRequesters : public RequesterFixture {
 protected:
  void SetUp() override {
    RequesterFixture::SetUp();
    std::snprintf(Qv_ImageBase->SavePath, sizeof Qv_ImageBase->SavePath, "%s", dir_.c_str());
    image_ = NewPatternImage(6, 4, 24);
    ASSERT_NE(image_, nullptr);
    MarkEdited(image_, Path("photo.pcd"), "PCD");  // loaded by a class that saves nothing
  }
  void TearDown() override {
    if (worker_.joinable()) worker_.join();
    DisposeImage(image_);
    RequesterFixture::TearDown();
  }
  void StartSave(const char *format, Qv_Image *image = nullptr) {
    if (!image) image = image_;
    std::snprintf(callersPath_, sizeof callersPath_, "%s", image->path);
    worker_ = std::thread([this, image, format] { Qv__SaveImageA(image, callersPath_, format, 0, 0, nullptr); });
  }
  // A save of `image` to the flat file `asked` asks first. No: the file
  // requester offers the native format under the same name (`native`), and
  // Ok writes that file, not the one asked for. Yes, asked again: the file
  // asked for is written, and the picture counts as saved.
  // The save's question answered No: the file requester that follows, its
  // window, the requester and its format options; 0 without them.
  ULONG AnswerNo(ULONG previous, ULONG *requester, ULONG *options) {
    const ULONG question = WaitForWindow(previous);
    if (!question) return 0;
    PressKey(question, false);
    const ULONG window = FileRequesterWindow(question, requester);
    *options = window ? FindDescendant(window, QvClassID_QVIOOptions) : 0;
    return *options ? window : 0;
  }
  void AnswerNoThenYes(Qv_Image *image, const char *asked, const char *native) {
    MarkEdited(image, Path(asked), "PNG");
    StartSave("PNG", image);
    ULONG requester = 0, options = 0;
    const ULONG window = AnswerNo(0, &requester, &options);
    ASSERT_NE(window, 0u) << "no question, or no file requester after No";
    EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(options, Qv_GetSaveFormat)), "Vellichrome");
    EXPECT_EQ(NameInRequester(requester), native);
    PostToWindow(window, requester, Qv_FileRequesterChoice, Qv_ChoiceOk);
    worker_.join();
    EXPECT_FALSE(std::filesystem::exists(Path(asked)));
    EXPECT_TRUE(std::filesystem::exists(Path(native)));
    EXPECT_STREQ(image->format_name, "Vellichrome");

    MarkEdited(image, Path(asked), "PNG");
    StartSave("PNG", image);
    const ULONG again = WaitForWindow(0);
    ASSERT_NE(again, 0u);
    PressKey(again, true);
    worker_.join();
    EXPECT_EQ(ReadWithPillow(Path(asked)).format, "PNG");
    EXPECT_EQ(image->change_count, 0u);
  }
  // The file requester's window, once its folder is read.
  ULONG FileRequesterWindow(ULONG previous, ULONG *requester) {
    for (int i = 0; i < 400; ++i) {
      const ULONG window = WaitForWindow(previous);
      if (!window) return 0;
      *requester = FindDescendant(window, Qv_FileRequesterClassID);
      if (*requester && Qv_DoMethod(*requester, Qv_FileRequesterIdle) &&
          Qv_DoMethod(*requester, Qv_GetFileRequesterScanState) != 0)
        return window;
      usleep(10000);
    }
    return 0;
  }
  static std::string NameInRequester(ULONG requester) {
    return Qv_WordToPtr<const char>(Qv_DoMethod(requester, Qv_GetFileRequesterFile));
  }
  Qv_Image *image_ = nullptr;
  char callersPath_[QvMAX_PATH] = "";
  std::thread worker_;
};

TEST_F(SaveWithRequesters, FormatThatSavesNothingOffersJPEGAndAsksBeforeReplacing) {
  Qv_ImageBase->RequesterType = 1;  // the file requester alone
  const ImageState before(image_);
  StartSave("PCD");
  ULONG requester = 0;
  ULONG window = FileRequesterWindow(0, &requester);
  ASSERT_NE(window, 0u);
  const ULONG options = FindDescendant(window, QvClassID_QVIOOptions);
  ASSERT_NE(options, 0u);
  EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(options, Qv_GetSaveFormat)), "JPEG");
  EXPECT_EQ(NameInRequester(requester), "photo.jpg");
  PostToWindow(window, requester, Qv_FileRequesterChoice, Qv_ChoiceOk);
  worker_.join();
  EXPECT_EQ(ReadWithPillow(Path("photo.jpg")).format, "JPEG");
  EXPECT_EQ(ImageState(image_).path, Path("photo.jpg"));
  EXPECT_STREQ(image_->format_name, "JPEG");
  EXPECT_STREQ(Qv_ImageBase->SaveName, "photo.jpg");

  // Again over the file now there: the question is answered Cancel.
  const std::string written = ReadBytes(Path("photo.jpg"));
  MarkEdited(image_, Path("photo.pcd"), "PCD");
  StartSave("PCD");
  window = FileRequesterWindow(0, &requester);
  ASSERT_NE(window, 0u);
  PostToWindow(window, requester, Qv_FileRequesterChoice, Qv_ChoiceOk);
  const ULONG question = WaitForWindow(window);
  ASSERT_NE(question, 0u);
  PressKey(question, false);
  worker_.join();
  EXPECT_TRUE(ReadBytes(Path("photo.jpg")) == written);
  EXPECT_EQ(ImageState(image_), before);
  EXPECT_STREQ(callersPath_, Path("photo.pcd").c_str());
}

// Save of a layered image to a format that keeps one picture asks first
// (a picture with only the one paint layer it was opened with does not):
// No offers the native format under a new name (the old file stays as it
// was), Yes writes the merged picture.
TEST_F(SaveWithRequesters, SaveThatWouldMergeLayersAsksFirst) {
  Qv_ImageBase->RequesterType = 1;
  // The paint layer an opened picture is given, and one added.
  for (int i = 0; i < 2; ++i) ASSERT_NE(Qv_DoImageMethod(image_, Qv_NewLayer, QvImageKind_PaintLayer, 6, 4, 8), 0);
  ASSERT_NO_FATAL_FAILURE(AnswerNoThenYes(image_, "layers.png", "layers.vls"));
}

// Save of a float picture with colours brighter than white to a format
// that stops at white asks first: No offers the native format under a new
// name, Yes writes the file with them cut. A picture within black and
// white is saved without a question.
TEST_F(SaveWithRequesters, SaveThatWouldCutBrightColoursAsksFirst) {
  Qv_ImageBase->RequesterType = 1;
  Qv_Image *bright = NewPatternImage(6, 4, 96);
  ASSERT_NE(bright, nullptr);
  bright->fdata_g[2][3] = 6.5f;
  ASSERT_NO_FATAL_FAILURE(AnswerNoThenYes(bright, "bright.png", "bright.vls"));

  // Within black and white: nothing to cut, no question (a question would
  // keep the save from ending; it is answered, and the test fails).
  bright->fdata_g[2][3] = 1.0f;
  MarkEdited(bright, Path("plain.png"), "PNG");
  std::atomic<bool> done{false};
  char path[QvMAX_PATH];
  std::snprintf(path, sizeof path, "%s", bright->path);
  worker_ = std::thread([&] {
    Qv__SaveImageA(bright, path, "PNG", 0, 0, nullptr);
    done = true;
  });
  for (int i = 0; i < 1500 && !done; ++i) usleep(10000);
  if (!done)
    if (const ULONG asked = WaitForWindow(0)) PressKey(asked, true);
  worker_.join();
  EXPECT_TRUE(done) << "a question was asked";
  EXPECT_EQ(bright->change_count, 0u);
  DisposeImage(bright);
}

// A flat format chosen again after No is asked about again: No means the
// file is not to lose the layers or the bright colours, whatever format is
// picked next. The second No and a Cancel save nothing.
TEST_F(SaveWithRequesters, AFlatFormatChosenAfterNoIsAskedAboutAgain) {
  Qv_ImageBase->RequesterType = 1;
  Qv_Image *bright = NewPatternImage(6, 4, 96);
  ASSERT_NE(bright, nullptr);
  bright->fdata_r[1][1] = 3.0f;
  for (int i = 0; i < 2; ++i) ASSERT_NE(Qv_DoImageMethod(image_, Qv_NewLayer, QvImageKind_PaintLayer, 6, 4, 8), 0);
  for (Qv_Image *image : {bright, image_}) {
    SCOPED_TRACE(image == bright ? "bright colours" : "layers");
    MarkEdited(image, Path("picture.png"), "PNG");
    const ImageState before(image);
    StartSave("PNG", image);
    ULONG requester = 0, options = 0;
    const ULONG window = AnswerNo(0, &requester, &options);
    ASSERT_NE(window, 0u) << "no question, or no file requester after No";
    PostToWindow(window, options, Qv_SetSaveFormat, reinterpret_cast<IPTR>("PNG"));
    PostToWindow(window, requester, Qv_FileRequesterChoice, Qv_ChoiceOk);
    const ULONG again = WaitForWindow(window);
    EXPECT_NE(again, 0u) << "the flat format was saved without a question";
    if (again) {
      PressKey(again, false);
      const ULONG next = FileRequesterWindow(again, &requester);
      ASSERT_NE(next, 0u);
      PostToWindow(next, requester, Qv_FileRequesterChoice, Qv_ChoiceCancel);
    }
    worker_.join();
    EXPECT_EQ(CountFiles(dir_), 0u);
    EXPECT_EQ(ImageState(image), before);
  }
  DisposeImage(bright);
}

TEST_F(SaveWithRequesters, EmptyNameIsRefusedWithAMessage) {
  Qv_ImageBase->RequesterType = 1;
  const ImageState before(image_);
  StartSave("PCD");
  ULONG requester = 0;
  const ULONG window = FileRequesterWindow(0, &requester);
  ASSERT_NE(window, 0u);
  PostToWindow(window, requester, Qv_SetFileRequesterFile, reinterpret_cast<IPTR>(""));
  PostToWindow(window, requester, Qv_FileRequesterChoice, Qv_ChoiceOk);
  const ULONG message = WaitForWindow(window);
  ASSERT_NE(message, 0u);
  PressKey(message, true);
  worker_.join();
  EXPECT_EQ(CountFiles(dir_), 0u);
  EXPECT_EQ(ImageState(image_), before);
}

// Two images saved at once, each from its own thread and requester, both
// answered together: each file is its own image, and the folder and name
// kept for the next save are whole (the sanitizer build also sees that no
// thread reads them while another writes them).
TEST_F(SaveWithRequesters, TwoImagesSavedAtOnceEachWriteTheirOwnFile) {
  Qv_ImageBase->RequesterType = 1;
  Qv_Image *other = NewPatternImage(3, 5, 24);
  ASSERT_NE(other, nullptr);
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    const std::string first = "first" + std::to_string(round) + ".png", second = "second" + std::to_string(round) + ".png";
    MarkEdited(image_, Path(first), "PNG");
    MarkEdited(other, Path(second), "PNG");
    std::thread saveFirst([&] { Qv__SaveImageA(image_, nullptr, "PNG", 0, 0, nullptr); });
    ULONG firstRequester = 0, secondRequester = 0;
    const ULONG firstWindow = FileRequesterWindow(0, &firstRequester);
    std::thread saveSecond([&] { Qv__SaveImageA(other, nullptr, "PNG", 0, 0, nullptr); });
    const ULONG secondWindow = firstWindow ? FileRequesterWindow(firstWindow, &secondRequester) : 0;
    // Both answered before either save goes on; a requester that did not
    // open is not waited for.
    const ULONG answer = firstWindow && secondWindow ? Qv_ChoiceOk : Qv_ChoiceCancel;
    if (firstWindow) Qv_DoAsyncMethod(firstWindow, Qv_PostAsyncMethod, firstRequester, Qv_FileRequesterChoice, answer, 0);
    if (secondWindow)
      Qv_DoAsyncMethod(secondWindow, Qv_PostAsyncMethod, secondRequester, Qv_FileRequesterChoice, answer, 0);
    saveFirst.join();
    saveSecond.join();
    ASSERT_NE(secondWindow, 0u) << "both requesters open at once";
    const Picture a = ReadWithPillow(Path(first)), b = ReadWithPillow(Path(second));
    EXPECT_EQ(a.format, "PNG");
    EXPECT_EQ(a.width * 10 + a.height, 64u) << first;
    EXPECT_EQ(b.width * 10 + b.height, 35u) << second;
    EXPECT_EQ(ImageState(image_).path, Path(first));
    EXPECT_EQ(ImageState(other).path, Path(second));
    EXPECT_STREQ(Qv_ImageBase->SavePath, dir_.c_str());
    const std::string kept = Qv_ImageBase->SaveName;
    EXPECT_TRUE(kept == first || kept == second) << kept;
  }
  DisposeImage(other);
}

// The file lists' Add Files asks with the program's own requester without
// borrowing the preference: a save meanwhile asks as the preference says,
// and the preference applied while the requester is open stays.
TEST_F(SaveWithRequesters, AddFilesLeavesTheRequesterPreferenceAlone) {
  Qv_ImageBase->RequesterType = 0;
  std::thread asking([] { Qv__AddChosenFiles(Qv_FileList{}, "Add Files", nullptr); });
  ULONG requester = 0;
  const ULONG window = FileRequesterWindow(0, &requester);
  EXPECT_EQ(Qv_ImageBase->RequesterType, 0u);
  Qv_ImageBase->RequesterType = 1;
  if (window) PostToWindow(window, requester, Qv_FileRequesterChoice, Qv_ChoiceCancel);
  asking.join();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(Qv_ImageBase->RequesterType, 1u);
}

TEST_F(SaveWithRequesters, FormatRequesterComesFirstAndCancelSavesNothing) {
  Qv_ImageBase->RequesterType = 0;
  const ImageState before(image_);
  StartSave("PCD");
  const ULONG chooser = WaitForWindow(0);
  ASSERT_NE(chooser, 0u);
  const ULONG options = FindDescendant(chooser, QvClassID_QVIOOptions);
  ASSERT_NE(options, 0u);
  PostToWindow(chooser, options, Qv_SetSaveFormat, reinterpret_cast<IPTR>("PNG"));
  PressKey(chooser, true);
  ULONG requester = 0;
  const ULONG window = FileRequesterWindow(chooser, &requester);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(NameInRequester(requester), "photo.png");
  // The format was asked for: the file requester does not ask again.
  EXPECT_EQ(FindDescendant(window, QvClassID_QVIOOptions), 0u);
  PostToWindow(window, requester, Qv_FileRequesterChoice, Qv_ChoiceCancel);
  worker_.join();
  EXPECT_EQ(CountFiles(dir_), 0u);
  EXPECT_EQ(ImageState(image_), before);
}

}  // namespace
}  // namespace savetest
