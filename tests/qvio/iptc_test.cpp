// IPTC captions: datasets into the fixed record (lists, cuts, data cut
// short), the image-resource block out of it, and the resource walk that
// takes datasets from the IPTC resource only.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Qv/DynamicMemory.h"
#include "qvio/iptc.h"
#include "qvio/qvio.h"

namespace {

// One dataset: the marker 0x1C, record, number and a two-byte length, high byte first, then the
// text. Keyword "sky" is 1C 02 19 00 03 and its three letters.
std::string Dataset(int record, int number, const std::string &text) {
  std::string d = {char(0x1C), char(record), char(number), char(text.size() >> 8), char(text.size() & 0xFF)};
  return d + text;
}

IPTCInfo Extract(const std::string &bytes) {
  // The record starts zeroed, so a field that no dataset fills reads as an empty string.
  IPTCInfo info{};
  EXPECT_EQ(Qv_ExtractIPTCInfo(&info, reinterpret_cast<const UBYTE *>(bytes.data()), ULONG(bytes.size())), 1u);
  return info;
}

// The datasets of a written block: (record, number, text) in order.
struct Written {
  int record, number;
  std::string text;
};
std::vector<Written> Datasets(const Qv_DynamicMemory *m) {
  std::vector<Written> out;
  const std::string s(reinterpret_cast<const char *>(m->data), m->length);
  // The datasets start after the block's head of 26 bytes: 14 for the "Photoshop 3.0" name with
  // its zero, 4 for 8BIM, 2 for the id, 2 for the empty resource name and 4 for the size.
  size_t at = 26;
  // The walk ends at a pad byte, which is not the marker, or when fewer than the 5 head bytes are
  // left.
  while (at + 5 <= s.size() && s[at] == 0x1C) {
    const size_t n = size_t(UBYTE(s[at + 3])) << 8 | UBYTE(s[at + 4]);
    out.push_back({UBYTE(s[at + 1]), UBYTE(s[at + 2]), s.substr(at + 5, n)});
    at += 5 + n;
  }
  return out;
}

std::vector<Written> WriteBlock(const IPTCInfo &info, ULONG *answer = nullptr) {
  Qv_DynamicMemory *m = Qv_InitDynamicMemory(QvDYNMEM_BigEndian);
  const ULONG rc = Qv_DynamicWriteIPTCInfo(m, &info);
  if (answer) *answer = rc;
  // The texts are copied into strings here, before the memory they come from is released.
  std::vector<Written> out = Datasets(m);
  Qv_CleanupDynamicMemory(m);
  return out;
}

std::vector<std::string> TextsOf(const std::vector<Written> &all, int record, int number) {
  std::vector<std::string> texts;
  for (const Written &w : all)
    if (w.record == record && w.number == number) texts.push_back(w.text);
  return texts;
}

TEST(IPTC, ListsReadJoinedAndWriteAsOneDatasetEach) {
  IPTCInfo info = Extract(Dataset(2, 25, "sky") + Dataset(2, 25, "sea"));
  EXPECT_STREQ(info.keywords, "sky\r\nsea");
  EXPECT_EQ(TextsOf(WriteBlock(info), 2, 25), (std::vector<std::string>{"sky", "sea"}));

  IPTCInfo list{};
  std::strcpy(list.supplemental_categories, "alpha\r\nbe");
  EXPECT_EQ(TextsOf(WriteBlock(list), 2, 20), (std::vector<std::string>{"alpha", "be"}));

  // Two items with their separator take 20 + 2 + 20 = 42 characters; a third would make 64, plus
  // the terminating zero. The items that do not fit are left out whole, not cut.
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += Dataset(2, 25, std::string(20, char('a' + i)));
  EXPECT_EQ(std::string(Extract(ten).keywords), std::string(20, 'a') + "\r\n" + std::string(20, 'b'))
      << "items that do not fit with their separator are dropped";
}

TEST(IPTC, TextsAreCutToTheirFieldAndToTheData) {
  EXPECT_EQ(std::string(Extract(Dataset(2, 5, std::string(100, 't'))).object_name), std::string(63, 't'));
  std::string cut = Dataset(2, 120, "a caption that goes on");
  // The dataset still claims 22 characters, but 14 are left, and those are what the caption gets.
  cut.resize(cut.size() - 8);  // the length says more than there is
  EXPECT_STREQ(Extract(cut).caption, "a caption that");
  // A dataset number the record has no field for is stepped over, and the two stray bytes at the
  // end, too few for a dataset head, do not spoil what was read before them.
  EXPECT_STREQ(Extract(Dataset(1, 5, "desk") + Dataset(2, 99, "unknown") + "\x1C\x02").destination, "desk");
}

TEST(IPTC, EmptyRecordStillWritesTheFixedDatasetsWithTodaysDate) {
  IPTCInfo info{};
  const IPTCInfo before = info;
  ULONG answer = 0;
  const std::vector<Written> all = WriteBlock(info, &answer);
  EXPECT_EQ(answer, 1u) << "longer than 30 bytes";
  EXPECT_EQ(std::memcmp(&before, &info, sizeof info), 0) << "the record is left as it was";
  char today[9];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(today, sizeof today, "%Y%m%d", &local);
  // These are all the datasets an empty record produces, in the order written. The checks by index
  // below depend on it: 3 and 4 are the dates 1:40 and 1:70, and 6 is the program name 2:65.
  const std::vector<std::pair<int, int>> fixed = {{1, 0}, {1, 20}, {1, 22}, {1, 40}, {1, 70}, {2, 0}, {2, 65}, {2, 70}};
  ASSERT_EQ(all.size(), fixed.size());
  for (size_t i = 0; i < fixed.size(); ++i) {
    EXPECT_EQ(all[i].record, fixed[i].first) << i;
    EXPECT_EQ(all[i].number, fixed[i].second) << i;
  }
  EXPECT_EQ(all[3].text, today);
  EXPECT_EQ(all[4].text, today);
  EXPECT_EQ(all[6].text, "Vellichrome");
  EXPECT_EQ(all[0].text, std::string("\0\4", 2));
}

TEST(IPTC, BlockHeadCountsItsPaddedData) {
  IPTCInfo info{};
  std::strcpy(info.object_name, "odd");
  Qv_DynamicMemory *m = Qv_InitDynamicMemory(QvDYNMEM_BigEndian);
  ASSERT_EQ(Qv_DynamicWriteIPTCInfo(m, &info), 1u);
  const std::string s(reinterpret_cast<const char *>(m->data), m->length);
  // The zero is written as three octal digits so that the 8 of 8BIM is not taken into the escape;
  // the length then is 13 + 1 + 4 = 18.
  EXPECT_EQ(s.substr(0, 18), std::string("Photoshop 3.0\0008BIM", 18));
  EXPECT_EQ(s.substr(18, 4), std::string("\x04\x04\0\0", 4));
  const ULONG size = ULONG(UBYTE(s[22])) << 24 | ULONG(UBYTE(s[23])) << 16 | ULONG(UBYTE(s[24])) << 8 | UBYTE(s[25]);
  // The size covers everything after the 26-byte head, a pad byte included, so the count itself
  // must be even.
  EXPECT_EQ(size, s.size() - 26);
  EXPECT_EQ(size % 2, 0u);
  Qv_CleanupDynamicMemory(m);
}

// Builds an image resource with an empty name. Unlike the block our writer makes, the size here
// leaves the pad byte out: a dataset of 7 bytes is counted as 7 and followed by a zero.
std::string Resource(int id, const std::string &data) {
  std::string r = "8BIM";
  r += char(id >> 8);
  r += char(id & 0xFF);
  r += std::string("\0\0", 2);
  for (int shift : {24, 16, 8, 0}) r += char((data.size() >> shift) & 0xFF);
  return r + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

TEST(IPTC, OnlyTheIPTCResourceIsRead) {
  // The decoy is a well-formed dataset under another resource id. If the walk ignored ids,
  // object_name would become "decoy".
  const std::string decoy = Resource(0x0405, Dataset(2, 5, "decoy"));
  const std::string iptc = Resource(0x0404, Dataset(2, 80, "by"));
  const std::string block = std::string("Photoshop 3.0", 14) + decoy + iptc;
  IPTCInfo info{};
  EXPECT_EQ(Qv_ExtractIPTCFromResources(&info, reinterpret_cast<const UBYTE *>(block.data()), ULONG(block.size())), 1u);
  EXPECT_STREQ(info.object_name, "");
  EXPECT_STREQ(info.byline, "by");
  // Every cut of the block reads inside it only (the sanitizer watches).
  for (size_t n = 0; n < block.size(); ++n) {
    // The copy is exactly n bytes long, so a read past the cut leaves the allocation. The answers
    // are not checked, since a cut may fall before or after usable data.
    std::vector<UBYTE> copy(block.begin(), block.begin() + long(n));
    IPTCInfo part{};
    Qv_ExtractIPTCFromResources(&part, copy.data(), ULONG(n));
    Qv_ExtractIPTCInfo(&part, copy.data(), ULONG(n));
  }
}

TEST(IPTC, DefaultsFileHoldsTheBlock) {
  char tmpl[] = "/tmp/qvioiptc-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/defaults.iptc";
  IPTCInfo info{};
  std::strcpy(info.city, "Leith");
  ASSERT_EQ(Qv_WriteIPTCInfoToFile(path.c_str(), &info), 1u);
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  IPTCInfo back{};
  // The file begins with the block itself, so the resource walk can read it from its first byte.
  EXPECT_EQ(Qv_ExtractIPTCFromResources(&back, reinterpret_cast<const UBYTE *>(bytes.data()), ULONG(bytes.size())), 1u);
  EXPECT_STREQ(back.city, "Leith");
  // The record passed in had no program name; the writer put it into the file.
  EXPECT_STREQ(back.originating_program, "Vellichrome");
  std::remove(path.c_str());
  ::rmdir(tmpl);
}

}  // namespace
