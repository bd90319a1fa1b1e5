// The X11 colour names (qvio/xcolours.cpp, made by qvio/make_xcolours.py),
// normalised - blanks removed, letters lowered - and sorted by name.
#pragma once

#include <cstddef>

#include "host/exec/types.h"

namespace qvio::xpm {

struct NamedColour {
  const char *name;
  UBYTE red, green, blue;
};

extern const NamedColour kNamedColours[];
extern const size_t kNamedColourCount;

}  // namespace qvio::xpm
