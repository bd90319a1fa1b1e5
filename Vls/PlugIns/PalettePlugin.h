// PalettePlugin (class id 0x3E80001, superclass RootPlugin): the colour
// swatches panel. Picking a swatch sets the global paint colour; a change
// of the global colour made elsewhere is written into the selected swatch.
// Mix (toggle) arms a blend: the next pick fills the swatches between the
// swatch selected when Mix was pressed and the picked one with a linear
// blend. Copy keeps the selected swatch's colour, Paste puts it back on the
// selected swatch; the menu loads and saves swatch files ("Palettes/" in the
// prefs folder). At construction the grid loads "Palettes/Default.rgb32f"
// from the prefs folder (never writing it). For a paint layer of a float
// image the swatches show through the image's display gamma and exposure.
// Nothing is stored (Qv_StoreChildObjects answers 1). Runs on the thread
// of the panel's window.
#pragma once

#include "Vls/PlugIns/RootPlugin.h"
#include "host/exec/types.h"

constexpr ULONG Qv_PalettePluginClassID = 0x3E80001;

// The user data of the panel's buttons and menu items.
enum : ULONG {
  Qv_PaletteLoad = 0,
  Qv_PaletteSave = 1,
  Qv_PaletteMix = 2,
  Qv_PaletteCopy = 3,
  Qv_PalettePaste = 4,
};

// The prefs-folder name of the default palette.
constexpr char Qv_DefaultPaletteName[] = "Palettes/Default.rgb32f";

// The panel's notifications (user data: the panel's handle).
void Qv__PaletteCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
// The swatch gadget of a palette panel (0 for another object).
ULONG Qv_GetPaletteSwatches(ULONG panel);
