// JPEGQVIO: files of cjpeg and Pillow beginning with any marker load with
// the pixels djpeg decodes from them; CMYK ones as ImageMagick makes them RGB;
// reduced decodes and the preview; what we save is read back by djpeg,
// libvips and Pillow, and its caption by ImageMagick and Pillow (Debian
// packages libjpeg-turbo-progs, libvips-tools, python3-pil, imagemagick).
// The save quality is typed or slid, the two in step as it is typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Qv/LinkedList.h"
#include "Qv/NumericEdit.h"
#include "Qv/Scroller.h"
#include "Qv/StringEdit.h"
#include "Qv/main.h"
#include "host/exec/tags.h"
#include "host/exec/workers.h"
#include "qvio/JPEGQVIO.h"
#include "qvio/RootQVIO.h"
#include "qvio/webfmt_testutil.h"
#include "support/file_testutil.h"
#include "support/large_jpeg.h"

namespace {

using namespace webtest;
using JPEGTest = WebFixture;

// A 4:2:0 JPEG of the pattern (whose colours change at every pixel) is
// about 21 levels off on average; a swapped channel or a shifted row is far
// more. Equality with djpeg's decode is the exact check.
constexpr double kLossyMean = 24;

bool SamePictures(const Picture &a, const Picture &b) {
  return a.width == b.width && a.height == b.height && !a.rgb.empty() && a.rgb == b.rgb;
}

TEST_F(JPEGTest, FilesBeginningWithAnyMarkerLoadAsDjpegDecodesThem) {
  struct Row {
    const char *file;
    ULONG depth, type;
  } rows[] = {
      {"cjpeg.jpg", 24, QVIO_BUF_RGB8PLANAR},              // APP0 first
      {"cjpeg_rgb.jpg", 24, QVIO_BUF_RGB8PLANAR},          // APP14 first, RGB data
      {"pil_dqt_first.jpg", 24, QVIO_BUF_RGB8PLANAR},      // DQT first
      {"pil_app2_first.jpg", 24, QVIO_BUF_RGB8PLANAR},     // APP2 first
      {"cjpeg_grey_progressive.jpg", 8, QVIO_BUF_GREY8},   // grey, progressive
  };
  for (const Row &row : rows) {
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(Fixture(row.file), &rc);
    ASSERT_NE(b, nullptr) << row.file << " " << rc;
    EXPECT_STREQ(b->header->loader_name, "JPEG") << row.file;
    EXPECT_EQ(b->depth, row.depth) << row.file;
    EXPECT_EQ(b->type, row.type) << row.file;
    const Picture ours = FromBuffer(b);
    if (row.depth == 24) {
      EXPECT_LE(MeanDifferenceFromPattern(ours), kLossyMean) << row.file;
    }
    if (HaveTool("djpeg")) {
      EXPECT_TRUE(SamePictures(ours, DecodeWith("djpeg", Fixture(row.file)))) << row.file;
    }
    QVIO_FreeBuffer(b);
  }
}

// CMYK and YCCK files load as RGB in the colours ImageMagick makes of them
// (within its rounding): 255 - ink under an Adobe APP14 marker, the inks
// themselves without one.
TEST_F(JPEGTest, CMYKFilesLoadAsTheRGBImageMagickMakesOfThem) {
  for (const char *file : {"im_ycck.jpg", "pil_cmyk.jpg", "pil_cmyk_plain.jpg"}) {
    const std::string name(file);
    std::ifstream in(Fixture(name.substr(0, name.size() - 4) + ".ref.ppm"), std::ios::binary);
    const Picture reference = ParsePNM(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_EQ(reference.rgb.size(), size_t(kWidth) * kHeight * 3) << file;
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(Fixture(file), &rc);
    ASSERT_NE(b, nullptr) << file << " " << rc;
    EXPECT_EQ(b->type, ULONG(QVIO_BUF_RGB8PLANAR)) << file;
    const Picture ours = FromBuffer(b);
    QVIO_FreeBuffer(b);
    ASSERT_EQ(ours.rgb.size(), reference.rgb.size()) << file;
    int worst = 0;
    for (size_t i = 0; i < ours.rgb.size(); ++i) worst = std::max(worst, std::abs(ours.rgb[i] - reference.rgb[i]));
    EXPECT_LE(worst, 1) << file;
    EXPECT_LE(MeanDifferenceFromPattern(ours), kLossyMean) << file;
  }
}

// A pattern JPEG of that size saved by us.
std::string SaveSized(const std::string &path, ULONG width, ULONG height) {
  const ULONG object = Qv_CreateObject("JPEGQVIO");
  QVIO_ImageBuffer *b = PatternBuffer(QVIO_BUF_RGB8PLANAR, width, height);
  const ULONG rc = SaveWith(object, b, path);
  QVIO_FreeBuffer(b);
  Qv_DisposeObject(object);
  return rc == QVIO_OK ? path : std::string();
}

TEST_F(JPEGTest, QualityWordScalesTheDecodeRoundingUp) {
  const std::string path = SaveSized(Path("big.jpg"), 1000, 750);
  ASSERT_FALSE(path.empty());
  struct Row {
    ULONG word, width, height;
  } rows[] = {{100, 1000, 750}, {200, 500, 375}, {400, 250, 188}, {800, 125, 94}};
  for (const Row &row : rows) {
    const ULONG object = Qv_CreateObject("JPEGQVIO");
    Qv_DoMethod(object, Qv_SetQVIOQuality, row.word);
    ULONG identified = 0, loaded = 0;
    QVIO_ImageBuffer *b = ReadThrough(object, path, &identified, &loaded);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(loaded, QVIO_OK);
    EXPECT_EQ(b->width, row.width) << row.word;
    EXPECT_EQ(b->height, row.height) << row.word;
    QVIO_FreeBuffer(b);
    Qv_DisposeObject(object);
  }
}

TEST_F(JPEGTest, PreviewWithoutThumbnailIsAReducedDecode) {
  const std::string path = SaveSized(Path("wide.jpg"), 3000, 120);
  ASSERT_FALSE(path.empty());
  ULONG rc = 0, fullWidth = 0;
  const TagItem tags[] = {{QVIOA_FullWidth, reinterpret_cast<IPTR>(&fullWidth)}, {QvTAG_Done, 0}};
  QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(path.c_str(), QVIO_LOAD_QUIET | QVIO_LOAD_PREVIEW, &rc, tags);
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_EQ(fullWidth, 3000u);
  EXPECT_EQ(b->width, 375u) << "one eighth: wider than eight thumbnails of 160";
  EXPECT_EQ(b->height, 15u);
  QVIO_FreeBuffer(b);
}

TEST_F(JPEGTest, PreviewIsTheExifThumbnailWhenThereIsOne) {
  ULONG rc = 0, loaded = 0;
  const TagItem tags[] = {{QVIOA_PreviewLoaded, reinterpret_cast<IPTR>(&loaded)}, {QvTAG_Done, 0}};
  QVIO_ImageBuffer *b =
      QVIO_AutoLoadBufferA(Fixture("exif_thumbnail.jpg").c_str(), QVIO_LOAD_QUIET | QVIO_LOAD_PREVIEW, &rc, tags);
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_EQ(loaded, 1u) << "decoded while identifying the preview";
  EXPECT_EQ(b->width, 8u);
  EXPECT_EQ(b->height, 6u);
  const Picture p = FromBuffer(b);
  UBYTE want[3];
  Pattern(6, 4, want);
  EXPECT_LE(std::abs(int(p.At(3, 2)[1]) - int(want[1])), 60);
  QVIO_FreeBuffer(b);
  b = LoadQuiet(Fixture("exif_thumbnail.jpg"), &rc);  // the full picture
  ASSERT_NE(b, nullptr) << rc;
  EXPECT_EQ(b->width, kWidth);
  QVIO_FreeBuffer(b);
}

IPTCInfo *Caption() {
  IPTCInfo *info = QVIO_AllocIPTC();
  std::strcpy(info->object_name, "Harbour at dawn");
  std::strcpy(info->keywords, "sky\r\nsea");
  std::strcpy(info->byline, "A. Photographer");
  return info;
}

TEST_F(JPEGTest, CaptionLoadsFromTheIPTCResourceOnly) {
  ULONG rc = 0;
  QVIO_ImageBuffer *b = LoadQuiet(Fixture("iptc.jpg"), &rc);
  ASSERT_NE(b, nullptr) << rc;
  ASSERT_NE(b->header->iptc, nullptr);
  EXPECT_STREQ(b->header->iptc->object_name, "Harbour at dawn") << "the decoy resource's title is not taken";
  EXPECT_STREQ(b->header->iptc->keywords, "sky\r\nsea");
  EXPECT_STREQ(b->header->iptc->byline, "A. Photographer");
  QVIO_FreeBuffer(b);
  b = LoadQuiet(Fixture("cjpeg.jpg"), &rc);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->header->iptc, nullptr);
  QVIO_FreeBuffer(b);
}

TEST_F(JPEGTest, OfTwoCaptionMarkersTheFirstCounts) {
  auto marker = [](const std::string &title) {
    const std::string dataset = std::string("\x1C\x02\x05", 3) + char(0) + char(title.size()) + title;
    std::string resource = std::string("8BIM\x04\x04\0\0\0\0\0", 11) + char(dataset.size()) + dataset;
    if (dataset.size() % 2) resource += '\0';
    const std::string body = std::string("Photoshop 3.0", 14) + resource;
    return std::string("\xFF\xED", 2) + char((body.size() + 2) >> 8) + char((body.size() + 2) & 0xFF) + body;
  };
  const std::string plain = testfiles::ReadBytes(Fixture("cjpeg.jpg"));
  const std::string path = Path("two.jpg");
  std::ofstream(path, std::ios::binary) << plain.substr(0, 2) + marker("first") + marker("second") + plain.substr(2);
  ULONG rc = 0;
  QVIO_ImageBuffer *b = LoadQuiet(path, &rc);
  ASSERT_NE(b, nullptr) << rc;
  ASSERT_NE(b->header->iptc, nullptr);
  EXPECT_STREQ(b->header->iptc->object_name, "first");
  QVIO_FreeBuffer(b);
}

TEST_F(JPEGTest, SavedFilesAreReadBackWithTheirCaption) {
  for (ULONG progressive : {0u, 1u}) {
    const ULONG object = Qv_CreateObject("JPEGQVIO");
    Qv_DoMethod(object, Qv_SetJPEGQVIOQuality, 90);
    Qv_DoMethod(object, Qv_SetJPEGQVIOProgressive, progressive);
    QVIO_ImageBuffer *b = PatternBuffer(QVIO_BUF_RGB8PLANAR);
    IPTCInfo *caption = Caption();
    IPTCInfo before = *caption;
    b->header->iptc = caption;
    const std::string path = Path("out.jpg");
    ASSERT_EQ(SaveWith(object, b, path), QVIO_OK);
    EXPECT_EQ(std::memcmp(&before, caption, sizeof before), 0) << "writing leaves the record unchanged";
    QVIO_FreeBuffer(b);
    Qv_DisposeObject(object);

    const std::string bytes = testfiles::ReadBytes(path);
    const bool baseline = bytes.find("\xFF\xC0", 0, 2) != std::string::npos;
    const bool progressiveFrame = bytes.find("\xFF\xC2", 0, 2) != std::string::npos;
    EXPECT_EQ(baseline, !progressive);
    EXPECT_EQ(progressiveFrame, bool(progressive));
    ULONG rc = 0;
    b = LoadQuiet(path, &rc);
    ASSERT_NE(b, nullptr) << rc;
    const Picture ours = FromBuffer(b);
    EXPECT_LE(MeanDifferenceFromPattern(ours), kLossyMean);
    if (HaveTool("djpeg")) {
      EXPECT_TRUE(SamePictures(ours, DecodeWith("djpeg", path)));
    }
    ASSERT_NE(b->header->iptc, nullptr);
    EXPECT_STREQ(b->header->iptc->object_name, "Harbour at dawn");
    EXPECT_STREQ(b->header->iptc->keywords, "sky\r\nsea");
    QVIO_FreeBuffer(b);
    for (const char *tool : {"djpeg", "vips", "pillow"})
      EXPECT_LE(MeanDifferenceFromPattern(DecodeWith(tool, path)), kLossyMean) << tool;

    int status = 0;
    const std::string text = RunTool("convert-im6.q16 '" + path + "' iptctext:-", &status);
    EXPECT_NE(text.find("2#5#Image Name=\"Harbour at dawn\""), std::string::npos) << text;
    EXPECT_NE(text.find("2#25#Keyword=\"sky\""), std::string::npos) << text;
    EXPECT_NE(text.find("2#25#Keyword=\"sea\""), std::string::npos) << text;
    const std::string pillow = RunTool(
        "/usr/bin/python3 -c \"import sys; from PIL import Image, IptcImagePlugin; "
        "i = IptcImagePlugin.getiptcinfo(Image.open(sys.argv[1])); "
        "print(i[(2, 5)].decode(), b'/'.join(i[(2, 25)]).decode(), i[(2, 65)].decode())\" '" + path + "'",
        &status);
    EXPECT_EQ(pillow, "Harbour at dawn sky/sea Vellichrome\n");
  }
}

TEST_F(JPEGTest, DamagedFilesNeitherCrashNorReadOutside) {
  const std::string good = testfiles::ReadBytes(Fixture("iptc.jpg"));
  std::string badLength = good;
  badLength[4] = '\x7F';  // the APP13 length runs far past the file
  const std::string cases[] = {good.substr(0, 20), good.substr(0, 200), badLength, good.substr(0, good.size() - 200)};
  for (const std::string &bytes : cases) {
    const std::string path = Path("bad.jpg");
    std::ofstream(path, std::ios::binary) << bytes;
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(path, &rc);
    if (!b) {
      EXPECT_NE(rc, QVIO_OK);
    }
    QVIO_FreeBuffer(b);
  }
}

// A file cut short anywhere is called damaged: with part of the picture
// when its scan had begun, without one when the cut fell in the markers
// before it. "Not recognised" would send the user looking for a format.
TEST_F(JPEGTest, AFileCutShortIsCalledDamaged) {
  const std::string good = testfiles::ReadBytes(Fixture("cjpeg.jpg"));
  const size_t scan = good.find("\xFF\xDA");  // the start of scan
  ASSERT_NE(scan, std::string::npos);
  ASSERT_GT(good.size(), scan + 100);
  struct Cut {
    size_t keep;
    ULONG expected;
  } cuts[] = {{20, QVIO_BADDATA},
              {scan - 10, QVIO_BADDATA},
              {scan + 30, QVIO_DAMAGED},
              {(scan + good.size()) / 2, QVIO_DAMAGED},
              {good.size() - 20, QVIO_DAMAGED}};
  for (const Cut &cut : cuts) {
    const std::string path = Path("cut.jpg");
    std::ofstream(path, std::ios::binary) << good.substr(0, cut.keep);
    ULONG rc = 0;
    QVIO_ImageBuffer *b = LoadQuiet(path, &rc);
    EXPECT_EQ(rc, cut.expected) << cut.keep << " bytes";
    EXPECT_EQ(b != nullptr, cut.expected == QVIO_DAMAGED) << cut.keep << " bytes";
    QVIO_FreeBuffer(b);
  }
}

std::vector<std::string> gKindMessages;
ULONG RecordKindMessage(CONST_STRPTR, CONST_STRPTR text) {
  gKindMessages.emplace_back(text ? text : "");
  return 1;
}

// Kinds of JPEG the reader does not decode (djpeg refuses them at their
// headers too, naming the kind): the user is told which kind, under the
// file's name, and not that the file is damaged.
TEST_F(JPEGTest, KindsNotReadAreNamedNotCalledDamaged) {
  struct Kind {
    const char *file, *named, *djpeg_names;
  } kinds[] = {{"cjpeg_lossless_header.jpg", "lossless JPEG", "SOF type 0xc3"},
               {"cjpeg_hierarchical_header.jpg", "hierarchical JPEG", "SOF type 0xc5"},
               {"cjpeg_12bit_header.jpg", "JPEG of 12 bits a sample", "precision 12"}};
  static const QVIO_UserInterface ui{RecordKindMessage, nullptr};
  for (const Kind &kind : kinds) {
    if (HaveTool("djpeg")) {
      int status = 0;
      const std::string said = RunTool("sh -c 'djpeg " + Fixture(kind.file) + " 2>&1 >/dev/null'", &status);
      EXPECT_NE(said.find(kind.djpeg_names), std::string::npos) << said;
    }
    ULONG rc = 0;
    EXPECT_EQ(LoadQuiet(Fixture(kind.file), &rc), nullptr) << kind.file;
    EXPECT_EQ(rc, ULONG(QVIO_UNSUPPORTED)) << kind.file;
    QVIO_SetUserInterface(&ui);
    gKindMessages.clear();
    QVIO_ImageBuffer *b = QVIO_AutoLoadBufferA(Fixture(kind.file).c_str(), 0, &rc, nullptr);
    QVIO_SetUserInterface(nullptr);
    EXPECT_EQ(b, nullptr) << kind.file;
    ASSERT_EQ(gKindMessages.size(), 1u) << kind.file;
    EXPECT_NE(gKindMessages[0].find(kind.file), std::string::npos) << gKindMessages[0];
    EXPECT_NE(gKindMessages[0].find(kind.named), std::string::npos) << gKindMessages[0];
    EXPECT_NE(gKindMessages[0].find("not damaged"), std::string::npos) << gKindMessages[0];
  }
}

// A large picture is decoded in bands on several processors; what it
// gives must be what the one pass gives, byte for byte, for each sampling
// the bands take (and a progressive file, which they leave to the one
// pass), with restart markers or without; and a file damaged or cut short
// in any band is reported as the one pass reports it, with the same rows
// kept.

struct Decoded {
  ULONG rc = 0;
  Picture picture;
};

// The file loaded with the work spread over `workers` processors.
Decoded LoadWith(const std::string &path, ULONG workers) {
  Qv_SetWorkerLimit(workers);
  Decoded out;
  if (QVIO_ImageBuffer *b = LoadQuiet(path, &out.rc)) {
    out.picture = FromBuffer(b);
    QVIO_FreeBuffer(b);
  }
  Qv_SetWorkerLimit(0);
  return out;
}

// The file loaded on four processors, checked against the one pass.
Decoded ExpectBandsAsOnePass(const std::string &path, const std::string &what) {
  Decoded bands = LoadWith(path, 4);
  const Decoded one = LoadWith(path, 1);
  EXPECT_EQ(bands.rc, one.rc) << what;
  EXPECT_EQ(bands.picture.width, one.picture.width) << what;
  EXPECT_EQ(bands.picture.height, one.picture.height) << what;
  EXPECT_TRUE(bands.picture.rgb == one.picture.rgb) << what;
  return bands;
}

TEST_F(JPEGTest, LargePicturesDecodeInBandsAsInOnePass) {
  const LargeJpeg kinds[] = {{2, 2, 0, false}, {2, 1, 0, false}, {1, 1, 0, false},
                             {0, 0, 0, false}, {2, 2, 3, false}, {2, 2, 0, true}};
  for (const LargeJpeg &kind : kinds) {
    const std::string what = std::to_string(kind.h_samp) + "x" + std::to_string(kind.v_samp) + " restart " +
                             std::to_string(kind.restart_rows) + (kind.progressive ? " progressive" : "");
    const std::string path = Path("large.jpg");
    WriteLargeJpeg(path, kind, 1283, 1031);
    const Decoded whole = ExpectBandsAsOnePass(path, what);
    EXPECT_EQ(whole.rc, QVIO_OK) << what;
    EXPECT_EQ(whole.picture.width, 1283u) << what;
  }
}

TEST_F(JPEGTest, DamageInAnyBandIsReportedAsInOnePass) {
  const std::string path = Path("large.jpg");
  const std::string good = WriteLargeJpeg(path, {2, 2, 0, false}, 1283, 1031);
  const size_t scan = good.find("\xFF\xDA");
  ASSERT_NE(scan, std::string::npos);
  const size_t data = good.size() - scan;
  for (const double at : {0.1, 0.5, 0.9, 0.999}) {
    const size_t keep = scan + size_t(double(data) * at);
    std::ofstream(path, std::ios::binary) << good.substr(0, keep);
    EXPECT_EQ(ExpectBandsAsOnePass(path, "cut at " + std::to_string(keep)).rc, QVIO_DAMAGED) << keep;
    std::string corrupt = good;
    corrupt[keep] = char(~corrupt[keep] & 0x7F);  // another code
    std::ofstream(path, std::ios::binary) << corrupt;
    ExpectBandsAsOnePass(path, "corrupt at " + std::to_string(keep));
  }
}

}  // namespace

namespace {

// The first object of a class below `root`, members of Group parts
// included (a field's own text edit lives in its Group part).
ULONG FindBelow(ULONG root, ULONG classId) {
  if (Qv_GetObjectClassID(root) == classId) return root;
  for (ULONG part = root; part; part = Qv_GetObjectInstance(part)->SuperHandle) {
    for (ULONG m = ULONG(Qv_DoMethod(part, Qv_GetFirstItem)); m; m = ULONG(Qv_DoMethod(part, Qv_GetNextItem, m)))
      if (const ULONG found = FindBelow(m, classId)) return found;
    if (!Qv_GetObjectInstance(part)->SuperHandle) break;
  }
  return 0;
}

// The save quality can be typed into its field as well as set with its
// slider: each follows the other, and what is typed is held to 1..100.
TEST_F(JPEGTest, TheQualityIsTypedOrSlidInStepAndHeldToItsRange) {
  const ULONG jpeg = Qv_CreateObject("JPEGQVIO");
  ASSERT_NE(jpeg, 0u);
  const ULONG panel = ULONG(Qv_DoMethod(jpeg, Qv_GetQVIOSaveOptions));
  ASSERT_NE(panel, 0u);
  const ULONG field = FindBelow(panel, Qv_NumericEditClassID);
  const ULONG typing = field ? FindBelow(field, Qv_StringEditClassID) : 0;
  const ULONG slider = FindBelow(panel, Qv_ScrollerClassID);
  ASSERT_NE(typing, 0u) << "a field that takes typing";
  ASSERT_NE(slider, 0u);
  struct Case {
    const char *typed;  // or nullptr: the slider is moved to `slid`
    LONG slid;
    ULONG quality;
  };
  const Case cases[] = {
      {"42", 0, 42}, {"250", 0, 100}, {"0", 0, 1}, {nullptr, 77, 77}, {"63%", 0, 63}, {nullptr, 5, 5},
  };
  for (const Case &c : cases) {
    const std::string what = c.typed ? std::string("typed ") + c.typed : "slid to " + std::to_string(c.slid);
    // A confirmed text reaches the field as the edit's text notification.
    if (c.typed) Qv_DoMethod(typing, Qv_SetStringEditText, c.typed);
    else Qv_DoMethod(slider, Qv_SetSliderValue, c.slid);
    EXPECT_EQ(Qv_DoMethod(jpeg, Qv_GetJPEGQVIOQuality), c.quality) << what;
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(field, Qv_GetNumericValue)), LONG(c.quality)) << what;
    EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(slider, Qv_GetSliderValue)), LONG(c.quality)) << what;
    EXPECT_STREQ(Qv_WordToPtr<const char>(Qv_DoMethod(typing, Qv_GetStringEditText)), std::to_string(c.quality).c_str())
        << what;
  }
  // A quality as it is typed, before it is confirmed, moves the slider.
  Qv_DoNotify(typing, Qv_StringEditTyped, "37");
  EXPECT_EQ(Qv_DoMethod(jpeg, Qv_GetJPEGQVIOQuality), 37u);
  EXPECT_EQ(Qv_WordToLONG(Qv_DoMethod(slider, Qv_GetSliderValue)), 37) << "the slider did not follow the typing";
  Qv_DisposeObject(jpeg);
}

}  // namespace
