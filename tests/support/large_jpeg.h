// A large patterned JPEG for the tests of the banded decode: a picture
// whose every band differs from its neighbours, written with the luma
// sampling, restart interval and scan order a case asks for.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE declared first

#include <jpeglib.h>

#include <string>

struct LargeJpeg {
  int h_samp, v_samp;  // of the luma (chroma 1 x 1); 0: grey
  unsigned restart_rows;
  bool progressive;
};

// Writes the picture to path and answers its bytes.
std::string WriteLargeJpeg(const std::string &path, const LargeJpeg &kind, JDIMENSION width, JDIMENSION height);
