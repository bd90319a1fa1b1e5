// Pages (class id 0xB0000, superclass Group): a row of tab buttons above a
// stack of pages. VerticalPages (class id 0x550000, superclass Group) is the
// same with a column of tabs at the left and a header above them.
//
// Filling one: objects added while the adding-labels flag is 1 become tab
// labels (each inside a tab Button), objects added while it is 0 become
// pages; label n belongs to page n. The tree builder and the stored-object
// text write it so: the word 0x50616765 with 1, the labels, 0x50616765 with
// 0, the pages. Pressing a tab shows its page.
//
// | id                  | name                   | argument | effect; result                    |
// |---------------------|------------------------|----------|-----------------------------------|
// | 0xB000A             | Qv_SetPagesTabObject   | object   | Pages: replaces the object at the |
// |                     |                        |          | tab row's end; VerticalPages: the |
// |                     |                        |          | header above the tabs; 1          |
// | 0xB0014, 0x50616765 | Qv_AddingPageLabels    | 0 / 1    | the adding-labels flag            |
// | 0xB001E             | Qv_GetPagesGroup       | -        | the page stack                    |
// | 0xB0028             | Qv_GetPagesTabGroup    | -        | the tab row (column)              |
// | 0x2019A             | Qv_SetActivePage       | index    | that tab and page (below 1024;    |
// |                     |                        |          | too large: the first)             |
// | 0x201AE             | Qv_SetActivePageObject | label    | the tab of that label             |
// | 0x201A4 / 0x201B8   | Qv_GetActivePage(Object)| -       | from the page stack               |
// Also Qv_AddTail / Qv_Remove (labels or pages by the flag), Qv_DrawObject,
// Qv_StoreChildObjects. VerticalPages switches tabs under a passing pointer
// when the global hover-tabs flag (Qv_GlobalData::TabMode) is set.
#pragma once

#include "Qv/main.h"

constexpr ULONG Qv_PagesClassID = 0xB0000;
constexpr ULONG Qv_VerticalPagesClassID = 0x550000;

// Both classes answer these (VerticalPages has no ids of its own).
#define QV_PAGES_METHODS(M, A)                                                                     \
  M(Qv_SetPagesTabObject, 0xB000A)                                                                 \
  A(Qv_AddingPageLabels, 0xB0014, Qv_MethodSetter, Qv_GetAddingPageLabels, Qv_FormatLong, 0, 1)    \
  M(Qv_GetPagesGroup, 0xB001E)                                                                     \
  M(Qv_GetPagesTabGroup, 0xB0028)                                                                  \
  A(Qv_GetAddingPageLabels, 0xB0032, Qv_MethodStoredGetter, Qv_AddingPageLabels, Qv_FormatLong, QV_ANY)

QV_DECLARE_METHODS(QV_PAGES_METHODS);
QV_METHOD_TABLE(Qv_PagesMethods, Qv_PagesClassID, QV_PAGES_METHODS);

// "Page": the tree builder's form of Qv_AddingPageLabels.
constexpr ULONG Qv_AddingPageLabelsTag = 0x50616765;

// Position (from 0) of a page entry in a Pages or VerticalPages object's
// entry list; 0 when it is not there.
ULONG Qv_GetPageIndex(ULONG pages, APTR entry);

ULONG Qv_InitPagesClass(Qv_GlobalData *gd);
void Qv_CleanupPagesClass();
ULONG Qv_InitVerticalPagesClass(Qv_GlobalData *gd);
void Qv_CleanupVerticalPagesClass();
