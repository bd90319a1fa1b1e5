/*
 * Has ImageMagick turn the file into a PAM on its standard output, reads the text header, then
 * unpacks the samples into 0xRRGGBB words and a separate list of alpha values. The picture is
 * filled only after every check has passed, so a failure returns it as it was constructed.
 */
#include "image_file.h"

#include <sstream>

#include "command.h"

namespace scenario {
namespace {

// A PAM header's fields up to ENDHDR; false when it is not one.
bool ReadPamHeader(std::istream &in, int *width, int *height, int *depth, int *maxval) {
  std::string word;
  if (!(in >> word) || word != "P7") return false;
  // Fields are found by name, so their order does not matter.
  while (in >> word && word != "ENDHDR") {
    if (word == "WIDTH") in >> *width;
    else if (word == "HEIGHT") in >> *height;
    else if (word == "DEPTH") in >> *depth;
    else if (word == "MAXVAL") in >> *maxval;
    else if (word == "TUPLTYPE") in >> word;
  }
  // Left unread, it would be taken for the first sample and shift all the others by one byte.
  in.get();  // the line end after ENDHDR
  return word == "ENDHDR";
}

}  // namespace

Picture ReadImageFile(const std::string &path) {
  Picture picture;
  // "[0]": the first frame of a file that holds several.
  const auto pam = RunCommand({ImageMagick(), path + "[0]", "-depth", "8", "pam:-"});
  if (!pam) return picture;
  std::istringstream in(*pam);
  int width = 0, height = 0, depth = 0, maxval = 0;
  if (!ReadPamHeader(in, &width, &height, &depth, &maxval) || width <= 0 || height <= 0 || depth < 1 ||
      depth > 4 || maxval != 255) {
    return picture;
  }
  const size_t count = size_t(width) * size_t(height);
  const size_t offset = size_t(in.tellg());
  // Keeps the loop below inside the data: 2 x 1 pixels of depth 4 need 8 bytes.
  if (pam->size() - offset < count * size_t(depth)) return picture;
  const auto *bytes = reinterpret_cast<const unsigned char *>(pam->data() + offset);
  // Depth 1 is grey, 2 grey and alpha, 3 RGB, 4 RGBA; alpha is the last sample.
  const bool grey = depth < 3, hasAlpha = depth == 2 || depth == 4;
  picture.width = width;
  picture.height = height;
  for (size_t i = 0; i < count; ++i, bytes += depth) {
    const uint32_t r = bytes[0], g = grey ? r : bytes[1], b = grey ? r : bytes[2];
    picture.rgb.push_back(r << 16 | g << 8 | b);
    if (hasAlpha) picture.alpha.push_back(bytes[depth - 1]);
  }
  return picture;
}

}  // namespace scenario
