// A saved file read back by ImageMagick (a tool no one here wrote): its
// first frame as 8-bit RGB, with its alpha when it has one.
#pragma once

#include <string>

#include "picture.h"

namespace scenario {

// Empty when ImageMagick cannot read the file.
Picture ReadImageFile(const std::string &path);

}  // namespace scenario
