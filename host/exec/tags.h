// Tag lists: arrays of (tag, data) items that carry the options of host and
// toolkit calls. A list ends with a QvTAG_Done item; QvTAG_More continues the
// search in another list, QvTAG_Skip passes over items.
//
// Variable-argument forms take their items as arguments and build an explicit
// array with Qv_TagList:
//
//   auto tags = Qv_TagList(QvNP_Name, "Worker", QvNP_Entry, entry, QvTAG_Done);
//   CreateNewProc(tags.data());
#pragma once

#include "host/exec/types.h"

#include <array>

struct TagItem {
  ULONG ti_Tag;   // host-layer families have bit 31 set
  IPTR ti_Data;   // a number (sign-extended when signed) or a pointer
};

// Control tags.
enum : ULONG {
  QvTAG_Done = 0,  // ends the list; its data is not read
  QvTAG_More = 2,  // data: another tag list, searched before the items behind this one
  QvTAG_Skip = 3,  // data: how many of the following items are passed over
  QvTAG_User = 0x80000000u,  // first tag of the option families (QvWA_, QvSA_, QvNP_)
};

// The first item with that tag, following QvTAG_More and QvTAG_Skip; NULL
// when list is NULL or the tag is absent. Asking for QvTAG_More or QvTAG_Skip
// finds the first control item of that kind.
TagItem *FindTagItem(ULONG tag, TagItem *list);
const TagItem *FindTagItem(ULONG tag, const TagItem *list);

// The data of the tag's item, or defaultValue when there is none.
IPTR GetTagData(ULONG tag, IPTR defaultValue, const TagItem *list);

// Hands out the items of a list one by one and moves *cursor on. Skips
// QvTAG_Skip items with the items they name; returns QvTAG_More items
// themselves without following them. At the end (QvTAG_Done) *cursor becomes
// NULL and NULL is returned; a NULL *cursor returns NULL.
TagItem *NextTagItem(TagItem **cursor);
const TagItem *NextTagItem(const TagItem **cursor);

// A tag list from the arguments tag, data, tag, data, ..., QvTAG_Done (the
// terminating tag has no data). Data words follow Qv_Words: pointers by
// address, signed numbers sign-extended.
template <class... Args>
constexpr std::array<TagItem, (sizeof...(Args) + 1) / 2> Qv_TagList(Args... args) {
  static_assert(sizeof...(Args) % 2 == 1, "a tag list is tag/data pairs followed by QvTAG_Done");
  const std::array<IPTR, sizeof...(Args)> words = Qv_Words(args...);
  std::array<TagItem, (sizeof...(Args) + 1) / 2> items{};
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].ti_Tag = Qv_Low32(words[2 * i]);
    items[i].ti_Data = 2 * i + 1 < words.size() ? words[2 * i + 1] : 0;
  }
  return items;
}
