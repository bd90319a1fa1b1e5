// Ids of the member classes that the value controls and containers build
// themselves from (Button, VectorImage, PopUp, PopUpList, CheckBox, BitMap)
// and of the Root-level size setters. The controls address them by method
// id only, so a member class that is not registered simply leaves its
// member out.
#pragma once

#include "host/exec/types.h"

namespace qv::member {

// Root-level size setters that layout members answer.
constexpr ULONG SetObjectWidth = 0x1012C;
constexpr ULONG SetObjectHeight = 0x10136;

// Button.
constexpr ULONG SetButtonFlat = 0x3000A;
constexpr ULONG SetButtonToggle = 0x30014;
constexpr ULONG SetButtonFrame = 0x3001E;     // pressed style; 9 and 14 release as 10 and 15
constexpr ULONG ButtonPressed = 0x30028;      // notification: released over itself
constexpr ULONG SetButtonSelected = 0x30032;
constexpr ULONG GetButtonSelected = 0x3003C;

// VectorImage glyphs.
constexpr ULONG SetVectorImageType = 0x50032;
constexpr ULONG VectorArrowLeft = 0x5000A;
constexpr ULONG VectorArrowRight = 0x50014;
constexpr ULONG VectorArrowUp = 0x5001E;
constexpr ULONG VectorArrowDown = 0x50028;

// PopUp (Window ids for the offsets).
constexpr ULONG SetPopUpChildMode = 0xC000A;
constexpr ULONG SetPopUpPos = 0xC0014;
constexpr ULONG ClosePopUp = 0xC0064;
constexpr ULONG PopUpClosed = 0xC006E;
constexpr ULONG PopUpOpening = 0xC0082;
constexpr ULONG SetPopUpYOffset = 0x9019A;

// CheckBox.
constexpr ULONG SetCheckBoxState = 0x15000A;
constexpr ULONG GetCheckBoxState = 0x150014;

// BitMap.
constexpr ULONG SetBitMapTransparency = 0x8000A;

}  // namespace qv::member
