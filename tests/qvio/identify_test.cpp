// Which class answers: one small file of every format class present is
// loaded through QVIO_AutoLoadBufferA with the shipped class list, and the
// class that loaded it is pinned. A new format class adds its row (and its
// fixture in tests/data/qvio/identify/, made by a tool no one here wrote).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qv/main.h"
#include "qvio/RootQVIO.h"
#include "qvio/classes.h"
#include "qvio/qvio.h"
#include "qvio/qvio_internal.h"

namespace {

struct Row {
  const char *file;     // in tests/data/qvio/identify/
  const char *loader;   // label of the class that must load it; "" for none
  ULONG width, height;  // size of the loaded buffer
};

const Row kRows[] = {
    {"plain.txt", "", 0, 0},
    {"native.vls", "Vellichrome", 16, 12},
    // Targa, BMP, PPM, Cineon and DPX (tests/data/qvio/make_fmt19.sh).
    {"../fmt19/im.tga", "TARGA", 7, 5},
    {"../fmt19/netpbm_rle.tga", "TARGA", 7, 5},
    {"../fmt19/bits8_rle.bmp", "BMP", 7, 5},
    {"../fmt19/os2.bmp", "BMP", 7, 5},
    {"../fmt19/raw.ppm", "PPM", 7, 5},
    {"../fmt19/plain.pgm", "PPM", 7, 5},
    {"../fmt19/im.cin", "Cineon", 7, 5},
    {"../fmt19/im_lsb.dpx", "DPX", 7, 5},
    // Amiga, 3D, film and other editors' formats (made by tests/data/qvio/make_fmt20.py).
    {"../fmt20/hand.deep.iff", "IFFDEEP", 7, 5},
    {"../fmt20/netpbm_24.iff", "ILBM", 7, 5},
    {"../fmt20/hand.maya.iff", "MayaIFF", 7, 5},
    {"../fmt20/netpbm_8.pcx", "PCX", 7, 5},
    {"../fmt20/im_8_rle.psd", "PSD", 7, 5},
    {"../fmt20/vips_rle.hdr", "Radiance", 12, 5},
    {"../fmt20/netpbm_24.ras", "RAS", 19, 15},
    {"../fmt20/netpbm_rle.rgb", "SGI", 7, 5},
    // the common picture formats (tests/data/qvio/make_webfmt.py)
    {"webfmt.jpg", "JPEG", 16, 12},
    {"webfmt.png", "PNG", 16, 12},
    {"webfmt.gif", "GIF", 16, 12},
    {"webfmt.tif", "TIFF", 16, 12},
    // PICT, Photo CD, X bitmap, X pixmap, X window dump and textures
    // (tests/data/qvio/make_fmt21.sh, make_fmt21_textures.py).
    {"../fmt21/colour_im.pict", "PICT", 11, 6},
    {"../fmt21/pack.pcd", "PCD", 768, 512},
    {"../fmt21/mono_netpbm.xbm", "XBM", 13, 7},
    {"../fmt21/colour_im.xpm", "XPM", 11, 6},
    {"../fmt21/screen24.xwd", "XWD", 20, 12},
    {"../fmt21/tiny.map", "MentalRayMap", 3, 2},
    {"../fmt21/tiny.ct", "MentalRay", 3, 2},
    // FLX and NEF have no outside writer: files built by hand from their
    // description (the seeds of their fuzz targets).
    {"hand_grey_rows.flx", "FLX", 4, 2},
    {"hand_rle.nef", "NEF", 12, 5},
};

// Classes of the shipped list that never load a file by content: the
// PostScript writers save only, and the Softimage class claims no file. The
// camera plug-in (appended from the plug-in folder) knows its files by name
// and has tests of its own.
const char *const kNeverIdentified[] = {"PS", "EPS", "Softimage", "Canon"};

class Identification : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv_GlobalData *gd = Qv_Init();
    QVIO_InitLibraryClasses(gd);
    QVIO_Init(gd);
  }
  void TearDown() override {
    QVIO_Cleanup(nullptr);
    QVIO_CleanupLibraryClasses();
    Qv_CleanUp();
  }
};

TEST_F(Identification, EveryFixtureIsLoadedByItsOwnClass) {
  const std::string folder = std::string(std::getenv("VC_TEST_DATA")) + "/qvio/identify/";
  for (const Row &row : kRows) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA((folder + row.file).c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
    if (!*row.loader) {
      EXPECT_EQ(b, nullptr) << row.file;
      EXPECT_EQ(rc, QVIO_UNKNOWNFORMAT) << row.file;
      continue;
    }
    ASSERT_NE(b, nullptr) << row.file << " result " << rc;
    EXPECT_STREQ(b->header->loader_name, row.loader) << row.file;
    EXPECT_EQ(b->width, row.width) << row.file;
    EXPECT_EQ(b->height, row.height) << row.file;
    QVIO_FreeBuffer(b);
  }
}

// A file cut short is never a whole, good load: its class either refuses
// it, or hands over what it could read and says the file is damaged. Every
// fixture is cut within its data: a half and three quarters kept.
TEST_F(Identification, AFileCutShortIsNeverAWholeGoodLoad) {
  const std::string folder = std::string(std::getenv("VC_TEST_DATA")) + "/qvio/identify/";
  char pattern[] = "/tmp/qv-cut-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string cutFolder = pattern;
  for (const Row &row : kRows) {
    if (!*row.loader) continue;
    std::ifstream in(folder + row.file, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 4u) << row.file;
    for (size_t kept : {whole.size() / 2, whole.size() * 3 / 4}) {
      const std::string cut = cutFolder + "/" + std::filesystem::path(row.file).filename().string();
      std::ofstream(cut, std::ios::binary | std::ios::trunc).write(whole.data(), std::streamsize(kept));
      ULONG rc = 0;
      QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(cut.c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
      EXPECT_NE(rc, ULONG(QVIO_OK)) << row.file << " cut to " << kept << " of " << whole.size() << " bytes";
      if (b) {
        EXPECT_EQ(rc, ULONG(QVIO_DAMAGED)) << row.file << " cut to " << kept;
        EXPECT_EQ(b->width, row.width) << row.file;
        QVIO_FreeBuffer(b);
      }
    }
  }
  std::filesystem::remove_all(cutFolder);
}

// A native layered file cut right after its first bytes or inside its first
// directory carries a known signature: it is called damaged, never of an
// unknown format.
TEST_F(Identification, AKnownSignatureThatCannotBeReadIsDamaged) {
  const std::string folder = std::string(std::getenv("VC_TEST_DATA")) + "/qvio/identify/";
  char pattern[] = "/tmp/qv-bad-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string badFolder = pattern;
  const auto read = [&](const char *name) {
    std::ifstream in(folder + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string native = read("native.vls");
  ASSERT_GT(native.size(), 400u);
  const struct {
    const char *name;
    std::string bytes;
  } kCases[] = {{"cut8.vls", native.substr(0, 8)},
                {"cut200.vls", native.substr(0, 200)},
                {"cuthalf.vls", native.substr(0, native.size() / 2)}};
  for (const auto &c : kCases) {
    const std::string path = badFolder + "/" + c.name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(c.bytes.data(), std::streamsize(c.bytes.size()));
    ULONG rc = 0;
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(path.c_str(), QVIO_LOAD_QUIET, &rc, nullptr);
    EXPECT_TRUE(rc == QVIO_BADDATA || rc == QVIO_DAMAGED) << c.name << " result " << rc;
    if (b) QVIO_FreeBuffer(b);
  }
  std::filesystem::remove_all(badFolder);
}

TEST_F(Identification, EveryListedClassHasAFixture) {
  for (const std::string &label : qvio::ListLabels(qvio::ListKind::All)) {
    bool found = std::find(std::begin(kNeverIdentified), std::end(kNeverIdentified), label) != std::end(kNeverIdentified);
    for (const Row &row : kRows) found = found || label == row.loader;
    EXPECT_TRUE(found) << label << " has no identification fixture";
  }
}

// A format the library only reads is neither listed among the savers nor
// says that it saves: the save requester offers only what writes a file.
TEST_F(Identification, ReadOnlyFormatsAreNotOfferedForSaving) {
  const std::vector<std::string> savers = qvio::ListLabels(qvio::ListKind::Savers);
  for (const char *label : {"MayaIFF", "Softimage"}) {
    EXPECT_EQ(std::find(savers.begin(), savers.end(), label), savers.end()) << label << " is listed as a saver";
    const ULONG object = qvio::CreateFormatObject(label);
    ASSERT_NE(object, 0u) << label;
    const ULONG caps = ULONG(Qv_DoMethod(object, Qv_GetQVIOCapabilities));
    EXPECT_EQ(caps & (QVIO_CAP_SAVE | QVIO_CAP_SAVEFILES), 0u) << label;
    Qv_DisposeObject(object);
  }
}

// Finding a file's format makes an object of every class: none of them
// builds its panel until the panel is asked for, and then only once.
TEST_F(Identification, PanelsAreMadeWhenFirstAskedFor) {
  const Qv_Class *groups = Qv_FindClassFromName("Group");
  ASSERT_NE(groups, nullptr);
  const ULONG before = groups->LiveObjects;
  const struct {
    const char *name;
    ULONG get;
  } kClasses[] = {{"TIFFQVIO", Qv_GetQVIOSaveOptions},        {"PNGQVIO", Qv_GetQVIOSaveOptions},
                  {"GIFQVIO", Qv_GetQVIOSaveOptions},         {"VellichromeQVIO", Qv_GetQVIOSaveOptions},
                  {"JPEGQVIO", Qv_GetQVIOSaveOptions},
                  {"CineonQVIO", Qv_GetQVIOLoadOptions},      {"DPXQVIO", Qv_GetQVIOLoadOptions},
                  {"PCDQVIO", Qv_GetQVIOLoadOptions}};
  for (const auto &c : kClasses) {
    const ULONG object = Qv_CreateObject(c.name);
    ASSERT_NE(object, 0u) << c.name;
    EXPECT_EQ(groups->LiveObjects, before) << c.name;
    const ULONG panel = ULONG(Qv_DoMethod(object, c.get));
    EXPECT_NE(panel, 0u) << c.name;
    EXPECT_GT(groups->LiveObjects, before) << c.name;
    EXPECT_EQ(ULONG(Qv_DoMethod(object, c.get)), panel) << c.name;
    Qv_DisposeObject(object);
    EXPECT_EQ(groups->LiveObjects, before) << c.name;
  }
}

}  // namespace
