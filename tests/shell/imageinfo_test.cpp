// The image information requester: the summary facts, the IPTC fields
// between record and controls (full fields, lists, priorities, the date),
// ".iptc" names, and caption files loaded whole or not at all.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "Qv/Cycle.h"
#include "Qv/StringEdit.h"
#include "Vls/lib/record/image.h"
#include "Vls/lib/record/imageids.h"
#include "qvio/iptc.h"
#include "qvio/qvio_buffer.h"
#include "shell/ImageInfoReq.h"
#include "tests/shell/shell_testutil.h"

namespace {

// Builds the requester's controls for a small image without opening a window, then checks what
// passes between the IPTC record and those controls in both directions. The fixture owns the image
// and the requester state; a test builds the requester from the image, sets texts in the controls,
// and has them written back into the record. Caption files are tested on a record of their own,
// with no controls. The local date worked out here is what new and freshly loaded records are
// expected to carry.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d", &local);
  return text;
}

std::string Text(ULONG edit) { return reinterpret_cast<const char *>(Qv_DoMethod(edit, Qv_GetStringEditText)); }

// The comparison heeds case: "caption.IPTC" does not count as having the suffix and gets a second
// one.
TEST(ImageInfoNames, IPTCSuffixIsAddedUnlessTheNameEndsInExactlyIt) {
  const std::pair<const char *, const char *> cases[] = {
      {"caption", "caption.iptc"}, {"caption.IPTC", "caption.IPTC.iptc"}, {"caption.iptc", "caption.iptc"}};
  for (const auto &[chosen, saved] : cases) EXPECT_EQ(Qv__IPTCFileName(chosen), saved);
}

class ImageInfoTest : public shelltest::ProgramFixture {
 protected:
  void SetUp() override {
    shelltest::ProgramFixture::SetUp();
    image = static_cast<Qv_Image *>(Qv_CreateImageObject("Image", Qv_ImageKind, 0, QvTAG_Done));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(Qv_AllocImage(image, 40, 30, 24, 0));
  }
  void TearDown() override {
    // The requester goes before the image it was built on. This also runs after tests that never
    // built one, so disposing has to accept a state that is still all zero.
    Qv__DisposeImageInfoReq(&state);
    Qv_DisposeImageObject(image);
    shelltest::ProgramFixture::TearDown();
  }
  // Gives the first control with this text, or 0 if none shows it, so a test has to put a
  // different text in each field it looks for.
  ULONG EditFor(const char *field) {
    // The controls follow the table's order; find one by the text it shows.
    for (ULONG edit : state.edits)
      if (Text(edit) == field) return edit;
    return 0;
  }
  Qv_Image *image = nullptr;
  Qv_ImageInfoState state{};
};

TEST_F(ImageInfoTest, SummaryCountsLayersAndMemory) {
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_PaintLayer, 10, 10, 8);
  Qv_DoImageMethod(image, Qv_NewLayer, QvImageKind_ImageLayer, 20, 16, 24);
  EXPECT_EQ(Qv__ImageInfoDimensions(image), "40 x 30 Pixels");
  // The 24-bit image counts 6 bytes a pixel, the 8-bit paint layer 1 and the 24-bit image layer 4:
  // 7200 + 100 + 1280 = 8580 bytes, which the whole division makes 8 KB.
  EXPECT_EQ(Qv__ImageInfoMemoryKB(image), (40ull * 30 * 6 + 10 * 10 + 20 * 16 * 4) / 1024);
}

TEST_F(ImageInfoTest, AFreshImageShowsTodayAndNormalPriorities) {
  ASSERT_TRUE(Qv__BuildImageInfoReq(&state, image));
  ASSERT_NE(image->iptc, nullptr);
  EXPECT_EQ(Text(state.date_edit), Today());
  // The cycle counts its entries from 0 while the record holds the digits from "1", so entry 4 is
  // priority 5.
  EXPECT_EQ(Qv_DoMethod(state.envelope_priority, Qv_GetCycleActive), 4);
  EXPECT_EQ(Qv_DoMethod(state.editorial_priority, Qv_GetCycleActive), 4);
  Qv_DoMethod(state.date_edit, Qv_SetStringEditText, "20260101");
  // Building gave the image a record, as it had none; the same record is read again after the
  // controls are written back.
  IPTCInfo &record = *image->iptc;
  ASSERT_TRUE(Qv__GadgetsToIPTC(&state));
  EXPECT_STREQ(record.envelope_priority, "5");
  EXPECT_STREQ(record.urgency, "5");
  EXPECT_STREQ(record.date_created, "20260101");
}

TEST_F(ImageInfoTest, FieldsRoundTripAtTheirLimitsAndListsKeepCRLF) {
  // The record is hung on the image before the build, so the requester shows and later changes
  // this one, and the pointer stays good for the checks below.
  IPTCInfo *record = image->iptc = QVIO_AllocIPTC();
  ASSERT_NE(record, nullptr);
  std::memset(record->country_code, 'D', sizeof record->country_code);  // full: no terminator
  std::strcpy(record->keywords, "sea\r\nsky");
  std::strcpy(record->city, "Porto");
  record->envelope_priority[0] = '9';
  record->urgency[0] = '1';
  ASSERT_TRUE(Qv__BuildImageInfoReq(&state, image));
  // The four Ds must come out as just four characters though no zero ends them in the record.
  // Keywords are parted by CR LF in the record but by LF alone in the control.
  const ULONG code = EditFor("DDDD"), keywords = EditFor("sea\nsky"), city = EditFor("Porto");
  ASSERT_NE(code, 0u);
  ASSERT_NE(keywords, 0u);
  ASSERT_NE(city, 0u);
  EXPECT_EQ(Qv_DoMethod(state.envelope_priority, Qv_GetCycleActive), 8);
  EXPECT_EQ(Qv_DoMethod(state.editorial_priority, Qv_GetCycleActive), 0);

  Qv_DoMethod(code, Qv_SetStringEditText, "PRT");
  Qv_DoMethod(keywords, Qv_SetStringEditText, "sea\nsky\nsand");
  ASSERT_TRUE(Qv__GadgetsToIPTC(&state));
  // All four bytes are compared, so a D left over behind the shorter text would be noticed.
  EXPECT_EQ(std::string(record->country_code, 4), std::string("PRT\0", 4));
  EXPECT_STREQ(record->keywords, "sea\r\nsky\r\nsand");
  EXPECT_STREQ(record->envelope_priority, "9");
  EXPECT_STREQ(record->urgency, "1");

  // Reopened after Ok, the requester shows what was entered.
  Qv__DisposeImageInfoReq(&state);
  ASSERT_TRUE(Qv__BuildImageInfoReq(&state, image));
  EXPECT_NE(EditFor("PRT"), 0u);
}

TEST_F(ImageInfoTest, CaptionFilesLoadWholeWithTodaysDateOrNotAtAll) {
  IPTCInfo written{};
  std::strcpy(written.headline, "Harbour at dawn");
  std::strcpy(written.byline, "A. Photographer");
  std::strcpy(written.date_created, "19991231");
  char folder[] = "/tmp/vc_iptc_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/caption.iptc";
  ASSERT_TRUE(Qv_WriteIPTCInfoToFile(path.c_str(), &written));

  IPTCInfo record{};
  std::strcpy(record.city, "kept?");
  ASSERT_EQ(Qv__LoadIPTCFile(&record, path.c_str()), Qv_CaptionRead::Loaded);
  EXPECT_STREQ(record.headline, "Harbour at dawn");
  EXPECT_STREQ(record.byline, "A. Photographer");
  EXPECT_STREQ(record.city, "") << "loading replaces the record";
  EXPECT_EQ(std::string(record.date_created), Today());

  // The successful load emptied the city; filling it again lets the failed loads below show that
  // they leave the record alone.
  std::strcpy(record.city, "Porto");
  EXPECT_EQ(Qv__LoadIPTCFile(&record, (std::string(folder) + "/missing.iptc").c_str()), Qv_CaptionRead::Unreadable);
  EXPECT_STREQ(record.city, "Porto");

  // A caption whose length says 0xFFFF bytes with 10 there, raw and inside
  // the resource block: damaged, and nothing of it taken.
  const std::string cut = std::string("\x1C\x02\x78\xFF\xFF", 5) + "ten bytes.";
  // The block's own length is right: 5 bytes of caption header and 10 of text make 15, 0x0F, and a
  // zero byte pads that to an even size. Only the caption's length inside it is wrong. The
  // explicit string lengths keep the zero bytes.
  const std::string block = std::string("Photoshop 3.0", 14) + "8BIM" + std::string("\x04\x04\0\0", 4) +
                            std::string("\0\0\0\x0F", 4) + cut + std::string(1, '\0');
  for (const std::string &bytes : {cut, block}) {
    const std::string damaged = std::string(folder) + "/damaged.iptc";
    std::ofstream(damaged, std::ios::binary) << bytes;
    EXPECT_EQ(Qv__LoadIPTCFile(&record, damaged.c_str()), Qv_CaptionRead::Damaged) << bytes.size() << " bytes";
    EXPECT_STREQ(record.caption, "");
    EXPECT_STREQ(record.city, "Porto");
  }
}

}  // namespace
