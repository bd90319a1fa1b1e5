// The end-user agreement: on the first run the agreement text
// (Data/Lingua/EULA.txt of the data folder) is shown in a window with an
// accept button (Return) and a decline button (Escape); the program runs
// only when the user accepts. Acceptance is recorded by a marker file in
// the per-user prefs folder (Prefs/IAgreeToTheVellichromeEULA, the four
// bytes "Yes" and a zero byte, written beside and renamed over); while it
// exists the agreement is not shown again.
//
// Runs on the start-up thread, which sleeps in the toolkit's modal wait
// while the window's own thread serves the buttons; the task's stop signal
// ends the wait with the answer the accept button holds (0 unless pressed).
#pragma once

#include "host/exec/types.h"

// 1 when the agreement is accepted (now or on an earlier run); 0 when it is
// declined, the window is closed, the text cannot be read or the window
// cannot be made.
ULONG Qv__DoEULA();

// The same with the text file, the marker file and the screen object given
// (Qv__DoEULA passes the data file, the prefs marker and the image base's
// screen).
ULONG Qv__ShowEULA(CONST_STRPTR textPath, CONST_STRPTR markerPath, ULONG screen);

// The window's default height on a screen `screenHeight` pixels high
// ((height - 50) x 3 / 4); 300 without a screen (a negative height).
LONG Qv__EULAWindowHeight(LONG screenHeight);
// Its default width: the widest line of the text (lineWidth pixels, at
// least 360) with the scroller and borders beside it, kept inside a screen
// `screenWidth` pixels wide at the window's place; without a screen (a
// negative width) as wide as the text needs.
LONG Qv__EULAWindowWidth(LONG lineWidth, LONG screenWidth);

// Writes the acceptance marker; 1 on success.
ULONG Qv__WriteEULAMarker(CONST_STRPTR markerPath);
