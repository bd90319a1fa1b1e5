// Runs a helper program (ImageMagick) with its arguments as they stand (no
// shell), feeding it `input` and collecting what it writes, within a time
// limit: a helper that takes longer is killed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "wait.h"

namespace scenario {

// Its output when it ended with status 0 in time; nothing otherwise.
std::optional<std::string> RunCommand(const std::vector<std::string> &argv, const std::string &input = "",
                                      Ms limit = Ms(30000));

// ImageMagick's command: `magick` where it is installed, else `convert`.
const std::string &ImageMagick();

}  // namespace scenario
