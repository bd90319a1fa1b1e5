// SequencePlugin (class id 0x3E80033, superclass RootPlugin): the "Frames"
// panel of image sequences - transport buttons, the frame field, the two
// frame-step options of the image base (bit 0 fix each frame, bit 1 write
// changes) and the current layer's locks that keep its secondary or alpha
// image at a fixed frame offset. One of three pages shows: no sequence, the
// controls, or a buffering notice while frames are read for playing.
//
// | id        | name                       | argument | effect                               |
// |-----------|----------------------------|----------|--------------------------------------|
// | 0x3E80065 | Qv_SequenceFirstFrame      | -        | go to the first frame                |
// | 0x3E8006F | Qv_SequencePreviousFrame   | -        | go to current - 1                    |
// | 0x3E80079 | Qv_SequenceNextFrame       | -        | go to current + 1                    |
// | 0x3E80083 | Qv_SequenceLastFrame       | -        | go to the last frame                 |
// | 0x3E800B5 | Qv_SequenceGoToFrame       | frame    | clamped (Qv__SequenceFrame); the     |
// |           |                            |          | field shows it and the active image  |
// |           |                            |          | goes there; 1, or 0 while the panel  |
// |           |                            |          | shows the image's own frame          |
// | 0x3E800A1 | Qv_SequencePlay            | -        | queues Qv_PlaySequence to the image  |
// | 0x3E800E7 | Qv_SequenceStop            | -        | queues Qv_SequenceStopped            |
// | 0x3E800C9 | Qv_SequenceSetFixEachFrame | state    | bit 0 of the frame-step flags        |
// | 0x3E800D3 | Qv_SequenceSetWriteChanges | state    | bit 1                                |
// | 0x3E800F1 | Qv_SequenceLockSecondary   | state    | the current layer's lock and offset  |
// | 0x3E800FB | Qv_SequenceLockAlpha       | state    | the same for its alpha image         |
// | 0x13001E  | Qv_SetActiveImage          | image    | (from the root image) range, frame,  |
// |           |                            |          | locks and page follow the image      |
// | 0x10154   | Qv_StoreChildObjects       | -        | 1                                    |
#pragma once

#include "Vls/PlugIns/RootPlugin.h"
#include "host/exec/types.h"

constexpr ULONG Qv_SequencePluginClassID = 0x3E80033;

enum : ULONG {
  Qv_SequenceFirstFrame = 0x3E80065,
  Qv_SequencePreviousFrame = 0x3E8006F,
  Qv_SequenceNextFrame = 0x3E80079,
  Qv_SequenceLastFrame = 0x3E80083,
  Qv_SequencePlay = 0x3E800A1,
  Qv_SequenceGoToFrame = 0x3E800B5,
  Qv_SequenceSetFixEachFrame = 0x3E800C9,
  Qv_SequenceSetWriteChanges = 0x3E800D3,
  Qv_SequenceStop = 0x3E800E7,
  Qv_SequenceLockSecondary = 0x3E800F1,
  Qv_SequenceLockAlpha = 0x3E800FB,
};

// The pages of the panel.
enum : ULONG { Qv_SequencePageNone = 0, Qv_SequencePageControls = 1, Qv_SequencePageBuffering = 2 };

// The frame field and the page group of a panel (0 for another object).
ULONG Qv_GetSequenceFrameField(ULONG panel);
ULONG Qv_GetSequencePages(ULONG panel);
void Qv__SequenceCallBack(IPTR panel, ULONG source, ULONG attribute, IPTR *values);
