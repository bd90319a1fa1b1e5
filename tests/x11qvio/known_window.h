// A window of one colour that the test shows on the X server, playing the
// window manager's part: it names the window active (_NET_ACTIVE_WINDOW)
// and gives it frame extents (_NET_FRAME_EXTENTS). Kept apart from the
// toolkit's headers, whose Window and Screen Xlib's would meet.
#pragma once

#include <cstdint>

namespace knownwindow {

// Shows the window at (x, y) of w x h filled with 0x00RRGGBB, waits until
// it is drawn, names it active with the frame extents left, right, top,
// bottom. false when the display cannot be opened.
bool Show(int x, int y, int w, int h, uint32_t colour, const long extents[4]);
// No window is active any more and the focus goes to the pointer's root.
void Deactivate();
int ScreenWidth();
void Close();

}  // namespace knownwindow
