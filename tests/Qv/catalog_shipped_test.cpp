// The catalog the build writes into the data folder: it opens under the
// name start-up uses and holds the texts of its readable source.
#include "Qv/Catalog.h"
#include "Qv/CatalogFormat.h"
#include "Qv/CatalogTexts.h"

#include <gtest/gtest.h>

#include "host/exec/buildinfo.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class ShippedCatalog : public ::testing::Test {
 protected:
  void SetUp() override { Qv__CloseCatalog(); }
  void TearDown() override { Qv__CloseCatalog(); }
};

}  // namespace

TEST_F(ShippedCatalog, OpensByItsDataNameWithOrWithoutExtension) {
  ASSERT_EQ(Qv__OpenCatalog(QvCATALOG_NAME, nullptr), 1u);
  Qv__CloseCatalog();
  ASSERT_EQ(Qv__OpenCatalog("Data\\Lingua\\Vellichrome", ""), 1u);
  Qv__CloseCatalog();
  ASSERT_EQ(Qv__OpenCatalog("Vellichrome:Data/Lingua/Vellichrome.etf", ""), 1u);
}

TEST_F(ShippedCatalog, HoldsTheInterfaceTexts) {
  ASSERT_EQ(Qv__OpenCatalog(QvCATALOG_NAME, nullptr), 1u);
  struct Case {
    ULONG n;
    const char *text;
  };
  const Case cases[] = {
      {0, "Image"},  {1, "Layer"},          {19, "OK"},     {20, "Cancel"},
      {24, "Do you really want to quit Vellichrome?"},      {39, "Loading"},
      {387, "cm"},   {390, "pixels"},       {48, "Tool Options"}, {104, ""},
      {444, "Distort"}, {445, ""}, {470, "The file does not exist."},
      {477, "The folder does not exist."}, {478, "Symmetry"},
      {479, "This image has unsaved changes. Revert to the saved file and lose them?"},
      {480, "This file format cannot hold this picture with the options chosen."},
      {481, "The clipboard holds no picture that can be pasted."},
      {529, "Camera Capture Settings"},
  };
  for (const Case &c : cases) EXPECT_STREQ(Qv_GetCatalogString(c.n, "missing"), c.text) << c.n;
  // One past the last text the program names is not in the catalog.
  unsigned last = 0;
  for (const Qv_CatalogText &t : Qv_CATALOG_TEXTS)
    if (t.entry != Qv_CATALOG_NO_ENTRY) last = std::max(last, t.entry);
  EXPECT_STREQ(Qv_GetCatalogString(last + 1, "missing"), "missing");
}

TEST_F(ShippedCatalog, MatchesItsReadableSource) {
  std::ifstream in(std::string(Qv_BuildSourceFolder()) + "/data/Lingua/Vellichrome.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> strings;
  std::string error;
  ASSERT_TRUE(Qv_ParseCatalogSource(source, strings, &error)) << error;

  ASSERT_EQ(Qv__OpenCatalog(QvCATALOG_NAME, nullptr), 1u);
  ULONG count = 0;
  const char *const *table = Qv_GetCatalogStrings(&count);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(count, strings.size());
  for (ULONG i = 0; i < count; ++i) EXPECT_EQ(table[i], strings[i]) << i;
}

// Every text the code names shows the shipped catalog's text, and the text
// it falls back on without a catalog is that same text: a name made from an
// older source, or a catalog written from another, fails here.
TEST_F(ShippedCatalog, HoldsEveryNamedText) {
  EXPECT_STREQ(Qv_GetCatalogString(kTextAmount), "Amount");  // no catalog open: the English text
  ASSERT_EQ(Qv__OpenCatalog(QvCATALOG_NAME, nullptr), 1u);
  ULONG count = 0;
  Qv_GetCatalogStrings(&count);
  for (const Qv_CatalogText &text : Qv_CATALOG_TEXTS) {
    ASSERT_LT(text.entry, count) << text.english;
    EXPECT_STREQ(Qv_GetCatalogString(text), text.english) << text.entry;
  }
}

TEST_F(ShippedCatalog, ShowsUncataloguedTextsAsTheyStand) {
  ASSERT_EQ(Qv__OpenCatalog(QvCATALOG_NAME, nullptr), 1u);
  EXPECT_STREQ(Qv_GetCatalogString(Qv_UncataloguedText("Grid X")), "Grid X");
  EXPECT_STREQ(Qv_GetCatalogString(Qv_NO_TEXT), "");
}
