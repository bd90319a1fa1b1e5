// Large zero-filled blocks in huge pages, and in small pages for blocks
// written only here and there.
#pragma once

#include <cstddef>

// A block of `bytes` mapped from the kernel on a 2 MiB boundary and marked
// for huge pages: it comes zeroed without being written, and its first
// touch costs one page fault per 2 MiB instead of one per 4 KiB. NULL on
// failure. Freed only by Qv_UnmapHugeBlock with the same size.
void *Qv_MapHugeBlock(std::size_t bytes);
void Qv_UnmapHugeBlock(void *block, std::size_t bytes);
// A block of `bytes` mapped from the kernel in 4 KiB pages, never in huge
// ones (however the system's transparent huge pages are set): each page is
// zeroed when first touched, so a block of which a small part is ever
// written costs that part only. NULL on failure. Freed by
// Qv_UnmapHugeBlock with the same size.
void *Qv_MapSmallPageBlock(std::size_t bytes);
// Marks the whole 2 MiB pages within a block already had (from the heap,
// say) for huge pages, so that its first touch costs one fault per 2 MiB.
void Qv_AdviseHugePages(void *block, std::size_t bytes);
