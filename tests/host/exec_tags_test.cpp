#include "host/exec/exec.h"

#include <gtest/gtest.h>

namespace {

TEST(TagLists, MissingListsAndTagsGiveTheDefault) {
  const TagItem empty[] = {{QvTAG_Done, 0}};
  const TagItem some[] = {{4, 40}, {6, 60}, {QvTAG_Done, 0}};
  EXPECT_EQ(GetTagData(5, 77, nullptr), 77u);
  EXPECT_EQ(GetTagData(5, 77, empty), 77u);
  EXPECT_EQ(GetTagData(5, 77, some), 77u);
  EXPECT_EQ(FindTagItem(5, static_cast<const TagItem *>(nullptr)), nullptr);
  EXPECT_EQ(FindTagItem(6, some), &some[1]);
}

TEST(TagLists, FirstOccurrenceWins) {
  const TagItem list[] = {{7, 1}, {7, 2}, {QvTAG_Done, 0}};
  EXPECT_EQ(GetTagData(7, 0, list), 1u);
}

TEST(TagLists, SkipPassesOverItsItems) {
  TagItem list[] = {{QvTAG_Skip, 1}, {7, 1}, {7, 2}, {QvTAG_Done, 0}};
  EXPECT_EQ(FindTagItem(7, list), &list[2]);
  // Asking for the control tag itself finds the control item.
  EXPECT_EQ(FindTagItem(QvTAG_Skip, list), &list[0]);

  TagItem *cursor = list;
  EXPECT_EQ(NextTagItem(&cursor), &list[2]);
  EXPECT_EQ(NextTagItem(&cursor), nullptr);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(NextTagItem(&cursor), nullptr);

  const TagItem skipAll[] = {{QvTAG_Skip, 2}, {7, 1}, {7, 2}, {QvTAG_Done, 0}};
  EXPECT_EQ(GetTagData(7, 99, skipAll), 99u);
}

TEST(TagLists, MoreIsSearchedButNotWalked) {
  TagItem second[] = {{8, 4}, {QvTAG_Done, 0}};
  TagItem list[] = {{9, 1}, {QvTAG_More, reinterpret_cast<IPTR>(second)}, {QvTAG_Done, 0}};
  EXPECT_EQ(GetTagData(8, 0, list), 4u);
  EXPECT_EQ(FindTagItem(8, list), &second[0]);
  EXPECT_EQ(FindTagItem(QvTAG_More, list), &list[1]);

  TagItem *cursor = list;
  EXPECT_EQ(NextTagItem(&cursor), &list[0]);
  EXPECT_EQ(NextTagItem(&cursor), &list[1]);
  EXPECT_EQ(NextTagItem(&cursor), nullptr);
  EXPECT_EQ(cursor, nullptr);
}

TEST(TagLists, SearchGoesOnBehindAMoreItem) {
  const TagItem inner[] = {{QvTAG_Skip, 1}, {8, 1}, {7, 3}, {QvTAG_Done, 0}};
  const TagItem list[] = {{QvTAG_More, reinterpret_cast<IPTR>(inner)}, {8, 5}, {QvTAG_Done, 0}};
  EXPECT_EQ(GetTagData(7, 0, list), 3u);  // found in the continued list
  EXPECT_EQ(GetTagData(8, 0, list), 5u);  // skipped there, found behind
  EXPECT_EQ(GetTagData(6, 11, list), 11u);
}

TEST(TagLists, TagListHelperBuildsItemsFromArguments) {
  int target = 0;
  const auto tags = Qv_TagList(QvNP_Name, "worker", QvNP_Priority, -1, QvNP_UserData, &target, QvTAG_Done);
  static_assert(tags.size() == 4);
  EXPECT_EQ(tags[0].ti_Tag, QvNP_Name);
  EXPECT_STREQ(reinterpret_cast<const char *>(tags[0].ti_Data), "worker");
  EXPECT_EQ(tags[1].ti_Data, ~IPTR{0});  // -1 sign-extended to the full word
  EXPECT_EQ(Qv_WordToLONG(GetTagData(QvNP_Priority, 0, tags.data())), -1);
  EXPECT_EQ(Qv_WordToPtr<int>(GetTagData(QvNP_UserData, 0, tags.data())), &target);
  EXPECT_EQ(tags[3].ti_Tag, QvTAG_Done);
  EXPECT_EQ(tags[3].ti_Data, 0u);
}

}  // namespace
