// PageSetup (class id 0x162e, superclass RootQVIO; its part is the group of
// its settings, so the object is placed in a window like a group): paper
// size, margins, and the printed size and resolution of an image, which
// can be fitted between the margins. One object lives in the image base from
// the first page set-up (or print) until the program ends; printing reads
// its margins and printed size. Lengths are millimetres as float bits.
//
// | id     | name                        | argument       | effect                                  |
// |--------|-----------------------------|----------------|-----------------------------------------|
// | 0x1638 | Qv_SetPageSetupPaper        | index 0..4     | Letter, Legal, A4, custom in, custom cm |
// | 0x164c | Qv_SetPageSetupPaperWidth   | float bits     | typed: custom paper; refits             |
// | 0x1660 | Qv_SetPageSetupPaperHeight  | float bits     | typed: custom paper; refits             |
// | 0x1674 | Qv_SetPageSetupResolution   | float bits dpi | fit off, printed size rescaled          |
// | 0x1692 | Qv_PageSetupFit             | -              | fits when fit is on and an image is set |
// | 0x169c | Qv_SetPageSetupFit          | flag           | stores, fits when on; the flag          |
// | 0x16a6 | Qv_GetPageSetupFit          | -              | the flag                                |
// | 0x16b0 | Qv_SetPageSetupImageWidth   | float bits     | fit off, resolution from it             |
// | 0x16ba | Qv_GetPageSetupImageWidth   | -              | float bits                              |
// | 0x16c4 | Qv_SetPageSetupImageHeight  | float bits     | as 0x16b0 with the height               |
// | 0x16ce | Qv_GetPageSetupImageHeight  | -              | float bits                              |
// | 0x16d8 | Qv_SetPageSetupSpare        | word           | stored                                  |
// | 0x16ec | Qv_SetPageSetupImage        | Qv_Image *     | sizes from its pixels and dpi; the image|
// | 0x16f6 | Qv_GetPageSetupImage        | -              | the image                               |
// | 0x1700 | Qv_ShowPageSetup            | -              | the modal dialog; 1 for OK              |
// | 0x170a / 0x1714 | Qv_Set/GetPageSetupLeft   | float bits | left margin                            |
// | 0x171e / 0x1728 | Qv_Set/GetPageSetupTop    | float bits | top margin                             |
// | 0x1732 / 0x173c | Qv_Set/GetPageSetupRight  | float bits | right margin                           |
// | 0x1746 / 0x1750 | Qv_Set/GetPageSetupBottom | float bits | bottom margin                          |
// | 0x175a | Qv_GetPageSetupPaperWidth   | -              | float bits                              |
// | 0x1764 | Qv_GetPageSetupPaperHeight  | -              | float bits                              |
#pragma once

#include "Qv/main.h"
#include "Vls/Qv/appclasses.h"

struct Qv_Image;

constexpr ULONG Qv_PageSetupClassID = 0x162e;

enum : ULONG {
  Qv_SetPageSetupPaper = 0x1638,
  Qv_SetPageSetupPaperWidth = 0x164c,
  Qv_SetPageSetupPaperHeight = 0x1660,
  Qv_SetPageSetupResolution = 0x1674,
  Qv_PageSetupFit = 0x1692,
  Qv_SetPageSetupFit = 0x169c,
  Qv_GetPageSetupFit = 0x16a6,
  Qv_SetPageSetupImageWidth = 0x16b0,
  Qv_GetPageSetupImageWidth = 0x16ba,
  Qv_SetPageSetupImageHeight = 0x16c4,
  Qv_GetPageSetupImageHeight = 0x16ce,
  Qv_SetPageSetupSpare = 0x16d8,
  Qv_SetPageSetupImage = 0x16ec,
  Qv_GetPageSetupImage = 0x16f6,
  Qv_ShowPageSetup = 0x1700,
  Qv_SetPageSetupLeft = 0x170a,
  Qv_GetPageSetupLeft = 0x1714,
  Qv_SetPageSetupTop = 0x171e,
  Qv_GetPageSetupTop = 0x1728,
  Qv_SetPageSetupRight = 0x1732,
  Qv_GetPageSetupRight = 0x173c,
  Qv_SetPageSetupBottom = 0x1746,
  Qv_GetPageSetupBottom = 0x1750,
  Qv_GetPageSetupPaperWidth = 0x175a,
  Qv_GetPageSetupPaperHeight = 0x1764,
};

// The image base's PageSetup object, made with its defaults when there is
// none yet; 0 when it cannot be made.
ULONG Qv__PageSetupObject();
// The page set-up dialog for the image: 1 for OK (the image's resolution
// then becomes the one set), else 0.
ULONG Qv__DoPageSetup(Qv_Image *image);
