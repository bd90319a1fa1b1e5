// The thumbnail database: entry records byte for byte, malformed entry
// files, the index round trip, clearing, and the thumbnail pass with a
// stand-in codec.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Qv/FolderTreeModel.h"
#include "Qv/ThumbnailDatabase.h"

namespace {

// Builds one record by hand, without the encoder, so that a test can give a length that disagrees
// with the content. The length counts what follows the first two words, so 28 makes a record of 36
// bytes. Zeros fill the gap after the name, but a name longer than the length allows is not cut.
std::vector<UBYTE> Record(ULONG magic, ULONG length, std::vector<ULONG> words, const std::string &name) {
  std::vector<UBYTE> out;
  auto put = [&](ULONG w) {
    // Low byte first, whatever the byte order of the machine: 0x4954454D goes out as 4D 45 54 49,
    // which reads "METI".
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<UBYTE>(w >> (8 * i)));
  };
  put(magic);
  put(length);
  for (ULONG w : words) put(w);
  out.insert(out.end(), name.begin(), name.end());
  while (out.size() < 8 + length) out.push_back(0);
  return out;
}

// Cuts a record short of its stated length. The first malformed case keeps 40 of 4008 bytes, and
// the good record added behind it brings only 36 more, so the length still points past the end.
std::vector<UBYTE> Truncated(std::vector<UBYTE> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(ThumbnailEntries, RecordLayout) {
  // The length covers five words of four bytes, then the name with its ending zero, rounded up to
  // a multiple of four.
  EXPECT_EQ(Qv_ThumbnailRecordLength(7), 28u);   // 20 + 8
  EXPECT_EQ(Qv_ThumbnailRecordLength(8), 32u);   // 29 rounded up
  Qv_ThumbnailEntry e{640, 480, 123456, 1, 0x5F000000u, "abcdefg"};
  const std::vector<UBYTE> bytes = Qv_EncodeThumbnailEntries({e});
  EXPECT_EQ(bytes, Record(0x4954454D, 28, {640, 480, 123456, 1, 0x5F000000u}, "abcdefg"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "METI");

  // Names of different sizes make the decoder step by each stored length. The lengths are 28, 40
  // and 24, so the records start at bytes 0, 36 and 84 and the data ends at 116.
  std::vector<Qv_ThumbnailEntry> many = {e, {1, 2, 3, 2, 4, "longer name.jpeg"}, {0, 0, 0, 0, 0, "x"}};
  const std::vector<UBYTE> all = Qv_EncodeThumbnailEntries(many);
  // Starts as true so that the check below proves the decoder writes the flag when nothing is
  // wrong.
  bool damaged = true;
  const auto back = Qv_DecodeThumbnailEntries(all.data(), all.size(), &damaged);
  EXPECT_FALSE(damaged);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[1].name, "longer name.jpeg");
  EXPECT_EQ(back[1].thumbState, 2u);
  EXPECT_EQ(back[0].thumbTime, 0x5F000000u);
}

TEST(ThumbnailEntries, MalformedFilesAreRefused) {
  const auto good = Record(0x4954454D, 28, {1, 1, 1, 1, 1}, "ok.jpg");
  struct Case {
    const char *what;
    std::vector<UBYTE> bytes;
    // After a bad length the next record cannot be located, so reading ends with 0. A bad name
    // under a correct length costs only its own record, and the good one behind it is still read,
    // which gives 1.
    size_t kept;  // good records read before or after the bad one
  } cases[] = {
      {"length past the end", Truncated(Record(0x4954454D, 4000, {1, 1, 1, 1, 1}, "a"), 40), 0},
      {"length too short", Record(0x4954454D, 8, {1, 1}, ""), 0},
      {"length not whole words", Record(0x4954454D, 27, {1, 1, 1, 1, 1}, "abc"), 0},
      {"name with a slash", Record(0x4954454D, 28, {1, 1, 1, 1, 1}, "../x"), 1},
      {"name dot dot", Record(0x4954454D, 24, {1, 1, 1, 1, 1}, ".."), 1},
      {"empty name", Record(0x4954454D, 24, {1, 1, 1, 1, 1}, ""), 1},
      {"name without its end", Record(0x4954454D, 24, {1, 1, 1, 1, 1}, "abcd"), 1},
  };
  for (const Case &c : cases) {
    std::vector<UBYTE> bytes = c.bytes;
    // The good record comes after the bad one to show whether the decoder finds its place again.
    bytes.insert(bytes.end(), good.begin(), good.end());
    bool damaged = false;
    const auto read = Qv_DecodeThumbnailEntries(bytes.data(), bytes.size(), &damaged);
    EXPECT_TRUE(damaged) << c.what;
    EXPECT_EQ(read.size(), c.kept) << c.what;
    for (const auto &e : read) EXPECT_EQ(e.name, "ok.jpg") << c.what;
  }
  // A word that is not the magic ends the records without complaint.
  std::vector<UBYTE> tail = good;
  // The flag must stay false here, unlike in the cases above: only a record that begins with the
  // magic can be a damaged one.
  tail.insert(tail.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
  bool damaged = true;
  EXPECT_EQ(Qv_DecodeThumbnailEntries(tail.data(), tail.size(), &damaged).size(), 1u);
  EXPECT_FALSE(damaged);
  // Five bytes cannot hold the magic and the length. The call also shows that the damaged flag may
  // be left out.
  EXPECT_TRUE(Qv_DecodeThumbnailEntries(good.data(), 5).empty());
}

TEST(ThumbnailEntries, ThumbnailSizes) {
  // The box is 160 by 120, and small pictures are enlarged to fill it. For 1000x10 the height 160
  // * 10 / 1000 = 1.6 is cut to 1, and the width is then worked out from that: 1 * 1000 / 10 =
  // 100.
  struct Case {
    ULONG w, h, tw, th;
  } cases[] = {{640, 480, 160, 120}, {480, 640, 90, 120}, {1000, 10, 100, 1}, {1, 1, 120, 120},
               {3000, 2000, 159, 106}};  // the width follows the rounded height
  for (const Case &c : cases) {
    ULONG tw = 0, th = 0;
    Qv_ThumbnailSize(c.w, c.h, 160, 120, &tw, &th);
    EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
  }
  // Shrinking averages the covered pixels in each colour byte: (255 + 255 + 1 + 1) / 4 = 128, or
  // 0x80. Picking a single pixel would give 0xFF or 0x01.
  Qv_ThumbnailPicture p{2, 2, {0x0000FF, 0x0000FF, 0x000001, 0x000001}};
  auto half = Qv_ScaleThumbnail(p, 1, 1);
  ASSERT_EQ(half->pixels.size(), 1u);
  EXPECT_EQ(half->pixels[0], 0x000080u);
}

// Gives each test a folder of its own. The images folder is made here, but root is only a path, so
// a test also covers a database whose folder does not exist yet.
class Database : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/vc_thumbdb_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    top = pattern;
    root = top + "/ImageDatabase";
    images = top + "/images";
    ASSERT_EQ(mkdir(images.c_str(), 0755), 0);
  }
  void TearDown() override { std::system(("rm -rf '" + top + "'").c_str()); }
  std::string top, root, images;
};

TEST_F(Database, IndexRoundTripAndFolderNames) {
  Qv_ThumbnailDatabase db(root);
  EXPECT_FALSE(db.ReadIndex());
  const ULONG a = db.Add("/home/me/pictures");
  const ULONG b = db.Add("/home/me/Pictures");  // letter case counts
  EXPECT_EQ(db.Add("/home/me/pictures/"), a);   // a trailing '/' does not
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
  // Only folders with thumbnails reach the index.
  Qv_FileEntryList none;
  // Both folders are known to the database by now, but neither holds a thumbnail.
  ASSERT_TRUE(db.WriteIndex(a));
  {
    std::ifstream in(root + "/Index", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The highest number is kept although neither folder is listed, so a number counts as used
    // from the moment Add gives it out.
    EXPECT_EQ(text, "Highest: 2\r\n");
  }
  // The blank line, the number 0 and the line without a number must be skipped without failing the
  // read. A line is split at its first comma only, since a path may hold more. The temporary
  // stream closes at the end of this statement, so the file is complete before it is read.
  std::ofstream(root + "/Index", std::ios::binary)
      << "Highest: 7\r\n3,/data/a\r\n\r\n0,/data/zero\r\nx,/data/junk\r\n12,/data/b,with comma\r\n";
  Qv_ThumbnailDatabase again(root);
  ASSERT_TRUE(again.ReadIndex());
  EXPECT_EQ(again.Find("/data/a/"), 3u);
  EXPECT_EQ(again.Find("/data/b,with comma"), 12u);
  // 0 is the answer for an unknown folder, which is why no folder may have it as its number.
  EXPECT_EQ(again.Find("/data/zero"), 0u);
  EXPECT_EQ(again.Highest(), 12u);  // never below a number in use
  EXPECT_EQ(again.Add("/new"), 13u);
  ASSERT_TRUE(again.WriteIndex());
  Qv_ThumbnailDatabase third(root);
  ASSERT_TRUE(third.ReadIndex());
  EXPECT_EQ(third.Find("/data/a"), 3u);
  EXPECT_EQ(third.Highest(), 13u);
}

TEST_F(Database, ClearDeletesOnlyInsideTheRoot) {
  Qv_ThumbnailDatabase db(root);
  const ULONG n = db.Add(images);
  ASSERT_TRUE(db.WriteIndex(n));
  std::ofstream(db.FolderPath(n) + "/a.jpg") << "thumb";
  std::ofstream(top + "/beside") << "keep";
  // The link leads out of the root to the user's pictures. Clear has to remove the link itself and
  // not walk into it.
  ASSERT_EQ(symlink(images.c_str(), (root + "/link").c_str()), 0);
  std::ofstream(images + "/photo.jpg") << "user";
  EXPECT_TRUE(db.Clear());
  struct stat info;
  EXPECT_EQ(stat(root.c_str(), &info), 0);                      // the root stays
  EXPECT_NE(stat((root + "/Index").c_str(), &info), 0);
  EXPECT_EQ(stat((images + "/photo.jpg").c_str(), &info), 0);   // nothing through the link
  EXPECT_EQ(stat((top + "/beside").c_str(), &info), 0);
  EXPECT_EQ(db.Find(images), 0u);
  EXPECT_EQ(db.Add(images), n + 1);  // numbers are not handed out again
  // Without this refusal, deleting would begin at the top of the file system, so keep the check in
  // Clear when changing it: this test really makes the call.
  EXPECT_FALSE(Qv_ThumbnailDatabase("/").Clear());
  EXPECT_FALSE(Qv_ThumbnailDatabase("").Clear());
  // A name with a slash would lead out of the folder, and _Entries is the folder's own record
  // file, so neither may name a thumbnail. The answer is an empty path.
  EXPECT_EQ(db.ThumbnailPath(1, "../Index"), "");
  EXPECT_EQ(db.ThumbnailPath(1, "_Entries"), "");
}

// Pictures are files holding "W H RRGGBB"; anything else is no image.
class StandInCodec : public Qv_ThumbnailCodec {
 public:
  Qv_LoadOutcome Load(const std::string &path, Qv_LoadedPicture *out) override {
    // Counted before the file is opened, so failed attempts show up in the counts too.
    ++loads[path];
    std::ifstream in(path);
    if (!in) return Qv_LoadFailed;
    ULONG w = 0, h = 0;
    std::string colour;
    if (!(in >> w >> h >> colour) || colour.size() != 6) return Qv_LoadNotImage;
    auto picture = std::make_shared<Qv_ThumbnailPicture>();
    picture->width = w, picture->height = h;
    const ULONG rgb = std::stoul(colour, nullptr, 16);
    // Turns RRGGBB round so that red sits in the lowest byte: FF0000 becomes 0x0000FF. The size_t
    // keeps the product from being worked out in ULONG.
    picture->pixels.assign(size_t{w} * h, (rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
    out->picture = picture;
    return Qv_LoadDone;
  }
  // Writes the same text form that Load reads, so a stored thumbnail can be loaded again by a
  // later pass. The first pixel stands for the whole picture, which is enough because the test
  // pictures have one colour.
  BOOL SaveJPEG(const Qv_ThumbnailPicture &p, const std::string &path, LONG quality) override {
    qualities.push_back(quality);
    char colour[8];
    const ULONG c = p.pixels.empty() ? 0 : p.pixels[0];
    std::snprintf(colour, sizeof colour, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    std::ofstream(path) << p.width << " " << p.height << " " << colour;
    return TRUE;
  }
  std::map<std::string, int> loads;
  std::vector<LONG> qualities;
};

TEST_F(Database, ThumbnailPassMakesReusesAndForgets) {
  std::ofstream(images + "/red.ppm") << "640 480 FF0000";
  std::ofstream(images + "/notes.txt") << "not a picture";
  std::ofstream(images + "/old.ppm") << "10 10 00FF00";
  StandInCodec codec;
  Qv_ThumbnailPassOptions options;
  // Reads the folder afresh, as a new run would, so no row brings a thumbnail along. Sorting fixes
  // the indices used below: notes.txt 0, old.ppm 1, red.ppm 2.
  auto list = [&] {
    auto l = std::make_unique<Qv_FileEntryList>();
    Qv_FolderListing listing = Qv_ReadFolderRows(images, false);
    Qv_SortFileRows(listing.rows, Qv_SortByName);
    l->rows = std::move(listing.rows);
    return l;
  };
  std::vector<std::string> changed;
  auto note = [&](Qv_FileListRecord *r) { changed.push_back(r->name); };
  {
    // This database lives only to the end of the block, so the second one can know the thumbnails
    // only from disk.
    Qv_ThumbnailDatabase db(root);
    auto rows = list();
    ASSERT_TRUE(db.MakeThumbnails(images, *rows, codec, options, {}, note));
    EXPECT_EQ(changed, (std::vector<std::string>{"old.ppm", "red.ppm"}));
    const Qv_FileListRecord &red = *rows->rows[2];
    EXPECT_EQ(red.thumbState, Qv_ThumbMade);
    EXPECT_EQ(red.pictureWidth, 640u);
    ASSERT_TRUE(red.thumbnail);
    EXPECT_EQ(red.thumbnail->width, 160u);
    EXPECT_EQ(red.thumbnail->pixels[0], 0x0000FFu);
    EXPECT_EQ(rows->rows[0]->thumbState, Qv_ThumbNotImage);
    // One save for each picture and none for the text file.
    EXPECT_EQ(codec.qualities, (std::vector<LONG>{42, 42}));
  }
  // The next run reads the index and the entries: the stored thumbnails are
  // loaded, the text file is not tried again, a removed file loses its
  // thumbnail.
  ASSERT_EQ(unlink((images + "/old.ppm").c_str()), 0);
  codec.loads.clear();
  Qv_ThumbnailDatabase db(root);
  ASSERT_TRUE(db.ReadIndex());
  const ULONG n = db.Find(images);
  ASSERT_NE(n, 0u);
  auto rows = list();
  ASSERT_TRUE(db.MakeThumbnails(images, *rows, codec, options, {}, {}));
  EXPECT_EQ(codec.loads.count(images + "/notes.txt"), 0u);
  EXPECT_EQ(codec.loads.count(images + "/red.ppm"), 0u);
  // The stored thumbnail is read in place of the picture, and only once.
  EXPECT_EQ(codec.loads[db.ThumbnailPath(n, "red.ppm")], 1);
  struct stat info;
  EXPECT_NE(stat(db.ThumbnailPath(n, "old.ppm").c_str(), &info), 0);
  // With old.ppm gone, red.ppm has moved up to row 1.
  ASSERT_TRUE(rows->rows[1]->thumbnail);

  // A changed file time makes a new thumbnail.
  struct timespec times[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (images + "/red.ppm").c_str(), times, 0), 0);
  codec.loads.clear();
  rows = list();
  ASSERT_TRUE(db.MakeThumbnails(images, *rows, codec, options, {}, {}));
  EXPECT_EQ(codec.loads[images + "/red.ppm"], 1);
  EXPECT_EQ(rows->rows[1]->thumbTime, 1000u);

  // A pass asked to stop stops before the next row.
  rows = list();
  EXPECT_FALSE(db.MakeThumbnails(images, *rows, codec, options, [] { return true; }, {}));
}

// The record of a folder is written when a pass changes it, and left as it
// is (not replaced) by a pass that finds every thumbnail known.
TEST_F(Database, APassThatChangesNothingLeavesTheRecordAlone) {
  std::ofstream(images + "/red.ppm") << "640 480 FF0000";
  StandInCodec codec;
  Qv_ThumbnailPassOptions options;
  Qv_ThumbnailDatabase db(root);
  auto pass = [&] {
    Qv_FileEntryList rows;
    rows.rows = Qv_ReadFolderRows(images, false).rows;
    return db.MakeThumbnails(images, rows, codec, options, {}, {});
  };
  ASSERT_TRUE(pass());
  const ULONG n = db.Find(images);
  ASSERT_NE(n, 0u);
  const std::string thumbnail = db.ThumbnailPath(n, "red.ppm");
  // ThumbnailPath refuses the name _Entries, so the folder is taken from the path of a real
  // thumbnail.
  const std::string record = thumbnail.substr(0, thumbnail.rfind('/')) + "/_Entries";
  // The inode tells a replaced file from an untouched one. Rewriting the file in place would keep
  // the number, so the last check of this test relies on the record being written as a new file
  // that takes the old one's place.
  auto identity = [&record] {
    struct stat info {};
    return stat(record.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
  };
  const ino_t written = identity();
  ASSERT_NE(written, ino_t(0));
  ASSERT_TRUE(pass());
  EXPECT_EQ(identity(), written);

  struct timespec times[2] = {{2000, 0}, {2000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (images + "/red.ppm").c_str(), times, 0), 0);
  ASSERT_TRUE(pass());
  EXPECT_NE(identity(), written);
}

}  // namespace
