// Opening, reading and closing language catalogs: good files written with
// the writer's functions, the edge cases of opening, and damaged files.
#include "Qv/Catalog.h"
#include "Qv/CatalogFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class CatalogReader : public ::testing::Test {
 protected:
  void SetUp() override {
    Qv__CloseCatalog();
    std::string pattern = (std::filesystem::temp_directory_path() / "vc_catalog_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }

  void TearDown() override {
    Qv__CloseCatalog();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string Path(const std::string &name) const { return folder_ + "/" + name; }

  // Builds a catalog for the file name and writes it; returns its bytes.
  std::vector<UBYTE> WriteCatalog(const std::string &name, const Qv_CatalogContents &contents,
                                  const char *identifier = "") {
    std::vector<UBYTE> bytes;
    std::string error;
    EXPECT_TRUE(Qv_BuildCatalogFile(name.c_str(), identifier, contents, bytes, &error)) << error;
    WriteBytes(name, bytes);
    return bytes;
  }

  void WriteBytes(const std::string &name, const std::vector<UBYTE> &bytes) const {
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  static Qv_CatalogContents Sample() {
    Qv_CatalogContents contents;
    contents.strings = {"Cancel", "", "Line one\nLine two", "Tab\there"};
    contents.blocks = {{10, 20, 30}, {}, {0xFF, 0x00, '\r', 7}};
    return contents;
  }

  std::string folder_;
};

std::vector<UBYTE> Block(ULONG n) {
  ULONG length = 99;
  const UBYTE *bytes = Qv__GetCatalogBlock(n, &length);
  if (!bytes) return {0xDE, 0xAD};
  return std::vector<UBYTE>(bytes, bytes + length);
}

}  // namespace

TEST_F(CatalogReader, RoundTripGivesStringsAndBlocks) {
  WriteCatalog("Sample.etf", Sample());
  ASSERT_EQ(Qv__OpenCatalog(Path("Sample.etf").c_str(), nullptr), 1u);
  EXPECT_EQ(Qv_IsCatalogOpen(), 1u);

  ULONG count = 0;
  const char *const *table = Qv_GetCatalogStrings(&count);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(count, 4u);
  EXPECT_STREQ(table[0], "Cancel");
  EXPECT_STREQ(Qv_GetCatalogString(1), "");
  EXPECT_STREQ(Qv_GetCatalogString(2), "Line one\nLine two");
  EXPECT_STREQ(Qv_GetCatalogString(3), "Tab\there");
  EXPECT_STREQ(Qv_GetCatalogString(4), "");
  EXPECT_STREQ(Qv_GetCatalogString(4, "fallback"), "fallback");

  // Blocks in any order, the cache reused for a repeated block; a carriage
  // return in a block reads as a blank.
  EXPECT_EQ(Block(2), (std::vector<UBYTE>{0xFF, 0x00, ' ', 7}));
  EXPECT_EQ(Block(2), (std::vector<UBYTE>{0xFF, 0x00, ' ', 7}));
  EXPECT_EQ(Block(0), (std::vector<UBYTE>{10, 20, 30}));
  EXPECT_EQ(Block(1), std::vector<UBYTE>{});
  EXPECT_EQ(Qv__GetCatalogBlock(3), nullptr);

  Qv__CloseCatalog();
  EXPECT_EQ(Qv_IsCatalogOpen(), 0u);
  EXPECT_STREQ(Qv_GetCatalogString(0), "");
  EXPECT_EQ(Qv_GetCatalogStrings(&count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Qv__GetCatalogBlock(0), nullptr);
}

TEST_F(CatalogReader, BlocksAreReadAgainFromTheOpenFile) {
  WriteCatalog("Blocks.etf", Sample());
  ASSERT_EQ(Qv__OpenCatalog(Path("Blocks.etf").c_str(), ""), 1u);
  // The file stays open while blocks exist: replacing the name on disk
  // does not change what the reader sees.
  std::filesystem::remove(Path("Blocks.etf"));
  EXPECT_EQ(Block(0), (std::vector<UBYTE>{10, 20, 30}));
  EXPECT_EQ(Block(2), (std::vector<UBYTE>{0xFF, 0x00, ' ', 7}));
}

TEST_F(CatalogReader, NameWithoutExtensionGetsEtf) {
  WriteCatalog("Vellichrome.etf", Sample());
  ASSERT_EQ(Qv__OpenCatalog(Path("Vellichrome").c_str(), nullptr), 1u);
  EXPECT_STREQ(Qv_GetCatalogString(0), "Cancel");
}

TEST_F(CatalogReader, DotInAFolderNameStillGetsEtf) {
  std::filesystem::create_directory(Path("lang.d"));
  // The base name stored by the writer is the file's own name.
  std::vector<UBYTE> bytes;
  ASSERT_TRUE(Qv_BuildCatalogFile("Cat.etf", "", Sample(), bytes, nullptr));
  WriteBytes("lang.d/Cat.etf", bytes);
  EXPECT_EQ(Qv__OpenCatalog(Path("lang.d/Cat").c_str(), nullptr), 1u);
}

TEST_F(CatalogReader, EmptyCatalogIsValidWithChecksumZero) {
  WriteCatalog("Empty.etf", Qv_CatalogContents());
  ASSERT_EQ(Qv__OpenCatalog(Path("Empty.etf").c_str(), nullptr), 1u);
  EXPECT_STREQ(Qv_GetCatalogString(0, "none"), "none");
  EXPECT_EQ(Qv__GetCatalogBlock(0), nullptr);
  Qv__CloseCatalog();

  // The same file with a checksum of 1 is refused.
  std::vector<UBYTE> bytes = WriteCatalog("Empty.etf", Qv_CatalogContents());
  bytes[9] = 1;  // "Empty.etf" is 9 bytes, the checksum follows
  WriteBytes("Empty.etf", bytes);
  EXPECT_EQ(Qv__OpenCatalog(Path("Empty.etf").c_str(), nullptr), 0u);
}

TEST_F(CatalogReader, SecondOpenIsRefusedAndKeepsTheFirst) {
  WriteCatalog("First.etf", Sample());
  Qv_CatalogContents other;
  other.strings = {"Other"};
  WriteCatalog("Second.etf", other);
  ASSERT_EQ(Qv__OpenCatalog(Path("First.etf").c_str(), nullptr), 1u);
  EXPECT_EQ(Qv__OpenCatalog(Path("Second.etf").c_str(), nullptr), 0u);
  EXPECT_EQ(Qv__OpenCatalog(Path("First.etf").c_str(), nullptr), 0u);
  EXPECT_STREQ(Qv_GetCatalogString(0), "Cancel");
  EXPECT_EQ(Block(0), (std::vector<UBYTE>{10, 20, 30}));

  Qv__CloseCatalog();
  ASSERT_EQ(Qv__OpenCatalog(Path("Second.etf").c_str(), nullptr), 1u);
  EXPECT_STREQ(Qv_GetCatalogString(0), "Other");
}

TEST_F(CatalogReader, IdentifierMustMatchWithoutRegardToCase) {
  WriteCatalog("Ident.etf", Sample(), "English");
  EXPECT_EQ(Qv__OpenCatalog(Path("Ident.etf").c_str(), "Deutsch"), 0u);
  EXPECT_EQ(Qv__OpenCatalog(Path("Ident.etf").c_str(), nullptr), 0u);
  ASSERT_EQ(Qv__OpenCatalog(Path("Ident.etf").c_str(), "eNGLISH"), 1u);
  EXPECT_STREQ(Qv_GetCatalogString(0), "Cancel");
}

TEST_F(CatalogReader, MissingFileOrNameGivesZero) {
  EXPECT_EQ(Qv__OpenCatalog(Path("Nowhere.etf").c_str(), nullptr), 0u);
  EXPECT_EQ(Qv__OpenCatalog(nullptr, nullptr), 0u);
  EXPECT_EQ(Qv__OpenCatalog("", nullptr), 0u);
  std::filesystem::create_directory(Path("Folder.etf"));
  EXPECT_EQ(Qv__OpenCatalog(Path("Folder.etf").c_str(), nullptr), 0u);
  EXPECT_EQ(Qv_IsCatalogOpen(), 0u);
}

TEST_F(CatalogReader, TruncatedFilesAreRefusedAtEveryLength) {
  // Cut inside each header field, each table, the area and the blocks: no
  // length short of the whole file opens.
  std::vector<UBYTE> whole = WriteCatalog("Cut.etf", Sample());
  for (size_t length = 0; length < whole.size(); ++length) {
    WriteBytes("Cut.etf", std::vector<UBYTE>(whole.begin(), whole.begin() + length));
    EXPECT_EQ(Qv__OpenCatalog(Path("Cut.etf").c_str(), nullptr), 0u) << length;
    EXPECT_EQ(Qv_IsCatalogOpen(), 0u);
  }
  WriteBytes("Cut.etf", whole);
  EXPECT_EQ(Qv__OpenCatalog(Path("Cut.etf").c_str(), nullptr), 1u);
}

TEST_F(CatalogReader, DamagedHeadersAreRefused) {
  // Header of "Bad.etf" (7 bytes), no identifier: checksum at 7, string
  // count at 9, block count at 11, area size at 13, string offsets from 17
  // (4 of them), block offsets from 33 (4 of them), the 35-byte area from
  // 49, the blocks at 84 (3 bytes), 87 (empty) and 87 (4 bytes).
  const std::vector<UBYTE> good = WriteCatalog("Bad.etf", Sample());
  auto patch32 = [](std::vector<UBYTE> bytes, size_t at, ULONG value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<UBYTE>(value >> (8 * i));
    return bytes;
  };
  auto patch16 = [](std::vector<UBYTE> bytes, size_t at, UWORD value) {
    bytes[at] = static_cast<UBYTE>(value);
    bytes[at + 1] = static_cast<UBYTE>(value >> 8);
    return bytes;
  };
  std::vector<UBYTE> flippedArea = good;
  flippedArea[49] ^= 0x01;
  std::vector<UBYTE> flippedBlock = good;
  flippedBlock.back() ^= 0x40;

  struct Case {
    const char *what;
    std::vector<UBYTE> bytes;
  };
  const Case cases[] = {
      {"wrong checksum", patch16(good, 7, static_cast<UWORD>(good[7] + 1))},
      {"changed string byte", flippedArea},
      {"changed block byte", flippedBlock},
      {"huge string count", patch16(good, 9, 0xFFFF)},
      {"huge block count", patch16(good, 11, 0xFFFF)},
      {"huge area size", patch32(good, 13, 0xFFFFFFF0u)},
      {"string offset past the area", patch32(good, 21, 5000)},
      {"string offset at the area end", patch32(good, 21, 35)},
      {"block offset past the end", patch32(good, 37, 0x7FFFFFFF)},
      {"last block offset past the end", patch32(good, 45, static_cast<ULONG>(good.size() + 1))},
      {"block offsets going back", patch32(good, 37, 90)},
      {"block inside the header", patch32(good, 33, 0)},
  };
  for (const Case &c : cases) {
    WriteBytes("Bad.etf", c.bytes);
    EXPECT_EQ(Qv__OpenCatalog(Path("Bad.etf").c_str(), nullptr), 0u) << c.what;
    Qv__CloseCatalog();
  }
}

TEST_F(CatalogReader, AnyIdentifierLengthNeverReadsPastTheFile) {
  // Identifiers longer than the whole file, or landing in every field.
  WriteCatalog("Id.etf", Sample());
  for (size_t length = 1; length < 80; length += 3) {
    std::string identifier(length, 'X');
    EXPECT_EQ(Qv__OpenCatalog(Path("Id.etf").c_str(), identifier.c_str()), 0u) << length;
  }
}

TEST_F(CatalogReader, RandomDamageNeverReadsOutOfBounds) {
  // Changed bytes anywhere in a good file: whatever opens must give
  // readable strings and blocks (the sanitizers watch every access).
  const std::vector<UBYTE> good = WriteCatalog("Noise.etf", Sample());
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 400; ++round) {
    std::vector<UBYTE> bytes = good;
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int i = 0; i < changes; ++i) bytes[next() % bytes.size()] = static_cast<UBYTE>(next());
    WriteBytes("Noise.etf", bytes);
    if (Qv__OpenCatalog(Path("Noise.etf").c_str(), nullptr)) {
      ULONG count = 0;
      const char *const *table = Qv_GetCatalogStrings(&count);
      for (ULONG i = 0; i < count; ++i) EXPECT_LE(std::strlen(table[i]), bytes.size());
      for (ULONG b = 0; b < 4; ++b) Block(b);
      Qv__CloseCatalog();
    }
  }
}
