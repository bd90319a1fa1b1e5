// Tag-list search and walk.
#include "host/exec/tags.h"

namespace {

// Searches from item on: the wanted tag is compared first, so asking for a
// control tag finds the first control item of that kind.
const TagItem *Search(ULONG tag, const TagItem *item) {
  while (item) {
    if (item->ti_Tag == tag) return item;
    switch (item->ti_Tag) {
      case QvTAG_Done:
        return nullptr;
      case QvTAG_Skip:
        // Passes the skip item itself and ti_Data items after it, so a value of 2 moves on by 3.
        item += item->ti_Data + 1;
        break;
      case QvTAG_More:
        // The chained list is searched in full first; its end marker ends only the inner call, and
        // on a miss the search resumes behind this item.
        if (const TagItem *found = Search(tag, reinterpret_cast<const TagItem *>(item->ti_Data)))
          return found;
        ++item;
        break;
      default:
        ++item;
        break;
    }
  }
  return nullptr;
}

}  // namespace

const TagItem *FindTagItem(ULONG tag, const TagItem *list) { return Search(tag, list); }

TagItem *FindTagItem(ULONG tag, TagItem *list) {
  return const_cast<TagItem *>(Search(tag, list));
}

IPTR GetTagData(ULONG tag, IPTR defaultValue, const TagItem *list) {
  const TagItem *item = Search(tag, list);
  // A tag that is present with data 0 yields 0, not the default.
  return item ? item->ti_Data : defaultValue;
}

const TagItem *NextTagItem(const TagItem **cursor) {
  if (!cursor) return nullptr;
  const TagItem *item = *cursor;
  while (item) {
    switch (item->ti_Tag) {
      case QvTAG_Done:
        *cursor = nullptr;
        // With the cursor now NULL, further calls keep returning NULL.
        return nullptr;
      case QvTAG_Skip:
        item += item->ti_Data + 1;
        break;
      default:
        *cursor = item + 1;
        return item;
    }
  }
  *cursor = nullptr;
  return nullptr;
}

TagItem *NextTagItem(TagItem **cursor) {
  // A TagItem ** does not convert to const TagItem **, so the walk runs on a const copy that is
  // then written back.
  const TagItem *walk = cursor ? *cursor : nullptr;
  const TagItem *item = NextTagItem(&walk);
  if (cursor) *cursor = const_cast<TagItem *>(walk);
  return const_cast<TagItem *>(item);
}
