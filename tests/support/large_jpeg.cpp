/*
 * Compresses generated scanlines with libjpeg into memory, then saves and returns the same bytes.
 */
#include "tests/support/large_jpeg.h"

#include <cstdlib>
#include <fstream>
#include <vector>

std::string WriteLargeJpeg(const std::string &path, const LargeJpeg &kind, JDIMENSION width, JDIMENSION height) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char *data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &data, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = kind.h_samp ? 3 : 1;
  c.in_color_space = kind.h_samp ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  // Must follow jpeg_set_defaults, which resets the sampling factors; chroma keeps its default 1 x
  // 1.
  if (kind.h_samp) c.comp_info[0].h_samp_factor = kind.h_samp, c.comp_info[0].v_samp_factor = kind.v_samp;
  c.restart_in_rows = int(kind.restart_rows);
  if (kind.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(size_t(width) * 3);
  for (JDIMENSION y = 0; y < height; ++y) {
    // x counts samples, not pixels: at width 100, x = 150 and y = 0 give 127 ^ 26 ^ 0 = 101. Grey
    // fills just the first third of the row buffer.
    for (JDIMENSION x = 0; x < width * JDIMENSION(c.input_components); ++x)
      row[x] = JSAMPLE((x * 255 / (width * 3)) ^ ((x * 7 + y * 3) & 63) ^ (y * 255 / height));
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<char *>(data), size);
  // jpeg_mem_dest's buffer comes from malloc and outlives jpeg_destroy_compress, so it is freed
  // here, after the copy.
  std::free(data);
  std::ofstream(path, std::ios::binary) << bytes;
  return bytes;
}
