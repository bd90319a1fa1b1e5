// Convolution matrix files ("MTRX"): a small text format of a square
// matrix of 16-bit weights and its divisor.
//
//   MTRX\n
//   \t<rows>\t<columns>\n
//   \t<divisor>\t0\n
//   \t<e>\t<e> ... \n        one line per row
//
// The reader and the writer are pure functions over bytes; the file
// functions around them read at most kMtrxMaxBytes and write a new file
// beside the old one that is renamed over it. A file is accepted when its
// sides are equal and 1 to 5; elements missing at its end are 0, each
// element keeps its low 16 bits, a divisor below 1 is 1.
#pragma once

#include <cstddef>
#include <string>

#include "host/exec/types.h"

namespace qv::modes {

// The largest matrix a convolution holds (a sharpen of radius 3); files
// hold at most kMtrxMaxFileSize a side.
constexpr LONG kMatrixMaxSize = 7;
constexpr LONG kMtrxMaxFileSize = 5;
// More than any matrix file needs (25 elements of at most 12 characters).
constexpr size_t kMtrxMaxBytes = 4096;

struct ConvolveMatrix {
  LONG size = 0;     // rows = columns
  LONG divisor = 1;  // at least 1
  WORD e[kMatrixMaxSize][kMatrixMaxSize] = {};  // [row][column]

  bool operator==(const ConvolveMatrix &) const = default;
  // The sum of the elements raised to 1, the divisor an edit gives.
  LONG SumDivisor() const;
};

// The matrix in the bytes, or false (the matrix untouched) when they are
// not an acceptable MTRX file (sides unequal or beyond 1..max_size). Never
// reads past `length`.
bool ParseMtrx(const unsigned char *bytes, size_t length, ConvolveMatrix *m,
               LONG max_size = kMtrxMaxFileSize);
// The file's text for a matrix.
std::string FormatMtrx(const ConvolveMatrix &m);

// The file at path; false when it cannot be read, is larger than
// kMtrxMaxBytes or is not acceptable.
bool LoadMtrxFile(const char *path, ConvolveMatrix *m);
// Writes the matrix (a new file renamed over the old one, so a failure
// leaves the old file whole); false when nothing was written.
bool SaveMtrxFile(const char *path, const ConvolveMatrix &m);

// The user's matrix folder: $XDG_DATA_HOME (else ~/.local/share), then
// "Ostrel/Vellichrome/Matrix"; made when missing, with the shipped matrices
// copied in when it is made, so one folder shows both. Empty when there is
// no home folder.
std::string UserMatrixFolder();
// The shipped matrices: the program's data folder's "Matrix".
std::string ShippedMatrixFolder();

}  // namespace qv::modes
