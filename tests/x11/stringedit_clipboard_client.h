// Another X client for the clipboard test (no Xlib types here, so that
// the test can include the host layer's headers).
#pragma once

#include <string>

namespace clipclient {

// Opens its own connection to $DISPLAY; false when none.
bool Open();
void Close();
// Asks the CLIPBOARD owner for UTF-8 text; "<none>" when refused or no
// answer came within two seconds.
std::string Read();
// Takes the CLIPBOARD and serves `text` until StopOwning or Close.
void Own(const std::string &text);
void StopOwning();

}  // namespace clipclient
