// ImageControlPlugin (class id 0x3E80003, superclass RootPlugin): the panel
// from which the user picks the image and its layers to work on - a chooser
// of the open images and three thumbnail choosers: the current layer, the
// paint layer's alpha image and its secondary image. Without an active
// image the image chooser is disabled, without a current layer the three
// layer choosers are. While open it is the image base's image control
// panel.
//
// Menus: with a menu filler set at start-up, four menu buttons (image,
// layer, alpha image, secondary image) sit above the choosers; the filler
// puts the items into each (the menus belong to the program's command
// side, which the panel does not reach by itself). Without an active image
// the image menu is disabled, without a current layer the other three.
//
// Choosers: the layer chooser opens a row with a thumbnail per layer of the
// active image (the current one not pressable); choosing one makes it the
// current layer. The alpha and secondary choosers open a grid of every
// other open image (neither the active image nor the one chosen now), led
// by a "None" cell when an image is chosen; the grid's columns start at the
// number of cells and halve (rounding up, never below one) until a row fits
// beside the panel window (Qv_ImagePopUpColumns).
//
// | id       | name                | arguments | effect                                   |
// |----------|---------------------|-----------|------------------------------------------|
// | 0x13001E | Qv_SetActiveImage   | image     | (also from the root image) the choosers  |
// | 0x1000B4 | Qv_SetCurrentLayer  | layer     | and states follow the active image       |
// | 0x100226 | Qv_SetSecondaryImage| image     |                                          |
// | 0x100230 | Qv_SetAlphaImage    | image     |                                          |
// | 0x10154  | Qv_StoreChildObjects| -         | 1: nothing is stored                     |
// Root-image notifications arrive on the image threads and are run on the
// panel's window thread.
#pragma once

#include "Vls/PlugIns/RootPlugin.h"
#include "host/exec/types.h"

constexpr ULONG Qv_ImageControlPluginClassID = 0x3E80003;

// The three thumbnail choosers.
enum Qv_ImageControlChooser : ULONG {
  Qv_ChooseLayer = 0,
  Qv_ChooseAlpha = 1,
  Qv_ChooseSecondary = 2,
};

// The panel's four menus, in this order.
enum Qv_ImageControlMenu : ULONG {
  Qv_ImageMenu = 0,
  Qv_LayerMenu = 1,
  Qv_AlphaMenu = 2,
  Qv_SecondaryMenu = 3,
};
// Puts the items of `menu` into a menu button (a PopUp whose members go to
// its menu); 1 when every item was made.
using Qv_ImageControlMenuFiller = ULONG (*)(ULONG popup, Qv_ImageControlMenu menu);
// Set once at start-up, before the first panel is made (0 leaves the
// panels without menus).
void Qv_SetImageControlMenuFiller(Qv_ImageControlMenuFiller filler);
// A menu button of a panel (0 for another object or without menus).
ULONG Qv_GetImageControlMenu(ULONG panel, Qv_ImageControlMenu menu);

// Builds what a chooser opens for the active image (a Group of rows of
// cells; each cell's user data is an image handle, 0 for "None"), or 0 when
// there is nothing to offer. The caller owns the group.
ULONG Qv__BuildImageControlChoices(ULONG panel, Qv_ImageControlChooser which);
// The chooser pop-up of a panel (0 for another object).
ULONG Qv_GetImageControlChooser(ULONG panel, Qv_ImageControlChooser which);

// The root image's and the image chooser's notifications (user data: the
// panel); the three thumbnail choosers have callbacks of their own.
void Qv__ImageControlCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
