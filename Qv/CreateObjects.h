// The object-tree builder: builds a tree of objects from one flat list of
// words.
//
// A list holds tokens that open and close containers, tokens that add simple
// members (labels, pictures, spaces), attribute/value pairs for the innermost
// open object, and a token that stores the handle of the last object made.
// It ends with a 0 word.
//
//   ULONG ok = 0;
//   ULONG window = Qv_CreateObjects(0,
//       Qv_TokenVGroup,
//         Qv_TokenLabel, "Name",
//         Qv_TokenChild, "Button", Qv_SetLabel, "OK",
//           Qv_TokenStoreHandle, &ok,
//         Qv_TokenEnd,
//       Qv_TokenEnd, 0);
//
// | token                  | value word      | effect                                        |
// |------------------------|-----------------|-----------------------------------------------|
// | Qv_TokenChild          | class name      | add that class and open it ("CompactSlider",  |
// |                        |                 | "Slider", "SimpleSlider" make a NumericEdit,  |
// |                        |                 | a Scroller and a Slider)                      |
// | Qv_TokenEnd            | -               | close the innermost open object               |
// | Qv_TokenLabel          | text            | add a Text with that label                    |
// | Qv_TokenTextValue      | number          | add a Text showing the number                 |
// | Qv_TokenFreeLabel      | text            | add a Text of weight 0                        |
// | Qv_TokenRotatedLabel   | text            | add a Text turned 270 degrees, weight 0       |
// | Qv_TokenMultiLineLabel | text            | add a multi-line Text                         |
// | Qv_TokenPicture        | picture file    | add a BitMap loading the picture              |
// | Qv_TokenHGroup         | -               | add a horizontal Group and open it            |
// | Qv_TokenVGroup         | -               | add a vertical Group and open it              |
// | Qv_TokenStringEdit     | -               | add a StringEdit and open it                  |
// | Qv_TokenStringEditAlt  | -               | add a numeric StringEdit and open it          |
// | Qv_TokenNumericEdit    | -               | add a NumericEdit and open it                 |
// | Qv_TokenSlider         | -               | add a Slider and open it                      |
// | Qv_TokenSpaceSize      | n               | add an n x n Space                            |
// | Qv_TokenSpaceHeight1   | -               | add a Space of height 1 (a horizontal filler) |
// | Qv_TokenSpaceWidth1    | -               | add a Space of width 1 (a vertical filler)    |
// | Qv_TokenSpaceWidth     | n               | add a Space n wide and 1 high                 |
// | Qv_TokenSpaceHeight    | n               | add a Space 1 wide and n high                 |
// | Qv_TokenStoreHandle    | ULONG address   | store the handle of the last object made      |
// |                        |                 | (0 when that creation failed or none yet)     |
// | any other word         | value           | that method on the innermost open object      |
//
// To add is Qv_AddObjectA with the innermost open object as parent (at top
// level, or inside a container that could not be made, the object is only
// created). Attribute pairs always go to the innermost open object, not to a
// simple member just added. A class that cannot be made gives handle 0 for
// its token and the walk goes on. Lists may nest 2559 objects deep.
//
// Subclass mode (Qv_CreateSubClassObjects) is how a composite class builds
// its superclass part: each close also makes the closed object's
// derived-object word name the object it was closed into, so that
// Qv_GetTopMostObject of an inner gadget leads out to the composite once
// Qv_NewObjectA has linked the returned container to it.
#pragma once

#include <array>

#include "host/exec/types.h"

enum : ULONG {
  Qv_TokenChild = 11,
  Qv_TokenEnd = 21,
  Qv_TokenLabel = 31,
  Qv_TokenTextValue = 32,
  Qv_TokenFreeLabel = 33,
  Qv_TokenRotatedLabel = 36,
  Qv_TokenMultiLineLabel = 37,
  Qv_TokenPicture = 41,
  Qv_TokenHGroup = 51,
  Qv_TokenVGroup = 61,
  Qv_TokenStringEdit = 71,
  Qv_TokenStringEditAlt = 81,
  Qv_TokenNumericEdit = 91,
  Qv_TokenSlider = 101,
  Qv_TokenSpaceSize = 0xE000A,     // the Space class's Qv_SetSpaceSize
  Qv_TokenSpaceHeight1 = 0xE0014,
  Qv_TokenSpaceWidth1 = 0xE001E,
  Qv_TokenSpaceWidth = 0xE003C,
  Qv_TokenSpaceHeight = 0xE0046,
  Qv_TokenStoreHandle = 0x8000012C,
};

// The names the space tokens go by in layout code.
enum : ULONG {
  Qv_SpaceHFill = Qv_TokenSpaceHeight1,  // stretches horizontally
  Qv_SpaceVFill = Qv_TokenSpaceWidth1,   // stretches vertically
  Qv_SpaceHGap = Qv_TokenSpaceWidth,     // n pixels wide
  Qv_SpaceVGap = Qv_TokenSpaceHeight,    // n pixels high
};

// Flags of Qv_CreateObjectsA.
enum : ULONG {
  Qv_CreateSubClassMode = 1,
};

// Builds the tree. Returns, after the list ended, the word just above the
// builder's stack top: for a list whose opens and closes balance, the last
// object opened at top level (normally the one outermost container). 0 for
// an empty list, and 0 when the list nests too deep (what was made is then
// disposed).
ULONG Qv_CreateObjectsA(const IPTR *tokens, ULONG flags);

// The class a Qv_TokenChild name makes.
CONST_STRPTR Qv_TreeClassName(CONST_STRPTR name);

// Qv_CreateObjects(0, tokens..., 0) and Qv_CreateSubClassObjects(0, tokens...,
// 0): the first word is ignored (callers pass 0). Two zero words are always
// appended, so a list that ends on a token that takes a value is still read
// within bounds.
template <class... Args>
inline ULONG Qv_CreateObjects(IPTR, Args... tokens) {
  std::array<IPTR, sizeof...(Args) + 2> words{qv::ToWord(tokens)..., 0, 0};
  return Qv_CreateObjectsA(words.data(), 0);
}

template <class... Args>
inline ULONG Qv_CreateSubClassObjects(IPTR, Args... tokens) {
  std::array<IPTR, sizeof...(Args) + 2> words{qv::ToWord(tokens)..., 0, 0};
  return Qv_CreateObjectsA(words.data(), Qv_CreateSubClassMode);
}
